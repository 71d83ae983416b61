// Scripts' OnGUI behind the GUI manager: events queued through the input layer reach OnGUI with
// stable control ids, a used click counts as used mouse, the reproduction log replays the same
// events, and the GUI's own exit signal ends a pass without an error.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace GUIScriptTestsLocal
{
// An entry is one line a test script wrote: an event name, then a space and more text, as in
// "MouseDown" followed by the control ids.
typedef std::vector<std::string> Log;

// Copies the shared log before clearing it, because ScriptLog() hands out the vector itself. Each
// call therefore returns just what scripts wrote since the previous clear, which lets a test judge
// one dispatch at a time.
Log TakeScriptLog()
{
    Log log = ScriptLog();
    ScriptLog().clear();
    return log;
}

// Swaps in the real GUI manager for one test. The service tables found at the start are kept in
// members and put back at the end, so other tests in the same process see the tables they had
// before.
class GUIScriptTest : public testing::Test
{
protected:
    // The initialiser list copies the tables before the body installs anything. Copied after
    // InstallGUIManagerServices, they could hold this test's services, and the destructor would
    // then restore the wrong ones.
    GUIScriptTest()
        : m_Host(GetMonoBehaviourHostServices()), m_Input(GetInputServices()), m_Loop(GetPlayerLoopServices().gui),
          m_Console(GetDeveloperConsoleGUIServices()), m_Log(GetReproductionLogServices()),
          m_Engine(GetEngineInitializationServices())
    {
        InstallGUIManagerServices();
        // Fetched again rather than taken from m_Engine, which holds the table as it was before
        // the install.
        GetEngineInitializationServices().createGUIManager();
        // The log outlives the fixture, so entries left by an earlier test would be counted in
        // this one.
        ScriptLog().clear();
        // The authorization dialog's GUI reads the screen's size.
        SetScreenManager(&m_Screen);
    }
    ~GUIScriptTest() override
    {
        // The scripts go first, while the GUI manager and the screen manager are still in place.
        world.DestroyAll();
        SetScreenManager(nullptr);
        // Has to run before m_Engine is restored at the end, since the call goes through the table
        // now installed.
        GetEngineInitializationServices().deleteGUIManager();
        SetMonoBehaviourHostServices(m_Host);
        SetInputServices(m_Input);
        SetPlayerLoopServices(m_Loop);
        SetDeveloperConsoleGUIServices(m_Console);
        SetReproductionLogServices(m_Log);
        SetEngineInitializationServices(m_Engine);
    }
    // Puts one event in the input layer's queue and returns. Scripts see it when a test calls
    // dispatchQueuedEvents, so several events can be lined up first.
    static void Send(int type, float x, float y)
    {
        GUIEventRecord e;
        e.type = type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        e.pressure = 1.0f;
        GetInputServices().queueGUIEvent(e);
    }
    ScriptWorld world;

private:
    ScreenManager m_Screen;
    MonoBehaviourHostServices m_Host;
    InputServices m_Input;
    PlayerLoopGUIServices m_Loop;
    DeveloperConsoleGUIServices m_Console;
    ReproductionLogServices m_Log;
    EngineInitializationServices m_Engine;
};
}
using namespace GUIScriptTestsLocal;

TEST_F(GUIScriptTest, OnGUISeesEachEventWithTheSameControlIDs)
{
    Vorna::GameObject* go = world.MakeGameObject("Gui");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUIEventCounter")));
    Send(GUIEventRecord::kMouseDown, 10.0f, 20.0f);
    Send(GUIEventRecord::kMouseUp, 10.0f, 20.0f);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    EXPECT_TRUE(GetPlayerLoopServices().gui.getMouseUsed()) << "the script used the click";
    GetPlayerLoopServices().gui.repaintAll();
    const Log log = TakeScriptLog();
    // Three passes (press, release, repaint) log a Layout entry and then their own, 3 x 2 = 6. The
    // assertion stops the test here because log[0] is read next.
    ASSERT_EQ(6u, log.size());
    // Keeps the leading space and the ids of the first entry. The expected log repeats them in all
    // six entries, so the ids may have any value but may not change between passes.
    const std::string ids = log[0].substr(log[0].find(' '));
    const Log expected = {"Layout" + ids, "MouseDown" + ids, "Layout" + ids, "MouseUp" + ids, "Layout" + ids,
                          "Repaint" + ids};
    EXPECT_EQ(expected, log);
    EXPECT_FALSE(GetPlayerLoopServices().gui.getMouseUsed()) << "cleared by the repaint";

    // A recorded frame played back gives the script the same events.
    Send(GUIEventRecord::kMouseDown, 10.0f, 20.0f);
    Send(GUIEventRecord::kMouseUp, 10.0f, 20.0f);
    std::stringstream recorded;
    // Written while both events are still queued, because the dispatch on the next line consumes
    // them.
    GetGUIManager().WriteEvents(recorded, 6);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    const Log live = TakeScriptLog();
    std::istringstream replay(recorded.str());
    // Reading puts the recorded events back in the queue, so the dispatch that follows needs no
    // Send.
    ASSERT_TRUE(GetGUIManager().ReadEvents(replay, 6));
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    EXPECT_EQ(live, TakeScriptLog());
    // Two events with a Layout each make four entries. Without this check, two empty logs would
    // also compare equal.
    EXPECT_EQ(4u, live.size());
}

TEST_F(GUIScriptTest, APendingAuthorizationDialogIsTheOnlyTarget)
{
    Vorna::GameObject* go = world.MakeGameObject("Gui");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUIEventCounter")));
    MonoScript* dialogScript = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    dialogScript->Reset();
    dialogScript->SetName("UserAuthorizationDialog");
    dialogScript->SetNames("UserAuthorizationDialog", "VornaEngine", "VornaEngine.dll");
    world.manager->RegisterScript(PPtr<MonoScript>(dialogScript));
    dialogScript->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    world.objects.push_back(dialogScript->GetInstanceID());

    // Mode 4 names no device, so no other test allows it.
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    AsyncOperation* request = manager.RequestUserAuthorization(4);
    Send(GUIEventRecord::kMouseDown, 10.0f, 20.0f);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    EXPECT_TRUE(TakeScriptLog().empty()) << "no behaviour gets the event while the dialog waits";
    // The counter behaviour still exists, yet it is absent from the targets. The size is asserted
    // because element 0 is read next.
    ASSERT_EQ(1u, GetGUIManager().GetSortedTargets().size());
    EXPECT_EQ(manager.GetAuthorizationDialog()->GetInstanceID(), GetGUIManager().GetSortedTargets()[0].instanceID);

    // Answered, the dialog goes and the behaviours have the events again.
    manager.ReplyToUserAuthorizationRequest(false);
    request->Release();
    Send(GUIEventRecord::kMouseDown, 10.0f, 20.0f);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    // Layout and MouseDown for the new click. The click sent while the dialog waited is not
    // delivered late, or there would be four entries.
    EXPECT_EQ(2u, TakeScriptLog().size());
}

TEST_F(GUIScriptTest, TheGUIsExitSignalEndsThePassQuietly)
{
    Vorna::GameObject* go = world.MakeGameObject("Gui");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUIExiter")));
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUIEventCounter")));
    // Constructed before the dispatch so that it catches whatever the pass reports.
    LogCapture capture;
    Send(GUIEventRecord::kKeyDown, 10.0f, 20.0f);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    const Log log = TakeScriptLog();
    // Two scripts and two events: the exiting script writes entries 0 and 2, the counter entries 1
    // and 3.
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ("exit Layout", log[0]);
    EXPECT_EQ("exit KeyDown", log[2]);
    EXPECT_EQ(0u, log[3].find("KeyDown ")) << "the next script runs after the exit";
    EXPECT_FALSE(capture.Contains("ExitGUIException")) << capture.Text();
    EXPECT_FALSE(capture.Contains("GUIClip")) << "no imbalance reported";
}
