// Windows device list: the instance keys below HKLM\SYSTEM\CurrentControlSet\Enum that have
// "Device Parameters" with a PortName, read-only.
#include "SerialDevices.h"
#include "windows/Win32Text.h"

#include <algorithm>
#include <optional>

#include <windows.h>

namespace odoline {

namespace {

// An open registry key, closed at the end of its scope.
class TRegKey {
public:
    TRegKey(HKEY parent, const std::wstring& name)
    {
        if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~TRegKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;

    explicit operator bool() const noexcept { return key_ != nullptr; }
    HKEY Get() const noexcept { return key_; }

    // The names of the sub-keys, in the order the registry lists them.
    std::vector<std::wstring> SubKeys() const
    {
        std::vector<std::wstring> names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];  // a key name has at most 255 characters
            DWORD len = 256;
            const LSTATUS s = RegEnumKeyExW(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (s == ERROR_NO_MORE_ITEMS)
                break;
            if (s == ERROR_SUCCESS)
                names.emplace_back(name, len);
        }
        return names;
    }

    // A text value, or nothing when it is absent or not a text.
    std::optional<std::string> Text(const wchar_t* value) const
    {
        DWORD bytes = 0;
        const DWORD types = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
        if (RegGetValueW(key_, nullptr, value, types, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring buf(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
        if (RegGetValueW(key_, nullptr, value, types, nullptr, buf.data(), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        buf.resize(wcsnlen(buf.c_str(), buf.size()));
        return Narrow(buf);
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& /*portDir*/, const std::string& /*sysfsRoot*/)
{
    std::vector<std::string> list;
    const TRegKey root(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Enum");
    if (!root)
        return list;
    for (const std::wstring& e : root.SubKeys()) {
        const TRegKey enumerator(root.Get(), e);
        if (!enumerator)
            continue;
        for (const std::wstring& d : enumerator.SubKeys()) {
            const TRegKey device(enumerator.Get(), d);
            if (!device)
                continue;
            for (const std::wstring& i : device.SubKeys()) {
                const TRegKey instance(device.Get(), i);
                if (!instance)
                    continue;
                const TRegKey parameters(instance.Get(), L"Device Parameters");
                if (!parameters)
                    continue;
                const std::optional<std::string> portName = parameters.Text(L"PortName");
                if (!portName)
                    continue;
                const std::string candidate = *portName + " " + instance.Text(L"FriendlyName").value_or("");
                if (candidate.rfind("COM", 0) == 0)
                    list.push_back(candidate + " " + Narrow(e));
            }
        }
    }
    SortSerialDeviceList(list);
    return list;
}

// Access to a port is not a matter of groups on Windows.
std::string DeviceGroupName(const std::string& /*path*/) { return {}; }

}  // namespace odoline
