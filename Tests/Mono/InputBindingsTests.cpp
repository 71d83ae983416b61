// VornaEngine.Input from scripts over a real input manager: key codes and names with their
// exceptions, mouse buttons, the records a desktop has none of, the fixed sensors, the
// state the manager keeps, the frame in which a reproduction key went down, and joysticks from
// SDL virtual joysticks through the player's window procedure and message loop.
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerInputServices.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/VirtualJoystick.h"

namespace
{
// The trailing newline belongs to the text, because the test compares the whole captured log and
// joins two of these for two reads.
const char kLocationNote[] =
    "Location service updates are not enabled. Check Handheld.locationServiceStatus before querying last location.\n";

// Every test gets its own input manager, drives it from C++ and then compares one string holding
// all the answers a script method gathered from it.
class InputBindingsTest : public BindingCallTest
{
protected:
    InputBindingsTest() : BindingCallTest("InputCalls") {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        // The current manager and loop services are saved before anything is replaced, so that
        // TearDown can put them back.
        m_Previous = GetManagerFromContext(ManagerContext::kInputManager);
        m_Loop = GetPlayerLoopServices().input;
        input = static_cast<InputManager*>(Object::Produce(CLASS_InputManager));
        ASSERT_NE(input, nullptr);
        input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
    }
    void TearDown() override
    {
        SetPlayerLoopServices(m_Loop);
        // The context gets its old manager back before the test's own is destroyed, so it never
        // points at a dead object.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Previous);
        DestroySingleObject(input);
        BindingCallTest::TearDown();
    }
    std::string CallInt(const char* name, int value)
    {
        // Mono takes a value type by its address, whereas CallString passes the string object
        // itself.
        void* arguments[] = { &value };
        return Call(name, arguments);
    }
    std::string CallString(const char* name, const char* text)
    {
        void* arguments[] = { CreateScriptingString(text) };
        return Call(name, arguments);
    }

    // Owned by the fixture: made in SetUp, destroyed in TearDown.
    InputManager* input = nullptr;

private:
    Object* m_Previous = nullptr;
    PlayerLoopInputServices m_Loop;
};

// The three answers are held, went down and went up, in that order. Each query raises by itself,
// so a bad code gives the same message three times.
TEST_F(InputBindingsTest, KeyCodesAnswerTheirSetsAndCodesOutsideTheTableRaise)
{
    input->SetKeyState(32, true);   // space went down and is held
    input->SetKeyState(569, true);
    // A press and release within one frame still counts as held for that frame, so 569 answers
    // True to all three.
    input->SetKeyState(569, false); // the last code went down and up again
    const std::string invalid = "VornaException:Invalid KeyCode enum.";
    struct Case
    {
        int code;
        std::string answer;
    } cases[] = {
        { 0, "False False False" },
        { 32, "True True False" },
        { 569, "True True True" },
        { 97, "False False False" },
        { 570, invalid + " " + invalid + " " + invalid },
        { -1, invalid + " " + invalid + " " + invalid },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallInt("KeyCodes", c.code), c.answer) << c.code;
}

TEST_F(InputBindingsTest, KeyNamesAreExactAndUnknownNamesRaise)
{
    input->SetKeyState(32, true);
    // Ending the frame clears the went-down mark but keeps the key held, which is why "space"
    // answers True False False and "left shift", pressed afterwards, True True False.
    input->InputEndFrame();         // held from an earlier frame
    input->SetKeyState(304, true);  // "left shift" went down now
    EXPECT_EQ(CallString("KeyNames", "space"), "True False False");
    EXPECT_EQ(CallString("KeyNames", "left shift"), "True True False");
    // Names are case-sensitive: "space" is known, "Space" is not.
    const std::string unknown = "VornaException:Input Key named: Space is unknown";
    EXPECT_EQ(CallString("KeyNames", "Space"), unknown + " " + unknown + " " + unknown);
    // The empty name leaves two spaces in a row between "named:" and "is".
    EXPECT_EQ(CallString("KeyNames", ""), "VornaException:Input Key named:  is unknown VornaException:Input Key named:  "
                                          "is unknown VornaException:Input Key named:  is unknown");
}

// Button n reads key code 323 + n, so button 0 is 323 and button 6 is 329.
TEST_F(InputBindingsTest, MouseButtonsAreTheSevenCodesFrom323AndOthersAreNeverPressed)
{
    for (int code = 323; code <= 329; ++code)
        input->SetKeyState(code, true);
    // Both neighbours are held on purpose. Without a range check, button 7 would read 330 and
    // button -1 would read 322, and both would answer True.
    input->SetKeyState(330, true);  // the key right after the mouse buttons
    input->SetKeyState(322, true);  // and the one before
    EXPECT_EQ(CallInt("MouseButtons", 0), "True True False");
    EXPECT_EQ(CallInt("MouseButtons", 6), "True True False");
    // 247 would land on 570, the first code outside the key table. Out-of-range buttons answer
    // False here, where key codes raise.
    for (int button : { 7, -1, 1000, -1000, 247 })
        EXPECT_EQ(CallInt("MouseButtons", button), "False False False") << button;
    input->InputEndFrame();
    input->SetKeyState(329, false);
    EXPECT_EQ(CallInt("MouseButtons", 6), "False False True");
}

TEST_F(InputBindingsTest, TouchesAndAccelerationEventsDoNotExist)
{
    const std::string none = "VornaException:Index out of bounds.";
    EXPECT_EQ(Call("Records", nullptr), none + " " + none + " " + none + " 0 0 0 0");
}

TEST_F(InputBindingsTest, EveryReadOfTheLocationSaysTheServiceIsNotRunning)
{
    LogCapture capture;
    EXPECT_EQ(Call("Location", nullptr), "True Stopped 0 0");
    // One call logs the note once. Text() does not empty the capture, so after the second call the
    // note is there twice.
    EXPECT_EQ(capture.Text(), kLocationNote);
    EXPECT_EQ(Call("Location", nullptr), "True Stopped 0 0");
    EXPECT_EQ(capture.Text(), std::string(kLocationNote) + kLocationNote);
}

TEST_F(InputBindingsTest, TheSensorsOfADesktopAnswerFixedValues)
{
    EXPECT_EQ(Call("Sensors", nullptr), "False 0 0,0,0,1 0 0 False False 0 Unknown False");
}

TEST_F(InputBindingsTest, MouseTextAxesAndTheInputMethodAreTheManagers)
{
    input->SetMousePosition(12.5f, 40.0f);
    // The accented letter is two UTF-8 bytes and must survive the trip into a managed string and
    // back.
    input->AppendInputString("h\xC3\xA9");
    input->SetKeyState(275, true);  // "right": Horizontal's positive key
    input->SetCompositionString("ka");
    input->SetIMEIsSelected(true);
    // Axis values are computed here, so the key has to be down beforehand for the axis to read 1
    // below.
    input->ProcessInput(0.1f);
    EXPECT_EQ(Call("State", nullptr), "12.5,40,0 [h\xC3\xA9] 1 False 0 0");
    int mode = 1;
    mono_byte eat = 0;
    float x = 3.0f, y = -2.5f;
    void* arguments[] = { &mode, &eat, &x, &y };
    // Mode, flag and position come back from the arguments; "ka" and the final True come from the
    // manager calls above.
    EXPECT_EQ(Call("Ime", arguments), "1 False 3,-2.5 [ka] True");
    mode = 7;  // stored as given
    eat = 1;
    EXPECT_EQ(Call("Ime", arguments), "7 True 3,-2.5 [ka] True");
    // Resetting drops keys and axis values; the mouse position and the text stay.
    Call("Reset", nullptr);
    EXPECT_EQ(Call("State", nullptr), "12.5,40,0 [h\xC3\xA9] 0 False 0 0");
    EXPECT_EQ(CallInt("KeyCodes", 275), "False False False");
}

TEST_F(InputBindingsTest, ATouchPointerGivesTheWrapperOnlyOfALiveObject)
{
    Vorna::GameObject* go = world.MakeGameObject("Touched");
    int local = 0;
    // A live object, a null, and the address of an int, which is not null but is no object either
    // and must also come back as null.
    void* pointers[] = { go, nullptr, &local };
    const char* answers[] = { "GameObject", "null", "null" };
    for (int i = 0; i < 3; ++i)
    {
        // The pointer is itself a value type to the script, so its own address is passed.
        void* arguments[] = { &pointers[i] };
        EXPECT_EQ(Call("TouchPointer", arguments), answers[i]) << i;
    }
}

TEST_F(InputBindingsTest, TheKeysAreReadOnTheMainThreadOnly)
{
    EXPECT_EQ(Call("KeyOnAnotherThread", nullptr),
              "ArgumentException:GetKeyInt  can only be called from the main thread.\nConstructors and field "
              "initializers will be executed from the loading thread when loading a scene.\nDon't use this function in "
              "the constructor or field initializers, instead move initialization code to the Awake or Start function.");
}

TEST_F(InputBindingsTest, NoKeyCountsInTheFrameInWhichAReproductionKeyWentDown)
{
    // PlayerLoop reaches the input manager through these services; TearDown restores the earlier
    // ones.
    InstallInputManagerPlayerLoopServices();
    world.AddBehaviour(*world.MakeGameObject("Keys"), world.MakeScript("AnyKeyProbe"));
    ScriptLog().clear();
    input->SetKeyState(286, true);  // "f5" goes down before the frame
    PlayerLoop(true, false);
    input->SetKeyState(97, true);   // "a" goes down in the next frame, f5 still held
    PlayerLoop(true, false);
    PlayerLoop(true, false);        // both only held
    // In the first frame f5 hides itself from both any-key answers, though its own state reads
    // True. In the second, "a" going down counts although f5 is still held. In the third, both are
    // held and nothing went down.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{ "any False False f5 True", "any True True f5 True",
                                                      "any True False f5 True" }));
    ScriptLog().clear();
}
}

namespace
{
struct InputJoystickBindingsTest;
// The playerLoop lambda captures nothing, so it reaches the test, its results and the second stick
// through these globals.
InputJoystickBindingsTest* s_JoystickTest = nullptr;
std::vector<std::string> s_JoystickFrames;
SDL_Joystick* s_SecondStick = nullptr;

struct InputJoystickBindingsTest : InputBindingsTest
{
    // The answer is the joined joystick names, a space, then the axis value.
    std::string Frame() { return Call("Joysticks", nullptr); }
};
}

TEST_F(InputJoystickBindingsTest, JoystickNamesAndAxesFollowTheDevicesThroughTheMessageLoop)
{
    // The zero keeps a driver already chosen in the environment. It must be set before SDL video
    // starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    Win32Backend* backend = CreateSDLBackend();
    if (backend == nullptr)
        GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
    SetWin32Backend(backend);
    EXPECT_EQ(" 0", Frame()) << "no backend, no joysticks";
    SDL_Joystick* first = AttachVirtualJoystick("Script Stick One", 2, 2, 0);
    // Attach order decides the order of the names and which stick is number 1.
    s_SecondStick = AttachVirtualJoystick("Script Stick Two", 2, 2, 0);

    InputAxis axis("Second Stick Y"); // joystick 2 is number 1: the second device
    axis.type = 2;
    axis.joyNum = 2;
    // Counted from zero, matching the axis index moved on the virtual stick below.
    axis.axis = 1;
    axis.sensitivity = 1.0f;
    input->GetAxes().push_back(axis);

    // The resets come before the installs and assignments, which they would otherwise undo.
    ResetPlayerMainWindowState();
    ResetPlayerShellServices();
    InstallPlayerInputServices();
    PlayerShellServices& s = GetPlayerShellServices();
    s.getRunInBackground = [] { return 1; };
    s.buildSettingsExist = [] { return true; };
    s.shutdownEngine = [](bool) { InputShutdown(); };
    // Each frame processes input, lets the script read it, then ends the frame. The first run
    // moves the stick after its read and the second asks to quit, so two frames are recorded.
    s.playerLoop = [](bool, bool) {
        InputManager* manager = GetInputManagerPtr();
        manager->ProcessInput();
        s_JoystickFrames.push_back(s_JoystickTest->Frame());
        manager->InputEndFrame();
        if (s_JoystickFrames.size() == 1)
            SDL_JoystickSetVirtualAxis(s_SecondStick, 1, -32768); // read in the next frame
        else
            manager->SetShouldQuit(true);
    };
    RegisterWindowClass(u"VornaWndClass", &PlayerMainWndProc, 0);
    HWND window = CreateWindowExW(0, u"VornaWndClass", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    SetMainWindow(window);
    SetPlayerRunning(true);
    s.startInput(window);
    s.activateInput();
    // Full deflection, 32767, reads as 1 in the first frame; -32768 reads as -1 in the second.
    SDL_JoystickSetVirtualAxis(s_SecondStick, 1, 32767);
    // Must be set before the loop runs, since the lambda dereferences it.
    s_JoystickTest = this;
    s_JoystickFrames.clear();
    EXPECT_EQ(0, RunMainMessageLoop());
    const std::vector<std::string> expected = {"Script Stick One,Script Stick Two 1", "Script Stick One,Script Stick Two -1"};
    EXPECT_EQ(expected, s_JoystickFrames);

    InputShutdown();
    // The window may already be gone once the loop has quit.
    if (IsWindow(window))
        DestroyWindow(window);
    UnregisterWindowClass(u"VornaWndClass");
    MSG msg;
    // Empties the queue so that no leftover message, a quit included, reaches a later test.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    ResetPlayerShellServices();
    ResetPlayerMainWindowState();
    DetachVirtualJoystick(first);
    DetachVirtualJoystick(s_SecondStick);
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); // the removals reach the layer
    // The global pointer is cleared before the backend it refers to is destroyed.
    SetWin32Backend(nullptr);
    DestroySDLBackend(backend);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
