#include "SharedLibrary.h"

#include "Win32Text.h"

#include <windows.h>

namespace odoline {

bool TSharedLibrary::Open(const std::string& fileName, std::string& error)
{
    // The search a library the program is linked against gets: its own folder first.
    HMODULE module = LoadLibraryW(Widen(fileName).c_str());
    if (!module) {
        error = fileName + ": " + Win32ErrorText(GetLastError());
        return false;
    }
    handle_ = module;
    return true;
}

void* TSharedLibrary::Symbol(const char* name) const
{
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

}  // namespace odoline
