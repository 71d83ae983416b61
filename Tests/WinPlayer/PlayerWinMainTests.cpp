// Start-up of the built player in child processes (data folder, log, fatal texts) and the
// command-line options, data-folder rule and SSE2 check in this process.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SingleInstance.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "PlayerProcess.h"
#include "Runtime/Math/CPUFeatures.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// A game folder: the player copied as "Game", beside "Game_Data" (with "mainData" when asked).
struct GameFolder
{
    // Members are constructed before this body runs, so temp already has its path when the helpers
    // below build on it.
    explicit GameFolder(bool withMainData)
    {
        CopyPlayerExecutable(Executable());
        mkdir(DataFolder().c_str(), 0755);
        // An empty file will do: these tests depend on mainData being present, not on what it
        // holds.
        if (withMainData)
            WriteTextFile(DataFolder() + "/mainData", "");
    }
    std::string Executable() const { return std::string(temp.Path().c_str()) + "/Game"; }
    // The name follows from the executable's: "Game" goes with "Game_Data".
    std::string DataFolder() const { return std::string(temp.Path().c_str()) + "/Game_Data"; }
    std::string DefaultLog() const { return DataFolder() + "/output_log.txt"; }
    TempFolder temp;
};

// Entries without '=' are removed from the child's environment. Dialog texts then can't open a
// window on the developer's desktop, and a log path set on the machine can't redirect the player's
// log.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE"};

bool FileExists(const std::string& path)
{
    // stat accepts folders and special files too, and follows links, so a dangling link counts as
    // absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
}

TEST(PlayerStartup, DataFolderWithoutMainDataIsRefused)
{
    // Game_Data exists here but has no mainData, which is enough for it to be refused.
    GameFolder game(false);
    const PlayerRun quiet = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay);
    EXPECT_EQ(1, quiet.exitCode);
    // Dialogs suppressed means no message box, not no message: the message and its details are
    // printed once, on standard error, with plain line ends.
    const std::string expected = "Error: Data folder not found\n\nDetails:\n"
                                 "There should be 'Game_Data'\nfolder next to the executable\n";
    // Compares the whole stream, so a repeated message or any extra line on standard error fails
    // the test.
    EXPECT_EQ(expected, quiet.errors);
    EXPECT_EQ(std::string::npos, quiet.output.find("There should be")) << quiet.output;

    // With dialogs allowed (and no display) the dialog's text goes to standard error.
    const PlayerRun shown = RunPlayer(game.Executable(), {"-batchmode"}, kNoDisplay);
    EXPECT_EQ(1, shown.exitCode);
    // Searches instead of comparing, so other text may surround the message in this mode.
    EXPECT_NE(std::string::npos, shown.errors.find(expected)) << shown.errors;
    EXPECT_FALSE(FileExists(game.DefaultLog())) << "no log is opened before the data folder is found";
}

TEST(PlayerStartup, DataFolderBesideTheExecutableIsAccepted)
{
    // Game_Data is again left without mainData, so the "Data" folder made next is the one that can
    // qualify.
    GameFolder game(false);
    mkdir((std::string(game.temp.Path().c_str()) + "/Data").c_str(), 0755);
    WriteTextFile(std::string(game.temp.Path().c_str()) + "/Data/mainData", "");
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-nolog"}, kNoDisplay);
    // Found: start-up goes on to the managed runtime, which is not part of this build.
    EXPECT_EQ(1, run.exitCode);
    // Failing at this later step is the proof that the data folder was accepted. With -nolog the
    // message is looked for on standard error.
    EXPECT_NE(std::string::npos, run.errors.find("Error: Failed to load mono")) << run.errors;
    EXPECT_EQ(std::string::npos, run.errors.find("Data folder not found"));
}

TEST(PlayerStartup, AFifoInPlaceOfTheRuntimeLibraryEndsStartUpInsteadOfWaiting)
{
    GameFolder game(true);
    mkdir((game.DataFolder() + "/Mono").c_str(), 0755);
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so a
    // plain open of this path would hang the player.
    ASSERT_EQ(0, mkfifo((game.DataFolder() + "/Mono/mono.dll").c_str(), 0600));
    // The limit turns a hang into a failed test: without one RunPlayer would wait for ever. A
    // false stopped then shows that the player ended by itself.
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs", "-nolog"}, kNoDisplay, 30.0);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("Error: Failed to load mono")) << run.errors;
}

TEST(PlayerStartup, EveryRunStartsAFreshDefaultLog)
{
    GameFolder game(true);
    // The old text must be gone after the run, which tells a fresh log from one that was appended
    // to.
    WriteTextFile(game.DefaultLog(), "left over from an earlier run\n");
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode"}, kNoDisplay);
    EXPECT_EQ(1, run.exitCode);
    const std::string log = ReadTextFile(game.DefaultLog());
    EXPECT_EQ(std::string::npos, log.find("left over"));
    EXPECT_NE(std::string::npos, log.find("Error: Failed to load mono")) << log;
}

TEST(PlayerStartup, LogOptions)
{
    GameFolder game(true);
    const std::string custom = std::string(game.temp.Path().c_str()) + "/custom.log";
    const std::string fromEnvironment = std::string(game.temp.Path().c_str()) + "/env.log";
    // The rows fix the precedence: -nolog beats both ways of naming a file, and VORNA_LOG_FILE
    // beats -logfile. They also show that option names ignore case and that a following option is
    // not taken as the value of -logfile.
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string expectedLog; // empty: no log file anywhere
    } cases[] = {
        {{"-batchmode", "-logfile", custom}, {}, custom},
        {{"-batchmode", "-logfile", "-nographics"}, {}, game.DefaultLog()}, // no value: the default
        {{"-batchmode", "-nolog", "-logfile", custom}, {}, ""},
        {{"-batchmode", "-NOLOG"}, {}, ""},
        {{"-batchmode"}, {"VORNA_LOG_FILE=" + fromEnvironment}, fromEnvironment},
        {{"-batchmode", "-logfile", custom}, {"VORNA_LOG_FILE=" + fromEnvironment}, fromEnvironment},
        {{"-batchmode", "-nolog"}, {"VORNA_LOG_FILE=" + fromEnvironment}, ""},
    };
    for (const Case& c : cases)
    {
        // Clears all three candidates, so a file found after the run was made by that run.
        // Removing one that doesn't exist just fails without harm.
        std::remove(custom.c_str());
        std::remove(fromEnvironment.c_str());
        std::remove(game.DefaultLog().c_str());
        std::vector<std::string> environment = kNoDisplay;
        // Must come after the kNoDisplay entries: they remove VORNA_LOG_FILE, and the later entry
        // sets it again for this case.
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const PlayerRun run = RunPlayer(game.Executable(), c.arguments, environment);
        EXPECT_EQ(1, run.exitCode);
        // Checks every candidate, so a log in the wrong place fails as well as a missing one. An
        // empty expectedLog equals none of the paths, so none may exist.
        for (const std::string& path : {custom, fromEnvironment, game.DefaultLog()})
            EXPECT_EQ(path == c.expectedLog, FileExists(path)) << path << " after " << c.arguments.back();
        // The start-up error has to turn up somewhere: on standard error without a log, otherwise
        // in the log file.
        if (c.expectedLog.empty())
            EXPECT_NE(std::string::npos, run.errors.find("Failed to load mono"));
        else
            EXPECT_NE(std::string::npos, ReadTextFile(c.expectedLog).find("Failed to load mono"));
    }
}

TEST(PlayerStartup, ALogPathThatIsNotARegularFileIsNeverDeleted)
{
    GameFolder game(true);
    const std::string root = game.temp.Path().c_str();
    const std::string folder = root + "/keep";
    mkdir(folder.c_str(), 0755);
    // A file inside the folder reveals whether the player emptied or replaced the folder while
    // making room for its log.
    WriteTextFile(folder + "/precious.txt", "precious\n");
    const std::string fifo = root + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string target = root + "/target.txt";
    WriteTextFile(target, "target\n");
    const std::string link = root + "/link.log";
    // The target is a regular file, so a check that follows links would accept this path; the link
    // itself has to be examined.
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    // The parent folder doesn't exist, and the player is expected not to create it.
    const std::string inMissingFolder = root + "/missing/output.log";
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string path; // the log path the player refuses
    } cases[] = {
        {{"-batchmode", "-logfile", folder}, {}, folder},
        {{"-batchmode", "-logfile", folder + "/"}, {}, folder + "/"},
        {{"-batchmode"}, {"VORNA_LOG_FILE=" + folder}, folder},
        {{"-batchmode", "-logfile", fifo}, {}, fifo},
        {{"-batchmode", "-logfile", link}, {}, link},
        {{"-batchmode", "-logfile", inMissingFolder}, {}, inMissingFolder},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> environment = kNoDisplay;
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        // Opening a FIFO for writing blocks while it has no reader, so the time limit keeps a
        // player that tries it from stalling the tests.
        const PlayerRun run = RunPlayer(game.Executable(), c.arguments, environment, 30.0);
        // Start-up goes on with standard output as its log, to the missing runtime.
        EXPECT_EQ(1, run.exitCode) << c.path;
        // The newline right after the path makes sure that the whole path is printed, including
        // the trailing slash of the second case.
        EXPECT_NE(std::string::npos, run.errors.find("Failed to open log file " + c.path + "\n")) << run.errors;
        EXPECT_NE(std::string::npos, run.output.find("Unable to load mono library")) << run.output;
        EXPECT_NE(std::string::npos, run.errors.find("Error: Failed to load mono")) << run.errors;
        // All the bait is checked again after each case, so damage is reported with the path that
        // caused it.
        EXPECT_EQ("precious\n", ReadTextFile(folder + "/precious.txt")) << c.path;
        EXPECT_EQ("target\n", ReadTextFile(target)) << c.path;
        struct stat info;
        // lstat looks at the entry itself. With stat, the link check below would see the target
        // and fail even with the link intact.
        EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << c.path;
        EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << c.path;
        EXPECT_FALSE(FileExists(root + "/missing")) << c.path;
    }
}

TEST(PlayerStartup, FindDataFolderRule)
{
    // The steps build on each other: mainData files are added one by one, and each lookup depends
    // on what exists by then.
    TempFolder temp;
    const std::string root = temp.Path().c_str();
    mkdir((root + "/Game_Data").c_str(), 0755);
    mkdir((root + "/Data").c_str(), 0755);
    mkdir((root + "/Other_Data").c_str(), 0755);
    mkdir((root + "/Other_Data/mainData").c_str(), 0755); // a folder named mainData does not count
    // Neither Game_Data nor Data holds a mainData yet, so the result is empty.
    EXPECT_EQ("", std::string(FindDataFolder((root + "/Game").c_str()).c_str()));
    WriteTextFile(root + "/Data/mainData", "");
    // Data now qualifies and serves as the fallback, as Game_Data still has no mainData.
    EXPECT_EQ(root + "/Data", FindDataFolder((root + "/Game").c_str()).c_str());
    // The extension is dropped, so "Other.exe" would go with Other_Data, but mainData is a folder
    // there and Data is chosen again.
    EXPECT_EQ(root + "/Data", FindDataFolder((root + "/Other.exe").c_str()).c_str());
    WriteTextFile(root + "/Game_Data/mainData", "");
    // Once both folders qualify, the one named after the executable wins over Data.
    EXPECT_EQ(root + "/Game_Data", FindDataFolder((root + "/Game").c_str()).c_str());
    EXPECT_EQ(root + "/Game_Data", FindDataFolder((root + "/Game.x86").c_str()).c_str());
}

static void RunWithoutSSE2()
{
    // Runs in the child process of a death test, so the changed CPU flag doesn't reach the other
    // tests.
    CPUHasSSE2 = false;
    const char* argv[] = {"Game", "-batchmode"};
    PlayerWinMain(nullptr, nullptr, 2, argv, 0);
}

TEST(PlayerStartup, MissingSSE2IsFatal)
{
    // The death test's child inherits this environment. Without a display the dialog text goes to
    // standard error, the stream that EXPECT_EXIT matches.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EXIT(RunWithoutSSE2(),
        ::testing::ExitedWithCode(1),
        "Error: SSE2 required\n\nDetails:\nThis product requires a SSE2 capable CPU to run\\.");
}

namespace
{
// Holds the preference writes in call order, so tests can check their number and sequence as well
// as their values.
std::vector<std::pair<std::string, int>> g_Prefs;
void RecordPref(const char* key, int value)
{
    g_Prefs.push_back({key, value});
}

struct CommandLineFixture : ::testing::Test
{
    void SetUp() override
    {
        // Parsed options and services are process-wide, so each test starts from a clean state
        // before the recording hook goes in.
        ResetPlayerCommandLineState();
        ResetPlayerShellServices();
        GetPlayerShellServices().setPlayerPrefsInt = &RecordPref;
        g_Prefs.clear();
    }
    void TearDown() override
    {
        ResetPlayerShellServices();
        // Replaces the arguments left by the test. The array is static, so its pointers stay valid
        // after this function returns.
        static const char* none[] = {"test"};
        SetCommandLineArguments(1, none);
    }
    void Parse(std::vector<const char*> arguments)
    {
        // Kept in a member so that the pointer array outlives this call.
        m_Arguments = arguments;
        // Takes the place of argv[0], the program name, so tests list just the options.
        m_Arguments.insert(m_Arguments.begin(), "Game");
        // A failed ASSERT returns from Parse alone; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(ParseCommandLineOptions(int(m_Arguments.size()), m_Arguments.data()));
    }
    std::vector<const char*> m_Arguments;
};
}

TEST_F(CommandLineFixture, ScreenOptionsAndTheirLimits)
{
    // Each row lists the options and the four values expected afterwards. -1 means that no usable
    // value was given, while the adapter falls back to 0. The smallest accepted width is 300 and
    // the smallest height 200, and quality 0 is ignored while 1 is taken. The whole value must be
    // a number, so "800px" is dropped, and so is 99999999999, which doesn't fit a 32-bit int.
    struct Case
    {
        std::vector<const char*> arguments;
        int width, height, quality, adapter;
    } cases[] = {
        {{"-screen-width", "299"}, -1, -1, -1, 0},
        {{"-screen-width", "300"}, 300, -1, -1, 0},
        {{"-SCREEN-WIDTH", "1024"}, 1024, -1, -1, 0},
        {{"--screen-width", "1024"}, -1, -1, -1, 0},
        {{"-screen-height", "199", "-screen-quality", "0"}, -1, -1, -1, 0},
        {{"-screen-height", "200", "-screen-quality", "1"}, -1, 200, 1, 0},
        {{"-adapter", "-1"}, -1, -1, -1, 0}, // "-1" is an option, so the value is empty
        {{"-adapter", "3"}, -1, -1, -1, 3},
        {{"-screen-width", "800px", "-adapter", "x"}, -1, -1, -1, 0},
        {{"-screen-width", "99999999999"}, -1, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        // An ignored option leaves the stored value as it was, so without this reset a row could
        // pass or fail on the result of an earlier one.
        ResetPlayerCommandLineState();
        Parse(c.arguments);
        EXPECT_EQ(c.width, GetCommandLineScreenWidth()) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(c.height, GetCommandLineScreenHeight()) << c.arguments[0];
        EXPECT_EQ(c.quality, GetCommandLineScreenQuality()) << c.arguments[0];
        EXPECT_EQ(c.adapter, GetCommandLineAdapterIndex()) << c.arguments[0];
    }
}

TEST_F(CommandLineFixture, NonNumericValuesAreIgnoredWithAWarning)
{
    // Has to exist before Parse, so that the warning is caught.
    LogCapture capture;
    Parse({"-screen-width", "wide", "-screen-height", "768"});
    EXPECT_EQ(-1, GetCommandLineScreenWidth());
    // A bad value costs just its own option; parsing goes on to the next one.
    EXPECT_EQ(768, GetCommandLineScreenHeight());
    EXPECT_TRUE(capture.Contains("-screen-width")) << capture.Text();
}

TEST_F(CommandLineFixture, OverridesBecomePlayerPrefs)
{
    // Quality 0 is not accepted, so the width is the single override left to store.
    Parse({"-screen-width", "640", "-screen-quality", "0"});
    StoreCommandLineOverrides();
    ASSERT_EQ(1u, g_Prefs.size());
    EXPECT_EQ("Screenmanager Resolution Width", g_Prefs[0].first);
    EXPECT_EQ(640, g_Prefs[0].second);

    g_Prefs.clear();
    // Both the recorder and the parsed options are cleared; a width left at 640 would be stored
    // again and make the count 3.
    ResetPlayerCommandLineState();
    Parse({"-screen-height", "480", "-screen-quality", "2"});
    StoreCommandLineOverrides();
    ASSERT_EQ(2u, g_Prefs.size());
    // The size is stored before the quality, and the indexes below depend on that order.
    EXPECT_EQ("Screenmanager Resolution Height", g_Prefs[0].first);
    EXPECT_EQ("VornaGraphicsQuality", g_Prefs[1].first);
    EXPECT_EQ(2, g_Prefs[1].second);
}

TEST_F(CommandLineFixture, UnopenableCleanedLogIsLoggedAndTheSinkKept)
{
    FILE* sink = std::tmpfile();
    ASSERT_NE(nullptr, sink);
    // Installed before parsing, to stand for a cleaned log that is already open when the option
    // fails.
    SetCleanedLogFile(sink);
    {
        LogCapture capture;
        // The folder doesn't exist, so the file can't be created. Parsing must still succeed,
        // which Parse asserts.
        Parse({"-cleanedLogFile", "/nonexistent-folder/cleaned.txt"});
        EXPECT_TRUE(capture.Contains("/nonexistent-folder/cleaned.txt")) << capture.Text();
    }
    // If the failed option had closed or cleared the sink, this text would not arrive in it.
    ErrorString("still reaches the cleaned log");
    std::fflush(sink);
    // C requires a flush or a repositioning between writing and reading on the same stream;
    // rewinding also goes back to the first byte.
    std::rewind(sink);
    char buffer[4096] = {};
    const size_t length = std::fread(buffer, 1, sizeof(buffer) - 1, sink);
    // Detached before fclose, so that later log output doesn't go to a closed stream.
    SetCleanedLogFile(nullptr);
    std::fclose(sink);
    EXPECT_NE(nullptr, strstr(std::string(buffer, length).c_str(), "still reaches the cleaned log"));
}

TEST(SingleInstanceName, LastThirtyCharactersWithPunctuationReplaced)
{
    // The last 30 characters are kept, then slashes, spaces, dots and underscores become '-'. The
    // first path has 14 characters and stays whole. The second has 38, so its first 8 ("/home/us")
    // are cut and the name starts with "er-games".
    struct Case
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/opt/game/Game", "-opt-game-Game"},
        {"/home/user/games/my game/Player.x86_64", "er-games-my-game-Player-x86-64"},
        {"/a/very/long/folder/name/for/the/player/VornaPlayer", "ame-for-the-player-VornaPlayer"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, SingleInstance::MakeInstanceName(c.path).c_str()) << c.path;
}

namespace
{
// The recording hooks capture nothing, so they share their state through these globals: the calls
// so far, the data folder, and the quit flag and frame count that end the loop.
std::string g_Order;
std::string g_DataFolderSeen;
bool g_StartupQuit = false;
int g_StartupFrames = 0;

std::string Relative(const EngineString& path)
{
    const std::string text = path.c_str();
    // rfind with position 0 matches at the very start or not at all, making it a prefix test. A
    // path such as the data folder plus "/Mono" becomes "<data>/Mono", so the expected text
    // doesn't depend on where the test program lies.
    return text.rfind(g_DataFolderSeen, 0) == 0 ? "<data>" + text.substr(g_DataFolderSeen.size()) : text;
}

// Start-up in batch mode with every service recording its call; prints the order and ends.
void RunStartupWithRecordingServices()
{
    // Must come before the assignments, so that the table holds this function's hooks when
    // start-up begins.
    ResetPlayerShellServices();
    PlayerShellServices& s = GetPlayerShellServices();
    // Records the log path in brackets; with -nolog it is empty, hence "crash-reporter()" in the
    // expected order.
    s.installCrashReporter = [](const EngineString&, const EngineString& log) {
        g_Order += "crash-reporter(" + std::string(log.c_str()) + ") ";
    };
    // Joins the folders, the configuration path and the library path with commas, so a change in
    // any of them or in their order shows in the result.
    s.loadMono = [](const EngineStringVector& folders, const EngineString& config, const EngineString& library,
                    const EngineString&) {
        g_Order += "load-mono(";
        for (const EngineString& folder : folders)
            g_Order += Relative(folder) + ",";
        g_Order += Relative(config) + "," + Relative(library) + ") ";
        return true;
    };
    s.initEngineNoGraphics = [](const EngineString& data, const EngineString&) {
        g_Order += "engine(" + Relative(data) + ") ";
        return true;
    };
    // Like the other start-up hooks here it reports success, so that start-up goes on to the steps
    // after it.
    s.setScreenWindow = [](HWND) { g_Order += "screen-window "; return true; };
    s.initEngineGraphics = [] { g_Order += "graphics "; return true; };
    s.loadFirstScene = [] { g_Order += "first-scene "; };
    s.getRunInBackground = [] { return 0; };
    s.buildSettingsExist = [] { return true; };
    s.contentNewerThan261f3 = [] { return true; };
    s.sendMessageToEveryone = [](const MessageIdentifier& message, bool value) {
        g_Order += std::string(message.messageName) + (value ? "(true) " : "(false) ");
    };
    // Reader and writer share one variable, so a quit requested in playerLoop is seen when the
    // flag is next read.
    s.getQuitFlag = [] { return g_StartupQuit; };
    s.setQuitFlag = [](bool value) { g_StartupQuit = value; };
    s.playerLoop = [](bool batchMode, bool) {
        g_Order += batchMode ? "batch-frame " : "frame ";
        // The counter reaches 2 in the second frame, which then asks to quit; this is why the
        // expected order has batch-frame exactly twice.
        if (++g_StartupFrames == 2)
            g_StartupQuit = true;
    };
    s.shutdownEngine = [](bool) { g_Order += "shutdown "; };
    s.releaseCursor = [] { g_Order += "release-cursor "; };
    s.unloadMono = [] { g_Order += "unload-mono "; };
    s.uninstallCrashReporter = [] { g_Order += "uninstall-crash-reporter "; };
    const char* argv[] = {"WinPlayerTests", "-batchmode", "-nolog"};
    const int result = PlayerWinMain(nullptr, nullptr, 3, argv, 0);
    // Every recorded entry ends with a space, so "result" can follow directly. Standard error is
    // used because EXPECT_EXIT matches its pattern there.
    std::fprintf(stderr, "order: %sresult %d\n", g_Order.c_str(), result);
    std::fflush(stderr);
    // Ends the child at once, without exit handlers or static destructors. The status is fixed at
    // 0 because PlayerWinMain's own result is already in the printed text.
    _exit(0);
}
}

TEST(PlayerStartup, ServicesAreCalledInStartupOrder)
{
    // This test program plays the player: its data folder is "<program>_Data" beside it.
    const std::string program = GetApplicationPath().c_str();
    // Set before the death test, so the child has it when Relative shortens the paths.
    g_DataFolderSeen = program + "_Data";
    mkdir(g_DataFolderSeen.c_str(), 0755);
    WriteTextFile(g_DataFolderSeen + "/mainData", "");
    // The pattern is a regular expression, so the brackets are escaped. It pins both directions:
    // the managed runtime is loaded before the engine and unloaded after its shutdown, and the
    // crash reporter is installed first and removed last.
    EXPECT_EXIT(RunStartupWithRecordingServices(), ::testing::ExitedWithCode(0),
                "order: crash-reporter\\(\\) "
                "load-mono\\(<data>/Managed,<data>/Mono,<data>/Mono/etc,<data>/Mono/mono.dll\\) "
                "engine\\(<data>\\) screen-window graphics first-scene "
                "OnApplicationPause\\(false\\) OnApplicationFocus\\(true\\) batch-frame batch-frame "
                "OnApplicationQuit\\(true\\) shutdown release-cursor unload-mono uninstall-crash-reporter result 0");
    // This folder lies beside the test program and not in a TempFolder, so it has to be removed by
    // hand.
    DeleteFileOrDirectory(g_DataFolderSeen.c_str());
}

TEST(PlayerStartup, CrashCallbackCopiesTheLogBeingWritten)
{
    TempFolder temp;
    const std::string data = std::string(temp.Path().c_str()) + "/Game_Data";
    const std::string custom = std::string(temp.Path().c_str()) + "/custom.log";
    mkdir(data.c_str(), 0755);
    // The two logs hold different text, so copying the wrong one shows up in the comparison.
    WriteTextFile(data + "/output_log.txt", "stale default log\n");
    WriteTextFile(custom, "the log so far\n");
    const struct
    {
        const char* name;
        std::string logPath;
        std::string copied; // "" when nothing may be written
    } cases[] = {
        {"custom", custom, "the log so far\n"},
        {"default", data + "/output_log.txt", "stale default log\n"},
        {"none", "", ""},
    };
    for (const auto& c : cases)
    {
        // Each case gets a report folder of its own, so a copy from an earlier case can't be
        // mistaken for its result.
        const std::string report = std::string(temp.Path().c_str()) + "/Crash_" + c.name;
        mkdir(report.c_str(), 0700);
        // The callback is given just the report folder, so the log to copy has to be set
        // beforehand.
        SetPlayerCrashLogPath(c.logPath.c_str());
        PlayerCrashCallback(report.c_str());
        // The copy is named output_log.txt whatever the log was called. For "none", ReadTextFile
        // returns "" when the file is missing.
        EXPECT_EQ(c.copied, ReadTextFile(report + "/output_log.txt")) << c.name;
    }
    // A file or link already in the folder is never written through.
    const std::string report = std::string(temp.Path().c_str()) + "/Crash_link";
    mkdir(report.c_str(), 0700);
    const std::string victim = std::string(temp.Path().c_str()) + "/victim.txt";
    WriteTextFile(victim, "keep\n");
    // The link sits exactly where the copy would go; writing through it would replace "keep" in
    // the victim with the text of the custom log.
    ASSERT_EQ(0, symlink(victim.c_str(), (report + "/output_log.txt").c_str()));
    SetPlayerCrashLogPath(custom.c_str());
    PlayerCrashCallback(report.c_str());
    EXPECT_EQ("keep\n", ReadTextFile(victim));
    // The path is process-wide state and would otherwise still point into the temporary folder
    // after this test.
    SetPlayerCrashLogPath("");
}
