// Windows backend of the shell services.
#include "Shell.h"
#include "windows/Win32Text.h"

#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>

namespace odoline {

bool ExploreFolder(const std::string& folder)
{
    const std::wstring path = Widen(folder);
    // ShellExecuteW reports success by a value above 32.
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"explore", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    (void)r;
    return true;
}

bool PlayAsteriskSound()
{
    PlaySoundW(L"SystemAsterisk", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    return true;
}

}  // namespace odoline
