#pragma once
// Mesa's drivers make a few allocations in their run-once set-up and keep them until the process
// ends. A test that terminates its EGL display unloads the driver, so the leak check at exit finds
// those allocations in code that is no longer mapped (once more for every reload), where no
// suppression by library name can match them. Called once a display is initialised, this keeps
// every loaded driver library resident for the rest of the process: the set-up runs once and what
// it keeps stays attributed to the driver's own library.
#include <dlfcn.h>
#include <link.h>
#include <cstring>
#include <string>
#include <vector>

inline void KeepLoadedGraphicsDriversResident()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            static const char kSuffix[] = "_dri.so";
            const size_t length = std::strlen(info->dlpi_name), suffix = sizeof(kSuffix) - 1;
            if (length > suffix && std::strcmp(info->dlpi_name + length - suffix, kSuffix) == 0)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // Opened again outside the iteration (which holds the loader's lock); the handles are kept.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
