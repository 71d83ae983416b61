/*
 * Checks the list of loaded modules against other sources: the dynamic loader for the C library
 * and /proc/self/exe for the test program. ListModules gathers what EnumerateModules hands its
 * visitor, and the tests then look at order, address lookup and early stopping.
 */
#include "Platform/DbgHelp/ModuleList.h"
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Module
{
    uintptr_t base, size;
    std::string path;
};

std::vector<Module> ListModules()
{
    std::vector<Module> modules;
    EnumerateModules(
        [](const ModuleInfo& m, void* p) {
            // The path goes into a std::string, so the entry does not depend on the visitor's
            // argument after the call.
            static_cast<std::vector<Module>*>(p)->push_back({m.base, m.size, m.path});
            return true;
        },
        &modules);
    return modules;
}
}

TEST(ModuleList, ListsLoadedObjectsInAscendingOrderWithTheLoadersBases)
{
    const std::vector<Module> modules = ListModules();
    ASSERT_GE(modules.size(), 2u);
    // Modules may touch but not overlap: each base is at or above the end of the one before.
    for (size_t i = 1; i < modules.size(); ++i)
        EXPECT_GE(modules[i].base, modules[i - 1].base + modules[i - 1].size) << modules[i].path;

    // The C library as the dynamic loader sees it: the object holding strlen.
    Dl_info info = {};
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&strlen), &info));
    char resolved[PATH_MAX];
    ASSERT_NE(nullptr, realpath(info.dli_fname, resolved));
    bool found = false;
    for (const Module& m : modules)
        if (m.path == resolved)
        {
            found = true;
            EXPECT_EQ(uintptr_t(info.dli_fbase), m.base);
            // The subtraction is unsigned, so an address below the base wraps to a huge value and
            // fails as well.
            EXPECT_LT(uintptr_t(&strlen) - m.base, m.size);
        }
    EXPECT_TRUE(found) << resolved;
}

TEST(ModuleList, FindsTheModuleOfAnAddress)
{
    char self[PATH_MAX] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    ModuleInfo module;
    ASSERT_TRUE(FindModuleForAddress(uintptr_t(&ListModules), module));
    EXPECT_STREQ(self, module.path);
    EXPECT_FALSE(FindModuleForAddress(0x10, module));
    int local = 0;
    EXPECT_FALSE(FindModuleForAddress(uintptr_t(&local), module)); // the stack is no module
}

TEST(ModuleList, AVisitorThatStopsEndsTheWalk)
{
    int visited = 0;
    // The first visit raises the counter to 1, and 1 < 1 is false, so the walk stops there. The
    // returned count includes the module that stopped it.
    EXPECT_EQ(1, EnumerateModules([](const ModuleInfo&, void* p) { return ++*static_cast<int*>(p) < 1; }, &visited));
    EXPECT_EQ(1, visited);
}
