// Dialog tab pages and centring on the headless back end, with templates registered by the test.
#include <gtest/gtest.h>
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/MessageQueue.h"
#include "PlatformDependent/Win/DialogTabs.h"

namespace
{
// Positions and sizes are in dialog units, turned into pixels by x * 6 / 4 and y * 13 / 8. This
// control at 8, 16 with size 200 x 80 lands at (12, 26) with 300 x 130 pixels.
const DialogItemTemplate kHostItems[] = {{"SysTabControl32", "", 50, WS_CHILD | WS_VISIBLE, 8, 16, 200, 80}};
const DialogTemplate kHost = {WS_POPUP | WS_CAPTION, 0, 0, 240, 120, "Host", "MS Shell Dlg", 8, kHostItems, 1};
// 40 x 16 units make 60 x 26 pixels, small enough to be centred in the tab control's display area.
const DialogTemplate kSmallPage = {WS_CHILD, 0, 0, 40, 16, nullptr, "MS Shell Dlg", 8, nullptr, 0};
// 400 units make a page 600 pixels wide, larger than the display area both ways, so centring it
// would give a negative offset.
const DialogTemplate kLargePage = {WS_CHILD, 0, 0, 400, 300, nullptr, "MS Shell Dlg", 8, nullptr, 0};
int s_Callbacks = 0;

// Counts the messages that get through to the callback. ADD_FAILURE is used because gtest's ASSERT
// macros need a function that returns void.
INT_PTR CountingPageProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        ADD_FAILURE() << "pages' WM_INITDIALOG must not reach the callback";
    ++s_Callbacks;
    return 0;
}
INT_PTR HostProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct DialogTabsFixture : testing::Test
{
    HWND host = nullptr;
    void SetUp() override
    {
        RegisterDialogTemplate(3001, &kHost);
        RegisterDialogTemplate(3002, &kSmallPage);
        RegisterDialogTemplate(3003, &kLargePage);
        host = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(3001), nullptr, &HostProc, 0);
        // A fatal failure here keeps gtest from running the test body with a null host.
        ASSERT_NE(nullptr, host);
    }
    void TearDown() override { DestroyWindow(host); }
};
}

TEST_F(DialogTabsFixture, ThreeTemplatesMakeThreeTabsAndOnlyTheSelectedPageShows)
{
    const char* const titles[] = {"One", "Two", "Three"};
    // Init is given no count: the null name ends the list, and titles must have an entry for each
    // name before it.
    const char* const names[] = {MAKEINTRESOURCEA(3002), MAKEINTRESOURCEA(3002), MAKEINTRESOURCEA(3003), nullptr};
    HWND tab = GetDlgItem(host, 50);
    DialogTabs tabs;
    // The 1 is the page selected at the start, counted from 0.
    tabs.Init(tab, titles, names, 1, &CountingPageProc);
    ASSERT_EQ(3, tabs.GetCount());
    EXPECT_EQ(3, SendMessage(tab, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(1, SendMessage(tab, TCM_GETCURSEL, 0, 0));
    EXPECT_FALSE(IsWindowVisible(tabs.GetPage(0)));
    EXPECT_TRUE(IsWindowVisible(tabs.GetPage(1)));
    EXPECT_FALSE(IsWindowVisible(tabs.GetPage(2)));

    // A click on the third tab sends TCN_SELCHANGING then TCN_SELCHANGE; only the latter switches.
    NMHDR changing = {tab, 50, TCN_SELCHANGING};
    EXPECT_EQ(0, tabs.HandleNotify(&changing));
    // Setting the selection by message sends no notifications, so the test delivers both by hand
    // around it, in the order a click would.
    SendMessage(tab, TCM_SETCURSEL, 2, 0);
    NMHDR change = {tab, 50, TCN_SELCHANGE};
    EXPECT_EQ(1, tabs.HandleNotify(&change));
    EXPECT_FALSE(IsWindowVisible(tabs.GetPage(1)));
    EXPECT_TRUE(IsWindowVisible(tabs.GetPage(2)));

    // The display area: the tab control at (12, 26) in the host, 300 x 130 pixels; tabs on top,
    // 20 high. The large page sits at its top-left corner, the small one is centred.
    RECT area;
    DialogTabs::GetDisplayRect(tab, area);
    EXPECT_EQ(12 + 4, area.left);
    EXPECT_EQ(26 + 20 + 6, area.top);
    // The right and bottom fields hold a width and a height here, not coordinates: 288 and 94.
    EXPECT_EQ(300 - 12, area.right);
    EXPECT_EQ(130 - 20 - 16, area.bottom);
    RECT large, small, hostRect;
    GetWindowRect(host, &hostRect);
    GetWindowRect(tabs.GetPage(2), &large);
    GetWindowRect(tabs.GetPage(0), &small);
    EXPECT_EQ(hostRect.left + area.left, large.left);
    EXPECT_EQ(hostRect.top + area.top, large.top);
    // The small page is offset by (288 - 60) / 2 = 114 across and (94 - 26) / 2 = 34 down.
    EXPECT_EQ(hostRect.left + area.left + (288 - 60) / 2, small.left);
    EXPECT_EQ(hostRect.top + area.top + (94 - 26) / 2, small.top);
    // Creating and showing the pages may already have reached the callback, so counting starts
    // afresh for the single WM_USER.
    s_Callbacks = 0;
    SendMessage(tabs.GetPage(0), WM_USER, 0, 0);
    EXPECT_EQ(1, s_Callbacks);
    tabs.Destroy();
    EXPECT_FALSE(IsWindow(tabs.GetPage(0)));
}

TEST_F(DialogTabsFixture, DisplayRectFollowsTheTabSide)
{
    // The tab strip takes 20 pixels from the height, or from the width when vertical, and moves
    // the origin only when it lies on top or at the left. The left strip gives left 12 + 20 + 4 =
    // 36 and width 300 - 20 - 12 = 268, while the right strip keeps that width but starts at 16.
    struct Case { DWORD style; LONG left, top, width, height; };
    // The tab control is 300 x 130 at (12, 26); "Tab" is 12 + 3 x 6 = 30 long and 20 across.
    const Case cases[] = {
        {0, 12 + 4, 26 + 20 + 6, 300 - 12, 130 - 20 - 16},
        {TCS_BOTTOM, 12 + 4, 26 + 6, 300 - 12, 130 - 20 - 16},
        {TCS_VERTICAL, 12 + 20 + 4, 26 + 6, 300 - 20 - 12, 130 - 12},
        {TCS_VERTICAL | TCS_RIGHT, 12 + 4, 26 + 6, 300 - 20 - 12, 130 - 12},
    };
    HWND tab = GetDlgItem(host, 50);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    // The item's text field is not const, though inserting only reads it; the cast is needed to
    // pass a literal.
    item.pszText = const_cast<char*>("Tab");
    SendMessage(tab, TCM_INSERTITEMA, 0, LPARAM(&item));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        // Each style gets a new control. For a child window the menu argument carries its id, and
        // 51 stays clear of the 50 used by the host's own tab control.
        HWND fresh = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | c.style, 12, 26, 300, 130, host,
                                     reinterpret_cast<HMENU>(intptr_t(51)), nullptr, nullptr);
        SendMessage(fresh, TCM_INSERTITEMA, 0, LPARAM(&item));
        RECT area;
        DialogTabs::GetDisplayRect(fresh, area);
        EXPECT_EQ(c.left, area.left);
        EXPECT_EQ(c.top, area.top);
        EXPECT_EQ(c.width, area.right);
        EXPECT_EQ(c.height, area.bottom);
        DestroyWindow(fresh);
    }
}

TEST_F(DialogTabsFixture, CentreWindowOnParentUsesTheOwnerOrTheDesktop)
{
    // Host: 240 x 120 dialog units = 360 x 195 pixels; the desktop is 1024 x 768 here.
    CentreWindowOnParent(host);
    RECT r;
    GetWindowRect(host, &r);
    EXPECT_EQ((1024 - 360) / 2, r.left);
    // 768 - 195 is odd, and 573 / 2 gives 286 with the half pixel dropped.
    EXPECT_EQ((768 - 195) / 2, r.top);
    // Passing the host makes it the owner, so centring now refers to its rectangle: 332 + 130 =
    // 462 across and 286 + 72 = 358 down.
    HWND owned = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(3001), host, &HostProc, 0);
    SetWindowPos(owned, nullptr, 0, 0, 100, 50, SWP_NOZORDER);
    CentreWindowOnParent(owned);
    RECT o;
    GetWindowRect(owned, &o);
    EXPECT_EQ(r.left + (360 - 100) / 2, o.left);
    EXPECT_EQ(r.top + (195 - 50) / 2, o.top);
    EXPECT_EQ(100, o.right - o.left);
    DestroyWindow(owned);
}

TEST(DialogUnits, MapDialogRectConvertsWithBaseUnitsSixByThirteen)
{
    // MulDiv rounds halves away from zero: 193 * 6 / 4 = 289.5 gives 290 and -3 / 2 gives -2. A
    // zero divisor answers -1.
    struct Case { int a, b, c, expected; };
    const Case mulDiv[] = {{193, 6, 4, 290}, {228, 13, 8, 371}, {243, 6, 4, 365}, {242, 13, 8, 393}, {-3, 1, 2, -2},
                           {3, -1, 2, -2}, {5, 1, 0, -1}};
    for (const Case& c : mulDiv)
        EXPECT_EQ(c.expected, MulDiv(c.a, c.b, c.c)) << c.a << "*" << c.b << "/" << c.c;
    // The four edges are converted one by one, not as position plus size. The height becomes 393 -
    // 371 = 22, although 14 units on their own would round to 23.
    RECT play = {193, 228, 193 + 50, 228 + 14};
    ASSERT_TRUE(MapDialogRect(nullptr, &play));
    EXPECT_EQ(290, play.left);
    EXPECT_EQ(371, play.top);
    EXPECT_EQ(365, play.right);
    EXPECT_EQ(393, play.bottom);
}
