// Windows backend of the file trust checks: the kind of file only. Owner and permissions are
// the folder's access rights; the user's profile folders are private by default, and a folder
// that others may write into is the administrator's choice (Installation.ini).
#include "FileTrust.h"
#include "windows/Win32Text.h"

#include <windows.h>

namespace odoline {

TResult CheckOwnFile(const std::string& path, const std::string&, bool folder)
{
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND
                   ? TResult::Success()
                   : TResult::FromOsError(ErrnoOfWin32Error(err));
    }
    const std::string quoted = "„" + path + "“";
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return TResult::Failure(quoted + " ist ein Verweis auf eine andere Datei.");
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder != isFolder)
        return TResult::Failure(quoted + (folder ? " ist kein Ordner." : " ist keine gewöhnliche Datei."));
    return TResult::Success();
}

TResult CreateEmptyFile(const std::string& path)
{
    const HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return TResult::FromOsError(ErrnoOfWin32Error(GetLastError()));
    CloseHandle(h);
    return TResult::Success();
}

}  // namespace odoline
