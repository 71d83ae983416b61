// What script behaviours hand to the subsystems above them: the GUI pass, the camera's
// image filters, and the messages that skip disabled behaviours.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<std::string> Log;

// The log is a function-local static, so the capture-free lambdas in SetUp and the test bodies
// reach the same list. It outlives a single test, which is why SetUp has to clear it.
Log& HostLog()
{
    static Log s_Log;
    return s_Log;
}

// Holds the function the behaviour last passed to addImageFilter. SetUp puts it back to null, so a
// non-null value in a test proves a registration in that same test.
MonoBehaviourHostServices::ImageFilterFunction* gFilter = nullptr;

// Records what the behaviour asks of the hosts.
class MonoBehaviourHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostLog().clear();
        gFilter = nullptr;
        MonoBehaviourHostServices s;
        s.addImageFilter = [](Vorna::Component&, MonoBehaviour&, MonoBehaviourHostServices::ImageFilterFunction* f,
                              bool toLDR, bool opaque) {
            gFilter = f;
            HostLog().push_back(std::string("addImageFilter ") + (toLDR ? "ldr " : "") + (opaque ? "opaque" : "plain"));
        };
        s.removeImageFilter = [](Vorna::Component&, MonoBehaviour&) { HostLog().push_back("removeImageFilter"); };
        s.appendGUINode = [](BehaviourListNode&) { HostLog().push_back("appendGUINode"); };
        s.beginGUIPass = [](MonoBehaviour&) { HostLog().push_back("beginGUIPass"); };
        s.endGUIClipPass = [] { HostLog().push_back("endGUIClipPass"); };
        s.endGUIStatePass = [] { HostLog().push_back("endGUIStatePass"); };
        s.clearGUIClipStack = [] { HostLog().push_back("clearGUIClipStack"); };
        s.getCurrentEventType = [] { return 12; };
        s.beginEventMarker = [](const char* name) { HostLog().push_back(std::string("begin ") + name); };
        s.endEventMarker = [] { HostLog().push_back("end"); };
        SetMonoBehaviourHostServices(s);
    }
    // The fixture's world is destroyed after TearDown, so behaviours that die with it meet the
    // default-constructed services and not these recorders.
    void TearDown() override { SetMonoBehaviourHostServices(MonoBehaviourHostServices()); }

    static Log Take(Log& log)
    {
        // Copying and then clearing means that each expectation covers just the calls made since
        // the previous Take on the same log.
        Log taken = log;
        log.clear();
        return taken;
    }
    ScriptWorld world;
};

TEST_F(MonoBehaviourHostTest, OnGUIRunsInsideTheGUIPassAfterStart)
{
    Vorna::GameObject* go = world.MakeGameObject("Gui");
    MonoBehaviour* gui = world.AddBehaviour(*go, world.MakeScript("GuiScript"));
    // The GUI node is appended when the behaviour is added, before Start has run; Start shows up
    // in the script log only after the first DoGUI, ahead of OnGUI.
    EXPECT_EQ(Take(HostLog()), (Log{ "appendGUINode" }));
    EXPECT_TRUE(gui->DoGUI(0, 0));
    EXPECT_EQ(Take(ScriptLog()), (Log{ "GuiScript.Start", "GuiScript.OnGUI" }));
    EXPECT_EQ(Take(HostLog()), (Log{ "beginGUIPass", "endGUIStatePass", "endGUIClipPass" }));

    // An exception that no managed GUI code takes back is logged; the clip stack is emptied (its
    // pushes cannot balance) and the state's pass ends.
    MonoBehaviour* thrower = world.AddBehaviour(*go, world.MakeScript("GuiThrower"));
    // Drops the "appendGUINode" entry of the second behaviour, which would otherwise stand first
    // in the list compared below.
    Take(HostLog());
    LogCapture capture;
    EXPECT_FALSE(thrower->DoGUI(0, 0));
    EXPECT_TRUE(capture.Contains("InvalidOperationException: gui failed")) << capture.Text();
    EXPECT_EQ(Take(HostLog()), (Log{ "beginGUIPass", "clearGUIClipStack", "endGUIStatePass" }));
}

TEST_F(MonoBehaviourHostTest, OnRenderImageBecomesTheCamerasImageFilter)
{
    Vorna::GameObject* go = world.MakeGameObject("Camera", false);
    Vorna::Component* camera = static_cast<Vorna::Component*>(Object::Produce(CLASS_Camera));
    ASSERT_NE(camera, nullptr);
    camera->Reset();
    go->AddComponentInternal(camera);
    MonoBehaviour* effect = world.AddBehaviour(*go, world.MakeScript("ImageEffect"));
    // Activation comes last, when the camera and the effect are both attached, so the effect has a
    // camera on its object to give its filter to.
    go->Activate();
    EXPECT_EQ(Take(HostLog()), (Log{ "addImageFilter plain" }));
    ASSERT_NE(gFilter, nullptr);
    // The stored function is called directly, as the camera would call it, with the effect and
    // null for the other two arguments. The marker around the call is named from the game object
    // and the script class.
    gFilter(effect, nullptr, nullptr);
    EXPECT_EQ(Take(ScriptLog()), (Log{ "ImageEffect.OnRenderImage True True" }));
    EXPECT_EQ(Take(HostLog()), (Log{ "begin Camera.ImageEffect", "end" }));
    effect->SetEnabled(false);
    EXPECT_EQ(Take(HostLog()), (Log{ "removeImageFilter" }));
}

TEST_F(MonoBehaviourHostTest, DisabledBehavioursMissOnlyTheMessagesMarkedSo)
{
    Vorna::GameObject* go = world.MakeGameObject("Receiver");
    MonoBehaviour* receiver = world.AddBehaviour(*go, world.MakeScript("RenderReceiver"), false);
    MessageData level;
    level.SetInt(3);
    go->SendMessageAny(kLevelWasLoaded, level);
    MessageData none;
    go->SendMessageAny(kOnWillRenderObject, none);
    // The second message is dropped for the disabled behaviour and not kept for later: after
    // enabling, one more send gives exactly one OnWillRenderObject entry.
    EXPECT_EQ(Take(ScriptLog()), (Log{ "RenderReceiver.OnLevelWasLoaded 3" }));
    receiver->SetEnabled(true);
    go->SendMessageAny(kOnWillRenderObject, none);
    EXPECT_EQ(Take(ScriptLog()), (Log{ "RenderReceiver.OnWillRenderObject" }));
    EXPECT_EQ(receiver->CalculateSupportedMessages() & 0x10u, 0x10u);
}
}
