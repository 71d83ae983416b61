// The OpenGL ES emulation-library loaders: fake modules for the load rules, the system's
// libraries for the real lookups, and contexts drawn through the filled table alone.
#include <gtest/gtest.h>
#include <EGL/egl.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "PlayerProcess.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/KeepGraphicsDriversLoaded.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Checks which library each slot of gGLESEntryPoints is filled from, what the loaders log, and
// that a missing library leaves the table empty. Fake modules drive the load rules; with a null
// map the loaders use the system's libraries, and those slots are then called to draw. The table
// and the module map are global, so the in-process tests load inside a LoaderScope that has to
// outlive each use of the slots. The last test instead starts a player process and reads its log.
void FakeA() {}
void FakeB() {}
void FakeC() {}
int s_EGLOpens = 0;
// Sits in the libEGL.dll entries, so the counter tells whether a loader got as far as that
// library. Returning true lets the load go on.
bool CountEGLOpen()
{
    ++s_EGLOpens;
    return true;
}

// eglGetError is exported by both fakes with different addresses, FakeB here and FakeC in
// kFakeEGL, so the slot shows which library won. glClear stands first although its slot comes
// later, which separates slot order from export order in the log.
const ModuleExport kFakeGLES2[] = {{"glClear", &FakeA}, {"eglGetError", &FakeB}};
const ModuleExport kFakeEGL[] = {{"eglGetError", &FakeC}, {"eglInitialize", &FakeC}};
const ModuleMapEntry kBothLibraries[] = {
    {"libGLESv2.dll", nullptr, kFakeGLES2, 2, nullptr, nullptr},
    {"libEGL.dll", nullptr, kFakeEGL, 2, &CountEGLOpen, nullptr},
};
// An entry without exports makes its library count as missing, and the loader reports its name.
const ModuleMapEntry kOnlyEGL[] = {
    {"libGLESv2.dll", nullptr, nullptr, 0, nullptr, nullptr},
    {"libEGL.dll", nullptr, kFakeEGL, 2, &CountEGLOpen, nullptr},
};
const ModuleMapEntry kOnlyGLES2[] = {
    {"libGLESv2.dll", nullptr, kFakeGLES2, 2, nullptr, nullptr},
    {"libEGL.dll", nullptr, nullptr, 0, nullptr, nullptr},
};
const ModuleMapEntry kNoLibraries[] = {{"libGLES_CM.dll", nullptr, nullptr, 0, nullptr, nullptr}};

// Fresh table and the given module map; the layer's map and an empty table afterwards.
struct LoaderScope
{
    LoaderScope(const ModuleMapEntry* map, size_t count)
    {
        // Clears slots that an earlier load may have filled, so the counts in a test reflect its
        // own load only.
        ResetGLESEntryPointsForTesting();
        // A null map changes nothing here and leaves the layer's own map in force, which is how
        // tests reach the system's libraries.
        if (map != nullptr)
            SetModuleNameMap(map, count);
    }
    ~LoaderScope()
    {
        ResetGLESEntryPointsForTesting();
        SetModuleNameMap(nullptr, 0);
    }
};

// Counts filled slots from first up to but not including end, so one group's end can be the next
// group's first slot.
int CountSet(int first, int end)
{
    int count = 0;
    for (int slot = first; slot < end; ++slot)
        count += gGLESEntryPoints.slots[slot] != nullptr ? 1 : 0;
    return count;
}

// Lines of one prefix in the log, in order, without prefix and line end.
std::vector<std::string> NamesWithPrefix(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> names;
    // Continuing from the line end finds each line once. If the last line had no newline, end
    // would be npos: substr would take the rest of the text and the next find would end the loop.
    for (size_t at = 0; (at = log.find(prefix, at)) != std::string::npos;)
    {
        const size_t end = log.find('\n', at);
        names.push_back(log.substr(at + prefix.size(), end - at - prefix.size()));
        at = end;
    }
    return names;
}

// Looks up each name's slot and requires the slots to rise strictly, so a repeated name fails as
// well as a misplaced one: 3, 5, 5 stops at the third. A name without a slot also fails. An empty
// list passes, so callers check the number of filled slots separately.
bool InSlotOrderOnce(const std::vector<std::string>& names)
{
    int previous = -1;
    for (const std::string& name : names)
    {
        int slot = 0;
        while (slot < kGLESEntryPointCount && name != GetGLESEntryPointName(slot))
            ++slot;
        if (slot == kGLESEntryPointCount || slot <= previous)
            return false;
        previous = slot;
    }
    return true;
}
}

TEST(GLESLoaders, NameInBothLibrariesIsLoggedTwiceAndKeepsTheGLES2Address)
{
    LoaderScope scope(kBothLibraries, 2);
    LogCapture log;
    EXPECT_TRUE(LoadGLES2Libraries());
    // The EGL pass comes first, and each pass goes through the slots in order, asking its library
    // for each name.
    EXPECT_EQ(log.Text(), "  loaded EGL: eglGetError\n  loaded EGL: eglInitialize\n"
                          "  loaded GLES2: eglGetError\n  loaded GLES2: glClear\n");
    // The GLES2 pass runs second and overwrites the FakeC stored by the EGL pass.
    EXPECT_EQ(gGLESEntryPoints.slots[kGLES_eglGetError], &FakeB);
    EXPECT_EQ(gGLESEntryPoints.slots[kGLES_eglInitialize], &FakeC);
    EXPECT_EQ(gGLESEntryPoints.slots[kGLES_glClear], &FakeA);
    // Four names are logged but only three slots are filled, since eglGetError is found twice.
    EXPECT_EQ(CountSet(0, kGLESEntryPointCount), 3);
}

TEST(GLESLoaders, MissingLibrariesAreNamedAndLeaveTheTable)
{
    {
        LoaderScope scope(kOnlyEGL, 2);
        LogCapture log;
        // The counter is global and other tests may have raised it.
        s_EGLOpens = 0;
        EXPECT_FALSE(LoadGLES2Libraries());
        EXPECT_EQ(log.Text(), "Can't find libGLESv2.dll\n");
        EXPECT_EQ(s_EGLOpens, 0); // libEGL is never looked at
        EXPECT_EQ(CountSet(0, kGLESEntryPointCount), 0);
    }
    {
        LoaderScope scope(kOnlyGLES2, 2);
        LogCapture log;
        EXPECT_FALSE(LoadGLES2Libraries());
        EXPECT_EQ(log.Text(), "Can't find libEGL.dll\n");
        // libGLESv2 was found here, yet none of its names are stored: both libraries have to be
        // present before the table is filled.
        EXPECT_EQ(CountSet(0, kGLESEntryPointCount), 0);
    }
    {
        LoaderScope scope(kNoLibraries, 1);
        LogCapture log;
        EXPECT_FALSE(LoadGLESLibrary());
        EXPECT_EQ(log.Text(), "Can't find libGLES_CM.dll\n");
        EXPECT_EQ(CountSet(0, kGLESEntryPointCount), 0);
    }
}

TEST(GLESLoaders, SystemLibrariesFillTheirGroupsInSlotOrder)
{
    {
        LoaderScope scope(nullptr, 0);
        LogCapture log;
        ASSERT_TRUE(LoadGLES2Libraries());
        const std::string text = log.Text();
        EXPECT_EQ(text.find("  loaded EGL: eglGetError\n"), 0u);
        const std::vector<std::string> egl = NamesWithPrefix(text, "  loaded EGL: ");
        const std::vector<std::string> gles2 = NamesWithPrefix(text, "  loaded GLES2: ");
        EXPECT_TRUE(InSlotOrderOnce(egl));
        EXPECT_TRUE(InSlotOrderOnce(gles2));
        EXPECT_LT(text.rfind("  loaded EGL: "), text.find("  loaded GLES2: ")); // the EGL pass comes first
        // Every line in the log is one of the two kinds, so nothing else was reported.
        EXPECT_EQ(egl.size() + gles2.size(), size_t(std::count(text.begin(), text.end(), '\n')));
        // The EGL names occupy the slots from eglGetError up to glActiveTexture.
        EXPECT_EQ(CountSet(kGLES_eglGetError, kGLES_glActiveTexture), 33);
        EXPECT_EQ(CountSet(kGLES_glAttachShader, kGLES_glIsRenderbufferOES), 84);
        EXPECT_EQ(CountSet(kGLES_glIsRenderbufferOES, kGLESEntryPointCount), 0); // no OES names exported
    }
    {
        LoaderScope scope(nullptr, 0);
        LogCapture log;
        ASSERT_TRUE(LoadGLESLibrary());
        EXPECT_EQ(log.Text().find("  loaded GLES: eglGetError\n"), 0u);
        EXPECT_TRUE(InSlotOrderOnce(NamesWithPrefix(log.Text(), "  loaded GLES: ")));
        EXPECT_EQ(CountSet(kGLES_eglGetError, kGLES_glActiveTexture), 33);
        // 144 slots between the EGL names and glAttachShader; the check below shows that this
        // loader fills nothing from there on.
        EXPECT_EQ(CountSet(kGLES_glActiveTexture, kGLES_glAttachShader), 58 + 29 + 57);
        EXPECT_EQ(CountSet(kGLES_glAttachShader, kGLESEntryPointCount), 0);
    }
}

namespace
{
// The cast is unchecked: T has to match the function's real signature, and the slot has to be
// filled before the result is called.
template <typename T> T Entry(GLESEntryPoint slot) { return reinterpret_cast<T>(gGLESEntryPoints.slots[slot]); }

// A 4x4 pbuffer cleared to one colour through the table alone; the pixel read back.
std::vector<unsigned char> ClearAndReadBack(EGLint renderableBit, EGLint clientVersion)
{
    typedef unsigned int GLenum;
    typedef int GLint;
    typedef int GLsizei;
    const GLenum kColorBufferBit = 0x4000, kRGBA = 0x1908, kUnsignedByte = 0x1401;
    // Asks Mesa's EGL for a display without a window system, so the test needs no X or Wayland
    // session. The variable is set only around eglGetDisplay, so later code in this process does
    // not inherit it.
    setenv("EGL_PLATFORM", "surfaceless", 1);
    // Starts as four zeros, so a failure to get a config, surface or context returns a pixel that
    // cannot match the expected colour. A failed display returns an empty vector instead.
    std::vector<unsigned char> pixel(4, 0);
    EGLDisplay display = Entry<EGLDisplay (*)(EGLNativeDisplayType)>(kGLES_eglGetDisplay)(EGL_DEFAULT_DISPLAY);
    unsetenv("EGL_PLATFORM");
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY ||
        !Entry<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(kGLES_eglInitialize)(display, &major, &minor))
        return {};
    KeepLoadedGraphicsDriversResident();
    Entry<EGLBoolean (*)(EGLenum)>(kGLES_eglBindAPI)(EGL_OPENGL_ES_API);
    // renderableBit and clientVersion have to name the same ES version, because the config chosen
    // here is the one the context is created from.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderableBit,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    Entry<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(kGLES_eglChooseConfig)(
        display, configAttributes, &config, 1, &configs);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    // At most one config was asked for, so a count other than 1 means no match. The missing
    // surface then prevents the context, and the missing context skips the drawing.
    EGLSurface surface = configs == 1 ? Entry<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>(
                                            kGLES_eglCreatePbufferSurface)(display, config, surfaceAttributes)
                                      : EGL_NO_SURFACE;
    EGLContext context = surface != EGL_NO_SURFACE
                             ? Entry<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(
                                   kGLES_eglCreateContext)(display, config, EGL_NO_CONTEXT, contextAttributes)
                             : EGL_NO_CONTEXT;
    typedef EGLBoolean (*MakeCurrentFn)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
    if (context != EGL_NO_CONTEXT && Entry<MakeCurrentFn>(kGLES_eglMakeCurrent)(display, surface, surface, context))
    {
        Entry<void (*)(float, float, float, float)>(kGLES_glClearColor)(1.0f, 0.0f, 1.0f, 1.0f);
        Entry<void (*)(GLenum)>(kGLES_glClear)(kColorBufferBit);
        // Reads the single pixel at (1, 1), inside the 4x4 surface; RGBA in unsigned bytes fills
        // exactly the four elements.
        Entry<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(kGLES_glReadPixels)(
            1, 1, 1, 1, kRGBA, kUnsignedByte, pixel.data());
        // Releases the context first, since EGL puts off destroying a context or surface that is
        // still current.
        Entry<MakeCurrentFn>(kGLES_eglMakeCurrent)(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context != EGL_NO_CONTEXT)
        Entry<EGLBoolean (*)(EGLDisplay, EGLContext)>(kGLES_eglDestroyContext)(display, context);
    if (surface != EGL_NO_SURFACE)
        Entry<EGLBoolean (*)(EGLDisplay, EGLSurface)>(kGLES_eglDestroySurface)(display, surface);
    Entry<EGLBoolean (*)(EGLDisplay)>(kGLES_eglTerminate)(display);
    return pixel;
}
}

TEST(GLESLoaders, ContextsDrawThroughTheTableAlone)
{
    // The clear colour (1, 0, 1, 1) as RGBA bytes.
    const std::vector<unsigned char> magenta = {255, 0, 255, 255};
    {
        LoaderScope scope(nullptr, 0);
        ASSERT_TRUE(LoadGLESLibrary());
        EXPECT_EQ(ClearAndReadBack(EGL_OPENGL_ES_BIT, 1), magenta);
    }
    {
        // The new scope empties the table, so no entry from the ES 1 library can help this
        // context.
        LoaderScope scope(nullptr, 0);
        ASSERT_TRUE(LoadGLES2Libraries());
        EXPECT_EQ(ClearAndReadBack(EGL_OPENGL_ES2_BIT, 2), magenta);
    }
}

TEST(GLESLoaders, ForcedOpenGLES2PlayerLogsTheLoadedNames)
{
    TempFolder temp;
    const std::string executable = std::string(temp.Path().c_str()) + "/Game";
    ASSERT_TRUE(CopyPlayerExecutable(executable));
    const std::string data = executable + "_Data";
    // The data folder has to be the executable's path plus _Data, and it has to hold mainData
    // before the player starts. The quotes keep a path with spaces in one piece for the shell.
    ASSERT_EQ(0, system(("mkdir -p '" + data + "'").c_str()));
    WriteTextFile(data + "/mainData", "");
    const PlayerRun run = RunPlayer(executable, {"-force-gles20", "-batchmode", "-no-dialogs"},
                                    {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE"}, 60.0);
    // The libraries load once the log is open: each found name is in the log once, and the
    // terminal gets none of them.
    const std::string log = ReadTextFile(data + "/output_log.txt");
    for (const char* line : {"  loaded EGL: eglGetError\n", "  loaded GLES2: glClear\n"})
    {
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        // A second search from just after the first hit shows that the name was logged only once.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line;
    }
    EXPECT_EQ((run.output + run.errors).find("  loaded "), std::string::npos) << run.output << run.errors;
}
