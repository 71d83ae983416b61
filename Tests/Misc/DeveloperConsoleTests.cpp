// The development console against a recording GUI whose clicks the tests script: kept
// entries, visibility, layout, colours, the toggled stack traces, playback, the log file
// handed to the desktop opener, and logging from several threads during drawing and clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/DeveloperConsoleServices.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// Registered during static initialisation, so it is in place before gtest runs the first test;
// gtest takes ownership of the pointer and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(nullptr));

// One call to the box or button callback, kept in drawing order, so a test can check order as well
// as position. The colour is the text colour of the style's state 0.
struct Drawn
{
    std::string kind; // "box" or "button"
    Rectf rect;
    std::string text;
    ColorRGBAf color;
};
std::vector<Drawn> gDrawn;
// Matching is by the exact text drawn, and a text stays clicked on each pass until the set is
// cleared. Tests therefore clear it before the next pass, or an entry would toggle again.
std::set<std::string> gClick; // texts of buttons that report a click
int gEventType = 0;
int gBegins = 0, gEnds = 0;

std::string Narrow(const WideString& text) { return std::string(ConvertWideToUTF8(text).c_str()); }

// Heights worked out from the text alone: 20 per line, 22 for the box style's title.
float FakeHeight(const GUIStyle& style, const WideString& text, float)
{
    // Font style 1 marks the box style here; the styles test checks that the box has it.
    if (style.m_FontStyle == 1)
        return 22.0f;
    // "broken\n> Foo.Bar ()" holds one newline and so measures 40, while its folded form "broken"
    // measures 20.
    return 20.0f * float(1 + std::count(text.begin(), text.end(), u'\n'));
}

// The callbacks capture nothing and keep their state in the globals above, so a test can swap the
// table and later install a fresh one without losing what was recorded.
DeveloperConsoleGUIServices RecordingGUI()
{
    DeveloperConsoleGUIServices gui;
    gui.beginOnGUI = [](void**) { ++gBegins; };
    gui.endOnGUI = [] { ++gEnds; };
    gui.calcHeight = &FakeHeight;
    gui.box = [](const Rectf& r, const WideString& text, const GUIStyle& style) {
        gDrawn.push_back({ "box", r, Narrow(text), style.m_States[0].textColor });
    };
    gui.button = [](const Rectf& r, const WideString& text, const GUIStyle& style) {
        gDrawn.push_back({ "button", r, Narrow(text), style.m_States[0].textColor });
        return gClick.count(Narrow(text)) != 0;
    };
    gui.currentEventType = [] { return gEventType; };
    return gui;
}

// Fixed at 800 by 600, so the expected rectangles can be written as plain numbers: the list takes
// the left 400 pixels and its bottom edge lies at 600.
class FixedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Read through a callback at the time of each query, so a test can change the mode after the
// console exists. Mode 2 keeps logged errors out of the console and mode 1 lets them in.
int gMode = 0;

class DeveloperConsoleTest : public testing::Test
{
protected:
    // gtest builds a new fixture for each test but the globals outlive it, so they are reset here.
    // The GUI, screen and player loop services are set before the console is initialised.
    DeveloperConsoleTest()
    {
        gDrawn.clear();
        gClick.clear();
        gEventType = 0;
        gBegins = gEnds = 0;
        gMode = 0;
        SetDeveloperConsoleGUIServices(RecordingGUI());
        SetScreenManager(&m_Screen);
        PlayerLoopReproductionServices reproduction;
        reproduction.getMode = [] { return gMode; };
        SetPlayerLoopServices(reproduction);
        InstallDeveloperConsoleServices();
        InitializeDeveloperConsole();
    }
    ~DeveloperConsoleTest() override
    {
        // The console goes first, while the services and the screen it was set up with are still
        // installed. The screen pointer is cleared in this body because m_Screen is destroyed
        // right after it.
        CleanupDeveloperConsole();
        SetPlayerLoopServices(PlayerLoopReproductionServices());
        SetDeveloperConsoleServices(DeveloperConsoleServices());
        SetDeveloperConsoleGUIServices(DeveloperConsoleGUIServices());
        SetScreenManager(nullptr);
    }
    DeveloperConsole& Console() { return *GetDeveloperConsole(); }
    // Returns a copy of one pass, so a later pass can't change a result a test still holds. The
    // return value of DoGUI is dropped; tests that need it call DoGUI themselves.
    std::vector<Drawn> Draw()
    {
        gDrawn.clear();
        Console().DoGUI();
        return gDrawn;
    }

private:
    FixedScreen m_Screen;
};
}

TEST_F(DeveloperConsoleTest, KeepsTheLastTenErrorsAndIgnoresWarningsAndLogs)
{
    // Twelve errors of types 0 and 4 in turn, plus the assert, make thirteen entries. The limit of
    // ten pushes out errors 0, 1 and 2, which leaves "error 3" at the front.
    for (int k = 0; k < 12; ++k)
        Console().AddEntry(("error " + std::to_string(k)).c_str(), "trace", k % 2 == 0 ? 0 : 4);
    Console().AddEntry("assert", "at", 1);
    const DeveloperConsole::Entries entries = Console().GetEntries();
    ASSERT_EQ(10u, entries.size());
    EXPECT_EQ("error 3\n> trace", Narrow(entries[0].text));
    EXPECT_EQ("assert\n> at", Narrow(entries[9].text));
    // The display length covers the message without its trace: "assert" has six characters. A
    // folded entry is drawn with just that part.
    EXPECT_EQ(6, entries[9].displayLength);

    // Closing first shows two things: a warning or a log neither reopens the console nor enters
    // the list, while the error after them does reopen it.
    Console().SetOpen(false);
    Console().AddEntry("warning", "", 2);
    Console().AddEntry("log", "", 3);
    EXPECT_FALSE(Console().IsVisible());
    EXPECT_EQ(10u, Console().GetEntries().size());
    Console().AddEntry("again", "", 0);
    EXPECT_TRUE(Console().IsVisible());
}

TEST_F(DeveloperConsoleTest, ThroughTheLogAndTheScriptCalls)
{
    EXPECT_FALSE(GetDeveloperConsoleServices().isVisible());
    // Goes the whole way from the engine's log into the console, not through AddEntry directly.
    DebugStringToFile("from the log", 0, "file.cpp", 3, kError);
    EXPECT_TRUE(GetDeveloperConsoleServices().isVisible());
    EXPECT_EQ(1u, Console().GetEntries().size());
    // Hiding keeps the entry, so showing the console again needs no new error. Clearing removes
    // the entries and hides the console as well.
    GetDeveloperConsoleServices().setHidden(true);
    EXPECT_FALSE(Console().IsVisible());
    GetDeveloperConsoleServices().setHidden(false);
    EXPECT_TRUE(Console().IsVisible());
    GetDeveloperConsoleServices().clear();
    EXPECT_FALSE(Console().IsVisible());

    // Nothing is added while the reproduction log plays back.
    gMode = 2;
    DebugStringToFile("during playback", 0, "file.cpp", 4, kError);
    EXPECT_TRUE(Console().GetEntries().empty());
    gMode = 1;
    // Recording, unlike playback, must not silence the console. The count of 1 also shows that the
    // error from playback was dropped and not held back for later.
    DebugStringToFile("while recording", 0, "file.cpp", 5, kError);
    EXPECT_EQ(1u, Console().GetEntries().size());
}

TEST_F(DeveloperConsoleTest, LayoutNewestAtTheBottomWithButtonsBesideTheList)
{
    Console().AddEntry("first", "t1", 0);
    Console().AddEntry("second", "t2", 4);
    Console().AddEntry("third", "t3", 1);
    // The event type decides the result of DoGUI: with 12 a visible console returns true, and with
    // 0, at the end of this test, it returns false.
    gEventType = 12;
    gDrawn.clear();
    EXPECT_TRUE(Console().DoGUI());
    EXPECT_EQ(1, gBegins);
    EXPECT_EQ(1, gEnds);
    const std::vector<Drawn> drawn = gDrawn;
    // One box, three entries and two buttons.
    ASSERT_EQ(6u, drawn.size());
    // Heights: three one-line entries of 20 (T = 60), title t = 22; W = 800, H = 600.
    EXPECT_EQ("box", drawn[0].kind);
    EXPECT_EQ("Development Console", drawn[0].text);
    // The height is the list plus the title, 60 + 22 = 82, so the box starts at y = 518.
    EXPECT_EQ(Rectf(0, 600 - 82, 400, 82), drawn[0].rect);
    const char* order[] = { "third", "second", "first" };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(order[k], drawn[1 + k].text);
        // Entries start at y = 580, 560 and 540, newest lowest. The height of each rectangle is
        // that of the whole list, 60, not the entry's own 20.
        EXPECT_EQ(Rectf(0, 600 - 20.0f * float(k + 1), 400, 60), drawn[1 + k].rect) << k;
        EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), drawn[1 + k].color);
    }
    EXPECT_EQ("Clear", drawn[4].text);
    // The buttons start at x = 400, where the list ends. They are 20 high at y = 550 and 575,
    // which leaves 5 pixels between them and 5 below.
    EXPECT_EQ(Rectf(400, 550, 70, 20), drawn[4].rect);
    EXPECT_EQ("Close", drawn[5].text);
    EXPECT_EQ(Rectf(400, 575, 70, 20), drawn[5].rect);
    gEventType = 0;
    EXPECT_FALSE(Console().DoGUI());
}

TEST_F(DeveloperConsoleTest, ClickingAnEntryTogglesItsStackTrace)
{
    Console().AddEntry("broken", "Foo.Bar ()", 0);
    Console().AddEntry("other", "x", 0);
    // A click reported in one pass shows in the next one, so each toggle takes a pass with the
    // click and a second pass without it.
    gClick = { "broken" };
    std::vector<Drawn> drawn = Draw();
    ASSERT_EQ(5u, drawn.size());
    gClick.clear();
    drawn = Draw();
    // The full text is two lines: T = 60, and the older entry lies above the newer one.
    EXPECT_EQ("broken\n> Foo.Bar ()", drawn[2].text);
    // The heights are 40 for the unfolded entry and 20 for the other. The older entry sits on top,
    // so its y is 600 - 60 = 540, and the box grows to 60 + 22.
    EXPECT_EQ(Rectf(0, 600 - 60, 400, 60), drawn[2].rect);
    EXPECT_EQ(Rectf(0, 600 - 82, 400, 82), drawn[0].rect);
    // The unfolded button carries the full text, so that is the text to click to fold it again.
    gClick = { "broken\n> Foo.Bar ()" };
    Draw();
    gClick.clear();
    drawn = Draw();
    EXPECT_EQ("broken", drawn[2].text);
}

TEST_F(DeveloperConsoleTest, ColoursCloseClearAndHiddenStates)
{
    // Type 3 is never kept by AddEntry, so each colour rule is seen through types 0, 1 and 4.
    Console().AddEntry("exception", "", 4);
    std::vector<Drawn> drawn = Draw();
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), drawn[1].color);

    gClick = { "Close" };
    Draw();
    gClick.clear();
    EXPECT_FALSE(Console().IsVisible());
    EXPECT_FALSE(Console().DoGUI());
    // The two passes are the first drawing and the one that took the click on "Close"; the DoGUI
    // call on the hidden console adds none.
    EXPECT_EQ(2, gBegins) << "a hidden console starts no GUI pass";
    // Closing hides without clearing, so a new error brings the older entry back with it. "Clear"
    // below empties the list too.
    Console().AddEntry("next", "", 0);
    drawn = Draw();
    ASSERT_EQ(5u, drawn.size()) << "both kept entries shown again";
    EXPECT_EQ("next", drawn[1].text);
    EXPECT_EQ("exception", drawn[2].text);

    gClick = { "Clear" };
    Draw();
    EXPECT_TRUE(Console().GetEntries().empty());
    EXPECT_FALSE(Console().IsVisible());
    gDrawn.clear();
    EXPECT_FALSE(Console().DoGUI());
    EXPECT_TRUE(gDrawn.empty());
}

TEST_F(DeveloperConsoleTest, StylesFollowTheTableAndHaveNoMissingTextures)
{
    Console().AddEntry("e", "", 0);
    Draw();
    const GUIStyle& entry = Console().GetEntryStyle();
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), entry.m_States[1].textColor);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), entry.m_States[4].textColor);
    EXPECT_EQ(3, entry.m_Padding.left);
    EXPECT_EQ(0, entry.m_Padding.right);
    EXPECT_EQ(3, entry.m_ImagePosition);
    EXPECT_TRUE(entry.m_WordWrap);
    EXPECT_TRUE(entry.m_RichText);
    const GUIStyle& button = Console().GetButtonStyle();
    const float grey = 0.90196f;
    const int greyStates[] = { 0, 2, 4, 6 }, whiteStates[] = { 1, 3, 5 };
    for (int s : greyStates)
        EXPECT_EQ(ColorRGBAf(grey, grey, grey, 1), button.m_States[s].textColor) << s;
    for (int s : whiteStates)
        EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), button.m_States[s].textColor) << s;
    for (int s = 0; s < GUIStyle::kStateCount; ++s)
        EXPECT_TRUE(button.m_States[s].background.IsNull()) << "built-in textures are not loaded here";
    EXPECT_EQ(4, button.m_Border.bottom);
    EXPECT_EQ(6, button.m_Padding.left);
    EXPECT_EQ(3, button.m_Padding.bottom);
    EXPECT_EQ(4, button.m_Alignment);
    EXPECT_EQ(10, button.m_FontSize);
    EXPECT_FALSE(button.m_RichText);
    const GUIStyle& box = Console().GetBoxStyle();
    EXPECT_EQ(ColorRGBAf(0.8f, 0.8f, 0.8f, 1), box.m_States[0].textColor);
    EXPECT_EQ(1, box.m_FontStyle);
    EXPECT_EQ(1, box.m_Alignment);
    EXPECT_EQ(6, box.m_Border.bottom);
    EXPECT_FALSE(box.m_StretchHeight);
}

TEST_F(DeveloperConsoleTest, EntryLoggedWhileDrawingAppearsNextPass)
{
    Console().AddEntry("first", "", 0);
    DeveloperConsoleGUIServices gui = RecordingGUI();
    // The box is drawn before the entries, so this error arrives on the drawing thread in the
    // middle of a pass. The pass has to go on with the entries it started with, and the console
    // has to accept a new one meanwhile.
    gui.box = [](const Rectf&, const WideString&, const GUIStyle&) {
        DebugStringToFile("logged while drawing", 0, "file.cpp", 9, kError);
    };
    SetDeveloperConsoleGUIServices(gui);
    std::vector<Drawn> drawn = Draw();
    EXPECT_EQ(3u, drawn.size()); // one entry and two buttons (the box was not recorded)
    SetDeveloperConsoleGUIServices(RecordingGUI());
    drawn = Draw();
    EXPECT_EQ(5u, drawn.size()); // the box, both entries and two buttons
}

// Four threads log without pause while the main thread draws, cleans up, initialises again and
// cleans up once more. Checks made while they run use EXPECT: a fatal assertion would return with
// joinable threads, and destroying one of those ends the process.
TEST_F(DeveloperConsoleTest, ErrorsFromFourThreadsDuringDrawingAndCleanup)
{
    std::atomic<bool> stop{ false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&stop, t] {
            int k = 0;
            while (!stop.load())
                DebugStringToFile(("thread " + std::to_string(t) + " error " + std::to_string(k++)).c_str(), 0,
                                  "file.cpp", 1, kError);
        });
    for (int pass = 0; pass < 50; ++pass)
    {
        Draw();
        EXPECT_LE(Console().GetEntries().size(), 10u);
    }
    // The threads are still logging here, so errors also arrive while the console goes away and
    // while there is none. Draw dereferences the console, so it is called only between
    // initialisation and clean-up.
    CleanupDeveloperConsole();
    EXPECT_EQ(nullptr, GetDeveloperConsole());
    InitializeDeveloperConsole();
    for (int pass = 0; pass < 20; ++pass)
        Draw();
    CleanupDeveloperConsole();
    // The threads hold a reference to stop, so they must be joined before it goes out of scope.
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    InitializeDeveloperConsole(); // the fixture cleans up one more time
}

TEST(OpenConsoleFile, HandsTheLogPathToTheOpenerAsItsOnlyArgument)
{
    TempFolder folder;
    const std::string bin = std::string(folder.Path().c_str());
    const std::string received = bin + "/received";
    {
        std::ofstream script(bin + "/xdg-open");
        // Writes the first argument and the argument count. The text goes to a temporary name and
        // is then moved, so the waiting loop sees either no file or a finished one.
        script << "#!/bin/sh\nprintf '%s|%d' \"$1\" \"$#\" > '" << received << ".tmp' && mv '" << received
               << ".tmp' '" << received << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv; an unset PATH gives a
    // null pointer.
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    // The old directories stay behind the new one, because the script itself needs to find mv.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    const EngineString savedLog = GetLogFilePath();
    // Spaces, quotes and $(x) would be split or expanded if the path went through a shell
    // unquoted. The expected "|1" shows that it arrives as a single argument.
    const std::string logPath = bin + "/Player log \"quoted\" $(x) 'y'.txt";
    SetLogFilePath(logPath.c_str());
    OpenConsoleFile();
    std::string text;
    // The script's output may appear after OpenConsoleFile has returned, so this polls every 10
    // ms, for about 5 seconds at most. Reading up to a null character takes the whole file at
    // once.
    for (int wait = 0; wait < 500 && text.empty(); ++wait)
    {
        std::ifstream in(received);
        std::getline(in, text, '\0');
        if (text.empty())
            usleep(10000);
    }
    setenv("PATH", savedPath.c_str(), 1);
    SetLogFilePath(savedLog);
    EXPECT_EQ(logPath + "|1", text);
}
