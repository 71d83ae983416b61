#include <gtest/gtest.h>
#include <vector>
#include "Runtime/IMGUI/UTF16String.h"

namespace UTF16StringTestsLocal
{
std::vector<uint16_t> Units(const UTF16String& s)
{
    return std::vector<uint16_t>(s.text, s.text + s.length);
}
}
using namespace UTF16StringTestsLocal;

TEST(UTF16String, ConvertsUTF8ToCodeUnits)
{
    struct Case
    {
        const char* utf8;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"Hi", {'H', 'i'}},
        {"\xC3\xA9", {0xE9}},                         // one letter of two bytes: one unit
        {"a\xF0\x9D\x84\x9E", {'a', 0xD834, 0xDD1E}}, // outside the basic plane: a surrogate pair
        {"\xE2\x82\xAC", {0x20AC}},
    };
    for (const Case& c : cases)
    {
        const UTF16String s(c.utf8);
        EXPECT_TRUE(s.owns) << c.utf8;
        EXPECT_EQ(c.units, Units(s)) << c.utf8;
    }
}

TEST(UTF16String, EmptyAndIllegalTextHasNoUnits)
{
    const UTF16String empty("");
    EXPECT_EQ(nullptr, empty.text);
    EXPECT_EQ(0, empty.length);
    EXPECT_FALSE(empty.owns);
    EXPECT_EQ(nullptr, empty.ToScriptingString());
    EXPECT_TRUE(empty == UTF16String());
    EXPECT_TRUE(UTF16String(nullptr) == UTF16String(""));

    // Illegal sequences (a lead byte without its continuation, bytes that never start one,
    // an over-long form) convert to nothing; the conversion reads no byte past the input.
    for (const char* illegal : {"\xC3\x28", "\xFF", "ab\x80", "\xC0\xAF"})
    {
        const UTF16String s(illegal);
        EXPECT_EQ(0, s.length) << "byte " << int(static_cast<unsigned char>(illegal[0]));
        EXPECT_TRUE(s == UTF16String());
    }
}

TEST(UTF16String, CopiesAreDeepAndCompareByUnits)
{
    UTF16String original("caf\xC3\xA9");
    UTF16String copy(original);
    ASSERT_NE(original.text, copy.text);
    EXPECT_TRUE(copy == original);
    copy.text[0] = 'C';
    EXPECT_TRUE(copy != original);

    UTF16String assigned;
    assigned.CopyString(original);
    EXPECT_TRUE(assigned == original);
    // The same text again keeps the copy it owns; a view of the same units takes a copy of its own.
    const uint16_t* kept = assigned.text;
    assigned.CopyString(original);
    EXPECT_EQ(kept, assigned.text);
    UTF16String view;
    view.text = original.text;
    view.length = original.length;
    view.CopyString(original);
    EXPECT_TRUE(view.owns);
    EXPECT_NE(original.text, view.text);
    EXPECT_TRUE(view == original);
    assigned.AssignUTF8("cafe");
    EXPECT_TRUE(assigned != original) << "same length, one unit differs";
    assigned.CopyString(UTF16String());
    EXPECT_EQ(nullptr, assigned.text);
    EXPECT_FALSE(assigned.owns);
}
