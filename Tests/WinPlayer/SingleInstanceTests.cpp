// Single instance: a second player process started with "-single-instance" finds this process
// (playing the first instance), activates its window and ends; a first instance that does not
// answer lets the second start; other desktops do not see each other.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/SingleInstance.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The window procedure calls through this pointer without checking it. Set it before the window is
// created, since creation already sends messages, and clear it only after the window is destroyed.
SingleInstance* g_First = nullptr;
std::string g_CopiedText;
int g_CopyCount = 0;

// The first instance's side of the exchange. FilterMessage sees each message first and a nonzero
// answer ends the handling; after that WM_COPYDATA is recorded, and the rest takes the default
// way.
LRESULT FirstInstanceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT answer = g_First->FilterMessage(window, message, wParam, lParam))
        return answer;
    if (message == WM_COPYDATA)
    {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        ++g_CopyCount;
        // The text is kept only if it has bytes and ends in a zero; testing cbData first keeps the
        // index cbData - 1 in range. The counter rises in either case, so a malformed message
        // shows as a count of 1 with no text.
        if (data->dwData == 0 && data->cbData > 0 && static_cast<const char*>(data->lpData)[data->cbData - 1] == 0)
            g_CopiedText = static_cast<const char*>(data->lpData);
        // Nonzero tells the sender that the data was taken.
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const WCHAR kWindowClass[] = u"FirstInstanceTestWindow";

HWND CreateFirstInstanceWindow()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FirstInstanceProc;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// Moves the lock files into a temporary folder and pretends to be on desktop :91, so the tests do
// not meet a player running for real. Both go through the environment, which a child process
// inherits.
struct RuntimeFolderFixture : ::testing::Test
{
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        // An unset DISPLAY and an empty one are kept alike, and both end as unset in TearDown.
        m_Display = display != nullptr ? display : "";
        setenv("XDG_RUNTIME_DIR", m_Temp.Path().c_str(), 1);
        setenv("DISPLAY", ":91", 1);
        g_CopiedText.clear();
        g_CopyCount = 0;
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        if (m_Display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_Display.c_str(), 1);
    }
    TempFolder m_Temp;
    std::string m_Display;
};
}

// Plays the first instance in this process and starts the real player as the second. The child
// must find the lock, ask for the window, send its text and bring the window to the front, all
// while the loop below answers its messages.
TEST_F(RuntimeFolderFixture, SecondPlayerActivatesTheFirstAndEnds)
{
    // Made from the executable's path, so that it matches the name the child makes for itself.
    SingleInstance first(SingleInstance::MakeInstanceName(VORNA_PLAYER_EXECUTABLE));
    g_First = &first;
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    HWND window = CreateFirstInstanceWindow();
    ASSERT_NE(nullptr, window);
    first.SetInstanceWindow(window);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        // The child replaces itself at once. If that fails, _exit ends it with 127 without running
        // the test's destructors or exit handlers, and the exit code check reports it.
        execl(VORNA_PLAYER_EXECUTABLE, VORNA_PLAYER_EXECUTABLE, "-single-instance", "-batchmode", "-no-dialogs",
              (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The first instance's message loop: the second one's requests arrive as messages.
    int status = 0;
    pid_t done = 0;
    // waitpid with WNOHANG gives 0 while the child runs, its id once it has ended and -1 on an
    // error. The loop therefore stops on either of the last two, or after five seconds.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    {
        // Without this pump the child's query would go unanswered, and it would start up as a
        // player of its own instead of ending.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Out of time: the child is killed and waited for so that it does not outlive the test. done
    // stays 0, which makes the assertion below fail.
    if (done == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // Ending within the loop's bound is the check; how fast is a benchmark's matter, not a test's.
    ASSERT_EQ(child, done) << "the second instance did not end (after " << seconds << " s)";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(1, g_CopyCount);
    EXPECT_EQ("dummy", g_CopiedText);
    // The child asked for this, since nothing in this process activates the window.
    EXPECT_EQ(window, GetForegroundWindow());
    DestroyWindow(window);
    UnregisterClassW(kWindowClass, nullptr);
    g_First = nullptr;
}

// A first instance that hangs must not keep the game from starting: the lock is seen, the window
// query runs out of time, and the second instance is told there is no window.
TEST_F(RuntimeFolderFixture, UnansweredQueryLetsTheSecondStart)
{
    SingleInstance first("HungGame");
    g_First = &first;
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    HWND window = CreateFirstInstanceWindow();
    ASSERT_NE(nullptr, window);
    first.SetInstanceWindow(window);

    // This thread owns the window and waits for the answer itself: the query is never handled.
    SingleInstance second("HungGame");
    // This answer does not depend on the first instance responding, so it is true even though
    // nothing handles messages here.
    EXPECT_TRUE(second.IsAnotherInstanceRunning());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.FindOtherInstanceWindow());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the query waited for an answer and did not give up at once; the
    // upper one shows that the wait is limited.
    EXPECT_GE(seconds, 0.19);
    EXPECT_LT(seconds, 1.0);
    // Let the listener's pending request run before the window goes.
    MSG msg;
    const auto drainUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < drainUntil)
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    DestroyWindow(window);
    UnregisterClassW(kWindowClass, nullptr);
    g_First = nullptr;
}

TEST_F(RuntimeFolderFixture, OtherDesktopsAndOtherNamesDoNotSeeEachOther)
{
    SingleInstance first("DesktopGame");
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    // The desktop is part of the lock's name, as the last check of this test shows, so the same
    // game on :92 gets a lock of its own.
    setenv("DISPLAY", ":92", 1);
    SingleInstance otherDesktop("DesktopGame");
    EXPECT_FALSE(otherDesktop.IsAnotherInstanceRunning());
    // Back on the first desktop, so that the next instance differs by name alone.
    setenv("DISPLAY", ":91", 1);
    SingleInstance otherName("OtherGame");
    EXPECT_FALSE(otherName.IsAnotherInstanceRunning());
    SingleInstance same("DesktopGame");
    EXPECT_TRUE(same.IsAnotherInstanceRunning());
    // Both sides must arrive at the same message number, or the second instance's query would not
    // be recognised. Numbers from 0xC000 are those of registered window messages.
    EXPECT_EQ(first.GetIdentityMessage(), same.GetIdentityMessage());
    EXPECT_GE(first.GetIdentityMessage(), 0xC000u);
    EXPECT_EQ("DesktopGame-SingleInstanceMutex-:91", std::string(first.GetMutexName().c_str()));
}

namespace
{
// Without a runtime folder the lock lives in "vorna-runtime-<uid>" of TMPDIR (here the test's
// own folder), which must be a folder of this user's that nobody else may enter.
struct FallbackFolderFixture : RuntimeFolderFixture
{
    void SetUp() override
    {
        // The base has to run first: it sets the runtime folder that the next line takes away, and
        // clears the state shared with the window procedure.
        RuntimeFolderFixture::SetUp();
        unsetenv("XDG_RUNTIME_DIR");
        const char* temporary = std::getenv("TMPDIR");
        m_Temporary = temporary != nullptr ? temporary : "";
        setenv("TMPDIR", m_Temp.Path().c_str(), 1);
        m_Fallback = std::string(m_Temp.Path().c_str()) + "/vorna-runtime-" + std::to_string(getuid());
    }
    void TearDown() override
    {
        if (m_Temporary.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_Temporary.c_str(), 1);
        RuntimeFolderFixture::TearDown();
    }
    static bool Exists(const std::string& path)
    {
        // lstat looks at the entry itself, so a link counts as present even when its target is
        // missing.
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
    std::string m_Temporary;
    std::string m_Fallback;
};
}

TEST_F(FallbackFolderFixture, AFolderOfOurOwnIsMadeAndUsed)
{
    SingleInstance first("FallbackGame");
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    struct stat info;
    // lstat again, so that a link to a folder would not pass for the folder itself.
    ASSERT_EQ(0, lstat(m_Fallback.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Full access for the owner and none for group or others.
    EXPECT_EQ(0700u, unsigned(info.st_mode & 0777));
    SingleInstance second("FallbackGame");
    EXPECT_TRUE(second.IsAnotherInstanceRunning());
}

TEST_F(FallbackFolderFixture, AFolderThatIsNotOursIsNeverUsed)
{
    // Each planted folder holds a lock someone holds: used, it would make this player give way.
    const std::string elsewhere = std::string(m_Temp.Path().c_str()) + "/elsewhere";
    struct Case
    {
        const char* what;
        // Giving a folder to another user takes root rights; the case is passed over when the test
        // runs without them.
        bool needsRoot;
        void (*plant)(const std::string& fallback, const std::string& elsewhere);
    } cases[] = {
        {"open to everyone", false, [](const std::string& f, const std::string&) {
             // The mode given to mkdir is cut by the umask (with 022, 0777 would become 0755), so
             // chmod sets the open mode in a second step.
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0777);
         }},
        {"a link to a folder elsewhere", false, [](const std::string& f, const std::string& e) {
             mkdir(e.c_str(), 0700);
             symlink(e.c_str(), f.c_str());
         }},
        {"another user's", true, [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             (void)!chown(f.c_str(), 12345, 12345);
         }},
    };
    for (const Case& c : cases)
    {
        if (c.needsRoot && getuid() != 0)
            continue;
        // Clears what the case before has planted, since mkdir and symlink fail on a name that
        // exists.
        DeleteFileOrDirectory(m_Fallback.c_str());
        DeleteFileOrDirectory(elsewhere.c_str());
        c.plant(m_Fallback, elsewhere);
        // The very file the player would lock if it used the folder: its mutex name with ".lock"
        // added. In the link case it is created in the folder elsewhere, through the link.
        const std::string planted = m_Fallback + "/PlantedGame-SingleInstanceMutex-:91.lock";
        const int held = open(planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0) << c.what;
        // A flock belongs to the opened file, not to the process, so opening the path again and
        // locking it fails even from within this process. A player that used the folder would
        // therefore see another instance.
        ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB)) << c.what;
        {
            LogCapture log;
            SingleInstance player("PlantedGame");
            // With no folder to use, the player goes without the check and starts, and the log
            // says so.
            EXPECT_FALSE(player.IsAnotherInstanceRunning()) << c.what;
            EXPECT_FALSE(player.FindOtherInstanceWindow()) << c.what;
            EXPECT_TRUE(log.Contains("single-instance checking is skipped")) << c.what;
        }
        close(held);
        // The refused folder gets no socket either, so the player does not listen in it.
        EXPECT_FALSE(Exists(m_Fallback + "/PlantedGame-SingleInstanceMutex-:91.sock")) << c.what;
    }
    // A runtime folder open to others is not used either: the private fallback is.
    const std::string open = std::string(m_Temp.Path().c_str()) + "/shared-runtime";
    mkdir(open.c_str(), 0700);
    chmod(open.c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    // The folder left by the last case would be refused as well; with it gone, the player can make
    // its own.
    DeleteFileOrDirectory(m_Fallback.c_str());
    SingleInstance player("SharedRuntimeGame");
    EXPECT_FALSE(player.IsAnotherInstanceRunning());
    // The player's lock file shows which folder was chosen: nothing in the shared one, the lock in
    // the private one.
    EXPECT_FALSE(Exists(open + "/SharedRuntimeGame-SingleInstanceMutex-:91.lock"));
    EXPECT_TRUE(Exists(m_Fallback + "/SharedRuntimeGame-SingleInstanceMutex-:91.lock"));
}
