/*
 * Pins the text format of a registry store and the name index of a single key. One test sends a
 * table of texts through RegistryStore::Parse and compares what Serialize writes back, so an
 * accepted row fixes the written form as well as the verdict. The other works on one
 * RegistryKeyData directly: it adds, finds, sets and removes values to check how names are folded
 * and that look-ups stay right as positions change. The tests share no state.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/Win32/RegistryStore.h"

namespace RegistryStoreTestsLocal
{
// One row of the table. A text is a header line, then K lines for keys and V lines of four fields:
// "V :x 4 :01000000" is the value x of type 4 with the bytes 01 00 00 00, belonging to the K line
// above it.
struct ParseCase
{
    const char* what;
    std::string text;
    bool parses;
    // Differs from text where the parser takes several spellings of one thing: type 0004 comes
    // back as 4, +7 as 7, and the name %5B as a plain [.
    std::string written; // Serialize() of the parsed store
};

// Must stay above the table: objects in one source file are initialised in order, and the rows
// below append to this string.
const std::string kHead = "VornaRegistry 1\n";

// Texts at the edges of the format: each either parses to exactly the store written back, or is
// damaged and leaves the store empty.
const ParseCase kParseCases[] = {
    {"empty file", "", true, kHead + ""},
    {"header only", kHead, true, kHead},
    {"header without its line end", "VornaRegistry 1", false, ""},
    {"another header", "VornaRegistry 2\n", false, ""},
    {"header with a trailing space", "VornaRegistry 1 \n", false, ""},
    {"key and values", kHead + "K :A\\B\nV :x 4 :01000000\nV :s 1 :616200\n", true,
     kHead + "K :A\\B\nV :x 4 :01000000\nV :s 1 :616200\n"},
    {"escaped names", kHead + "K :a%20b\nV :%25%0A 3 :\nV : 0 :FF\n", true, kHead + "K :a%20b\nV :%25%0A 3 :\nV : 0 :FF\n"},
    {"escape cut short", kHead + "K :a%2\n", false, ""},
    {"escape with lower-case digits", kHead + "K :a%2f\n", false, ""},
    {"value before any key", kHead + "V :x 4 :00\n", false, ""},
    {"odd hex digits", kHead + "K :A\nV :x 4 :0\n", false, ""},
    {"lower-case hex digits", kHead + "K :A\nV :x 4 :ab\n", false, ""},
    {"data without its colon", kHead + "K :A\nV :x 4 00\n", false, ""},
    {"name without its colon", kHead + "K :A\nV x 4 :00\n", false, ""},
    {"five fields", kHead + "K :A\nV :x 4 :00 :00\n", false, ""},
    {"three fields", kHead + "K :A\nV :x 4\n", false, ""},
    {"a double space", kHead + "K :A\nV :x  4 :00\n", false, ""},
    {"a line ending in a space", kHead + "K :A \n", false, ""},
    {"an empty line", kHead + "K :A\n\n", false, ""},
    {"a cut last line", kHead + "K :A\nV :x 4 :00", false, ""},
    {"an unknown line kind", kHead + "K :A\nW :x 4 :00\n", false, ""},
    {"an empty key field", kHead + "K \n", false, ""},
    {"type with leading zeros", kHead + "K :A\nV :x 0004 :00\n", true, kHead + "K :A\nV :x 4 :00\n"},
    {"largest type", kHead + "K :A\nV :x 4294967295 :00\n", true, kHead + "K :A\nV :x 4294967295 :00\n"},
    {"type past 32 bits", kHead + "K :A\nV :x 4294967296 :00\n", false, ""},
    {"type with a plus sign", kHead + "K :A\nV :x +7 :00\n", true, kHead + "K :A\nV :x 7 :00\n"},
    {"negative type", kHead + "K :A\nV :x -1 :00\n", false, ""},
    {"hexadecimal type", kHead + "K :A\nV :x 0x4 :00\n", false, ""},
    {"empty type", kHead + "K :A\nV :x  :00\n", false, ""},
    {"many-digit type", kHead + "K :A\nV :x 00000000000000000012 :00\n", true, kHead + "K :A\nV :x 12 :00\n"},
    {"duplicate key in another case", kHead + "K :Key\nK :kEY\n", false, ""},
    {"duplicate value in another case", kHead + "K :A\nV :Name 4 :00\nV :nAME 4 :01\n", false, ""},
    {"the same value name under two keys", kHead + "K :A\nV :n 4 :00\nK :B\nV :n 4 :01\n", true,
     kHead + "K :A\nV :n 4 :00\nK :B\nV :n 4 :01\n"},
    {"names that differ past eight bytes",
     kHead + "K :A\nV :PlayerPrefsKey1_h1 4 :00\nV :PlayerPrefsKey1_h2 4 :01\nV :PlayerPrefsKey1_h 4 :02\n", true,
     kHead + "K :A\nV :PlayerPrefsKey1_h1 4 :00\nV :PlayerPrefsKey1_h2 4 :01\nV :PlayerPrefsKey1_h 4 :02\n"},
    {"bytes above 0x7F fold only A-Z", kHead + "K :A\nV :%C1 4 :00\nV :%E1 4 :01\nV :%5B 4 :02\nV :%7B 4 :03\n", true,
     kHead + "K :A\nV :%C1 4 :00\nV :%E1 4 :01\nV :[ 4 :02\nV :{ 4 :03\n"},
};

TEST(RegistryStoreTest, ParsesEveryEdgeOfTheFormatOrReportsItDamaged)
{
    for (const ParseCase& c : kParseCases)
    {
        // A new store for each row, so that keys from one text cannot affect the check of the
        // next.
        RegistryStore store;
        const EngineString text(c.text.data(), c.text.size());
        EXPECT_EQ(c.parses, store.Parse(text)) << c.what;
        // Damage found late must also undo what was read before it: in "duplicate key in another
        // case" the first key is fine, yet Keys() has to be empty.
        if (c.parses)
            EXPECT_EQ(c.written, std::string(store.Serialize().c_str())) << c.what;
        else
            EXPECT_TRUE(store.Keys().empty()) << c.what;
    }
}

TEST(RegistryStoreTest, ValueLookUpsFoldOnlyAToZAcrossAGrowingIndex)
{
    // Enough values to grow the index several times; every name found in any case of A-Z, and
    // names differing only outside A-Z stay apart.
    RegistryKeyData key("K");
    const int kCount = 5000;
    // The type carries the index i, so a look-up below can show that it found its own value and
    // not another one.
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(key.AddNewValue(EngineString("Name") + std::to_string(i).c_str() + "_Tail", DWORD(i), ""));
    EXPECT_FALSE(key.AddNewValue("NAME17_TAIL", 0, ""));
    for (int i = 0; i < kCount; i += 7)
    {
        const RegistryValue* value = key.FindValue(EngineString("nAmE") + std::to_string(i).c_str() + "_tAIL");
        ASSERT_NE(nullptr, value) << i;
        EXPECT_EQ(DWORD(i), value->type);
    }
    // The whole name has to match: the first is one character short of Name1_Tail, the second has
    // a space too many.
    EXPECT_EQ(nullptr, key.FindValue("Name1_Tai"));
    EXPECT_EQ(nullptr, key.FindValue("Name1_Tail "));
    // 0xC1 and 0xE1 differ by 0x20, as A and a do, and so do @ (0x40) and ` (0x60). A fold that
    // just flips that bit would merge each pair, and the second SetValue would replace the first.
    key.SetValue("\xC1", 1, "a");
    key.SetValue("\xE1", 2, "b");
    key.SetValue("@", 3, "c");
    key.SetValue("`", 4, "d");
    EXPECT_EQ(DWORD(1), key.FindValue("\xC1")->type);
    EXPECT_EQ(DWORD(2), key.FindValue("\xE1")->type);
    EXPECT_EQ(DWORD(3), key.FindValue("@")->type);
    EXPECT_EQ(DWORD(4), key.FindValue("`")->type);

    // Removal keeps every other value reachable at its new position.
    EXPECT_TRUE(key.RemoveValue("name0_tail"));
    EXPECT_FALSE(key.RemoveValue("name0_tail"));
    EXPECT_EQ(nullptr, key.FindValue("Name0_Tail"));
    for (int i = 1; i < kCount; i += 13)
        ASSERT_NE(nullptr, key.FindValue(EngineString("Name") + std::to_string(i).c_str() + "_Tail")) << i;
    // 5000 added, one removed and four set afterwards give 5003; the refused NAME17_TAIL does not
    // count.
    EXPECT_EQ(size_t(kCount - 1 + 4), key.Values().size());
}
}
