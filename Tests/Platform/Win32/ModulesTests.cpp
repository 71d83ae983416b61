// Libraries by name: the layer's own modules, system libraries behind a name, absent names, and
// plain dlopen for names outside the map.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform/Win32/Modules.h"
#include "Platform/Win32/SystemQueries.h"

namespace
{
int s_Opens = 0, s_Closes = 0;
bool s_OpenSucceeds = true;
bool CountOpen()
{
    ++s_Opens;
    return s_OpenSucceeds;
}
void CountClose() { ++s_Closes; }
int Answer() { return 42; }

const char* const kMath[] = {"libm.so.6", nullptr};
const char* const kMathAndMissing[] = {"libm.so.6", "libvorna-missing.so.9", nullptr};
const ModuleExport kFakeExports[] = {{"Answer", reinterpret_cast<FARPROC>(&Answer)}};
const ModuleMapEntry kFakes[] = {
    {"fake.dll", kMath, kFakeExports, 1, &CountOpen, &CountClose},
    {"broken.dll", kMathAndMissing, nullptr, 0, nullptr, nullptr},
    {"dxgi.dll", nullptr, nullptr, 0, nullptr, nullptr},
};

struct FakeMap
{
    FakeMap() { SetModuleNameMap(kFakes, sizeof(kFakes) / sizeof(kFakes[0])); }
    ~FakeMap() { SetModuleNameMap(nullptr, 0); }
};
}

TEST(Modules, LayerExportsComeFirstThenTheLibrariesAndStartStopRunPerLoad)
{
    FakeMap map;
    s_Opens = s_Closes = 0;
    s_OpenSucceeds = true;
    HMODULE first = LoadLibraryA("FAKE.DLL"); // names match without regard to case
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryW(u"fake.dll");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(s_Opens, 2);
    typedef int (*AnswerFn)();
    EXPECT_EQ(reinterpret_cast<AnswerFn>(GetProcAddress(first, "Answer"))(), 42);
    typedef double (*CosFn)(double);
    CosFn cosine = reinterpret_cast<CosFn>(GetProcAddress(second, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "answer"), nullptr); // export names are exact
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(s_Closes, 2);
    EXPECT_FALSE(FreeLibrary(nullptr));

    s_OpenSucceeds = false;
    EXPECT_EQ(LoadLibraryA("fake.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(s_Closes, 2); // a module that did not start is not stopped
    s_OpenSucceeds = true;
}

TEST(Modules, AbsentNamesAndMissingLibrariesFail)
{
    FakeMap map;
    const char* const failing[] = {"dxgi.dll", "broken.dll", "libvorna-missing.so.9", ""};
    for (const char* name : failing)
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_NE(GetLastError(), DWORD(0)) << name;
    }
    EXPECT_EQ(LoadLibraryA("broken.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // A name outside the map is a system library name.
    HMODULE math = LoadLibraryA("libm.so.6");
    ASSERT_NE(math, nullptr);
    EXPECT_NE(GetProcAddress(math, "sqrt"), nullptr);
    FreeLibrary(math);
}

TEST(Modules, LayerMapServesItsNamesAndHasNoAdapterLibrary)
{
    // No Direct3D library either: the player falls back to OpenGL.
    for (const char* absent : {"dxgi.dll", "d3d9.dll", "D3D11.dll"})
    {
        EXPECT_EQ(LoadLibraryA(absent), nullptr) << absent;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND)) << absent;
    }
    HMODULE kernel = LoadLibraryA("kernel32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "IsWow64Process"), reinterpret_cast<FARPROC>(&IsWow64Process));
    FreeLibrary(kernel);
    // The OpenGL ES 1 name joins the ES 1 library and EGL.
    HMODULE gles = LoadLibraryA("libGLES_CM.dll");
    ASSERT_NE(gles, nullptr);
    EXPECT_NE(GetProcAddress(gles, "glClear"), nullptr);
    EXPECT_NE(GetProcAddress(gles, "eglGetError"), nullptr);
    FreeLibrary(gles);
}
