/*
 * Checks the window side of IMGUI: declaring, ordering, focusing, dragging and modal windows, and
 * the release of script handles. Small functions replace the script layer, and global tables
 * record which handles were taken and which windows were called. Most tests go through Frame,
 * which runs a layout pass before the event's own pass, as window state is built up across both.
 * Tests then look at the window list, whose first entry is the front window, or at the recorded
 * calls.
 */
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Tests/Utilities/AllocationCounter.h"
#include "Tests/Utilities/LogCapture.h"

namespace GUIWindowTestsLocal
{
// Window functions stand in for script delegates: a delegate "object" is the address of one of
// these, and its handle is its index + 1 in the table of objects the windows took.
typedef std::function<void(const GUIWindow&)> WindowFunction;
// Entries stay after a release, so a handle's index remains valid for the whole test.
std::vector<void*> gHandleTargets;
// Goes up per handle taken and down per release; it has to be back at 0 when the fixture ends.
int gLiveHandles = 0;
std::vector<int> gCalledWindows;

// The size after the push is the handle, so the first one is 1 and 0 is left to mean no object. A
// null object is not counted as live.
uint32_t NewTestHandle(void* object)
{
    if (object == nullptr)
        return 0;
    gHandleTargets.push_back(object);
    ++gLiveHandles;
    return uint32_t(gHandleTargets.size());
}
void ReleaseTestHandle(uint32_t) { --gLiveHandles; }
const GUIStyle* NoStyle(uint32_t) { return nullptr; }
// The id is recorded before the function runs, so a window comes ahead of any calls made from
// inside it. The window's delegate handle must not be 0, because 1 is subtracted to get the index.
void CallTestDelegate(const GUIWindow& window)
{
    gCalledWindows.push_back(window.id);
    (*static_cast<WindowFunction*>(gHandleTargets[window.delegate - 1]))(window);
}

class GUIWindowTest : public testing::Test
{
protected:
    // The tables are globals that outlive a fixture, so each test empties them first. The script
    // calls have to be installed before the first window is declared, since windows take their
    // handles through them.
    GUIWindowTest()
    {
        gHandleTargets.clear();
        gCalledWindows.clear();
        gLiveHandles = 0;
        GUIWindowScriptCalls calls;
        calls.newHandle = &NewTestHandle;
        calls.releaseHandle = &ReleaseTestHandle;
        calls.getStyle = &NoStyle;
        calls.callDelegate = &CallTestDelegate;
        SetGUIWindowScriptCalls(calls);
        m_State.m_Shared->hotControl = 0;
    }
    // The windows are deleted while the release function is still installed, and only then is the
    // handle count checked. Removing the script calls earlier would leave the windows nothing to
    // release through.
    ~GUIWindowTest() override
    {
        if (m_State.m_Windows != nullptr)
            VORNA_DELETE(m_State.m_Windows, kMemUtility);
        // m_State is destroyed after this body, so it must not keep a pointer to the deleted
        // windows.
        m_State.m_Windows = nullptr;
        EXPECT_EQ(0, gLiveHandles) << "every handle taken was released";
        SetGUIWindowScriptCalls(GUIWindowScriptCalls());
        m_State.m_Shared->hotControl = 0;
    }
    void SetEvent(int type, const Vector2f& mouse)
    {
        GUIEventRecord event;
        event.type = type;
        event.mousePosition[0] = mouse.x;
        event.mousePosition[1] = mouse.y;
        m_State.SetEvent(event);
    }
    void Begin(int type, const Vector2f& mouse = Vector2f(-1, -1))
    {
        SetEvent(type, mouse);
        m_State.m_ClipStack.BeginOnGUI(m_State.GetCurrentEvent());
        m_State.BeginOnGUI(m_List);
    }
    void End()
    {
        m_State.EndOnGUI();
        m_State.m_ClipStack.EndOnGUI(m_State.GetCurrentEvent());
    }
    Rectf Declare(int id, const Rectf& rect, bool modal = false) { return Declare(id, rect, m_Nothing, modal); }
    // Takes the function by non-const reference because its address becomes the delegate: a
    // temporary does not bind, and the caller has to keep the function alive while the window can
    // still be run.
    Rectf Declare(int id, const Rectf& rect, WindowFunction& function, bool modal = false)
    {
        return DoWindow(m_State, id, rect, &function, GUIContent(), nullptr, nullptr, false, modal);
    }
    // The windows around one pass of a behaviour whose OnGUI is declare().
    void Pass(const std::function<void()>& declare, bool ignoreModal)
    {
        // BeginWindows comes before the declarations and EndWindows after them. End has closed the
        // clip stack by then, so it is opened once more just for EndWindows.
        BeginWindows(m_State, true, ignoreModal);
        m_State.m_ClipStack.BeginOnGUI(m_State.GetCurrentEvent());
        m_State.BeginOnGUI(m_List);
        declare();
        End();
        m_State.m_ClipStack.BeginOnGUI(m_State.GetCurrentEvent());
        EndWindows(m_State, ignoreModal);
        m_State.m_ClipStack.EndOnGUI(m_State.GetCurrentEvent());
    }
    // One event as the dispatcher runs it: a layout pass, then (unless it is a layout) the
    // event's own pass; afterwards the windows let go of their script handles.
    void Frame(int type, const Vector2f& mouse, const std::function<void()>& declare, bool ignoreModal = true)
    {
        SetEvent(GUIEventRecord::kLayout, mouse);
        Pass(declare, ignoreModal);
        if (type != GUIEventRecord::kLayout)
        {
            // Only the type is changed, in place, so the second pass goes on with the same event
            // and mouse position as the layout.
            m_State.GetCurrentEvent().type = type;
            Pass(declare, ignoreModal);
        }
        if (m_State.m_Windows != nullptr)
            m_State.m_Windows->ReleaseScriptReferences();
    }
    // Dereferences without a check, so use it only once a window has been declared.
    GUIWindowState& Windows() { return *m_State.m_Windows; }

    GUIFrameState m_State;
    ControlIDList m_List;
    WindowFunction m_Nothing = [](const GUIWindow&) {};
};
}  // namespace GUIWindowTestsLocal

using namespace GUIWindowTestsLocal;

TEST_F(GUIWindowTest, AnUndeclaredWindowGoesAtTheNextLayoutAndTakesFocusWithIt)
{
    Frame(GUIEventRecord::kLayout, Vector2f(), [&] {
        Declare(1, Rectf(0, 0, 50, 50));
        Declare(2, Rectf(100, 0, 50, 50));
    });
    ASSERT_EQ(2u, Windows().windows.size());
    // Focus goes to the window that the next layout leaves out. It ends as -1, meaning none, and
    // does not pass to window 2.
    FocusWindow(m_State, 1);
    Frame(GUIEventRecord::kLayout, Vector2f(), [&] { Declare(2, Rectf(100, 0, 50, 50)); });
    ASSERT_EQ(1u, Windows().windows.size());
    EXPECT_EQ(2, Windows().windows[0]->id);
    EXPECT_EQ(-1, Windows().focusedWindowID);
    // An ID that is no longer known gives a default rectangle.
    EXPECT_EQ(Rectf(), GetWindowRect(m_State, 1));
}

TEST_F(GUIWindowTest, TitledWindowsRepaintedAgainAllocateNothing)
{
    // The test's own handle tables hold what every frame adds.
    gHandleTargets.reserve(256);
    // Without the reserved space, push_back in the test's own helpers could allocate during the
    // measured frame.
    gCalledWindows.reserve(256);
    GUIContent first, second;
    first.text = UTF16String("Drag me");
    second.text = UTF16String("Another");
    auto declare = [&] {
        DoWindow(m_State, 1, Rectf(0, 0, 100, 100), &m_Nothing, first, nullptr, nullptr, false, false);
        DoWindow(m_State, 2, Rectf(50, 50, 100, 100), &m_Nothing, second, nullptr, nullptr, false, false);
    };
    // The first frame creates the windows and their titles; only the second one is measured.
    Frame(GUIEventRecord::kRepaint, Vector2f(), declare);
    const uint16_t* title = Windows().FindWindow(1)->title.text;
    {
        AllocationCounter counter;
        Frame(GUIEventRecord::kRepaint, Vector2f(), declare);
        EXPECT_EQ(0, counter.GetCount());
    }
    // Compares addresses: the title still lives in the same buffer, so an equal title was not
    // stored anew.
    EXPECT_EQ(title, Windows().FindWindow(1)->title.text);
    EXPECT_TRUE(Windows().FindWindow(2)->title == second.text);
    // Both frames ran both windows' delegates in their layout and repaint passes.
    EXPECT_EQ(8u, gCalledWindows.size());
}

TEST_F(GUIWindowTest, AClickOnAWindowBehindBringsItToTheFrontAndFocusesIt)
{
    auto declare = [&] {
        Declare(1, Rectf(0, 0, 100, 100));
        Declare(2, Rectf(50, 50, 100, 100));
    };
    Frame(GUIEventRecord::kLayout, Vector2f(), declare);
    ASSERT_EQ(1, Windows().windows[0]->id) << "first declared, first in front";
    gCalledWindows.clear();
    // (120, 120) is inside window 2, which covers 50 to 150, and outside window 1, which ends at
    // 100. The layout pass still runs in the old order 1, 2; the click then adds the final 2.
    Frame(GUIEventRecord::kMouseDown, Vector2f(120, 120), declare);
    EXPECT_EQ(2, Windows().windows[0]->id);
    EXPECT_EQ(2, Windows().focusedWindowID);
    EXPECT_EQ((std::vector<int>{1, 2, 2}), gCalledWindows) << "both lay out, the clicked one gets the click";

    // Where the windows overlap the front one takes the click.
    Frame(GUIEventRecord::kMouseDown, Vector2f(60, 60), declare);
    EXPECT_EQ(2, Windows().focusedWindowID);
    // A click beside every window removes the focus.
    Frame(GUIEventRecord::kMouseDown, Vector2f(300, 300), declare);
    EXPECT_EQ(-1, Windows().focusedWindowID);
}

TEST_F(GUIWindowTest, AModalWindowTakesTheKeysAndUsesEveryMouseDown)
{
    WindowFunction modalFunction = [](const GUIWindow&) {};
    auto declare = [&] {
        Declare(1, Rectf(0, 0, 100, 100));
        Declare(9, Rectf(200, 200, 50, 50), modalFunction, true);
    };
    // Frame ignores modal windows by default, so this test passes false each time.
    Frame(GUIEventRecord::kLayout, Vector2f(), declare, false);
    ASSERT_NE(nullptr, Windows().modalWindow);
    EXPECT_EQ(1u, Windows().windows.size()) << "the modal window is not in the list";
    // Focus is put on the normal window on purpose: the key would belong to it if the modal window
    // did not come first.
    Windows().focusedWindowID = 1;
    gCalledWindows.clear();
    Frame(GUIEventRecord::kKeyDown, Vector2f(), declare, false);
    EXPECT_EQ((std::vector<int>{9, 1, 9}), gCalledWindows) << "the layout runs both, the key goes to the modal one";

    // (10, 10) is inside window 1 and far from the modal one at 200 to 250. The press is used up
    // all the same.
    Frame(GUIEventRecord::kMouseDown, Vector2f(10, 10), declare, false);
    EXPECT_EQ(GUIEventRecord::kUsed, m_State.GetCurrentEvent().type) << "a click on the window behind";
}

TEST_F(GUIWindowTest, RefusedModalWindowsAndDraggingOutsideAWindowAreReported)
{
    // Begin is used directly, so all the declarations below fall into one open layout pass.
    Begin(GUIEventRecord::kLayout);
    Declare(1, Rectf(0, 0, 10, 10), true);
    Declare(2, Rectf(0, 0, 10, 10));
    {
        LogCapture log;
        // The refused window gets its own rectangle back unchanged, and no window is created for
        // it.
        EXPECT_EQ(Rectf(5, 5, 10, 10), Declare(3, Rectf(5, 5, 10, 10), true));
        EXPECT_TRUE(log.Contains("You cannot show two modal windows at once"));
        EXPECT_EQ(nullptr, Windows().FindWindow(3));
    }
    {
        LogCapture log;
        // Window 2 already exists as a normal window. Asking for it as modal only logs: window 1
        // stays modal and window 2 stays in the list.
        Declare(2, Rectf(0, 0, 10, 10), true);
        EXPECT_TRUE(log.Contains("Attempting to show modal windows at once; the newer windows will not be modal"));
        EXPECT_EQ(1, Windows().modalWindow->id);
        EXPECT_EQ(1u, Windows().windows.size());
    }
    {
        LogCapture log;
        DragWindow(m_State, Rectf(0, 0, 10, 10));
        EXPECT_TRUE(log.Contains("Dragwindow can only be called within a window callback"));
    }
    End();
    // Frame does this at its end; a test that uses Begin and End has to do it itself.
    Windows().ReleaseScriptReferences();
}

TEST_F(GUIWindowTest, ADraggedWindowKeepsItsPlaceWhenDeclaredWithItsOldRectangle)
{
    // The drag area is relative to the window, so on screen it covers x 10 to 110 and y 10 to 30,
    // and the press at (20, 15) hits it.
    WindowFunction draggable = [&](const GUIWindow&) { DragWindow(m_State, Rectf(0, 0, 100, 20)); };
    const Rectf declared(10, 10, 100, 50);
    Rectf current;
    // Passes the same rectangle each time, like a script that ignores the returned one.
    auto declare = [&] { current = Declare(1, declared, draggable); };
    Frame(GUIEventRecord::kLayout, Vector2f(), declare);
    Frame(GUIEventRecord::kMouseDown, Vector2f(20, 15), declare);
    EXPECT_NE(0, m_State.m_Shared->hotControl) << "the title bar grabbed the mouse";
    // The drag moves the window by the mouse's movement; the script's declaration after it
    // passes the old rectangle and gets the dragged one.
    Frame(GUIEventRecord::kMouseDrag, Vector2f(70, 45), declare);
    // The mouse went from (20, 15) to (70, 45), a move of (50, 30), which takes the window from
    // (10, 10) to (60, 40). Since current is set only by declare, the move was already made when
    // the declaration ran in the drag's own pass.
    EXPECT_EQ(Rectf(60, 40, 100, 50), current);
    EXPECT_EQ(Rectf(60, 40, 100, 50), GetWindowRect(m_State, 1));
    Frame(GUIEventRecord::kMouseUp, Vector2f(70, 45), declare);
    EXPECT_EQ(0, m_State.m_Shared->hotControl);
    // A script that wants the window to stay has to store the returned rectangle and pass it in
    // next time.
    EXPECT_EQ(declared, current) << "only the next declaration keeps the dragged place";
}

TEST_F(GUIWindowTest, OrderingAndBounds)
{
    EXPECT_EQ(Rectf(), GetWindowsBounds(m_State)) << "no windows state";
    Frame(GUIEventRecord::kLayout, Vector2f(), [&] { Declare(1, Rectf(100, 100, 50, 50)); });
    EXPECT_EQ(Rectf(100, 100, 50, 50), GetWindowsBounds(m_State));

    auto three = [&] {
        Declare(1, Rectf(100, 100, 50, 50));
        Declare(2, Rectf(0, 10, 20, 20));
        Declare(3, Rectf(300, 0, 10, 400));
    };
    Frame(GUIEventRecord::kLayout, Vector2f(), three);
    // The union of the three: x from 0 to 300 + 10 and y from 0 to 0 + 400.
    EXPECT_EQ(Rectf(0, 0, 310, 400), GetWindowsBounds(m_State));
    ASSERT_EQ(3u, Windows().windows.size());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(i, Windows().windows[size_t(i)]->depth);
    // The list holds pointers, so this one still refers to the same window after sorting.
    GUIWindow* first = Windows().windows[0];
    // Only the depth changes, to 3 behind the existing 0, 1 and 2. The list keeps its order until
    // SortWindows runs, and the same holds for BringWindowToFront below.
    BringWindowToBack(m_State, first->id);
    EXPECT_EQ(3, first->depth);
    Windows().SortWindows();
    EXPECT_EQ(first, Windows().windows.back());
    BringWindowToFront(m_State, first->id);
    EXPECT_EQ(-1, first->depth);
    Windows().SortWindows();
    EXPECT_EQ(first, Windows().windows.front());

    // A window declared by another window's function is run from the next event on.
    WindowFunction spawner = [&](const GUIWindow&) { Declare(7, Rectf(0, 0, 5, 5)); };
    Frame(GUIEventRecord::kLayout, Vector2f(), [&] { Declare(4, Rectf(0, 0, 5, 5), spawner); });
    EXPECT_NE(nullptr, Windows().FindWindow(7));
    Windows().ReleaseScriptReferences();
}
