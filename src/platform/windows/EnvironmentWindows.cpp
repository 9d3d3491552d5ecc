// Windows backend of the environment and file helpers, through the wide-character API so that
// folder names with umlauts survive.
#include "Environment.h"
#include "PlatformConfig.h"
#include "windows/Win32Text.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <random>
#include <system_error>

#include <windows.h>

#include <mmsystem.h>

namespace odoline {

std::optional<std::string> ReadEnvironmentVariable(const std::string& name)
{
    const std::wstring wname = Widen(name);
    // The size asked for includes the terminating zero: 0 means the variable does not exist.
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::string>(std::string());
    for (;;) {
        std::wstring buf(size, L'\0');
        const DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), size);
        if (n == 0)
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                            : std::optional<std::string>(std::string());
        if (n < size)  // copied: n is the length without the zero
            return Narrow(buf.data(), n);
        size = n;  // changed in between: larger now
    }
}

// Sleep and the serial driver's timers tick at 15.6 ms unless asked for 1 ms; a read that
// ends 2 ms after the last byte would otherwise end up to 16 ms later.
void TunePrecisionTimers() { timeBeginPeriod(1); }

std::string ExecutablePath()
{
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size())
            return Narrow(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::string> ExecutableFileVersion()
{
    const std::wstring exe = Widen(ExecutablePath());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    if (size == 0)
        return std::string();
    std::string data(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!GetFileVersionInfoW(exe.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info ||
        len < sizeof *info)
        return std::string();
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

std::optional<TUserNumberFormat> UserNumberFormat()
{
    auto info = [](LCTYPE type) {
        wchar_t buf[16] = {};
        const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 16);
        return n > 1 ? Narrow(buf, static_cast<std::size_t>(n - 1)) : std::string();
    };
    TUserNumberFormat f;
    f.decimal = info(LOCALE_SDECIMAL);
    if (f.decimal.empty())
        return std::nullopt;
    // Grouping "0" means none; anything else groups (the program groups by three).
    const std::string grouping = info(LOCALE_SGROUPING);
    if (!grouping.empty() && grouping[0] != '0')
        f.thousands = info(LOCALE_STHOUSAND);
    return f;
}

namespace {

DWORD Attributes(const std::string& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Widen(path).c_str());
}

TResult FromLastError() { return TResult::FromOsError(ErrnoOfWin32Error(GetLastError())); }

}  // namespace

bool FileExists(const std::string& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TResult ForceDirectories(const std::string& path)
{
    if (path.empty())
        return TResult::FromOsError(ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(Widen(path)), ec);
    if (DirectoryExists(path))
        return TResult::Success();
    return TResult::FromOsError(ec ? ec.value() : ENOTDIR);
}

TResult ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes)
{
    if (DirectoryExists(path))
        return TResult::FromOsError(EISDIR);
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    // A device or a pipe behind the name is never read: it could wait or never end.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return TResult::Failure(NotARegularFileText());
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        CloseHandle(h);
        return TResult::Failure(FileTooLargeText(maxBytes));
    }
    std::string data;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const TResult r = FromLastError();
            CloseHandle(h);
            return r;
        }
        if (n == 0)
            break;
        data.append(buf, n);
        if (data.size() > maxBytes) {  // grew while being read
            CloseHandle(h);
            return TResult::Failure(FileTooLargeText(maxBytes));
        }
    }
    CloseHandle(h);
    bytes = std::move(data);
    return TResult::Success();
}

TResult WriteWholeFile(const std::string& path, const std::string& bytes, TNewFileAccess)
{
    // Written into a new file beside the target, created exclusively under a name no one can
    // guess, and moved over it: a full disk or an I/O error never leaves a cut-short file, and
    // nothing planted at the temporary name is ever written through. New files take the
    // access list of their folder (the user's profile folders are the user's own).
    const std::wstring target = Widen(path);
    const DWORD existing = GetFileAttributesW(target.c_str());
    const bool exists = existing != INVALID_FILE_ATTRIBUTES;
    if (exists && (existing & FILE_ATTRIBUTE_DIRECTORY))
        return TResult::FromOsError(EISDIR);
    if (exists && (existing & FILE_ATTRIBUTE_READONLY))
        return TResult::FromOsError(EACCES);  // a file the user may not write stays as it is

    std::random_device random;
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t name[32];
        swprintf(name, 32, L".%08x%08x.tmp", random(), random());
        temp = target + name;
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return FromLastError();
    }
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    auto fail = [&] {
        const TResult r = FromLastError();
        CloseHandle(h);
        DeleteFileW(temp.c_str());
        return r;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr))
            return fail();
        done += n;
    }
    if (!FlushFileBuffers(h))
        return fail();
    CloseHandle(h);
    // An existing regular file keeps its access list and attributes (ReplaceFileW); a link
    // at the target's name is replaced itself, never followed.
    const bool keepAttributes = exists && !(existing & FILE_ATTRIBUTE_REPARSE_POINT);
    const bool moved = keepAttributes ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                      : MoveFileExW(temp.c_str(), target.c_str(),
                                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) {
        const TResult r = FromLastError();
        DeleteFileW(temp.c_str());
        return r;
    }
    return TResult::Success();
}

}  // namespace odoline
