// LoadMono and UnloadMono against stand-in runtime libraries. The process's real runtime
// stays loaded (its library is never unmapped); each test saves the table and restores it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A copy of the runtime's function table, with one member for each entry of MONO_FUNCTION_LIST
// under the same name. That lets the fixture save and restore the table by expanding the list
// again.
struct SavedMonoTable
{
// An entry (ret, name, params) becomes the pointer member ret(*name) params. The macro is
// undefined after each use, because every expansion in this file gives it another meaning.
#define MONO_FUNCTION(ret, name, params) ret(*name) params;
    MONO_FUNCTION_LIST
#undef MONO_FUNCTION
    void* module;
};

// Reads the global function pointers in list order, at the time of the call.
std::vector<void*> SlotValues()
{
    std::vector<void*> values;
#define MONO_FUNCTION(ret, name, params) values.push_back(reinterpret_cast<void*>(name));
    MONO_FUNCTION_LIST
#undef MONO_FUNCTION
    return values;
}

std::vector<std::string> gSeenArguments;
// -1 means that start-up was not called since the last reset; a real call stores zero or more.
int gSeenArgc = -1;
bool gInitResult = false;

// Takes the place of domain start-up. It copies the arguments, so they can be compared after argv
// is gone, and its result decides whether LoadMono succeeds.
bool RecordingInitialize(const MonoPathList&, const EngineString&, int argc, const char** argv, bool)
{
    gSeenArgc = argc;
    gSeenArguments.clear();
    for (int i = 0; i < argc; ++i)
        gSeenArguments.push_back(argv[i]);
    return gInitResult;
}

class MonoLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
#define MONO_FUNCTION(ret, name, params) saved.name = name;
        MONO_FUNCTION_LIST
#undef MONO_FUNCTION
        saved.module = gMonoModule;
        gSeenArgc = -1;
        SetInitializeMonoDomainCallback(RecordingInitialize);
    }
    // Puts the real runtime's pointers, module and start-up callback back. Without this, later
    // tests in the process would call through null or fake functions.
    void TearDown() override
    {
#define MONO_FUNCTION(ret, name, params) name = saved.name;
        MONO_FUNCTION_LIST
#undef MONO_FUNCTION
        gMonoModule = saved.module;
        InstallMonoDomainStartup();
    }
    static std::vector<std::string> ErrorLines(const LogCapture& capture)
    {
        std::vector<std::string> lines;
        // Keeps the first line of each entry. Without a line break, find gives npos and the whole
        // text is kept.
        for (const CapturedLine& l : capture.Lines())
            lines.push_back(l.text.substr(0, l.text.find('\n')));
        return lines;
    }
    SavedMonoTable saved;
    MonoPathList folders;
};

bool AllSlotsNull()
{
    for (void* p : SlotValues())
        if (p != nullptr)
            return false;
    return gMonoModule == nullptr;
}
}

TEST_F(MonoLoaderTest, MissingLibraryIsReportedWithItsPathAndError)
{
    LogCapture capture;
    EXPECT_FALSE(LoadMono(folders, "", "/nonexistent/Mono/mono.dll", "", false));
    std::vector<std::string> lines = ErrorLines(capture);
    ASSERT_EQ(lines.size(), 1u) << capture.Text();
    EXPECT_EQ(lines[0], "Unable to load mono library from \"/nonexistent/Mono/mono.dll\" (error = 2).");
    // Nothing was loaded, so nothing changed.
    EXPECT_EQ(gMonoModule, saved.module);
    // The failure came before the table was touched, so the real runtime's pointers are still in
    // place.
    EXPECT_EQ(mono_runtime_invoke, saved.mono_runtime_invoke);
}

TEST_F(MonoLoaderTest, EachMissingFunctionIsReportedInTableOrderAndTheLibraryReleased)
{
    LogCapture capture;
    EXPECT_FALSE(LoadMono(folders, "", VORNA_FAKE_MONO_MISSING_THREE, "", false));
    std::vector<std::string> lines = ErrorLines(capture);
    // All three missing functions are reported in one attempt; the search does not stop at the
    // first.
    ASSERT_EQ(lines.size(), 3u) << capture.Text();
    EXPECT_EQ(lines[0], "mono: function mono_jit_init not found");
    EXPECT_EQ(lines[1], "mono: function mono_gc_collect not found");
    EXPECT_EQ(lines[2], "mono: function g_free not found");
    EXPECT_EQ(gSeenArgc, -1) << "start-up must not run after missing functions";
    EXPECT_TRUE(AllSlotsNull());
}

TEST_F(MonoLoaderTest, FailedStartupReleasesTheLibraryAndUnloadIsHarmlessTwice)
{
    gInitResult = false;
    gSeenArgc = -1;
    LogCapture capture;
    EXPECT_FALSE(LoadMono(folders, "", VORNA_FAKE_MONO_FULL, "", false));
    std::vector<std::string> lines = ErrorLines(capture);
    ASSERT_EQ(lines.size(), 1u) << capture.Text();
    EXPECT_EQ(lines[0], "mono: initialization failed");
    EXPECT_TRUE(AllSlotsNull());
    // By now the failed load has already released everything, so both calls meet an empty table.
    UnloadMono();
    UnloadMono();
    EXPECT_TRUE(AllSlotsNull());
}

TEST_F(MonoLoaderTest, SuccessfulLoadFillsEverySlotAndPassesTheCommandLine)
{
    gInitResult = true;
    EXPECT_TRUE(LoadMono(folders, "", VORNA_FAKE_MONO_FULL, "", false));
    for (void* p : SlotValues())
        EXPECT_NE(p, nullptr);
    EXPECT_NE(gMonoModule, nullptr);
    auto expected = GetProcessCommandLineUTF8();
    ASSERT_GT(gSeenArgc, 0);
    // Guards the loop below, which indexes both lists by the same counter.
    ASSERT_EQ(size_t(gSeenArgc), expected.size());
    for (int i = 0; i < gSeenArgc; ++i)
        EXPECT_EQ(gSeenArguments[i], expected[i].c_str());
    EXPECT_NE(gSeenArguments[0].find("MonoTests"), std::string::npos);
    UnloadMono();
    EXPECT_TRUE(AllSlotsNull());
    UnloadMono();
    EXPECT_TRUE(AllSlotsNull());
}
