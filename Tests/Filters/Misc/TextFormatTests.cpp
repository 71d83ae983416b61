/*
 * Runs the tag parser over short strings and checks the change records it returns, then drives the
 * format stack with records made by hand. A record carries a start, the number of tag characters
 * to skip and flags naming the values it sets. A closing tag repeats its opener's flags with
 * kFormatPop added, and that is what the stack takes as the signal to go back one format.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Filters/Misc/TextFormat.h"
#include "Tests/Filters/Misc/FontTestSupport.h"

namespace TextFormatTests
{
TextFormatChanges Parse(const std::string& text)
{
    // The vector has to be a named local, because the parser gets a raw pointer into it together
    // with a length.
    const std::vector<UInt16> units = FontTestSupport::Utf16(text);
    return ParseFormatChanges(units.data(), int(units.size()));
}

bool SameColor(const PackedColor32& a, const PackedColor32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(TextFormat, TagsGiveRecordsWithTheirSpans)
{
    // Positions count from the whole string, tags included: a is 0, the opening tag covers 1 to 3,
    // x is 4, and the closing tag starts at 5 with 4 characters.
    const TextFormatChanges changes = Parse("a<B>x</b><i>y</i>");
    ASSERT_EQ(4u, changes.size());
    EXPECT_EQ(1, changes[0].startPosition);
    EXPECT_EQ(3, changes[0].skipCharacters);
    EXPECT_EQ(int(kFormatBold), changes[0].flags) << "names fold case";
    EXPECT_EQ(5, changes[1].startPosition);
    EXPECT_EQ(4, changes[1].skipCharacters);
    EXPECT_EQ(int(kFormatBold | kFormatPop), changes[1].flags);
    EXPECT_EQ(int(kFormatItalic), changes[2].flags);
    EXPECT_EQ(int(kFormatItalic | kFormatPop), changes[3].flags);
}

TEST(TextFormat, UnbalancedOrUnfinishedTagsAreText)
{
    // One bad tag spoils the whole result here: in the crossed case neither the bold nor the
    // italic pair gives a record, and an unknown name such as bold is plain text.
    for (const char* text : {"<b>x", "x</b>", "<b><i>x</b></i>", "<b>x</b", "<color=red", "<bold>x</bold>", "<", "a<"})
        EXPECT_TRUE(Parse(text).empty()) << text;
}

TEST(TextFormat, ColorValues)
{
    // Short forms double each digit, so #1234 becomes 11 22 33 44 with the last pair as alpha. A
    // value that can't be read, such as five digits, a G or an unknown name, still makes a tag
    // with its two records, but the colour is white.
    struct Case { const char* text; PackedColor32 color; } cases[] = {
        {"<color=#F00>x</color>", PackedColor32(255, 0, 0, 255)},
        {"<color=reD>x</color>", PackedColor32(255, 0, 0, 255)},
        {"<color=foo>x</color>", PackedColor32(255, 255, 255, 255)},
        {"<color=#00ff0080>x</color>", PackedColor32(0, 255, 0, 128)},
        {"<color=#1234>x</color>", PackedColor32(0x11, 0x22, 0x33, 0x44)},
        {"<color=#A0B0C0>x</color>", PackedColor32(0xA0, 0xB0, 0xC0, 255)},
        {"<color=\"lightblue\">x</color>", PackedColor32(0xad, 0xd8, 0xe6, 255)},
        {"<color=#12345>x</color>", PackedColor32(255, 255, 255, 255)},
        {"<color=#GG0000>x</color>", PackedColor32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        const TextFormatChanges changes = Parse(c.text);
        ASSERT_EQ(2u, changes.size()) << c.text;
        EXPECT_EQ(int(kFormatColor), changes[0].flags) << c.text;
        EXPECT_TRUE(SameColor(c.color, changes[0].color))
            << c.text << ": " << int(changes[0].color.r) << " " << int(changes[0].color.g) << " "
            << int(changes[0].color.b) << " " << int(changes[0].color.a);
    }
}

TEST(TextFormat, SizeValuesLoseEqualEndsAndQuadsReadAttributes)
{
    // Equal first and last characters are dropped as if they were quotes: 121 loses both its ones
    // and leaves 2, just as '40' leaves 40. A single character such as 5 is kept.
    struct Case { const char* text; int size; } cases[] = {
        {"<size=121>x</size>", 2}, {"<size=30>x</size>", 30}, {"<size='40'>x</size>", 40}, {"<size=5>x</size>", 5}};
    for (const Case& c : cases)
    {
        const TextFormatChanges changes = Parse(c.text);
        ASSERT_EQ(2u, changes.size()) << c.text;
        EXPECT_EQ(c.size, changes[0].size) << c.text;
    }

    // A quad has no closing tag, so the parser adds the pop itself: a second record at the same
    // position that skips nothing. The unknown word junk is passed over.
    const TextFormatChanges quad = Parse("a<quad material=2 size=20 x=0.5 y=0.25 width=0.5 height=0.75 junk>b");
    ASSERT_EQ(2u, quad.size());
    EXPECT_EQ(int(kFormatImage | kFormatMaterial | kFormatSize), quad[0].flags);
    EXPECT_EQ(2, quad[0].material);
    EXPECT_EQ(20, quad[0].size);
    EXPECT_EQ(Rectf(0.5f, 0.25f, 0.5f, 0.75f), quad[0].imageRect);
    EXPECT_EQ(1, quad[1].startPosition);
    EXPECT_EQ(0, quad[1].skipCharacters);
    EXPECT_EQ(quad[0].flags | int(kFormatPop), quad[1].flags);
}

TEST(TextFormat, StackPushesCopiesAndNeverPopsTheBase)
{
    TextFormat base;
    base.size = 12;
    TextFormatStack stack(base);
    TextFormatChange bold;
    bold.flags = kFormatBold | kFormatSize;
    bold.size = 20;
    stack.Push(bold);
    TextFormatChange red;
    red.flags = kFormatColor | kFormatItalic;
    red.color = PackedColor32(255, 0, 0, 255);
    stack.Push(red);
    // Style 3 is bold from the first push plus italic from the second. The second record has no
    // size flag, so size 20 comes from the copied format below it.
    EXPECT_EQ(3, stack.Top().style);
    EXPECT_EQ(20, stack.Top().size);
    EXPECT_TRUE(SameColor(PackedColor32(255, 0, 0, 255), stack.Top().color));
    TextFormatChange pop;
    pop.flags = kFormatPop;
    // Four pops meet only two pushes, so the last two find just the base and must leave it there.
    for (int i = 0; i < 4; ++i)
        stack.Push(pop);
    EXPECT_EQ(0, stack.Top().style);
    EXPECT_EQ(12, stack.Top().size);
}
}
