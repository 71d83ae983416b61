// Joysticks and game pads from SDL virtual joysticks, through the stand-in's SDL back end (dummy
// video driver), its HID device files and device notifications, the window messages and the
// input backend to the input manager's joystick rows and button codes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "PlatformDependent/Win/XInputLoader.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/VirtualJoystick.h"

namespace
{
// DefWindowProcW runs whatever ProcessInputMessage stores in handled, so default processing also
// happens for messages that the input layer has taken.
LRESULT JoystickWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    ProcessInputMessage(window, message, wParam, lParam, &handled);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A virtual joystick, detached when it goes away (or earlier with Detach).
class VirtualStick
{
public:
    VirtualStick(const std::string& name, int axes, int buttons, int hats, bool pad = false)
        : m_Joystick(AttachVirtualJoystick(name.c_str(), axes, buttons, hats,
                                           pad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN, 0x1234,
                                           pad ? 0x0002 : 0x0001))
    {
    }
    ~VirtualStick() { Detach(); }
    void Detach()
    {
        DetachVirtualJoystick(m_Joystick);
        // Cleared because the destructor calls Detach again after a test has unplugged the stick
        // by hand, and must not pass on the old pointer.
        m_Joystick = nullptr;
    }
    void Axis(int axis, Sint16 value) { ASSERT_EQ(0, SDL_JoystickSetVirtualAxis(m_Joystick, axis, value)); }
    void Button(int button, bool down) { ASSERT_EQ(0, SDL_JoystickSetVirtualButton(m_Joystick, button, down)); }
    void Hat(int hat, Uint8 value) { ASSERT_EQ(0, SDL_JoystickSetVirtualHat(m_Joystick, hat, value)); }

private:
    SDL_Joystick* m_Joystick;
};

// Runs the whole input path against virtual sticks. Start brings the input layer up and takes one
// turn; after that, a change made on a stick shows in input only once Turn has run. Sticks can be
// added before Start or later, as if plugged in while running.
class JoystickTest : public testing::Test
{
protected:
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    Win32Backend* backend = nullptr;
    HWND window = nullptr;
    // Held by pointer so that references returned by Add stay valid when the vector grows.
    std::vector<std::unique_ptr<VirtualStick> > sticks;

    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK));
        backend = CreateSDLBackend();
        // TearDown still runs after a skip, and the null backend tells it that only the SDL
        // subsystem needs releasing.
        if (backend == nullptr)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        SetWin32Backend(backend);
        // InputInit is given just the window, so this context pointer is what connects the input
        // layer to the fixture's manager. It has to be in place before messages arrive.
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &JoystickWindowProc;
        c.lpszClassName = u"VornaJoystickTestWindow";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaJoystickTestWindow", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override
    {
        if (backend != nullptr)
        {
            // The order matters: the input layer stops first, then the sticks are removed while
            // the window and backend still exist to deliver the notifications. The window goes
            // before its class, since a class in use cannot be unregistered, and the backend goes
            // last because the window calls need it.
            InputShutdown();
            sticks.clear();
            Turn(); // the removals reach the layer
            DestroyWindow(window);
            UnregisterClassW(u"VornaJoystickTestWindow", nullptr);
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            SetWin32Backend(nullptr);
            DestroySDLBackend(backend);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualStick& Add(const std::string& name, int axes = 2, int buttons = 4, int hats = 0, bool pad = false)
    {
        sticks.emplace_back(new VirtualStick(name, axes, buttons, hats, pad));
        return *sticks.back();
    }
    void Start()
    {
        InputInit(window);
        ASSERT_TRUE(IsInputInitialized());
        ActivateInput();
        Turn();
    }
    // One message-loop turn: every message dispatched (SDL's events pumped), then the backend polled.
    void Turn()
    {
        // Ending the old frame first leaves only this turn's presses in the down set, which the
        // GetKeyDown checks after a Turn depend on.
        input.InputEndFrame();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        PollInputBackend(false);
    }
    std::vector<EngineString> Names()
    {
        JoystickNameList names;
        EXPECT_TRUE(GetRawInputBackend()->GetJoystickNames(names));
        return std::vector<EngineString>(names.begin(), names.end());
    }
    // Rows are one higher than joystick numbers: number 0 is read from row 1.
    float Row(int row, int axis) { return input.GetJoystickAxis(unsigned(row), unsigned(axis)); }
};

int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}
}

TEST_F(JoystickTest, NumbersSurviveUnpluggingAndReplugging)
{
    VirtualStick& a = Add("Stick Alpha");
    Add("Stick Beta");
    Start();
    EXPECT_EQ((std::vector<EngineString>{"Stick Alpha", "Stick Beta"}), Names());

    a.Axis(1, 32767);
    a.Button(3, true);
    Turn();
    EXPECT_FLOAT_EQ(1.0f, Row(1, 1)) << "number 0 feeds row 1";
    // SDL's -32768 to 32767 is shifted to a raw 0 to 65535 and then scaled to -1 to 1. Rest gives
    // (2 * 32768 - 65535) / 65535 = 1 / 65535, slightly above zero.
    EXPECT_FLOAT_EQ(1.0f / 65535.0f, Row(1, 0)) << "axis 0 rests at SDL's 0: raw 32768";
    // One press sets two codes: 353 in the block of joystick number 0, which starts at 350, and
    // 333 in the block from 330 that the joysticks share.
    EXPECT_TRUE(input.GetKeyDown(350 + 3));
    EXPECT_TRUE(input.GetKeyDown(330 + 3));

    LogCapture log;
    sticks[0]->Detach();
    Turn();
    // The second turn shows that the removal is logged once and not again on each turn.
    Turn();
    EXPECT_EQ(1, CountOf(log.Text(), "Joystick disconnected (\"Stick Alpha\").")) << log.Text();
    EXPECT_FLOAT_EQ(1.0f, Row(1, 1)) << "the last values stay";
    EXPECT_TRUE(input.GetKey(353)) << "a button held while unplugged stays held";
    EXPECT_EQ((std::vector<EngineString>{"Stick Beta"}), Names());

    log.Clear();
    // This destroys the object that a refers to, so later lines go through sticks[0].
    sticks[0].reset(new VirtualStick("Stick Alpha", 2, 4, 0));
    Turn();
    EXPECT_TRUE(log.Contains("Joystick reconnected (\"Stick Alpha\").")) << log.Text();
    EXPECT_EQ((std::vector<EngineString>{"Stick Alpha", "Stick Beta"}), Names());
    sticks[0]->Axis(1, -32768);
    Turn();
    EXPECT_FLOAT_EQ(-1.0f, Row(1, 1)) << "the same path comes back as number 0";

    log.Clear();
    VirtualStick& c = Add("Stick Gamma");
    Turn();
    EXPECT_TRUE(log.Contains("Joystick connected (\"Stick Gamma\").")) << log.Text();
    c.Axis(0, 32767);
    c.Button(1, true);
    Turn();
    EXPECT_FLOAT_EQ(1.0f, Row(3, 0)) << "a new device gets number 2";
    // Each joystick has 20 codes of its own, so number 2 starts at 350 + 2 * 20 = 390 and its
    // button 1 is 391.
    EXPECT_TRUE(input.GetKeyDown(350 + 40 + 1));
    EXPECT_TRUE(input.GetKeyDown(331));

    // No turn follows this call, so the zeros below come from the deactivation itself. They are
    // exact zeros, unlike the 1 / 65535 of a stick at rest.
    DeactivateInput();
    EXPECT_FALSE(input.GetCurrentKeyState()[353]) << "deactivation releases every joystick button";
    EXPECT_FALSE(input.GetCurrentKeyState()[391]);
    EXPECT_FALSE(input.GetCurrentKeyState()[331]);
    for (int row = 1; row <= 3; ++row)
        for (int axis = 0; axis < 20; ++axis)
            EXPECT_EQ(0.0f, Row(row, axis)) << row << " " << axis;
}

TEST_F(JoystickTest, HatsFillTwoSlotsAndTheTwelfthJoystickReachesNoRow)
{
    // Only the first stick has a hat. Its two axes take slots 0 and 1, so the hat lands in slots 2
    // and 3.
    for (int n = 0; n < 12; ++n)
        Add("Stick " + std::to_string(n), 2, 2, n == 0 ? 1 : 0);
    Start();
    ASSERT_EQ(12u, Names().size());
    sticks[0]->Hat(0, SDL_HAT_RIGHTUP);
    sticks[10]->Button(1, true);
    sticks[11]->Button(0, true);
    sticks[11]->Axis(0, 32767);
    Turn();
    // A diagonal keeps length 1, so each part is 1 / sqrt(2), about 0.7071, with right and up both
    // positive.
    EXPECT_FLOAT_EQ(0.70710677f, Row(1, 2));
    EXPECT_FLOAT_EQ(0.70710677f, Row(1, 3));
    EXPECT_TRUE(input.GetKeyDown(350 + 200 + 1)) << "number 10: joystick 11";
    EXPECT_TRUE(input.GetKeyDown(0)) << "number 11 has no codes of its own";
    EXPECT_TRUE(input.GetKeyDown(330));
    // Number 11 would be row 12, but its fully deflected axis does not show there; the last row in
    // use is 11.
    EXPECT_EQ(0.0f, Row(12, 0));
    for (int row = 2; row <= 11; ++row)
        EXPECT_FLOAT_EQ(1.0f / 65535.0f, Row(row, 0)) << row << ": at rest";
    sticks[0]->Hat(0, SDL_HAT_CENTERED);
    Turn();
    EXPECT_EQ(0.0f, Row(1, 2));
    EXPECT_EQ(0.0f, Row(1, 3));
}

TEST_F(JoystickTest, GamePadTriggersReadAsAxesEightAndNine)
{
    // A game pad: SDL's default mapping makes axes 4 and 5 the triggers.
    VirtualStick& pad = Add("Test Game Pad", 6, 15, 0, true);
    Start();
    pad.Axis(4, 32767);
    // 0 is the middle of the axis range, so this trigger is partly pressed, not released. The
    // check below compares it with the byte that XInput reports instead of a fixed number.
    pad.Axis(5, 0);
    pad.Axis(0, 32767);
    Turn();
    const JoystickState& joystick = *GetRawInputBackend()->GetHidDevice(0)->GetJoystickState();
    EXPECT_TRUE(joystick.m_XInputPaired) << "its path holds IG_";
    EXPECT_EQ(0u, joystick.m_XInputUserIndex) << "the first free index";
    XINPUT_STATE state;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), XInputGetStateSafe(0, &state));
    EXPECT_EQ(255, state.Gamepad.bLeftTrigger);
    EXPECT_FLOAT_EQ(1.0f, Row(1, 8));
    EXPECT_FLOAT_EQ(float(state.Gamepad.bRightTrigger) / 255.0f, Row(1, 9));
    EXPECT_GT(Row(1, 9), 0.0f);
    EXPECT_FLOAT_EQ(1.0f, Row(1, 0));

    UnloadXInput(); // the library answers 1167 from now on
    pad.Axis(0, -32768);
    Turn();
    // The stick axis still follows the device without XInput, while the triggers, which are read
    // through XInput, fall back to 0.
    EXPECT_FLOAT_EQ(-1.0f, Row(1, 0));
    EXPECT_EQ(0.0f, Row(1, 8));
    EXPECT_EQ(0.0f, Row(1, 9));
}

TEST_F(JoystickTest, DevicesThatCannotBeUsedTakeNoNumber)
{
    LogCapture log;
    Add("Too Many Buttons", 2, 5000, 0); // more data items than a report may give
    VirtualStick& fine = Add("Fine Stick");
    Start();
    EXPECT_TRUE(log.Contains("<RI.Hid> Failed to get maximum data list length.")) << log.Text();
    EXPECT_EQ((std::vector<EngineString>{"Fine Stick"}), Names());
    fine.Axis(0, 32767);
    Turn();
    EXPECT_FLOAT_EQ(1.0f, Row(1, 0)) << "the usable device is number 0";

    // A report shorter than the device's report length is refused, and changes nothing.
    log.Clear();
    char shortReport[4] = {};
    EXPECT_FALSE(GetRawInputBackend()->GetHidDevice(0)->ParseReport(shortReport, sizeof(shortReport)));
    EXPECT_TRUE(log.Contains("<RI.Hid> Failed to get report data (0xc0110003).")) << log.Text();
    // Another poll would bring any damage from the refused report into row 1, so the value is
    // checked again after it.
    Turn();
    EXPECT_FLOAT_EQ(1.0f, Row(1, 0));

    // Paths the backend cannot use: too long for its buffer, the mouse (held by the system), gone.
    log.Clear();
    std::u16string longPath(1100, u'A');
    RawInput& backend = *GetRawInputBackend();
    EXPECT_FALSE(backend.AddHidDevice(longPath.c_str(), true));
    // A true result does not mean that a joystick was added. The mouse path and the missing path
    // both return true, yet nothing is logged as connected and the count stays at the one usable
    // stick.
    EXPECT_TRUE(backend.AddHidDevice(u"\\??\\HID#VID_0000&PID_0001#7&00000000&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}", true));
    EXPECT_TRUE(backend.AddHidDevice(u"\\\\?\\HID#VID_FFFF&PID_FFFF#gone", true));
    EXPECT_TRUE(log.Contains("<RI.Hid> Failed to create device file:\r\n 2 ")) << log.Text();
    EXPECT_FALSE(log.Contains("Joystick connected"));
    EXPECT_EQ(1u, backend.GetHidDeviceCount());
}
