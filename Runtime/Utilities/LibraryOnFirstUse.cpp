#include "Runtime/Utilities/LibraryOnFirstUse.h"
#include <dlfcn.h>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

bool OpenLibraryOnFirstUse(const char* library, const char* unavailable, std::initializer_list<LibraryFunction> functions)
{
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr)
    {
        const char* reason = dlerror();
        ErrorString(Format("%s: %s could not be loaded (%s).", unavailable, library, reason != nullptr ? reason : "unknown error"));
        return false;
    }
    for (const LibraryFunction& function : functions)
    {
        void* address = dlsym(module, function.name);
        if (address == nullptr)
        {
            ErrorString(Format("%s: %s has no function %s.", unavailable, library, function.name));
            dlclose(module);
            return false;
        }
        *function.address = reinterpret_cast<void (*)()>(address);
    }
    return true;
}
