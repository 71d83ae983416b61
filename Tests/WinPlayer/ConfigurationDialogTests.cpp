// The start-up configuration dialog on the headless back end: a message-wait driver stands in
// for the user (clicks, keys, joystick values) while the modal loops wait, and PlayerPrefs live
// in the registry store of a temporary folder.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/Win/DialogTabs.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/WinPlayer/ConfigurationDialog.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Platform/Win32/DialogRenderer.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TestBitmaps.h"

namespace
{
// Hands out whatever modes a test lists, so the entries and their order in the resolution box are
// known in advance.
class ListedScreenManager : public ScreenManager
{
public:
    Resolutions GetResolutions() const override { return resolutions; }
    Resolutions resolutions;
};

typedef std::function<void()> Step;
HWND s_MainDialog = nullptr; // the configuration dialog of the running Run()
// Kept at namespace scope because the data path callback is a lambda without captures and can
// reach the folder only this way.
EngineString s_DataFolder;

// Registers its own settings, quality, input and screen objects as the global managers, then plays
// the user through steps. Run() installs Drive() as the wait driver, and each idle turn of a modal
// loop, the dialog's or a key prompt's, takes the next step. Steps therefore run inside
// ShowConfigurationDialog(), while the windows exist; checks on stored results follow after Run()
// has returned.
struct ConfigurationDialogFixture : testing::Test
{
    TempFolder folder;
    PlayerSettings settings{MemLabelId(kMemManagerId), kCreateObjectDefault};
    QualitySettings quality{MemLabelId(kMemManagerId), kCreateObjectDefault};
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    ListedScreenManager screen;
    std::vector<Step> steps;
    size_t nextStep = 0;
    int idleCalls = 0;

    void SetUp() override
    {
        BuildKeyNameTables();
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Rocket";
        settings.m_DefaultScreenWidth = 1024;
        settings.m_DefaultScreenHeight = 768;
        settings.m_DefaultIsFullScreen = true;
        settings.m_DisplayResolutionDialog = 1;
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        // Tests rely on this order: 1024 x 768 is index 1, and 768 x 1024, the one mode taller
        // than wide, is index 2.
        screen.resolutions = {{640, 480, 60}, {1024, 768, 60}, {768, 1024, 60}, {1280, 720, 60}};
        SetScreenManager(&screen);
        input.GetAxes().clear();
        quality.Reset();
        // A modifier key left down would open the dialog in display mode 2.
        ResetWin32KeyState();
    }
    void TearDown() override
    {
        // The driver holds a pointer to this fixture and the managers set below are its members,
        // so all of them are unregistered before the fixture is destroyed.
        SetMessageWaitDriver(nullptr, nullptr);
        InputShutdown();
        ResetWin32KeyState();
        SetScreenManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
    }

    // Runs one step per idle turn of the dialog loops; once they are used up the dialog is
    // cancelled so that a failing test cannot hold the run.
    static void Drive(void* user)
    {
        ConfigurationDialogFixture& f = *static_cast<ConfigurationDialogFixture*>(user);
        ++f.idleCalls;
        // The first active window seen is the configuration dialog. It is remembered because a key
        // prompt opened later becomes the active window in its place.
        if (s_MainDialog == nullptr)
            s_MainDialog = GetActiveWindow();
        // The index moves on before the step is called, so an idle turn reached from within a step
        // would take the next step instead of repeating the same one.
        if (f.nextStep < f.steps.size())
            f.steps[f.nextStep++]();
        else if (HWND active = GetActiveWindow())
            PostMessage(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    // Forgets the previous dialog so that Drive() picks up the new one. nextStep is not rewound
    // here: a test that runs the dialog again after using up its steps must set it to 0 itself.
    bool Run()
    {
        s_MainDialog = nullptr;
        SetMessageWaitDriver(&Drive, this);
        return ShowConfigurationDialog();
    }

    static HWND Dialog() { return s_MainDialog; }
    // The tab control keeps the DialogTabs pointer in its user data, so this works only from a
    // step, while the dialog is open.
    static DialogTabs& Tabs() { return *reinterpret_cast<DialogTabs*>(GetWindowLongPtrW(GetDlgItem(Dialog(), 1016), GWL_USERDATA)); }
    static HWND PageItem(int page, int id) { return Tabs().GetPageItem(page, id); }
    // Sent rather than posted, so the click has been handled when this returns.
    static void Click(HWND control) { SendMessage(control, BM_CLICK, 0, 0); }
    static EngineString Cell(HWND list, int row, int column)
    {
        char text[128] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = int(sizeof(text));
        SendMessage(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
        return text;
    }
    // CB_GETLBTEXT is given no buffer size, so an entry must fit the 128 characters with its
    // terminator.
    static EngineString ComboText(HWND combo, int index)
    {
        char text[128] = {};
        SendMessage(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
        return text;
    }
    // Size and window mode differ from the defaults of SetUp(), which lets a test tell kept
    // preferences from reset ones.
    static void StoreLastRun()
    {
        PlayerPrefs::SetInt("Screenmanager Resolution Width", 1280);
        PlayerPrefs::SetInt("Screenmanager Resolution Height", 720);
        PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", 0);
        PlayerPrefs::SetInt("VornaGraphicsQuality", 1);
    }
    // Gives four list rows from four axes: "Move" has a positive and a negative row, "Fire" and
    // "Look" have one each, and the mouse movement axis has none. "Look" is thus both row 3 and
    // axis index 3.
    void AddAxes()
    {
        InputAxis move("Move");
        move.descriptiveName = "Right";
        move.descriptiveNegativeName = "Left";
        move.positiveButton = 'd';
        move.negativeButton = 'a';
        move.altPositiveButton = 323;
        InputAxis fire("Fire");
        fire.descriptiveName = "Shoot";
        fire.positiveButton = 324;
        InputAxis mouse("Mouse X");
        mouse.type = InputAxis::kMouseMovement;
        InputAxis look("Look");
        look.descriptiveName = "Look around";
        look.type = InputAxis::kJoystickAxis;
        look.joyNum = 2;
        look.axis = 3;
        input.GetAxes() = {move, fire, mouse, look};
    }
};
}

TEST_F(ConfigurationDialogFixture, DisplayModeAndModifierDecideWhetherTheDialogShowsAndResetsThePrefs)
{
    struct Case { int mode; int modifierKey; bool shown; };
    // Mode 1 shows the dialog, mode 2 only with Alt, Shift or Ctrl held, and modes 0 and 3 skip
    // it, mode 3 even with Alt down.
    const Case cases[] = {{0, 0, false}, {2, 0, false}, {2, int(VK_MENU), true}, {2, int(VK_SHIFT), true},
                          {2, int(VK_CONTROL), true}, {1, 0, true}, {3, int(VK_MENU), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << c.modifierKey);
        settings.m_DisplayResolutionDialog = c.mode;
        ResetWin32KeyState();
        if (c.modifierKey != 0)
            SetWin32KeyState(c.modifierKey, true);
        // Stored anew for each case, since a shown dialog has overwritten the values of the last
        // run.
        StoreLastRun();
        bool sawDialog = false;
        // If no dialog opens, this step never runs and sawDialog stays false.
        steps = {[&] {
            sawDialog = Dialog() != nullptr;
            Click(GetDlgItem(Dialog(), IDCANCEL));
        }};
        // The previous case may have used up its single step.
        nextStep = 0;
        const bool result = Run();
        EXPECT_EQ(c.shown, sawDialog);
        // "Quit" gives false and still leaves the reset defaults; a skipped dialog keeps the last run's.
        EXPECT_EQ(!c.shown, result);
        EXPECT_EQ(c.shown ? 1024 : 1280, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
        EXPECT_EQ(c.shown ? 768 : 720, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
        EXPECT_EQ(c.shown ? 1 : 0, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"));
        EXPECT_EQ(c.shown ? quality.GetCurrentIndex() : 1, PlayerPrefs::GetInt("VornaGraphicsQuality"));
    }
}

TEST_F(ConfigurationDialogFixture, WithoutDisplayOrDriverTheDialogReturnsAtOnceWithTheDefaults)
{
    StoreLastRun();
    // Called directly instead of through Run(), so no wait driver is installed. The call still
    // succeeds, and the defaults replace the stored values.
    EXPECT_TRUE(ShowConfigurationDialog());
    EXPECT_EQ(1024, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(768, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"));
}

TEST_F(ConfigurationDialogFixture, GraphicsPageShowsTheStoredChoicesAndPlayStoresTheSelection)
{
    settings.m_DefaultScreenWidth = 1000; // closest listed mode: 1024 x 768
    settings.m_DefaultScreenHeight = 700;
    settings.m_DefaultIsFullScreen = false;
    // The step below selects quality level 1, which needs at least two levels.
    ASSERT_GE(quality.GetLevelCount(), 2);
    // A failing ASSERT inside a step leaves only that step. The dialog stays open until the next
    // idle turn, where Drive() finds no steps left and posts a cancel.
    steps = {[&] {
        HWND dialog = Dialog();
        WCHAR title[64] = {};
        GetWindowTextW(dialog, title, 64);
        EXPECT_EQ(WideString(u"Rocket Configuration"), WideString(title));
        HWND resolutions = PageItem(0, 1010);
        ASSERT_EQ(4, SendMessage(resolutions, CB_GETCOUNT, 0, 0));
        EXPECT_EQ("640 x 480", ComboText(resolutions, 0));
        EXPECT_EQ("1024 x 768", ComboText(resolutions, 1));
        EXPECT_EQ("768 x 1024 (rotated)", ComboText(resolutions, 2));
        EXPECT_EQ(1, SendMessage(resolutions, CB_GETCURSEL, 0, 0));
        // The box means "Windowed", the opposite of the stored full-screen flag: it starts checked
        // because the default is not full screen, and unchecking it stores 1.
        EXPECT_EQ(LRESULT(BST_CHECKED), SendMessage(PageItem(0, 1009), BM_GETCHECK, 0, 0));
        HWND levels = PageItem(0, 1011);
        EXPECT_EQ(quality.GetLevelCount(), SendMessage(levels, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(quality.GetCurrentIndex(), SendMessage(levels, CB_GETCURSEL, 0, 0));
        // The user picks the rotated mode and quality 1, unchecks "Windowed" and clicks "Play!"
        // with the mouse at the centre of its frame (193, 228, 50, 14 in dialog units).
        SendMessage(resolutions, CB_SETCURSEL, 2, 0);
        SendMessage(levels, CB_SETCURSEL, 1, 0);
        Click(PageItem(0, 1009));
        // The frame spans 290 to 365 and 371 to 393 in pixels, which puts the click at (327, 382).
        const LPARAM centre = MAKELPARAM((290 + 365) / 2, (371 + 393) / 2);
        // Both messages go to the dialog, not the button, so its own hit testing has to find
        // "Play!". Being posted, they are handled only after this step has returned.
        PostMessage(dialog, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        PostMessage(dialog, WM_LBUTTONUP, 0, centre);
    }};
    EXPECT_TRUE(Run());
    EXPECT_EQ(768, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(1024, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("VornaGraphicsQuality"));
}

TEST_F(ConfigurationDialogFixture, InputPageListsRowsAndABindingIsCapturedAndStored)
{
    AddAxes();
    HWND list = nullptr;
    steps = {
        [&] {
            list = PageItem(1, 1017);
            ASSERT_EQ(4, SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
            RECT client;
            GetClientRect(list, &client);
            // The three columns share the client width less 20 pixels equally.
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ((client.right - 20) / 3, SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
            // A row shows the action, its main binding and its alternative one. The "Left" row has
            // no alternative yet, and that empty cell is the one bound below.
            const char* const expected[4][3] = {{"Right", "d", "Left Mouse"}, {"Left", "a", ""},
                                                {"Shoot", "Right Mouse", ""}, {"Look around", "Joystick 2 axis 3", ""}};
            for (int row = 0; row < 4; ++row)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(expected[row][c], Cell(list, row, c)) << row << "," << c;
            // A double-click on column 0 does nothing; on the secondary column of the negative row
            // it opens the prompt.
            const int width = (client.right - 20) / 3;
            // The header, one full row and half a row down is the middle of row 1, "Left".
            const int rowY = kListHeaderHeight + kListRowHeight + kListRowHeight / 2;
            PostMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(width / 2, rowY));
            PostMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2 * width + width / 2, rowY));
        },
        [&] {
            // This step already runs from the prompt's own loop, so the active window is the
            // prompt while Dialog() still gives the main dialog.
            HWND prompt = GetActiveWindow();
            WCHAR text[128] = {};
            GetWindowTextW(GetDlgItem(prompt, 1018), text, 128);
            EXPECT_EQ(WideString(u"Press a button or key for:\r\nLeft"), WideString(text));
            // The page is disabled while the prompt waits, so no second binding can be started;
            // the next step checks that it is enabled again.
            EXPECT_FALSE(IsWindowEnabled(Tabs().GetPage(1)));
            PostMessage(prompt, WM_KEYDOWN, 'Q', 0);
        },
        [&] {
            EXPECT_EQ("q", Cell(list, 1, 2));
            EXPECT_TRUE(IsWindowEnabled(Tabs().GetPage(1)));
            Click(GetDlgItem(Dialog(), IDCANCEL));
        }};
    // "Quit" makes the result false but does not undo the binding, which is already in the axis
    // and in the preferences.
    EXPECT_FALSE(Run());
    const InputAxis& move = input.GetAxes()[0];
    // The key message carries the virtual key 'Q' (81), while the axis stores the lower-case
    // character 'q' (113).
    EXPECT_EQ(113, move.altNegativeButton);
    EXPECT_EQ('a', move.negativeButton);
    // All four bindings of the axis are stored, not just the changed one. Mouse buttons go by
    // another name here than in the list: "mouse 0" for "Left Mouse".
    EXPECT_EQ("d", PlayerPrefs::GetString("__Input Key PosMove"));
    EXPECT_EQ("a", PlayerPrefs::GetString("__Input Key NegMove"));
    EXPECT_EQ("mouse 0", PlayerPrefs::GetString("__Input Key Alt PosMove"));
    EXPECT_EQ("q", PlayerPrefs::GetString("__Input Key Alt NegMove"));
}

TEST_F(ConfigurationDialogFixture, JoystickCaptureTakesOnlyAClearMoveAndEscapeOrTheLeftButtonCancels)
{
    AddAxes();
    HWND list = nullptr;
    auto openLookPrompt = [&] {
        list = PageItem(1, 1017);
        // The point lies 4 pixels into row 3, "Look around", in the column of its main binding.
        PostMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, kListHeaderHeight + 3 * kListRowHeight + 4));
    };
    steps = {
        openLookPrompt,
        [&] {
            WCHAR text[128] = {};
            GetWindowTextW(GetDlgItem(GetActiveWindow(), 1018), text, 128);
            EXPECT_EQ(WideString(u"Move the joystick axis for:\r\nLook around or press escape"), WideString(text));
        },
        [&] { input.SetJoystickAxis(1, 5, 0.2f); input.SetJoystickAxis(0, 7, 0.9f); }, // too small; row 0 never counts
        [&] {},
        [&] { input.SetJoystickAxis(3, 4, 0.5f); },
        [&] {
            EXPECT_EQ("Joystick 3 axis 4", Cell(list, 3, 1));
            openLookPrompt();
        },
        [&] {},
        [&] { PostMessage(GetActiveWindow(), WM_KEYDOWN, VK_ESCAPE, 0); },
        [&] {
            EXPECT_EQ("Joystick 3 axis 4", Cell(list, 3, 1));
            openLookPrompt();
        },
        [&] {},
        [&] { PostMessage(GetActiveWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); },
        [&] {
            EXPECT_EQ("Joystick 3 axis 4", Cell(list, 3, 1));
            Click(GetDlgItem(Dialog(), IDCANCEL));
        }};
    Run();
    // Both cancelled prompts left the first capture in place.
    EXPECT_EQ(3, input.GetAxes()[3].joyNum);
    EXPECT_EQ(4, input.GetAxes()[3].axis);
    EXPECT_EQ("3", PlayerPrefs::GetString("__Input Joystick Number Look"));
    EXPECT_EQ("4", PlayerPrefs::GetString("__Input Joystick Axis Look"));
}

TEST_F(ConfigurationDialogFixture, StoredBindingsApplyOnlyWhenTheDialogIsPrepared)
{
    AddAxes();
    // Each usable value is paired with an unusable one: "no such key" names no key, and "axis" is
    // not a number.
    PlayerPrefs::SetString("__Input Key PosMove", "x");
    PlayerPrefs::SetString("__Input Key NegMove", "no such key");
    PlayerPrefs::SetString("__Input Joystick Number Look", "5");
    PlayerPrefs::SetString("__Input Joystick Axis Look", "axis");
    // In mode 0 the dialog is skipped, so the stored bindings are not read and the axis keeps 'd'.
    settings.m_DisplayResolutionDialog = 0;
    Run();
    EXPECT_EQ('d', input.GetAxes()[0].positiveButton);
    settings.m_DisplayResolutionDialog = 1;
    steps = {[&] { Click(GetDlgItem(Dialog(), IDOK)); }};
    Run();
    // Unusable values are ignored one by one: the positive key and the joystick number change,
    // while the negative key and the axis number keep what AddAxes() gave them.
    EXPECT_EQ('x', input.GetAxes()[0].positiveButton);
    EXPECT_EQ('a', input.GetAxes()[0].negativeButton);
    EXPECT_EQ(5, input.GetAxes()[3].joyNum);
    EXPECT_EQ(3, input.GetAxes()[3].axis);
}

TEST(FindMovedJoystickAxis, TakesTheLargestChangeOfAtLeastThreeTenthsOutsideRowZero)
{
    JoystickAxisValues before = {}, after = {};
    int joystick = -1, axis = -1;
    EXPECT_FALSE(FindMovedJoystickAxis(before, after, joystick, axis));
    // Row 0 is ignored even at full deflection, and 0.29 is just under the limit of 0.3.
    after.values[0][1] = 1.0f;
    after.values[2][3] = 0.29f;
    EXPECT_FALSE(FindMovedJoystickAxis(before, after, joystick, axis));
    // The size of the change counts, not its sign, so -0.5 beats the 0.3 set below.
    after.values[2][3] = -0.5f;
    after.values[4][0] = 0.5f; // equal change later: the first stays
    after.values[5][6] = 0.3f;
    ASSERT_TRUE(FindMovedJoystickAxis(before, after, joystick, axis));
    EXPECT_EQ(2, joystick);
    EXPECT_EQ(3, axis);
}

TEST_F(ConfigurationDialogFixture, DrawingShowsTheCentredBannerAndTheButtonFrames)
{
    s_DataFolder = folder.Path();
    SetDataPathCallbacks([] { return s_DataFolder; }, nullptr);
    ASSERT_TRUE(WriteTestBMP(folder.Sub("ScreenSelector.bmp").c_str(), 100, 50, 24, [](int, int) { return 0xFF123456u; }));
    // Declared outside the step because the pixels are checked after the dialog is gone.
    DialogCanvas canvas;
    steps = {[&] {
        ASSERT_TRUE(RenderDialog(Dialog(), canvas));
        Click(GetDlgItem(Dialog(), IDCANCEL));
    }};
    Run();
    // TearDown() does not touch these callbacks, so the test puts them back itself.
    SetDataPathCallbacks(nullptr, nullptr);
    // One dialog unit is 6/4 pixels across and 13/8 down, rounded: 309 gives 463.5 and so 464, and
    // 250 gives 406.25 and so 406.
    ASSERT_EQ(464, canvas.width); // 309 x 250 dialog units
    ASSERT_EQ(406, canvas.height);
    auto at = [&](int x, int y) { return canvas.pixels[size_t(y * canvas.width + x)]; };
    // The banner control (9, 9, 291, 100) is (14, 15)-(450, 177) in pixels; shrunk to the 100 x 50
    // bitmap it sits centred at (182, 71).
    EXPECT_EQ(0xFF123456u, at(182, 71));
    // Centring gives 14 + (436 - 100) / 2 = 182 and 15 + (162 - 50) / 2 = 71, so the bitmap covers
    // x 182 to 281 and y 71 to 120. The checks after this one look one pixel outside.
    EXPECT_EQ(0xFF123456u, at(281, 120));
    EXPECT_NE(0xFF123456u, at(181, 71));
    EXPECT_NE(0xFF123456u, at(282, 120));
    EXPECT_NE(0xFF123456u, at(182, 121));
    // "Play!" (193, 228, 50, 14) is (290, 371)-(365, 393): the default button's frame; "Quit"
    // (252, 228, 50, 14) is (378, 371)-(453, 393).
    EXPECT_EQ(uint32_t(kDialogDefaultFrameColor), at(290, 380));
    // Right and bottom edges are exclusive: the last column of the frame is 364 and its last row
    // 392.
    EXPECT_EQ(uint32_t(kDialogDefaultFrameColor), at(364, 380));
    EXPECT_EQ(uint32_t(kDialogDefaultFrameColor), at(300, 371));
    EXPECT_EQ(uint32_t(kDialogDefaultFrameColor), at(300, 392));
    EXPECT_EQ(uint32_t(kDialogFaceColor), at(289, 380));
    EXPECT_EQ(uint32_t(kDialogFrameColor), at(378, 380));
    EXPECT_EQ(uint32_t(kDialogFrameColor), at(452, 380));
    EXPECT_EQ(uint32_t(kDialogFaceColor), at(377, 380));
    // The captions are drawn: some dark pixels inside each button.
    int dark = 0;
    // The area stays two pixels inside the frame of "Quit", so the frame itself is not counted.
    for (int y = 373; y < 391; ++y)
        for (int x = 380; x < 451; ++x)
            dark += (at(x, y) & 0xFF) < 0x80 ? 1 : 0;
    // Without a loaded font no caption is expected, so the dark pixels must then number ten or
    // fewer.
    EXPECT_EQ(IsDialogFontLoaded(), dark > 10);
}

TEST_F(ConfigurationDialogFixture, ASpecialOrOversizedBannerFileOpensTheDialogWithoutItsBanner)
{
    s_DataFolder = folder.Path();
    SetDataPathCallbacks([] { return s_DataFolder; }, nullptr);
    const std::string banner = folder.Sub("ScreenSelector.bmp").c_str();
    struct Case
    {
        const char* what;
        std::function<bool()> make;
        const char* reason;
    };
    std::vector<Case> cases;
    // The case is captured by value because the loop variable is gone by the time make is called.
    for (const SpecialFileCase& c : kSpecialFileCases)
        cases.push_back({c.what, [&banner, c] { return MakeSpecialFile(banner, c.form); }, "it is not a regular file"});
    cases.push_back({"a file beyond the banner's bound", [&banner] {
                         // Removes what the previous case left under this name, so that the bitmap
                         // is written to a new file. It is then extended to one byte over the
                         // bound, which leaves a valid start and only the size as a reason to
                         // refuse it.
                         std::remove(banner.c_str());
                         return WriteTestBMP(banner.c_str(), 100, 50, 24, [](int, int) { return 0xFF123456u; }) &&
                                truncate(banner.c_str(), off_t(kMaxBitmapFileBytes + 1)) == 0;
                     },
                     "it is too large"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears an empty directory left by an earlier case; for anything else the call fails and
        // changes nothing.
        rmdir(banner.c_str());
        ASSERT_TRUE(c.make());
        LogCapture log;
        DialogCanvas canvas;
        bool shown = false;
        nextStep = 0;
        steps = {[&] {
            shown = RenderDialog(Dialog(), canvas);
            Click(GetDlgItem(Dialog(), IDCANCEL));
        }};
        // Opening a special file can block, as a FIFO without a writer does, so the run is given a
        // limit.
        RunWithinOrEndTestRun(60, c.what, [&] { Run(); });
        // Has to hold before the pixel check, because without a rendered dialog the canvas has no
        // pixels to index.
        ASSERT_TRUE(shown);
        // The banner shows nothing of the file.
        EXPECT_NE(0xFF123456u, canvas.pixels[size_t(71 * canvas.width + 182)]);
        EXPECT_TRUE(log.Contains(("The banner '" + banner + "' is not used: " + c.reason + ".").c_str())) << log.Text();
    }
    SetDataPathCallbacks(nullptr, nullptr);
}

TEST_F(ConfigurationDialogFixture, ArrowsMoveTheClickedListAndEnterPlays)
{
    steps = {[&] {
        HWND dialog = Dialog();
        HWND resolutions = PageItem(0, 1010);
        ASSERT_EQ(1, SendMessage(resolutions, CB_GETCURSEL, 0, 0)); // 1024 x 768, the defaults
        // Resolution list at (73, 7) of the page: a click on its edit part opens it, Down moves
        // the selection, Enter then clicks the default button ("Play!").
        RECT list;
        GetWindowRect(resolutions, &list);
        POINT p = {list.left + 5, list.top + 5};
        // GetWindowRect() gives screen coordinates, while the mouse message needs those of the
        // dialog's client area.
        MapWindowPoints(nullptr, dialog, &p, 1);
        PostMessage(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        // Both keys are posted to the dialog, which must pass Down on to the clicked list. The
        // selection moves from index 1 to 2, the 768 x 1024 mode checked below.
        PostMessage(dialog, WM_KEYDOWN, VK_DOWN, 0);
        PostMessage(dialog, WM_KEYDOWN, VK_RETURN, 0);
    }};
    EXPECT_TRUE(Run());
    EXPECT_EQ(768, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(1024, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
}
