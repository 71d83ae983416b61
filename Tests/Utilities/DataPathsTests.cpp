#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Utilities/DataPaths.h"

namespace
{
EngineString s_Company, s_Product;
bool Names(EngineString& company, EngineString& product)
{
    company = s_Company;
    product = s_Product;
    return true;
}
EngineString DataFolder() { return "/games/My_Data"; }

class DataPathsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/vorna_paths_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        m_Base = pattern.c_str();
        SetDataPathCallbacks(DataFolder, Names);
    }
    void TearDown() override
    {
        SetDataPathCallbacks(nullptr, nullptr);
        DeleteFileOrDirectory(m_Base);
    }
    EngineString m_Base;
};
}

TEST(DataPaths, FolderNameRules)
{
    EXPECT_EQ("A_B", MakeFolderNameSafe("A&B"));
    EXPECT_EQ("Game_", MakeFolderNameSafe("Game!"));
    EXPECT_EQ("a b\t9__", MakeFolderNameSafe("a b\t9\xC3\xA9"));
    EXPECT_EQ("A&_", MakeFolderNameSafeLegacy("A&B"));
    EXPECT_EQ("Game!", MakeFolderNameSafeLegacy("Game!"));
    EXPECT_EQ("&__", MakeFolderNameSafeLegacy("&&&")); // judged by the bytes before the pass
    EXPECT_EQ("", MakeFolderNameSafeLegacy(""));
}

TEST_F(DataPathsTest, PersistentFolderUsesCurrentRuleUnlessLegacyFolderExists)
{
    s_Company = "A&B";
    s_Product = "Game!";
    EXPECT_EQ(m_Base + "/A_B/Game_", GetCompanyProductPathIn(m_Base));
    EXPECT_TRUE(IsDirectoryCreated(m_Base + "/A_B/Game_"));
    ASSERT_TRUE(CreateDirectoryRecursive(m_Base + "/A&_/Game!"));
    EXPECT_EQ(m_Base + "/A&_/Game!", GetCompanyProductPathIn(m_Base));
}

TEST_F(DataPathsTest, EmptyNames)
{
    s_Company = "";
    s_Product = "Prod";
    EXPECT_EQ(m_Base + "/Prod", GetCompanyProductPathIn(m_Base));
    s_Product = "";
    EXPECT_EQ(m_Base, GetCompanyProductPathIn(m_Base));
    EXPECT_EQ("", GetCompanyProductPathIn(""));
}

TEST_F(DataPathsTest, UncreatableFolderGivesEmptyPath)
{
    s_Company = "C";
    s_Product = "P";
    const EngineString fileBase = m_Base + "/plainfile";
    std::ofstream(fileBase.c_str()) << "x";
    EXPECT_EQ("", GetCompanyProductPathIn(fileBase));
    if (geteuid() != 0)
    {
        const EngineString readOnly = m_Base + "/ro";
        ASSERT_TRUE(CreateDirectory(readOnly));
        chmod(readOnly.c_str(), 0555);
        EXPECT_EQ("", GetCompanyProductPathIn(readOnly));
        chmod(readOnly.c_str(), 0755);
    }
}

TEST_F(DataPathsTest, DataFolderPaths)
{
    EXPECT_EQ("/games/My_Data", GetAppDataPath());
    EXPECT_EQ("/games/My_Data/StreamingAssets", GetStreamingAssetsPath());
    s_Company = "Co";
    s_Product = "Pr";
    const EngineString temp = GetTemporaryCachePath();
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(EngineString::npos, temp.find("/Co/Pr"));
    EXPECT_TRUE(IsDirectoryCreated(temp));
    DeleteFileOrDirectory(temp.substr(0, temp.size() - 3));
}
