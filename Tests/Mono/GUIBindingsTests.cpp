// The GUI, GUIUtility, GUISettings, Gizmos, GUIStyle and Event bindings from scripts: the
// wrapped native records, the guard, tooltips, permanent ids, the game skin's slots, and a
// script's button and draggable window fed through the input layer's event queue.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DeveloperConsole.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class GUIBindingsTest : public BindingCallTest
{
protected:
    GUIBindingsTest()
        : BindingCallTest("GUIBindingCalls"), m_Host(GetMonoBehaviourHostServices()), m_Input(GetInputServices()),
          m_Loop(GetPlayerLoopServices().gui), m_Console(GetDeveloperConsoleGUIServices()),
          m_Log(GetReproductionLogServices()), m_Engine(GetEngineInitializationServices())
    {
        InstallGUIManagerServices();
        GetEngineInitializationServices().createGUIManager();
    }
    ~GUIBindingsTest() override
    {
        world.DestroyAll();
        GetEngineInitializationServices().deleteGUIManager();
        SetGUIWindowCalls(GUIWindowCalls());
        SetMonoBehaviourHostServices(m_Host);
        SetInputServices(m_Input);
        SetPlayerLoopServices(m_Loop);
        SetDeveloperConsoleGUIServices(m_Console);
        SetReproductionLogServices(m_Log);
        SetEngineInitializationServices(m_Engine);
    }
    std::string Call(const char* name, void** arguments = nullptr) { return BindingCallTest::Call(name, arguments); }
    static void Send(int type, float x, float y, float dx = 0, float dy = 0)
    {
        GUIEventRecord e;
        e.type = type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        e.delta[0] = dx;
        e.delta[1] = dy;
        GetInputServices().queueGUIEvent(e);
    }
    // A static field of the button-and-window script.
    template<class T> T ScriptStatic(const char* field)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        MonoClass* klass = mono_class_from_name(tests, "VornaTests", "GUIButtonAndWindow");
        MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
        T value{};
        mono_field_static_get_value(vtable, mono_class_get_field_from_name(klass, field), &value);
        return value;
    }

private:
    MonoBehaviourHostServices m_Host;
    InputServices m_Input;
    PlayerLoopGUIServices m_Loop;
    DeveloperConsoleGUIServices m_Console;
    ReproductionLogServices m_Log;
    EngineInitializationServices m_Engine;
};
}  // namespace

TEST_F(GUIBindingsTest, WrappedRecordsBehaveAsValuesAndRefuseADetachedWrapper)
{
    EXPECT_EQ("8 6 105 59 | 12 14 95 41 | 5 9", Call("RectOffsets"));
    EXPECT_EQ("True 0 0 0 1", Call("NewStyleState"));
    EXPECT_EQ("7 9 named NullReferenceException:", Call("StyleMembers")) << "copies are independent";
    EXPECT_EQ("[] Copy Paste 12", Call("EventRecords"));
    // Six empty NullReferenceException messages; the record put back still reads as a fresh one.
    EXPECT_EQ("[][][][][][] 11", Call("DetachedEvent"));
    EXPECT_EQ("ArgumentException ArgumentException ArgumentException NullReferenceException NullReferenceException 3 True",
              Call("BadIndicesAndAddresses"));
}

TEST_F(GUIBindingsTest, GUIColorFromAnotherThreadIsRefusedAndLeftAsItWas)
{
    const std::string guard = "INTERNAL_set_color  can only be called from the main thread.\n"
                              "Constructors and field initializers will be executed from the loading thread when "
                              "loading a scene.\nDon't use this function in the constructor or field initializers, "
                              "instead move initialization code to the Awake or Start function.";
    LogCapture capture;
    EXPECT_EQ(guard + "|1 1 1 1", Call("ColorOffThread"));
    EXPECT_TRUE(capture.Contains(guard.c_str()));
}

TEST_F(GUIBindingsTest, TooltipsPermanentIDsSkinsGizmosAndTheFlashSpeed)
{
    void* hi[] = {CreateScriptingString("Hi")};
    EXPECT_EQ("Hi", Call("Tooltip", hi));
    void* none[] = {nullptr};
    GetGUIState().SetMouseTooltip(UTF16String("control"));
    EXPECT_EQ("control", Call("Tooltip", none)) << "a control's mouse tooltip wins";

    EXPECT_EQ("1 1", Call("PermanentIDs")) << "outside a pass control ids share the permanent counter";
    {
        LogCapture quiet;
        EXPECT_EQ("True True True", Call("Skins"));
    }
    EXPECT_EQ("1 1 1 1 4 0 2", Call("GizmosAndSettings"));
}

TEST_F(GUIBindingsTest, AScriptsButtonCountsOneClickAndItsWindowMovesWithTheDrag)
{
    Vorna::GameObject* go = world.MakeGameObject("Gui");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUIButtonAndWindow")));
    LogCapture quiet;
    const int before = ScriptStatic<int>("clicks");
    // Down and up inside the button; then down inside and up outside.
    Send(GUIEventRecord::kMouseDown, 20, 20);
    Send(GUIEventRecord::kMouseUp, 20, 20);
    Send(GUIEventRecord::kMouseDown, 20, 20);
    Send(GUIEventRecord::kMouseUp, 150, 20);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    GetPlayerLoopServices().gui.repaintAll();
    EXPECT_EQ(1, ScriptStatic<int>("clicks") - before);

    // The window's title bar dragged by (30, 20).
    const Rectf start = ScriptStatic<Rectf>("window");
    Send(GUIEventRecord::kMouseDown, start.x + 5, start.y + 5);
    Send(GUIEventRecord::kMouseDrag, start.x + 35, start.y + 25, 30, 20);
    Send(GUIEventRecord::kMouseUp, start.x + 35, start.y + 25);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    GetPlayerLoopServices().gui.repaintAll();
    const Rectf moved = ScriptStatic<Rectf>("window");
    EXPECT_EQ(Rectf(start.x + 30, start.y + 20, start.width, start.height), moved) << quiet.Text();
}

namespace
{
class SizedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
};
}  // namespace

TEST_F(GUIBindingsTest, LayoutControlsGetTheRectanglesTheirStylesAndOptionsAskForInEveryEvent)
{
    SizedScreen screen;
    SetScreenManager(&screen);
    Vorna::GameObject* go = world.MakeGameObject("Layout");
    ASSERT_NE(nullptr, world.AddBehaviour(*go, world.MakeScript("GUILayoutProbe")));
    LogCapture quiet;
    // The button's 50 x 20 inside its margins of 4; the flexible space takes the row's rest
    // (640 - 92); the label, 30 wide, ends at the row's end inside its margin of 2. Below the
    // row (28 high) and a space of 10, the box stretches over the width inside its margins of 3.
    // The window takes its buttons' size and its padding: 5 + 4 + 50 + 4 + 5 wide,
    // 20 + 4 + 20 + 4 + 20 + 4 + 5 high, in its own coordinates.
    const std::string expected = "4 4 50 20, 608 2 30 20, 3 41 634 40 | 9 24 50 20, 9 48 50 20 | ";
    GetPlayerLoopServices().gui.repaintAll();
    EXPECT_EQ(expected + "0 | 300 200 68 77", Call("LayoutProbe")) << quiet.Text();
    // A click on the laid-out button counts: mouse events reach the rectangles of the layout.
    Send(GUIEventRecord::kMouseDown, 20, 10);
    Send(GUIEventRecord::kMouseUp, 20, 10);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    GetPlayerLoopServices().gui.repaintAll();
    EXPECT_EQ(expected + "1 | 300 200 68 77", Call("LayoutProbe")) << quiet.Text();
    SetScreenManager(nullptr);
}

TEST_F(GUIBindingsTest, ThePendingRequestIsGrantedByTheDialogsAllowButton)
{
    SizedScreen screen;
    SetScreenManager(&screen);
    MonoScript* dialogScript = static_cast<MonoScript*>(Object::Produce(CLASS_MonoScript));
    dialogScript->Reset();
    dialogScript->SetName("UserAuthorizationDialog");
    dialogScript->SetNames("UserAuthorizationDialog", "VornaEngine", "VornaEngine.dll");
    world.manager->RegisterScript(PPtr<MonoScript>(dialogScript));
    dialogScript->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    world.objects.push_back(dialogScript->GetInstanceID());

    // Mode 8 names no device, so no other test allows it.
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    AsyncOperation* request = manager.RequestUserAuthorization(8);
    ASSERT_NE(nullptr, request);
    LogCapture quiet;
    // The dialog's 320 x 90 box is centred: its Allow button spans (180, 245) to (300, 270).
    Send(GUIEventRecord::kMouseDown, 200, 255);
    Send(GUIEventRecord::kMouseUp, 200, 255);
    GetPlayerLoopServices().gui.dispatchQueuedEvents();
    EXPECT_TRUE(manager.HasUserAuthorization(8)) << quiet.Text();
    EXPECT_FALSE(manager.HasPendingRequest());
    request->Release();
    SetScreenManager(nullptr);
}
