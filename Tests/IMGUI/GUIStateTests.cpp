/*
 * Exercises the GUI frame state directly, without a manager: the tests set an event, open a pass
 * over a ControlIDList, request ids and close the pass. They check that ids stay the same between
 * events, how names and Tab choose the keyboard control, and which event type GUI code or a single
 * control gets to see. The fixture creates the state for each test and removes it afterwards, and
 * its helpers wrap the order of set event, begin, request ids, end.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/IMGUI/GUIState.h"

namespace GUIStateTestsLocal
{
class GUIStateTest : public testing::Test
{
protected:
    GUIStateTest() { InitGUIState(); }
    ~GUIStateTest() override
    {
        // The event type test leaves the hot control at its last row's value, 501, so it is
        // cleared while the state can still be reached.
        GetGUIState().m_Shared->hotControl = 0;
        CleanupGUIState();
    }
    GUIFrameState& State() { return GetGUIState(); }
    void SetEventType(int type)
    {
        GUIEventRecord e;
        e.type = type;
        State().SetEvent(e);
    }
    // One pass of the list under an event: a control per hint (focus type 1 unless given).
    std::vector<int> Pass(ControlIDList& list, int type, const std::vector<int>& hints, int focusType = 1)
    {
        // The event is set before the pass begins, because the ids handed out depend on its type:
        // a used event yields -1 instead of an id.
        SetEventType(type);
        State().BeginOnGUI(list);
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(State().GetControlID(hint, focusType));
        State().EndOnGUI();
        return ids;
    }
    // Sends a Tab key pass in which each control has its own focus type. Both vectors are read by
    // the same index, so focusTypes needs at least as many entries as hints.
    void KeyDownPass(ControlIDList& list, const std::vector<int>& hints, const std::vector<int>& focusTypes)
    {
        GUIEventRecord e;
        e.type = GUIEventRecord::kKeyDown;
        e.character = 9;
        State().SetEvent(e);
        State().BeginOnGUI(list);
        for (size_t i = 0; i < hints.size(); ++i)
            State().GetControlID(hints[i], focusTypes[i]);
        State().EndOnGUI();
    }
};
}
using namespace GUIStateTestsLocal;

TEST_F(GUIStateTest, ControlIDsAreStableAcrossTheEventsOfAFrame)
{
    ControlIDList list;
    const std::vector<int> layout = Pass(list, GUIEventRecord::kLayout, {10, 20, 30});
    EXPECT_EQ(layout, Pass(list, GUIEventRecord::kMouseDown, {10, 20, 30}));
    EXPECT_EQ(layout, Pass(list, GUIEventRecord::kRepaint, {10, 20, 30}));

    // The middle control skipped: the one before keeps its id, the one after is found again.
    const std::vector<int> skipped = Pass(list, GUIEventRecord::kRepaint, {10, 30});
    // Hint 30 follows 10 directly here, so the lookup has to pass over the entry of hint 20 to
    // find the third id again.
    EXPECT_EQ(layout[0], skipped[0]);
    EXPECT_EQ(layout[2], skipped[1]);
    // A control new in the middle takes a fresh id, and so do the ones after it; from the next
    // event on the same sequence finds all of them again.
    const std::vector<int> inserted = Pass(list, GUIEventRecord::kLayout, {10, 15, 20, 30});
    EXPECT_EQ(layout[0], inserted[0]);
    EXPECT_GT(inserted[1], layout[2]);
    // Hint 20 had an id before, yet it gets a new, higher one once 15 has been inserted ahead of
    // it.
    EXPECT_GT(inserted[2], inserted[1]);
    EXPECT_EQ(inserted, Pass(list, GUIEventRecord::kMouseDown, {10, 15, 20, 30}));
    // All ids differ.
    EXPECT_NE(layout[0], layout[1]);
    EXPECT_NE(layout[1], layout[2]);
}

TEST_F(GUIStateTest, AUsedEventGivesMinusOneAndConsumesNothing)
{
    ControlIDList list;
    const std::vector<int> layout = Pass(list, GUIEventRecord::kLayout, {1, 2});
    SetEventType(GUIEventRecord::kMouseDown);
    State().BeginOnGUI(list);
    EXPECT_EQ(layout[0], State().GetControlID(1, 1));
    State().GetCurrentEvent().type = GUIEventRecord::kUsed;
    EXPECT_EQ(-1, State().GetControlID(2, 1));
    // The position is 1 after the first control and must remain there while the event is used.
    // That is why the same request, repeated under a repaint, still finds the second control's id.
    EXPECT_EQ(1, list.GetPosition());
    State().GetCurrentEvent().type = GUIEventRecord::kRepaint;
    EXPECT_EQ(layout[1], State().GetControlID(2, 1));
    State().EndOnGUI();
}

TEST_F(GUIStateTest, OutsideAPassEachCallGivesAFreshPermanentID)
{
    // No BeginOnGUI has been called, so there is no list to match the hint against. The three
    // kinds of request draw on one counter, giving first, first + 1, first + 2 and first + 3
    // although hint 5 is repeated.
    const int first = State().GetControlID(5, 1);
    EXPECT_EQ(first + 1, State().GetControlID(5, 1));
    EXPECT_EQ(first + 2, State().GetPermanentControlID());
    EXPECT_EQ(first + 3, State().GetControlIDWithRect(5, 1, Rectf(0, 0, 1, 1)));
}

TEST_F(GUIStateTest, ANextControlNamePassesOverControlsThatCannotTakeFocus)
{
    ControlIDList list;
    SetEventType(GUIEventRecord::kLayout);
    State().BeginOnGUI(list);
    State().SetNextControlName("field");
    State().GetControlID(1, 2);  // a passive control: the name waits
    // Focus type 1 can take the name, so it goes to this control rather than to the passive one
    // requested right after SetNextControlName.
    const int named = State().GetControlID(2, 1);
    State().GetControlID(3, 1);
    State().EndOnGUI();

    State().FocusControl("field");
    EXPECT_EQ(named, State().m_KeyboardControl);
    EXPECT_EQ("field", State().GetNameOfFocusedControl());
    // A name that matches no control does not leave the focus where it was: it drops to 0.
    State().FocusControl("nothing of that name");
    EXPECT_EQ(0, State().m_KeyboardControl);
    EXPECT_EQ("", State().GetNameOfFocusedControl());
}

TEST_F(GUIStateTest, TabWrapsAroundTheFocusableControlsOfAllLists)
{
    ControlIDList front, back, passive;
    const std::vector<int> a = Pass(front, GUIEventRecord::kLayout, {1, 2});
    const std::vector<int> b = Pass(back, GUIEventRecord::kLayout, {1, 2, 3});
    Pass(passive, GUIEventRecord::kLayout, {7}, 2);
    // The array order is the Tab order. The passive list sits in the middle to show that a list
    // with nothing focusable is stepped over in both directions.
    ControlIDList* lists[] = {&front, &passive, &back};

    // Keyboard focus on the last focusable control of the last list: Tab wraps to the first.
    State().m_KeyboardControl = b[2];
    KeyDownPass(front, {1, 2}, {1, 1});
    KeyDownPass(passive, {7}, {2});
    // The middle control had focus type 1 in the layout pass and has 0 here. Going back from b[2]
    // gives b[0], so it is the key pass's focus types that count.
    KeyDownPass(back, {1, 2, 3}, {1, 0, 1});
    EXPECT_EQ(a[0], FindNextKeyboardControl(lists, 3, true));
    EXPECT_EQ(b[0], FindNextKeyboardControl(lists, 3, false)) << "the control of focus type 0 is skipped";

    // On the first: Shift+Tab wraps to the last; Tab goes to the next in the same list.
    State().m_KeyboardControl = a[0];
    KeyDownPass(front, {1, 2}, {1, 1});
    KeyDownPass(passive, {7}, {2});
    KeyDownPass(back, {1, 2, 3}, {1, 0, 1});
    // Backwards from the first control of the first list, the search wraps to the end, to the last
    // control of back.
    EXPECT_EQ(b[2], FindNextKeyboardControl(lists, 3, false));
    EXPECT_EQ(a[1], FindNextKeyboardControl(lists, 3, true));
    // FindNextKeyboardControl only returns the id, whereas this call also stores it as the
    // keyboard control.
    State().CycleKeyboardFocus(lists, 3, true);
    EXPECT_EQ(a[1], State().m_KeyboardControl);

    // Nothing focusable anywhere: 0 both ways.
    ControlIDList none;
    // Neither focus type 0 nor 2 can be reached by Tab, so the search ends with 0 instead of
    // circling.
    KeyDownPass(none, {1, 2}, {0, 2});
    ControlIDList* only[] = {&none};
    EXPECT_EQ(0, FindNextKeyboardControl(only, 1, true));
    EXPECT_EQ(0, FindNextKeyboardControl(only, 1, false));
}

TEST_F(GUIStateTest, EventTypesSeenByGUICodeAndByOneControl)
{
    const int down = GUIEventRecord::kMouseDown, drag = GUIEventRecord::kMouseDrag, key = GUIEventRecord::kKeyDown;
    const int repaint = GUIEventRecord::kRepaint, layout = GUIEventRecord::kLayout, used = GUIEventRecord::kUsed;
    const int ignore = GUIEventRecord::kIgnore, perform = GUIEventRecord::kDragPerform, odd = 13;
    const int kControl = 500, kOther = 501;
    struct Case
    {
        int type;
        bool enabled;
        bool mouseInClip;
        int hot;       // 0 none
        int keyboard;  // keyboardControl
        int effective;
        int forControl;  // GetEventTypeForControl(event, kControl)
    };
    // Disabled GUI or a mouse outside the clip turns a mouse down into kIgnore, but a drag passes
    // the clip, and layout, repaint and used events pass both. The last two columns differ in one
    // row only: a key while another control is hot and none has the keyboard, which GUI code sees
    // and the control does not.
    const Case cases[] = {
        {down, true, true, 0, 0, down, down},
        {down, true, false, 0, 0, ignore, ignore},
        {perform, true, false, 0, 0, ignore, ignore},
        {drag, true, false, 0, 0, drag, drag},
        {key, false, true, 0, 0, ignore, ignore},
        {repaint, false, true, 0, 0, repaint, repaint},
        {layout, false, false, 0, 0, layout, layout},
        {used, false, true, 0, 0, used, used},
        {odd, true, true, 0, 0, odd, odd},
        // The hot control keeps the mouse outside its clip; others lose it.
        {drag, true, false, kControl, 0, drag, drag},
        {down, true, false, kOther, 0, ignore, ignore},
        {down, false, true, kControl, 0, ignore, ignore},
        // Keys reach the keyboard control while another holds the mouse.
        {key, true, false, kOther, kControl, key, key},
        {key, true, false, kOther, 0, key, ignore},
        {repaint, false, false, kOther, 0, repaint, repaint},
    };
    ControlIDList list;
    for (const Case& c : cases)
    {
        GUIEventRecord e;
        e.type = c.type;
        // The point (50, 50) lies outside the clip from (100, 100) to (110, 110) pushed below, so
        // that one Push is what takes the mouse out of the clip.
        e.mousePosition[0] = e.mousePosition[1] = 50.0f;
        State().SetEvent(e);
        State().BeginOnGUI(list);
        State().m_ClipStack.BeginOnGUI(State().GetCurrentEvent());
        if (!c.mouseInClip)
            State().m_ClipStack.Push(State().GetCurrentEvent(), Rectf(100, 100, 10, 10), Vector2f(), Vector2f(), false);
        ASSERT_EQ(c.mouseInClip, State().m_ClipStack.GetMouseInClip());
        State().m_OnGUIState.enabled = c.enabled ? 1 : 0;
        State().m_Shared->hotControl = c.hot;
        State().m_KeyboardControl = c.keyboard;
        // Index of the case in the table, counted from 0. It works because c refers to the array
        // element itself; a copy would have an unrelated address.
        const int row = int(&c - cases);
        EXPECT_EQ(c.effective, State().GetEffectiveEventType()) << "row " << row;
        EXPECT_EQ(c.forControl, State().GetEventTypeForControl(State().GetCurrentEvent(), kControl)) << "row " << row;
        // Undoes the Push under the same condition, so the clip stack is balanced before its
        // EndOnGUI and the next row starts without a leftover clip.
        if (!c.mouseInClip)
            State().m_ClipStack.Pop(State().GetCurrentEvent());
        State().m_ClipStack.EndOnGUI(State().GetCurrentEvent());
        State().EndOnGUI();
    }
}
