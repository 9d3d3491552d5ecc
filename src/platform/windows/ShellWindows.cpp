// Windows backend of the shell services.
#include "Shell.h"

#include <windows.h>

#include <mmsystem.h>

namespace odoline {

bool PlayAsteriskSound()
{
    PlaySoundW(L"SystemAsterisk", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
    return true;
}

}  // namespace odoline
