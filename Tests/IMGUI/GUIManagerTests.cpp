/*
 * Drives the GUI manager through the services that the input layer and the player loop call:
 * events go into a queue, a dispatch or repaint runs the targets, and the tests compare the
 * recorded calls. ScriptedGUIBehaviour stands in for a script and appends a string to gCalls for
 * each pass; window and console hooks write to similar global lists. Services are global too, so
 * the fixture installs them before a test and puts defaults or saved values back afterwards.
 * Expected results cover pass order, keyboard focus, used events, the reproduction log, and the
 * developer console's drawing and clicks.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace GUIManagerTestsLocal
{
void RegisterIMGUITestClasses()
{
    RegisterMonoBehaviourClass();
    RegisterTextureClasses();
    // The styles' text and drawing.
    RegisterFontClass();
    RegisterMeshClass();
    RegisterShaderClasses();
}
// The initializer runs before main, so the environment is registered before the tests start.
// Google Test takes ownership of the object, hence there is no delete for it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterIMGUITestClasses));

// What the targets and the windows saw, in order: "<name> <event type> <layout type>".
std::vector<std::string> gCalls;

// A behaviour whose OnGUI is C++: it runs the GUI pass as a script's would, at its GUI depth,
// asks for its controls' ids and uses the event types it is told to.
class ScriptedGUIBehaviour : public MonoBehaviour
{
public:
    // The link is tied to this behaviour here but is not in the manager's list yet; Join does
    // that, so a test can keep a behaviour out.
    explicit ScriptedGUIBehaviour(const char* name) : MonoBehaviour(kMemBaseObject, kCreateObjectDefault), m_Name(name), m_Link(this) {}

    // Runs one pass for one event. With layout type 1 the expected lists show it called twice per
    // event, first for layout and then for the event itself; with layout type 0 it is called once.
    // Returns true when the event ended up used, which stops later targets from seeing it.
    bool DoGUI(int layoutType, int) override
    {
        const MonoBehaviourHostServices& host = GetMonoBehaviourHostServices();
        host.beginGUIPass(*this);
        GUIFrameState& state = GetGUIState();
        // Depth is known to the manager only through the GUI state, as with a script that assigns
        // it during its GUI code, so it has to be set inside the pass.
        state.m_OnGUIState.depth = depth;
        // A reference, not a copy: setting e.type further down changes the state's current event
        // itself.
        GUIEventRecord& e = state.GetCurrentEvent();
        // Recorded before anything below can turn the type into kUsed, so the list shows the event
        // as it arrived.
        gCalls.push_back(m_Name + " " + std::to_string(e.type) + " " + std::to_string(layoutType));
        seenMouse.push_back(Vector2f(e.mousePosition[0], e.mousePosition[1]));
        // Only the newest pass's ids are kept. Tests may compare them later because a control
        // keeps its id from the layout pass to the event passes that repeat the same hints.
        ids.clear();
        for (int hint : hints)
            ids.push_back(state.GetControlID(hint, 1));
        if (onGUI)
            onGUI();
        // Takes the last id, so a behaviour with focusOnMouseUp needs at least one hint.
        if (focusOnMouseUp && e.type == GUIEventRecord::kMouseUp)
            state.m_KeyboardControl = ids.back();
        if (e.type == useType)
            e.type = GUIEventRecord::kUsed;
        if (destroyOnLayout != nullptr && e.type == GUIEventRecord::kLayout)
        {
            // Happens in the middle of the layout round, while the manager still has the other
            // targets to visit. Clearing the pointer afterwards makes it a single destruction even
            // though layout runs again for later events.
            DestroySingleObject(destroyOnLayout);
            destroyOnLayout = nullptr;
        }
        host.endGUIStatePass();
        host.endGUIClipPass();
        // Read through the host after both passes have ended, so it also reports a use made by
        // onGUI and not just the one made for useType.
        return host.getCurrentEventType() == GUIEventRecord::kUsed;
    }
    void Join() { GetGUIManager().AddGUIBehaviour(m_Link); }

    int depth = 1;
    // Event type this behaviour marks as used; -1 stands for none in these tests.
    int useType = -1;
    bool focusOnMouseUp = false;
    MonoBehaviour* destroyOnLayout = nullptr;
    std::function<void()> onGUI;  // e.g. declares windows
    // One control is requested per hint, in this order, each with focus type 1, which makes it
    // reachable by Tab.
    std::vector<int> hints;
    std::vector<int> ids;
    // Mouse position of each pass, layout passes included, and never cleared by the class. Two
    // events with layout give four entries, so index 3 is the second event's own pass.
    std::vector<Vector2f> seenMouse;

private:
    std::string m_Name;
    BehaviourListNode m_Link;
};

class LockedCursorScreen : public ScreenManager
{
public:
    bool GetLockCursor() const override { return true; }
};

// Receives the code given to exitProcess, so a test can check a fatal log error without the
// process ending; -1 means it was not called.
int gExitCode = -1;

class GUIManagerTest : public testing::Test
{
protected:
    GUIManagerTest()
    {
        gCalls.clear();
        gExitCode = -1;
        // Saved before InstallGUIManagerServices replaces entries in these services, so the
        // destructor can restore what was there.
        m_SavedEngine = GetEngineInitializationServices();
        ReproductionLogServices log;
        log.exitProcess = [](int code) { gExitCode = code; };
        SetReproductionLogServices(log);
        InstallGUIManagerServices();
        GetEngineInitializationServices().createGUIManager();
    }
    ~GUIManagerTest() override
    {
        // Behaviours go first, while the manager whose list holds their links still exists. The
        // services they and the manager use are reset only after both are gone.
        for (ScriptedGUIBehaviour* behaviour : m_Behaviours)
            DestroySingleObject(behaviour);
        GetEngineInitializationServices().deleteGUIManager();
        SetGUIWindowCalls(GUIWindowCalls());
        SetGUIWindowScriptCalls(GUIWindowScriptCalls());
        SetMonoBehaviourHostServices(MonoBehaviourHostServices());
        SetInputServices(InputServices());
        SetPlayerLoopServices(PlayerLoopGUIServices());
        SetDeveloperConsoleGUIServices(DeveloperConsoleGUIServices());
        SetReproductionLogServices(ReproductionLogServices());
        SetEngineInitializationServices(m_SavedEngine);
        SetScreenManager(nullptr);
    }
    // The test destroyed it itself.
    void Forget(ScriptedGUIBehaviour& behaviour)
    {
        // Must be called for a behaviour destroyed by other means, or the destructor would destroy
        // it a second time. The behaviour has to be in the list, since erasing the end iterator is
        // undefined.
        m_Behaviours.erase(std::find(m_Behaviours.begin(), m_Behaviours.end(), &behaviour));
    }
    // Creates a behaviour owned by the fixture. The returned reference stays valid when more are
    // added, because the vector stores pointers and its growth does not move the objects.
    ScriptedGUIBehaviour& Add(const char* name, int depth = 1, bool join = true)
    {
        ScriptedGUIBehaviour* behaviour = VORNA_NEW(ScriptedGUIBehaviour, kMemBaseObject)(name);
        Object::AllocateAndAssignInstanceID(behaviour);
        behaviour->depth = depth;
        m_Behaviours.push_back(behaviour);
        if (join)
            behaviour->Join();
        return *behaviour;
    }
    // Through the input layer's queue, then the player loop's dispatch.
    static void Send(int type, float x = 0.0f, float y = 0.0f, int character = 0, int modifiers = 0)
    {
        GUIEventRecord e;
        e.type = type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        e.character = uint16_t(character);
        e.modifiers = modifiers;
        // Queues only; no target runs until Dispatch. Several Send calls before one Dispatch are
        // handled in the order they were sent.
        GetInputServices().queueGUIEvent(e);
    }
    static void Dispatch() { GetPlayerLoopServices().gui.dispatchQueuedEvents(); }
    static void Repaint() { GetPlayerLoopServices().gui.repaintAll(); }
    static bool MouseUsed() { return GetPlayerLoopServices().gui.getMouseUsed(); }
    // Hands over the calls recorded so far and leaves gCalls empty, so each expectation covers
    // just what happened since the previous one.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(gCalls);
        return calls;
    }

private:
    EngineInitializationServices m_SavedEngine;
    std::vector<ScriptedGUIBehaviour*> m_Behaviours;
};

// The event type numbers as the calls list them.
const std::string kLayout = " 8 1", kMouseDown = " 0 1", kRepaint = " 7 1";
// Gives the braced lists in EXPECT_EQ a short type name. The parentheses around them are needed
// because the macro would otherwise split its arguments at the commas inside the braces.
typedef std::vector<std::string> Calls;
}
using namespace GUIManagerTestsLocal;

TEST_F(GUIManagerTest, AMouseMoveIsNeverDispatchedButMovesTheNextRepaint)
{
    ScriptedGUIBehaviour& target = Add("A");
    Send(GUIEventRecord::kMouseMove, 30.0f, 40.0f);
    // Like the mouse move, this is not queued, but it must not move the mouse either: the repaint
    // below still sees (30, 40) and not (1, 1).
    Send(GUIEventRecord::kIgnore, 1.0f, 1.0f);
    EXPECT_EQ(0u, GetGUIManager().GetQueuedEventCount());
    Dispatch();
    EXPECT_TRUE(TakeCalls().empty());
    Repaint();
    EXPECT_EQ((Calls{"A" + kLayout, "A" + kRepaint}), TakeCalls());
    EXPECT_EQ(Vector2f(30.0f, 40.0f), target.seenMouse.back());
}

TEST_F(GUIManagerTest, WithNoTargetNothingRunsAndTheMouseIsNotUsed)
{
    ScriptedGUIBehaviour& away = Add("A", 1, false);
    // Set by hand so that the final check proves the flag is cleared even when no target exists to
    // run.
    GetGUIManager().SetMouseUsed(true);
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    Repaint();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(MouseUsed());
    EXPECT_TRUE(away.seenMouse.empty());
}

TEST_F(GUIManagerTest, BehavioursWithoutLayoutRunFirstAndAUsedEventStopsTheRest)
{
    Add("sorted");
    ScriptedGUIBehaviour& first = Add("plain1");
    first.SetUseGUILayout(false);
    first.useType = GUIEventRecord::kMouseDown;
    Add("plain2").SetUseGUILayout(false);
    // The behaviours without layout get a single call with layout type 0, so a mouse down reads
    // "plain1 0 0". The sorted target has layout type 1 and gets a layout call first.
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    // plain1 uses the click: plain2 is skipped, the sorted target only lays out.
    EXPECT_EQ((Calls{"plain1 0 0", "sorted" + kLayout}), TakeCalls());
    EXPECT_TRUE(MouseUsed());

    // The mouse stays used until the next repaint.
    Repaint();
    TakeCalls();
    EXPECT_FALSE(MouseUsed());
    // With nobody using the click, all three targets see it, and the two plain ones still run
    // before the sorted one's layout.
    first.useType = -1;
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    EXPECT_EQ((Calls{"plain1 0 0", "plain2 0 0", "sorted" + kLayout, "sorted" + kMouseDown}), TakeCalls());
    EXPECT_FALSE(MouseUsed());
}

TEST_F(GUIManagerTest, TargetsRunFrontToBackForInputAndBackToFrontForRepaint)
{
    Add("A", 1);
    Add("B", 1);
    Add("C", 0);
    Add("D", 2);
    // Layout runs in the order of joining: A, B, C, D. The event then goes by rising depth, so C
    // (0) comes first, A and B (both 1) keep their joining order, and D (2) is last. Repaint is
    // the exact reverse, D, B, A, C, so that the front target is drawn over the others.
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    EXPECT_EQ((Calls{"A" + kLayout, "B" + kLayout, "C" + kLayout, "D" + kLayout, "C" + kMouseDown, "A" + kMouseDown,
                     "B" + kMouseDown, "D" + kMouseDown}),
              TakeCalls());
    Repaint();
    EXPECT_EQ((Calls{"A" + kLayout, "B" + kLayout, "C" + kLayout, "D" + kLayout, "D" + kRepaint, "B" + kRepaint,
                     "A" + kRepaint, "C" + kRepaint}),
              TakeCalls());
}

TEST_F(GUIManagerTest, ATargetDestroyedByAnEarlierOneIsSkipped)
{
    ScriptedGUIBehaviour& first = Add("A");
    ScriptedGUIBehaviour& second = Add("B");
    first.destroyOnLayout = &second;
    // Called ahead of the dispatch that destroys B, so the fixture no longer holds a pointer to it
    // when the test ends.
    Forget(second);
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    // B is destroyed in A's layout pass, before its own turn, so it gets neither layout nor the
    // click and drops out of the sorted targets.
    EXPECT_EQ((Calls{"A" + kLayout, "A" + kMouseDown}), TakeCalls());
    ASSERT_EQ(1u, GetGUIManager().GetSortedTargets().size());
}

TEST_F(GUIManagerTest, WindowsTakeInputBeforeAFrontTargetAndDrawAfterIt)
{
    GUIWindowCalls windows;
    windows.beginWindows = [](bool, bool) { gCalls.push_back("begin windows"); };
    windows.endWindows = [](bool) { gCalls.push_back("end windows"); };
    SetGUIWindowCalls(windows);
    Add("T", 0);
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    // The window hooks enclose each round separately: one begin and end pair around layout,
    // another around the event itself.
    EXPECT_EQ((Calls{"begin windows", "T" + kLayout, "end windows", "begin windows", "T" + kMouseDown, "end windows"}),
              TakeCalls());
    Repaint();
    EXPECT_EQ((Calls{"begin windows", "T" + kLayout, "end windows", "begin windows", "T" + kRepaint, "end windows"}),
              TakeCalls());
}

TEST_F(GUIManagerTest, TabMovesKeyboardFocusAndAClickNobodyUsesClearsIt)
{
    ScriptedGUIBehaviour& front = Add("front", 0);
    ScriptedGUIBehaviour& back = Add("back", 1);
    front.hints = {1, 2};
    back.hints = {1, 2, 3};
    back.focusOnMouseUp = true;  // focus on back's last control
    // Back has focusOnMouseUp and three controls, so this click puts the focus on the third, which
    // is the starting point for the Tab steps.
    Send(GUIEventRecord::kMouseUp);
    Dispatch();
    ASSERT_EQ(back.ids.back(), GetGUIManager().GetKeyboardState().keyboardControl);

    Send(GUIEventRecord::kKeyDown, 0, 0, 25, GUIEventRecord::kShift);  // Shift+Tab: one back
    Dispatch();
    EXPECT_EQ(back.ids[1], GetGUIManager().GetKeyboardState().keyboardControl);
    // Focus is on back's second control here. The first Tab moves to its third and the second Tab
    // wraps to front's first, because front has the lower depth and its list comes first.
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);  // past the last control of the last list: wraps
    Dispatch();
    EXPECT_EQ(front.ids[0], GetGUIManager().GetKeyboardState().keyboardControl);

    // Neither target uses the click, so the focus falls to 0, the value for no keyboard control.
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    EXPECT_EQ(0, GetGUIManager().GetKeyboardState().keyboardControl);
}

namespace GUIManagerTestsLocal
{
// Global so that the window hooks, which capture nothing, can reach the list of the running test.
ControlIDList* gWindowList = nullptr;
}

TEST_F(GUIManagerTest, WithAFocusedWindowTabCyclesOnlyItsControls)
{
    ControlIDList windowList;
    gWindowList = &windowList;
    GUIWindowCalls windows;
    // The focused window lays out and handles keys as its GUI would, with two focusable controls.
    windows.beginWindows = [](bool, bool) {
        GUIFrameState& state = GetGUIState();
        // The ids are requested in key passes only, which is where Tab needs to know the window's
        // controls.
        if (state.GetCurrentEvent().type != GUIEventRecord::kKeyDown)
            return;
        state.BeginOnGUI(*gWindowList);
        state.GetControlID(7, 1);
        state.GetControlID(8, 1);
        state.EndOnGUI();
    };
    windows.getFocusedWindowControlIDList = [] { return gWindowList; };
    SetGUIWindowCalls(windows);
    ScriptedGUIBehaviour& behaviour = Add("B", 1);
    behaviour.hints = {1, 2};
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Dispatch();
    // Read after the dispatch, since the list has no entries until the hook has run in it. Nothing
    // had focus before, so the first Tab lands on the first control.
    const int windowFirst = windowList.GetEntries()[0].id;
    EXPECT_EQ(windowFirst, GetGUIManager().GetKeyboardState().keyboardControl);
    // From the first control, one Tab goes to the second and the next returns to the first. The
    // behaviour's own two controls are never visited, or two steps would not come back here.
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Dispatch();
    EXPECT_EQ(windowFirst, GetGUIManager().GetKeyboardState().keyboardControl) << "two steps around two controls";
    // The list is a local of this test, while the hooks stay installed until the fixture's
    // destructor resets them.
    gWindowList = nullptr;
}

namespace GUIManagerTestsLocal
{
// The GUI's own windows with native functions for delegates: a delegate "object" is the address
// of a std::function, its handle that address's index + 1 in the table.
typedef std::function<void(const GUIWindow&)> WindowFunction;
std::vector<void*> gDelegates;

// Handles start at 1, so 0 is free to mean no delegate. Only the address is stored: the
// std::function must outlive every dispatch that may call the window.
uint32_t NewDelegateHandle(void* object)
{
    if (object == nullptr)
        return 0;
    gDelegates.push_back(object);
    return uint32_t(gDelegates.size());
}
// Expects a handle from NewDelegateHandle, which is the index plus one: handle 1 calls
// gDelegates[0]. The recorded text has no layout type, unlike the behaviours' calls.
void CallWindowFunction(const GUIWindow& window)
{
    gCalls.push_back("window " + std::to_string(window.id) + " " + std::to_string(GetGUIState().GetCurrentEvent().type));
    (*static_cast<WindowFunction*>(gDelegates[window.delegate - 1]))(window);
}
}

TEST_F(GUIManagerTest, TheGUIsWindowsCycleTabInTheFocusedOneAndDrawTheModalOneOverEverything)
{
    InstallGUIWindowServices();
    GUIWindowScriptCalls scriptCalls;
    scriptCalls.newHandle = &NewDelegateHandle;
    // Nothing is released, so a handle keeps its index as the table grows with each window
    // declaration.
    scriptCalls.releaseHandle = [](uint32_t) {};
    scriptCalls.getStyle = [](uint32_t) -> const GUIStyle* { return nullptr; };
    scriptCalls.callDelegate = &CallWindowFunction;
    SetGUIWindowScriptCalls(scriptCalls);
    gDelegates.clear();

    std::vector<int> windowIDs;
    WindowFunction twoControls = [&](const GUIWindow&) {
        // Refilled on each call of the window function, so the size stays 2 and the ids are those
        // of its latest pass.
        windowIDs.clear();
        windowIDs.push_back(GetGUIState().GetControlID(7, 1));
        windowIDs.push_back(GetGUIState().GetControlID(8, 1));
    };
    WindowFunction nothing = [](const GUIWindow&) {};
    bool modal = false;
    ScriptedGUIBehaviour& back = Add("back", 1);
    back.hints = {1, 2};
    // Windows are declared anew in each pass of the back target, as GUI code does. The captures
    // are by reference, so changing modal later affects the next pass.
    back.onGUI = [&] {
        GUIFrameState& state = GetGUIState();
        DoWindow(state, 1, Rectf(0, 0, 100, 100), &twoControls, GUIContent(), nullptr, nullptr, true, false);
        if (modal)
            DoWindow(state, 2, Rectf(200, 0, 50, 50), &nothing, GUIContent(), nullptr, nullptr, true, true);
    };
    ScriptedGUIBehaviour& front = Add("front", 0);
    front.hints = {3};

    // A click focuses window 1; Tab then walks its two controls only, round and round.
    Send(GUIEventRecord::kMouseDown, 50.0f, 50.0f);
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Dispatch();
    ASSERT_EQ(2u, windowIDs.size());
    EXPECT_EQ(windowIDs[0], GetGUIManager().GetKeyboardState().keyboardControl);
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Dispatch();
    EXPECT_EQ(windowIDs[1], GetGUIManager().GetKeyboardState().keyboardControl);
    Send(GUIEventRecord::kKeyDown, 0, 0, 9);
    Dispatch();
    EXPECT_EQ(windowIDs[0], GetGUIManager().GetKeyboardState().keyboardControl) << "past its last control: its first";

    // Repaint: the back target, the windows, the front target, and the modal window last of all.
    modal = true;
    // This first repaint introduces the modal window and its calls are thrown away; the order is
    // checked on the second one.
    Repaint();
    TakeCalls();
    Repaint();
    const std::string repaint = " " + std::to_string(GUIEventRecord::kRepaint);
    const Calls calls = TakeCalls();
    // Drops the layout calls at the front. If the back target had not been repainted, the list
    // would be empty and the comparison would fail.
    const Calls drawn(std::find(calls.begin(), calls.end(), "back" + kRepaint), calls.end());
    // Window 1 is drawn before the front target, while modal window 2 comes after it although the
    // back target declared both.
    EXPECT_EQ((Calls{"back" + kRepaint, "window 1" + repaint, "front" + kRepaint, "window 2" + repaint}), drawn);
}

TEST_F(GUIManagerTest, ALockedCursorKeepsTheMouseAwayFromControls)
{
    LockedCursorScreen screen;
    SetScreenManager(&screen);
    ScriptedGUIBehaviour& target = Add("A");
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    // One entry from the layout pass and one from the mouse down. Both must show the far-off
    // position, not the (5, 5) that was sent.
    ASSERT_EQ(2u, target.seenMouse.size());
    for (const Vector2f& seen : target.seenMouse)
        EXPECT_EQ(Vector2f(-10000.0f, -10000.0f), seen);
}

TEST_F(GUIManagerTest, TheConsoleCollectsErrorsAndTakesPartInTheEvents)
{
    ASSERT_NE(nullptr, GetDeveloperConsole());
    {
        LogCapture quiet;
        ErrorString("something failed");
    }
    // The error reaches the console even while LogCapture is active, and it makes the console
    // visible.
    ASSERT_EQ(1u, GetDeveloperConsole()->GetEntries().size());
    EXPECT_TRUE(GetDeveloperConsole()->IsVisible());
    Send(GUIEventRecord::kMouseDown, 5.0f, 5.0f);
    Dispatch();
    ASSERT_EQ(1u, GetGUIManager().GetSortedTargets().size()) << "the visible console is the one target";
    EXPECT_NE(nullptr, GetDeveloperConsole()->GetGUIObjectStateSlot()) << "it got its control ids";
}

TEST_F(GUIManagerTest, UnknownEventTypesAreRoutedLikeKeys)
{
    Add("A");
    Send(20, 5.0f, 5.0f);
    Send(-3, 5.0f, 5.0f);
    Dispatch();
    // Neither value has a routing rule of its own here, yet each event gets its layout pass and
    // arrives with its type unchanged, the negative one included.
    EXPECT_EQ((Calls{"A" + kLayout, "A 20 1", "A" + kLayout, "A -3 1"}), TakeCalls());
}

TEST_F(GUIManagerTest, TheLogRecordsEachFramesEventsAndReplaysThem)
{
    ScriptedGUIBehaviour& target = Add("A");
    Send(GUIEventRecord::kKeyDown, 0.0f, 0.0f, 'x', GUIEventRecord::kShift);
    Send(GUIEventRecord::kMouseDown, 12.3456f, 7.0f);
    std::stringstream log;
    GetGUIManager().WriteEvents(log, 5);
    const std::string text = log.str();
    // The count is 2, but three records of eleven numbers follow: the two queued events and then
    // the last event again. Positions are written in thousandths, so 12.3456 becomes 12346 and 7
    // becomes 7000. The 120 is the character 'x' and the 1 before it the Shift modifier.
    EXPECT_EQ("Events\n2\n4 0 0 0 0 0 1 0 0 120 0 0 12346 7000 0 0 0 0 0 0 0 0 0 12346 7000 0 0 0 0 0 0 0 0 \n", text);
    // Writing also rounds the live state to 12.346, so the recorded run and its playback continue
    // from the same number.
    EXPECT_FLOAT_EQ(12.346f, GetGUIManager().GetLastEvent().mousePosition[0]) << "the recorded value continues";
    Dispatch();
    // Local and absolute coordinates agree to the base clip's float precision.
    EXPECT_NEAR(12.346f, target.seenMouse[3].x, 0.001f);
    TakeCalls();

    // Played back: the same events reach the script.
    Send(GUIEventRecord::kMouseUp);  // playback replaces what was queued
    std::istringstream replay(text);
    // Starts the indices afresh, so seenMouse[3] is again the second event's own pass and not one
    // from the recorded run.
    target.seenMouse.clear();
    ASSERT_TRUE(GetGUIManager().ReadEvents(replay, 5));
    EXPECT_EQ(2u, GetGUIManager().GetQueuedEventCount());
    EXPECT_FLOAT_EQ(12.346f, GetGUIManager().GetLastEvent().mousePosition[0]);
    Dispatch();
    EXPECT_EQ((Calls{"A" + kLayout, "A 4 1", "A" + kLayout, "A" + kMouseDown}), TakeCalls());
    EXPECT_NEAR(12.346f, target.seenMouse[3].x, 0.001f);
    EXPECT_NEAR(7.0f, target.seenMouse[3].y, 0.001f);
}

TEST_F(GUIManagerTest, ADamagedLogSectionStopsReadingThere)
{
    Send(GUIEventRecord::kKeyDown, 0.0f, 0.0f, 'x');
    struct Case
    {
        const char* text;
        const char* message;
    };
    // In turn: a misspelled header, a count far above the records that follow, a negative count,
    // and a record broken off by a letter.
    const Case cases[] = {
        {"Evnets\n0\n0 0 0 0 0 0 0 0 0 0 0 \n", "Failed to read: Events"},
        {"Events\n1000000\n0 0 0 0 0 0 0 0 0 0 0 \n", "Error reading reproduce log"},
        {"Events\n-1\n0 0 0 0 0 0 0 0 0 0 0 \n", "Error reading reproduce log"},
        {"Events\n1\n0 0 0 0 0 0 0 0 0 0 0 4 0 0 0 0 0 0 0 x", "Error reading reproduce log"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // Reset for each case, so an exit code left by the previous case cannot satisfy the check.
        gExitCode = -1;
        std::istringstream in(c.text);
        EXPECT_FALSE(GetGUIManager().ReadEvents(in, 5)) << c.text;
        EXPECT_EQ(1, gExitCode) << c.text;
        EXPECT_TRUE(capture.Contains(c.message)) << c.text;
    }
    EXPECT_EQ(1u, GetGUIManager().GetQueuedEventCount()) << "nothing read past the damage";
}

namespace GUIManagerTestsLocal
{
class SizedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
};

// The console's boxes and buttons as it draws them ("box|button <text> x y w h"), passed on
// to the GUI's own.
DeveloperConsoleGUIServices gInstalledConsoleGUI;
std::vector<std::string> gConsoleDraws;

std::string ConsoleDraw(const char* kind, const Rectf& r, const WideString& text)
{
    std::ostringstream out;
    // Converts the wide text character by character, which is enough for the plain ASCII labels
    // compared here.
    out << kind << " " << std::string(text.begin(), text.end()) << " " << r.x << " " << r.y << " " << r.width << " " << r.height;
    return out.str();
}
void RecordConsoleBox(const Rectf& r, const WideString& text, const GUIStyle& style)
{
    gConsoleDraws.push_back(ConsoleDraw("box", r, text));
    gInstalledConsoleGUI.box(r, text, style);
}
bool RecordConsoleButton(const Rectf& r, const WideString& text, const GUIStyle& style)
{
    // Recorded before the real button runs, and its result is returned, so clicks keep working
    // while the drawing is observed.
    gConsoleDraws.push_back(ConsoleDraw("button", r, text));
    return gInstalledConsoleGUI.button(r, text, style);
}
}

TEST_F(GUIManagerTest, ALoggedErrorShowsInTheConsolesBoxAndItsClearButtonEmptiesIt)
{
    SizedScreen screen;
    SetScreenManager(&screen);
    gInstalledConsoleGUI = GetDeveloperConsoleGUIServices();
    ASSERT_NE(gInstalledConsoleGUI.box, nullptr);
    ASSERT_NE(gInstalledConsoleGUI.button, nullptr);
    ASSERT_NE(gInstalledConsoleGUI.calcHeight, nullptr);
    // A copy with two entries replaced; the rest, calcHeight among them, stay the installed
    // functions. The saved original serves both for forwarding and for restoring at the end.
    DeveloperConsoleGUIServices recording = gInstalledConsoleGUI;
    recording.box = &RecordConsoleBox;
    recording.button = &RecordConsoleButton;
    SetDeveloperConsoleGUIServices(recording);
    {
        // The console's first drawing makes its styles, which may log errors of their own (the
        // built-in pictures and font these tests lack); they are cleared before the one shown.
        LogCapture quiet;
        ErrorString("first");
        Repaint();
        GetDeveloperConsole()->Clear();
        gConsoleDraws.clear();
        ErrorString("something failed");
        Repaint();
    }
    ASSERT_FALSE(GetDeveloperConsole()->GetEntries().empty());
    // The repaint (the last pass) draws the title box over the left half of the screen's foot,
    // the entry inside it, and the two buttons beside it.
    const auto box = std::find_if(gConsoleDraws.rbegin(), gConsoleDraws.rend(),
                                  [](const std::string& d) { return d.compare(0, 23, "box Development Console") == 0; });
    ASSERT_NE(gConsoleDraws.rend(), box);
    // The search ran backwards to find the last title box, and base() of a reverse iterator points
    // one past its element, hence the - 1. What remains is the final drawing alone, with the box
    // at index 0.
    const Calls repaint(box.base() - 1, gConsoleDraws.end());
    // Both "box Development Console" and "button something failed" are 23 characters long, which
    // is the number used here and in the comparisons. After it come x, y, width and height.
    std::istringstream boxWords(repaint[0].substr(23));
    float x = -1, y = -1, w = -1, h = -1;
    boxWords >> x >> y >> w >> h;
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(320.0f, w);
    EXPECT_GT(h, 0.0f);
    EXPECT_EQ(480.0f, y + h) << "the box ends at the screen's foot";
    EXPECT_NE(repaint.end(), std::find_if(repaint.begin(), repaint.end(), [](const std::string& d) {
                  return d.compare(0, 23, "button something failed") == 0;
              })) << "the logged error is among the entries";
    ASSERT_GE(repaint.size(), 4u);
    // With a 640 x 480 screen, x is 640 / 2 = 320 and y is 480 - 50 = 430; Close sits 25 lower, at
    // 455.
    EXPECT_EQ("button Clear 320 430 70 20", repaint[repaint.size() - 2]);
    EXPECT_EQ("button Close 320 455 70 20", repaint.back());
    // The Clear button: (width / 2, height - 50), 70 x 20.
    Send(GUIEventRecord::kMouseDown, 330.0f, 440.0f);
    Send(GUIEventRecord::kMouseUp, 330.0f, 440.0f);
    Dispatch();
    EXPECT_TRUE(GetDeveloperConsole()->GetEntries().empty());
    SetDeveloperConsoleGUIServices(gInstalledConsoleGUI);
    SetScreenManager(nullptr);
}
