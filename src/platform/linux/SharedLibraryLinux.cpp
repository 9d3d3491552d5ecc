#include "SharedLibrary.h"

#include <dlfcn.h>

namespace odoline {

bool TSharedLibrary::Open(const std::string& fileName, std::string& error)
{
    // Its symbols stay its own: nothing else in the program is bound to them by chance.
    handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        error = reason ? reason : fileName + " nicht gefunden";
        return false;
    }
    return true;
}

void* TSharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace odoline
