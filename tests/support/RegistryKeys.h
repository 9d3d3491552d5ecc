// Serial device entries made by a test under HKLM\SYSTEM\CurrentControlSet\Enum, as a
// driver makes them, and removed again at the end (the prefix of a Wine test run, or a
// test machine: it needs the right to write there).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace odoline::test {

class TSerialDeviceKeys {
public:
    // Enum\<enumerator>\<device>\<instance>, with "FriendlyName" unless friendlyName is null,
    // and "Device Parameters" with "PortName" unless portName is null (withParameters false:
    // no "Device Parameters" at all).
    bool Add(const std::wstring& enumerator, const std::wstring& device, const std::wstring& instance,
             const wchar_t* friendlyName, const wchar_t* portName, bool withParameters = true)
    {
        const std::wstring path = Root + enumerator + L"\\" + device + L"\\" + instance;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        created_.push_back(Root + enumerator + L"\\" + device);
        bool ok = true;
        if (friendlyName)
            ok = SetText(key, friendlyName);
        RegCloseKey(key);
        if (withParameters) {
            HKEY params = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + L"\\Device Parameters").c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &params, nullptr) != ERROR_SUCCESS)
                return false;
            if (portName)
                ok = ok && RegSetValueExW(
                               params, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                               static_cast<DWORD>((wcslen(portName) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            RegCloseKey(params);
        }
        return ok;
    }
    ~TSerialDeviceKeys()
    {
        for (const std::wstring& k : created_)
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, k.c_str());
    }

    static constexpr const wchar_t* Root = L"SYSTEM\\CurrentControlSet\\Enum\\";

private:
    static bool SetText(HKEY key, const wchar_t* text)
    {
        return RegSetValueExW(key, L"FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    std::vector<std::wstring> created_;
};

}  // namespace odoline::test
