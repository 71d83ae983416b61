// Property names from managed strings. The strings are laid out as the runtime lays them out
// (header, 32-bit length, UTF-16 units), so no runtime is needed for names under 256 units.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

namespace
{
// A managed-string image of the UTF-16 units.
struct FakeString
{
    std::vector<uint64_t> storage;
    explicit FakeString(const std::vector<uint16_t>& units)
        : storage((kScriptingStringCharsOffset + 2 * units.size()) / sizeof(uint64_t) + 1, 0)
    {
        char* bytes = reinterpret_cast<char*>(storage.data());
        const int32_t length = int32_t(units.size());
        std::memcpy(bytes + kScriptingStringLengthOffset, &length, sizeof(length));
        if (!units.empty())
            std::memcpy(bytes + kScriptingStringCharsOffset, units.data(), 2 * units.size());
    }
    MonoString* get() { return reinterpret_cast<MonoString*>(storage.data()); }
};

TEST(ScriptingPropertyNameTest, NamesAreInternedAsTheirUTF8TextAndNullIsUninitialised)
{
    EXPECT_EQ(ScriptingStringToPropertyName(nullptr).index, -1);
    struct Case
    {
        std::vector<uint16_t> units;
        const char* utf8;
    };
    const Case cases[] = {
        { { '_', 'M', 'a', 'i', 'n', 'T', 'e', 'x' }, "_MainTex" },
        { { 'G', 'r', 0x00F6, 0x00DF, 'e' }, "Gr\xC3\xB6\xC3\x9F" "e" },
        { { 'k', 0x20AC, 0xD83D, 0xDE00 }, "k\xE2\x82\xAC\xF0\x9F\x98\x80" },
        { {}, "" },
    };
    for (const Case& c : cases)
    {
        FakeString name(c.units);
        const FastPropertyName converted = ScriptingStringToPropertyName(name.get());
        EXPECT_TRUE(converted.IsValid()) << c.utf8;
        EXPECT_EQ(converted.index, FastPropertyName(c.utf8).index) << c.utf8;
        EXPECT_STREQ(converted.GetName(), c.utf8);
    }
    // 255 units still go through the stack buffer, each unit three bytes there.
    std::vector<uint16_t> longest(255, 0x20AC);
    std::string expected;
    for (int i = 0; i < 255; ++i)
        expected += "\xE2\x82\xAC";
    FakeString name(longest);
    EXPECT_STREQ(ScriptingStringToPropertyName(name.get()).GetName(), expected.c_str());
}
}
