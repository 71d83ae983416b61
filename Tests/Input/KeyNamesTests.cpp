/*
 * Checks the key name table in both directions and the axes that a new InputManager starts with. A
 * name without a match gives code 0 and a code without a name gives an empty string, so 0 also
 * serves as "no key". The button columns of the axis table use the same codes, such as 323 for
 * "mouse 0" and 330 for "joystick button 0".
 */
#include <cstdio>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"

namespace
{
// Numbers are formatted as given, without a range check, so that the tests can also form names for
// joysticks 0 and 12, which must not be found.
EngineString JoystickButtonName(int joystick, int button)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
    return buffer;
}
}

TEST(KeyNames, LookupsBothWays)
{
    // Many entries are the ends of a numbered run, so a shifted table shows up: "world 0" to
    // "world 95" is 160 to 255, and "f1" to "f15" is 282 to 296.
    const struct
    {
        const char* name;
        int code;
    } named[] = {
        {"space", 32}, {"backspace", 8}, {"return", 13}, {"\"", 34}, {"@", 64}, {"\\", 92}, {"`", 96},
        {"a", 97}, {"z", 122}, {"delete", 127}, {"world 0", 160}, {"world 95", 255}, {"[0]", 256},
        {"enter", 271}, {"equals", 272}, {"page down", 281}, {"f1", 282}, {"f15", 296}, {"numlock", 300},
        {"alt gr", 313}, {"undo", 322}, {"mouse 0", 323}, {"mouse 6", 329}, {"joystick button 0", 330},
        {"joystick button 19", 349}, {"joystick 1 button 0", 350}, {"joystick 11 button 19", 569},
    };
    for (const auto& entry : named)
    {
        EXPECT_EQ(entry.code, StringToKey(entry.name)) << entry.name;
        EXPECT_EQ(entry.name, KeyToString(entry.code)) << entry.code;
    }
    // Exact and lowercase only; unknown and empty names are 0.
    for (const char* unnamed : {"Space", "SPACE", "", "space ", "A", "joystick 12 button 0"})
        EXPECT_EQ(0, StringToKey(unnamed)) << unnamed;
    // Gaps inside the table, including the capitals 65 and 90, plus 570 and -1, which lie just
    // outside the code range.
    for (int code : {0, 7, 10, 11, 14, 31, 37, 65, 90, 123, 126, 128, 159, 297, 299, 570, -1})
        EXPECT_EQ("", KeyToString(code)) << code;
}

TEST(KeyNames, JoystickButtonNamesFormedWithTheJoystickNumber)
{
    EXPECT_EQ(0, StringToKey(JoystickButtonName(0, 3))) << "any-joystick buttons have no number in the name";
    EXPECT_EQ(569, StringToKey(JoystickButtonName(11, 19)));
    EXPECT_EQ(0, StringToKey(JoystickButtonName(12, 0)));
    // Names count joysticks from 1, so the block of joystick n starts at 330 + 20 * n: joystick 5,
    // button 7 is 437.
    EXPECT_EQ(330 + 20 * 5 + 7, StringToKey(JoystickButtonName(5, 7)));
}

TEST(KeyNames, FreshManagerHasTheFifteenDefaultAxesInOrder)
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    // Horizontal, Vertical, Fire1 to Fire3 and Jump each appear twice, first with keys or mouse
    // buttons and later for joysticks, so rows are matched by position and not by name.
    const struct
    {
        const char* name;
        int type, positive, negative, altPositive, altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
        int axis;
    } expected[] = {
        {"Horizontal", 0, 275, 276, 'd', 'a', 3, 0.001f, 3, true, false, 0},
        {"Vertical", 0, 273, 274, 'w', 's', 3, 0.001f, 3, true, false, 0},
        {"Fire1", 0, 306, 0, 323, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 308, 0, 324, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 310, 0, 325, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 32, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Mouse X", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 0},
        {"Mouse Y", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 1},
        {"Mouse ScrollWheel", 1, 0, 0, 0, 0, 0, 0, 0.1f, false, false, 2},
        {"Horizontal", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, false, 0},
        {"Vertical", 2, 0, 0, 0, 0, 0, 0.19f, 1, false, true, 1},
        {"Fire1", 0, 330, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire2", 0, 331, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Fire3", 0, 332, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
        {"Jump", 0, 333, 0, 0, 0, 1000, 0.001f, 1000, false, false, 0},
    };
    const InputManager::Axes& axes = input.GetAxes();
    // An assertion that stops the test, because the loop below indexes 15 entries.
    ASSERT_EQ(15u, axes.size());
    for (size_t i = 0; i < 15; ++i)
    {
        const InputAxis& a = axes[i];
        // Adds the row index to failure messages, since a name alone would not tell the repeated
        // axes apart.
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name, a.m_Name);
        EXPECT_EQ(expected[i].type, a.type);
        EXPECT_EQ(expected[i].positive, a.positiveButton);
        EXPECT_EQ(expected[i].negative, a.negativeButton);
        EXPECT_EQ(expected[i].altPositive, a.altPositiveButton);
        EXPECT_EQ(expected[i].altNegative, a.altNegativeButton);
        EXPECT_EQ(expected[i].gravity, a.gravity);
        EXPECT_EQ(expected[i].dead, a.dead);
        EXPECT_EQ(expected[i].sensitivity, a.sensitivity);
        EXPECT_EQ(expected[i].snap, a.snap);
        EXPECT_EQ(expected[i].invert, a.invert);
        EXPECT_EQ(expected[i].axis, a.axis);
        EXPECT_EQ(0, a.joyNum);
        EXPECT_EQ("", a.descriptiveName);
    }
}
