/*
 * Drives an InputManager directly, without a window: tests set key, joystick and mouse state, call
 * ProcessInput to turn it into axis values, and read the result through queries by name.
 * InputEndFrame drops the press and release marks, so the order of these calls decides what a test
 * sees. The rules for key axes, joystick dead zones and descriptive names are held in tables, one
 * row per case. Each test gets its own manager from the fixture, filled with the default axes
 * unless OnlyAxis replaces them.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"

namespace
{
const float kDt = 0.1f;

struct InputManagerTest : testing::Test
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};

    // One axis only, named "Test", of the given type.
    InputAxis& OnlyAxis(int type)
    {
        // Throws out the default axes too, so a query for "Test" has one axis to find. The
        // returned reference lasts until the next call, which destroys the axis it names.
        input.GetAxes().clear();
        input.GetAxes().push_back(InputAxis("Test"));
        InputAxis& axis = input.GetAxes().back();
        axis.type = type;
        return axis;
    }
};
}

TEST_F(InputManagerTest, KeyPressedAndReleasedWithinOneFrameIsHeldDownAndUp)
{
    InputAxis& axis = OnlyAxis(InputAxis::kKeyOrMouseButton);
    axis.positiveButton = 'x';
    axis.sensitivity = 3;
    input.SetKeyState('x', true);
    input.SetKeyState('x', true); // a repeat marks nothing new
    // A key pressed in this frame still reads as held after its release, so a tap shorter than a
    // frame is not lost; InputEndFrame ends that.
    input.SetKeyState('x', false);
    EXPECT_TRUE(input.GetKey('x'));
    EXPECT_TRUE(input.GetKeyDown('x'));
    EXPECT_TRUE(input.GetKeyUp('x'));
    input.ProcessInput(kDt);
    EXPECT_EQ(1.0f, input.GetAxisRaw("Test"));
    EXPECT_FLOAT_EQ(0.3f, input.GetAxis("Test"));
    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey('x'));
    EXPECT_FALSE(input.GetKeyDown('x'));
    EXPECT_FALSE(input.GetKeyUp('x'));
    // One below and one past the valid key codes: the write is ignored and the read gives false.
    for (int outside : {-1, int(kKeyCodeCount)})
    {
        input.SetKeyState(outside, true);
        EXPECT_FALSE(input.GetKey(outside));
    }
}

// Key axes: sensitivity 3 and one frame of 0.1 s, from a start value.
TEST_F(InputManagerTest, KeyAxisUpdateTable)
{
    // start is the axis value before the frame, value and raw those after it. Without snap,
    // gravity acts on top of the opposite key: 0.9 - 0.3 - 0.3 = 0.3. With snap that frame only
    // zeroes the value, though raw already shows -1.
    struct Case
    {
        const char* what;
        bool snap;
        float gravity;
        float start;
        bool pos, neg;
        float value, raw;
    } cases[] = {
        {"positive from rest", false, 0, 0.0f, true, false, 0.3f, 1},
        {"negative from rest", false, 0, 0.0f, false, true, -0.3f, -1},
        {"positive clamps at 1", false, 0, 0.9f, true, false, 1.0f, 1},
        {"negative clamps at -1", false, 0, -0.9f, false, true, -1.0f, -1},
        {"both keep the value, raw 0", false, 3, 0.5f, true, true, 0.5f, 0},
        {"released with gravity 0 keeps the value", false, 0, 0.7f, false, false, 0.7f, 0},
        {"gravity pulls toward 0", false, 3, -0.5f, false, false, -0.2f, 0},
        {"gravity stops at 0", false, 3, 0.2f, false, false, 0.0f, 0},
        {"without snap the opposite key moves and pulls", false, 3, 0.9f, false, true, 0.3f, -1},
        {"snap zeroes first", true, 3, 0.6f, false, true, 0.0f, -1},
        {"snap zeroes first (positive)", true, 3, -0.6f, true, false, 0.0f, 1},
        {"snap from 0 moves at the rate", true, 3, 0.0f, false, true, -0.3f, -1},
    };
    for (const Case& c : cases)
    {
        // Needed because no row ends its frame: a key pressed by the row before would still read
        // as held after being set to false here.
        input.ResetInputAxes();
        InputAxis& axis = OnlyAxis(InputAxis::kKeyOrMouseButton);
        axis.positiveButton = 'p';
        axis.negativeButton = 'n';
        axis.sensitivity = 3;
        axis.gravity = c.gravity;
        axis.snap = c.snap;
        axis.SetValue(c.start);
        input.SetKeyState('p', c.pos);
        input.SetKeyState('n', c.neg);
        input.ProcessInput(kDt);
        EXPECT_NEAR(c.value, axis.GetValue(), 1e-6) << c.what;
        EXPECT_EQ(c.raw, axis.GetRawValue()) << c.what;
    }
}

// Two frames give 0.6; the frame in which the opposite key takes over sets the value to 0, and the
// one after it moves to -0.3.
TEST_F(InputManagerTest, SnapMovesAtTheRateOnlyFromTheNextFrame)
{
    InputAxis& axis = OnlyAxis(InputAxis::kKeyOrMouseButton);
    axis.positiveButton = 'p';
    axis.negativeButton = 'n';
    axis.sensitivity = 3;
    axis.snap = true;
    input.SetKeyState('p', true);
    input.ProcessInput(kDt);
    input.InputEndFrame();
    input.ProcessInput(kDt);
    input.InputEndFrame();
    EXPECT_NEAR(0.6f, axis.GetValue(), 1e-6);
    input.SetKeyState('p', false);
    input.SetKeyState('n', true);
    input.ProcessInput(kDt);
    input.InputEndFrame();
    EXPECT_EQ(0.0f, axis.GetValue());
    input.ProcessInput(kDt);
    EXPECT_NEAR(-0.3f, axis.GetValue(), 1e-6);
}

// Joystick axes through the dead zone, sensitivity 1 unless given.
TEST_F(InputManagerTest, JoystickDeadZoneTable)
{
    // Outside the dead zone the value is (|reading| - dead) / (1 - dead) with the reading's sign,
    // after sensitivity has been applied and the product clamped to 1. The dead zone is tested
    // before the clamp: 0.9 times 2 is 1.8, beyond 1.5, hence full deflection, while 1.0 stays
    // inside and gives 0.
    struct Case
    {
        float reading, dead, sensitivity, value;
    } cases[] = {
        {0.19f, 0.19f, 1, 0.0f},          // exactly the dead zone: outside the open interval, ramp starts at 0
        {0.1f, 0.19f, 1, 0.0f},           // inside
        {-0.1f, 0.19f, 1, 0.0f},
        {1.0f, 0.19f, 1, 1.0f},           // full deflection
        {-1.0f, 0.19f, 1, -1.0f},
        {0.595f, 0.19f, 1, 0.5f},         // (0.595 - 0.19) / 0.81
        {-0.595f, 0.19f, 1, -0.5f},
        {0.6f, 0.19f, 2, 1.0f},           // 1.2 after sensitivity: clamped
        {0.5f, 1.0f, 1, 0.0f},            // a dead zone of 1: inside gives 0
        {1.0f, 1.0f, 1, 1.0f},            // ... its edge full deflection, never NaN
        {-1.0f, 1.0f, 1, -1.0f},
        {1.0f, 1.5f, 1, 0.0f},            // wider than the range: always inside
        {0.9f, 1.5f, 2, 1.0f},            // beyond 1 after sensitivity: clamped first
    };
    for (const Case& c : cases)
    {
        InputAxis& axis = OnlyAxis(InputAxis::kJoystickAxis);
        axis.joyNum = 1;
        axis.axis = 3;
        axis.dead = c.dead;
        axis.sensitivity = c.sensitivity;
        input.SetJoystickAxis(1, 3, c.reading);
        input.ProcessInput(kDt);
        EXPECT_FALSE(std::isnan(axis.GetValue()));
        EXPECT_NEAR(c.value, axis.GetValue(), 1e-6) << c.reading << " dead " << c.dead;
        // The raw value keeps the reading as set, before sensitivity and dead zone: 0.6 stays 0.6
        // although the value is 1.
        EXPECT_EQ(c.reading, axis.m_RawValue);
    }
}

// The frame time takes no part: 0.5 times a delta of 4 gives 2, not 0.2, and GetAxis and
// GetAxisRaw agree.
TEST_F(InputManagerTest, MouseAxisRawValueIsSensitivityTimesDelta)
{
    InputAxis& axis = OnlyAxis(InputAxis::kMouseMovement);
    axis.sensitivity = 0.5f;
    const int axes[] = {0, 1, 2, 7};
    const float expected[] = {2.0f, -3.0f, 0.5f, 0.5f}; // x, y, wheel, any other index: the wheel
    for (int i = 0; i < 4; ++i)
    {
        axis.axis = axes[i];
        input.SetMouseDelta(Vector3f(4.0f, -6.0f, 1.0f));
        input.ProcessInput(kDt);
        EXPECT_EQ(expected[i], input.GetAxisRaw("Test"));
        EXPECT_EQ(expected[i], input.GetAxis("Test"));
    }
}

TEST_F(InputManagerTest, AxesSharingANameGiveTheLargerMagnitudeAndOrTheirButtons)
{
    // The defaults: keyboard "Horizontal" first, joystick "Horizontal" later.
    input.SetKeyState(275, true); // "right"
    input.SetJoystickAxis(1, 0, -0.5f);
    input.ProcessInput(0.1f);     // keyboard 0.3, joystick -(0.5-0.19)/0.81
    EXPECT_NEAR(-0.382716f, input.GetAxis("Horizontal"), 1e-5);
    input.ProcessInput(0.1f);     // keyboard 0.6 wins
    EXPECT_NEAR(0.6f, input.GetAxis("Horizontal"), 1e-6);
    EXPECT_EQ(0.0f, input.GetAxis("horizontal")) << "names are case-sensitive";

    // A tie keeps the earlier (keyboard) axis.
    InputManager::Axes& axes = input.GetAxes();
    axes[0].SetValue(0.25f);
    axes[9].SetValue(-0.25f);
    EXPECT_EQ(0.25f, input.GetAxis("Horizontal"));

    // "Fire1": left ctrl on the keyboard axis, joystick button 0 on the later one.
    EXPECT_FALSE(input.GetButton("Fire1"));
    input.SetKeyState(330, true);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    // Turns the press into a plain hold, so that the release below reads as up and no longer as
    // held.
    input.InputEndFrame();
    input.SetKeyState(330, false);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    EXPECT_FALSE(input.GetButton("Fire1"));
    input.SetKeyState(306, true);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButton("Nothing"));
    EXPECT_EQ(0.0f, input.GetAxisRaw("Nothing"));
}

TEST_F(InputManagerTest, ButtonDownAndUpCountOnlyKeyAxes)
{
    InputAxis& axis = OnlyAxis(InputAxis::kJoystickAxis);
    axis.positiveButton = 'q';
    input.SetKeyState('q', true);
    EXPECT_TRUE(input.GetButton("Test"));
    EXPECT_FALSE(input.GetButtonDown("Test"));
}

// A press of key 286 or 287 makes both any-key queries false for that frame, even with 'a' held
// the whole time.
TEST_F(InputManagerTest, ReproductionControlKeysHideAnyKey)
{
    EXPECT_FALSE(input.GetAnyKey());
    input.SetKeyState('a', true);
    input.InputEndFrame();
    EXPECT_TRUE(input.GetAnyKey());
    EXPECT_FALSE(input.GetAnyKeyDown());
    for (int controlKey : {286, 287})
    {
        input.SetKeyState(controlKey, true);
        EXPECT_FALSE(input.GetAnyKey());
        EXPECT_FALSE(input.GetAnyKeyDown());
        // Clears the control key's press mark; without this the last check, for key 569, would be
        // hidden as well.
        input.InputEndFrame();
        EXPECT_TRUE(input.GetAnyKey()) << "held from an earlier frame it counts";
        input.SetKeyState(controlKey, false);
    }
    input.SetKeyState(569, true);
    EXPECT_TRUE(input.GetAnyKeyDown()) << "the last joystick button counts";
}

// Nothing ends the frame here, so presses add up and the lowest code that counts is returned: 335
// is skipped, 355 comes before 400, and then 0 before both.
TEST_F(InputManagerTest, FindKeyDownSkipsTheAnyJoystickButtons)
{
    int code = -1;
    EXPECT_FALSE(input.FindKeyDownThisFrame(code));
    input.SetKeyState(335, true);
    EXPECT_FALSE(input.FindKeyDownThisFrame(code));
    input.SetKeyState(355, true);
    input.SetKeyState(400, true);
    ASSERT_TRUE(input.FindKeyDownThisFrame(code));
    EXPECT_EQ(355, code);
    input.SetKeyState(0, true);
    ASSERT_TRUE(input.FindKeyDownThisFrame(code));
    EXPECT_EQ(0, code);
}

// Row 0 combines the other rows, and row n + 1 belongs to joystick n. For each axis the entry of
// largest magnitude is taken with its sign: 0.5 against -0.8 gives -0.8.
TEST_F(InputManagerTest, CombinedJoystickRowTakesTheLargestMagnitude)
{
    input.SetJoystickAxis(1, 4, 0.5f);  // joystick 0
    input.SetJoystickAxis(2, 4, -0.8f); // joystick 1
    input.SetJoystickAxis(3, 5, 0.3f);
    input.SetJoystickAxis(4, 5, -0.3f); // a tie: the lower joystick wins
    input.SetJoystickAxis(0, 6, 0.9f);  // row 0 is rebuilt every frame
    input.ProcessInput(kDt);
    EXPECT_EQ(-0.8f, input.GetJoystickAxis(0, 4));
    EXPECT_EQ(0.3f, input.GetJoystickAxis(0, 5));
    EXPECT_EQ(0.0f, input.GetJoystickAxis(0, 6));
    EXPECT_EQ(0.0f, input.GetJoystickAxis(12, 0));
    EXPECT_EQ(0.0f, input.GetJoystickAxis(0, 20));
    input.SetJoystickAxis(12, 0, 1.0f); // ignored
    input.SetJoystickAxis(1, 20, 1.0f);
}

TEST_F(InputManagerTest, InvertNegatesAndTheNextUpdateStartsFromTheUnnegatedValue)
{
    InputAxis& axis = OnlyAxis(InputAxis::kKeyOrMouseButton);
    axis.positiveButton = 'p';
    axis.sensitivity = 3;
    axis.invert = true;
    input.SetKeyState('p', true);
    input.ProcessInput(kDt);
    EXPECT_NEAR(-0.3f, axis.GetValue(), 1e-6);
    EXPECT_EQ(-1.0f, axis.GetRawValue());
    // Starts from 0.3, the value before inversion: 0.3 + 0.3 = 0.6, then negated. From the visible
    // -0.3 it would end at 0.
    input.ProcessInput(kDt);
    EXPECT_NEAR(-0.6f, axis.GetValue(), 1e-6);

    // Replaces the key axis; the earlier reference must not be used from here on.
    InputAxis& stick = OnlyAxis(InputAxis::kJoystickAxis);
    stick.invert = true;
    stick.dead = 0;
    stick.sensitivity = 1;
    input.SetJoystickAxis(0 + 1, 0, 0.5f);
    stick.joyNum = 1;
    input.ProcessInput(kDt);
    EXPECT_EQ(-0.5f, stick.GetValue());
    EXPECT_EQ(-0.5f, stick.m_RawValue);
}

TEST_F(InputManagerTest, ResetKeepsPositionAndTextButClearsTheRest)
{
    input.SetKeyState('a', true);
    input.SetMousePosition(10, 20);
    input.SetMouseDelta(Vector3f(1, 2, 3));
    input.AppendInputString("hi");
    input.SetCompositionString("co");
    input.SetJoystickAxis(3, 2, 0.7f);
    input.GetAxes()[0].SetValue(0.4f);
    input.GetAxes()[0].SetRawValue(1.0f);
    input.ResetInputAxes();
    EXPECT_FALSE(input.GetAnyKey());
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input.GetAxisRaw("Horizontal"));
    EXPECT_EQ(0.0f, input.GetJoystickAxis(3, 2));
    EXPECT_EQ(Vector3f(), input.GetMouseDelta());
    EXPECT_EQ(10.0f, input.GetMousePositionX());
    EXPECT_EQ("hi", input.GetInputString());
    EXPECT_EQ("co", input.GetCompositionString());
    input.InputEndFrame();
    EXPECT_EQ("", input.GetInputString());

    // Reset goes further than ResetInputAxes: it puts the 15 default axes back, even into an
    // emptied list, and clears the composition text.
    input.GetAxes().clear();
    input.Reset();
    EXPECT_EQ(15u, input.GetAxes().size());
    EXPECT_EQ("", input.GetCompositionString());
}

TEST_F(InputManagerTest, DescriptiveNames)
{
    // The base is the descriptive name or, if that is empty, the axis name. The negative side uses
    // its own descriptive name or else the base with " (-)". The positive side gains " (+)" when a
    // negative button is bound, unless both descriptive names are given, as with "Go" and "Back".
    struct Case
    {
        const char* descriptive;
        const char* descriptiveNegative;
        int negativeButton;
        const char* positive;
        const char* negative;
    } cases[] = {
        {"", "", 0, "Name", "Name (-)"},
        {"", "", 'n', "Name (+)", "Name (-)"},
        {"Go", "", 0, "Go", "Go (-)"},
        {"Go", "", 'n', "Go (+)", "Go (-)"},
        {"Go", "Back", 'n', "Go", "Back"},
        {"", "Back", 'n', "Name (+)", "Back"},
    };
    for (const Case& c : cases)
    {
        InputAxis axis("Name");
        axis.descriptiveName = c.descriptive;
        axis.descriptiveNegativeName = c.descriptiveNegative;
        axis.negativeButton = c.negativeButton;
        EXPECT_EQ(c.positive, axis.GetDescriptiveName(false));
        EXPECT_EQ(c.negative, axis.GetDescriptiveName(true));
    }
}

TEST_F(InputManagerTest, ImeAndEatFlags)
{
    // Mode 0 follows the text field; mode 1 is on and mode 2 off whatever the field does.
    const int modes[] = {0, 1, 2};
    const bool withField[] = {true, true, false};
    const bool withoutField[] = {false, true, false};
    for (int i = 0; i < 3; ++i)
    {
        input.SetIMECompositionMode(modes[i]);
        input.SetTextFieldInput(true);
        EXPECT_EQ(withField[i], input.ShouldEnableIME());
        input.SetTextFieldInput(false);
        EXPECT_EQ(withoutField[i], input.ShouldEnableIME());
    }
    input.SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(input.GetEatKeyPressOnTextFieldFocus());
    // An open modal window makes the getter return true although the flag was just set to false.
    InputServices services;
    services.hasModalWindow = [] { return true; };
    SetInputServices(services);
    EXPECT_TRUE(input.GetEatKeyPressOnTextFieldFocus());
    // The services are not part of the fixture; left in place, the modal window would be seen by
    // later tests.
    SetInputServices(InputServices());
}
