#include "Runtime/Export/CurlLibrary.h"
#include <dlfcn.h>
#include <mutex>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kCurlLibraryName[] = "libcurl.so.4";

template<class Function>
bool Resolve(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(module, name));
    if (function != nullptr)
        return true;
    ErrorString(Format("Web requests are unavailable: %s has no function %s.", kCurlLibraryName, name));
    return false;
}

bool Load(CurlLibrary& library)
{
    // RTLD_NODELETE: a request's thread may still run inside the library at exit.
    void* module = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr)
    {
        const char* reason = dlerror();
        ErrorString(Format("Web requests are unavailable: %s could not be loaded (%s).", kCurlLibraryName,
                           reason != nullptr ? reason : "unknown error"));
        return false;
    }
    const bool resolved = Resolve(module, "curl_global_init", library.globalInit) &&
                          Resolve(module, "curl_easy_init", library.easyInit) &&
                          Resolve(module, "curl_easy_setopt", library.easySetopt) &&
                          Resolve(module, "curl_easy_perform", library.easyPerform) &&
                          Resolve(module, "curl_easy_cleanup", library.easyCleanup) &&
                          Resolve(module, "curl_easy_strerror", library.easyStrerror) &&
                          Resolve(module, "curl_slist_append", library.slistAppend) &&
                          Resolve(module, "curl_slist_free_all", library.slistFreeAll);
    if (!resolved)
    {
        dlclose(module);
        return false;
    }
    library.globalInit(CURL_GLOBAL_DEFAULT);
    return true;
}
}

const CurlLibrary* CurlLibrary::Get()
{
    static CurlLibrary s_Library;
    static bool s_Loaded = false;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Loaded = Load(s_Library); });
    return s_Loaded ? &s_Library : nullptr;
}
