// Windows backend of the system error texts and the UTF-16 helpers. The file routines and the
// standard library report errno values here too; GetLastError values stay in the port's errors.
#include "Result.h"
#include "windows/Win32Text.h"

#include <cerrno>
#include <cstring>

#include <windows.h>

namespace odoline {

std::wstring Widen(const std::string& utf8)
{
    // An empty text needs no call; otherwise the first pass, with no buffer, only asks for the
    // UTF-16 length.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    // With an explicit input length no terminator is converted, so the string ends without a
    // trailing L'\0'.
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const wchar_t* utf16, std::size_t length)
{
    if (length == 0)
        return {};
    // Same two passes as Widen: measure the UTF-8 size, then fill a string of exactly that size.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Narrow(const std::wstring& utf16) { return Narrow(utf16.data(), utf16.size()); }

std::string Win32ErrorText(unsigned long err)
{
    wchar_t* buf = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // through &buf, hence the cast; it must be released with LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string text = n > 0 && buf ? Narrow(buf, n) : std::string();
    if (buf)
        LocalFree(buf);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // A code with no system text, such as 12345, becomes "Fehler 12345".
    return text.empty() ? "Fehler " + std::to_string(err) : text;
}

int ErrnoOfWin32Error(unsigned long err)
{
    // Several Win32 codes fold into one errno: a sharing or lock violation reads as EACCES, a bad
    // network path as ENOENT, and any code not listed as EIO.
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

std::string SystemErrorText(int err)
{
    char buf[256] = {};
    // A failing strerror_s or an empty text gives the same "Fehler <n>" form as Win32ErrorText.
    if (strerror_s(buf, sizeof buf, err) != 0 || buf[0] == '\0')
        return "Fehler " + std::to_string(err);
    return buf;
}

}  // namespace odoline
