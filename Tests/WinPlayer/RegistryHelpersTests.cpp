// Registry helpers over the stand-in's store in a temporary folder: types, sizes, the root
// order and the 2048-byte limit.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "PlatformDependent/Win/RegistryHelpers.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
struct RegistryFixture : ::testing::Test
{
    void SetUp() override
    {
        m_Previous = GetRegistryStoreFolder();
        SetRegistryStoreFolder(m_Temp.Path());
    }
    void TearDown() override { SetRegistryStoreFolder(m_Previous); }
    void Set(HKEY root, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, "Software\\Vorna Test", &key));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }
    void SetString(HKEY root, const char* name, DWORD type, const std::string& text)
    {
        Set(root, name, type, text.c_str(), DWORD(text.size() + 1));
    }
    TempFolder m_Temp;
    EngineString m_Previous;
};
}

TEST_F(RegistryFixture, DwordTypesAndSizes)
{
    const DWORD seven = 7;
    const uint16_t shortValue = 9;
    Set(HKEY_CURRENT_USER, "dword", REG_DWORD, &seven, 4);
    Set(HKEY_CURRENT_USER, "binary", REG_BINARY, &seven, 4);
    Set(HKEY_CURRENT_USER, "short", REG_BINARY, &shortValue, 2);
    SetString(HKEY_CURRENT_USER, "text", REG_SZ, "abc");
    int value = 0;
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, "Software\\Vorna Test", "dword", value));
    EXPECT_EQ(7, value);
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, "Software\\Vorna Test", "binary", value));
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, "Software\\Vorna Test", "short", value));
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, "Software\\Vorna Test", "text", value));
    EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, "Software\\Missing", "dword", value));

    const DWORD machine = 11;
    Set(HKEY_LOCAL_MACHINE, "dword", REG_DWORD, &machine, 4);
    Set(HKEY_LOCAL_MACHINE, "machineOnly", REG_DWORD, &machine, 4);
    EXPECT_EQ(7, GetRegistryDwordValue("Software\\Vorna Test", "dword", -1)); // the user's wins
    EXPECT_EQ(11, GetRegistryDwordValue("Software\\Vorna Test", "machineOnly", -1));
    EXPECT_EQ(-1, GetRegistryDwordValue("Software\\Vorna Test", "nowhere", -1));
}

TEST_F(RegistryFixture, StringKindsAndTheRootOrder)
{
    SetString(HKEY_CURRENT_USER, "plain", REG_SZ, "hello");
    const char multi[] = "first\0second\0";
    Set(HKEY_CURRENT_USER, "multi", REG_MULTI_SZ, multi, sizeof(multi));
    setenv("VORNA_REGISTRY_TEST", "expanded", 1);
    SetString(HKEY_CURRENT_USER, "expand", REG_EXPAND_SZ, "is %VORNA_REGISTRY_TEST%!");
    SetString(HKEY_CURRENT_USER, "unknownVariable", REG_EXPAND_SZ, "%VORNA_NOT_SET_ANYWHERE%");
    SetString(HKEY_CURRENT_USER, "empty", REG_SZ, "");
    const DWORD number = 3;
    Set(HKEY_CURRENT_USER, "number", REG_DWORD, &number, 4);
    struct Case
    {
        const char* name;
        bool found;
        const char* text;
    } cases[] = {
        {"plain", true, "hello"},         {"multi", true, "first"},  {"expand", true, "is expanded!"},
        {"unknownVariable", true, "%VORNA_NOT_SET_ANYWHERE%"},      {"empty", false, ""},
        {"number", false, ""},            {"missing", false, ""},
    };
    for (const Case& c : cases)
    {
        EngineString text;
        EXPECT_EQ(c.found, ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vorna Test", c.name, text)) << c.name;
        if (c.found)
        {
            EXPECT_STREQ(c.text, text.c_str()) << c.name;
        }
    }
    SetString(HKEY_CLASSES_ROOT, "classesOnly", REG_SZ, "classes");
    SetString(HKEY_LOCAL_MACHINE, "plain", REG_SZ, "machine");
    EXPECT_STREQ("hello", GetRegistryStringValue("Software\\Vorna Test", "plain", "none").c_str());
    EXPECT_STREQ("classes", GetRegistryStringValue("Software\\Vorna Test", "classesOnly", "none").c_str());
    EXPECT_STREQ("none", GetRegistryStringValue("Software\\Vorna Test", "nowhere", "none").c_str());
}

TEST_F(RegistryFixture, StringsOf2048BytesOrMoreAreNotRead)
{
    SetString(HKEY_CURRENT_USER, "fits", REG_SZ, std::string(2046, 'a'));      // 2047 bytes with its zero
    SetString(HKEY_CURRENT_USER, "exact", REG_SZ, std::string(2047, 'b'));     // 2048 bytes
    SetString(HKEY_CURRENT_USER, "longer", REG_SZ, std::string(5000, 'c'));
    EngineString text;
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vorna Test", "fits", text));
    EXPECT_EQ(2046u, text.size());
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vorna Test", "exact", text));
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Vorna Test", "longer", text));
}
