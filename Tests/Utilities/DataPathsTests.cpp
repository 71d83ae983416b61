/*
 * Checks how company and product names turn into folder names and how the data, persistent and
 * temporary paths are built from them. The fixture gives each test a new temporary directory and
 * registers callbacks that read the names from two shared strings, so a test sets those strings
 * before it asks for a path. The later tests plant folders and links in the way of the temporary
 * path and check that it moves to a folder private to the user, or comes back empty when that is
 * taken too.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The fixture does not reset these between tests, so a test that needs certain names must assign
// both.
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
        // An unset and an empty TMPDIR both fall back to /tmp.
        std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/vorna_paths_XXXXXX";
        // mkdtemp writes the generated name over the X characters, so it needs the string's own
        // writable buffer.
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        m_Base = pattern.c_str();
        SetDataPathCallbacks(DataFolder, Names);
    }
    void TearDown() override
    {
        // The registration is not tied to the fixture object, so it has to be undone here or it
        // would carry over into later tests.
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
    // Bytes are judged one at a time: the two bytes of the accented letter become two underscores,
    // while the space and the tab stay.
    EXPECT_EQ("a b\t9__", MakeFolderNameSafe("a b\t9\xC3\xA9"));
    // The legacy rule keeps the ampersand and replaces the byte after it: in "A&B" the B is lost,
    // not the "&".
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
    // The current-rule folder already exists from the first call, yet the legacy folder wins as
    // soon as it is there.
    EXPECT_EQ(m_Base + "/A&_/Game!", GetCompanyProductPathIn(m_Base));
}

TEST_F(DataPathsTest, EmptyNames)
{
    s_Company = "";
    s_Product = "Prod";
    EXPECT_EQ(m_Base + "/Prod", GetCompanyProductPathIn(m_Base));
    s_Product = "";
    // With both names empty the base itself is the answer; an empty base, below, gives an empty
    // path instead of one starting at the root.
    EXPECT_EQ(m_Base, GetCompanyProductPathIn(m_Base));
    EXPECT_EQ("", GetCompanyProductPathIn(""));
}

TEST_F(DataPathsTest, UncreatableFolderGivesEmptyPath)
{
    s_Company = "C";
    s_Product = "P";
    // A regular file as the base makes creating any folder below it fail, even for root.
    const EngineString fileBase = m_Base + "/plainfile";
    std::ofstream(fileBase.c_str()) << "x";
    EXPECT_EQ("", GetCompanyProductPathIn(fileBase));
    // Root is not held back by the permission bits, so the read-only case means something only for
    // other users.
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
    // Cutting the last three characters, "/Pr", leaves the company folder, so both levels are
    // removed. The call was not given m_Base, so TearDown cannot be relied on to delete them.
    DeleteFileOrDirectory(temp.substr(0, temp.size() - 3));
}

namespace
{
// A uid that is not this process's, standing for another user of a shared temporary folder.
uid_t OtherUser() { return getuid() == 4321 ? 4322 : 4321; }

// Uses lstat so that a link is reported as itself and not as its target. A failed lookup gives 0,
// which differs from the modes the tests expect.
mode_t ModeOf(const EngineString& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}
}

// The shared temporary folder: what another user planted where the company and product folders
// go is never used; the same folders below a private folder of this user are used instead.
TEST_F(DataPathsTest, TemporaryPathRefusesFoldersAndLinksPlantedByOthers)
{
    s_Company = "Co";
    s_Product = "Pr";
    const EngineString planted = m_Base + "/Co";
    const EngineString elsewhere = m_Base + "/elsewhere";
    // For uid 1000 this is "/vorna-1000/Co/Pr" below the base.
    const EngineString fallback = m_Base + Format("/vorna-%u/Co/Pr", unsigned(getuid())).c_str();
    struct Plant
    {
        const char* name;
        bool companyIsOthers;
        bool productIsLink;
        const char* reason;
    };
    // Each reason continues the path after m_Base, closing quote included, as it must appear in
    // the log. The first row breaks both rules, and the expected message names the company
    // folder's owner, not the link inside it.
    const Plant plants[] = {
        {"another user's company folder holding a link", true, true, "/Co' belongs to another user"},
        {"another user's company folder", true, false, "/Co' belongs to another user"},
        {"a link in our own company folder", false, true, "/Co/Pr' is a link"},
    };
    for (const Plant& plant : plants)
    {
        SCOPED_TRACE(plant.name);
        ASSERT_TRUE(CreateDirectory(planted));
        ASSERT_TRUE(CreateDirectory(elsewhere));
        if (plant.productIsLink)
        {
            ASSERT_EQ(0, symlink(elsewhere.c_str(), (planted + "/Pr").c_str()));
        }
        if (plant.companyIsOthers)
        {
            // Giving a folder to another uid normally needs root, so these rows depend on running
            // with that right.
            ASSERT_EQ(0, lchown(planted.c_str(), OtherUser(), getgid()));
        }

        LogCapture log;
        const EngineString path = GetPrivateCompanyProductPathIn(m_Base);
        EXPECT_EQ(fallback, path);
        EXPECT_TRUE(IsFolderOfUser(path, false));
        EXPECT_TRUE(IsFolderOfUser(m_Base + Format("/vorna-%u", unsigned(getuid())).c_str(), true));
        EXPECT_TRUE(log.Contains((m_Base + plant.reason).c_str())) << log.Text();
        EXPECT_TRUE(log.Contains(("using '" + fallback + "' instead").c_str())) << log.Text();
        EngineStringSet inside;
        EXPECT_TRUE(GetFolderContentsAtPath(elsewhere, inside));
        EXPECT_TRUE(inside.empty()); // nothing was made through the link
        // A second ask gives the same folder: the private folder is this user's own.
        EXPECT_EQ(fallback, GetPrivateCompanyProductPathIn(m_Base));
        // Both folders must go because the next row creates them again. The fallback stays on
        // disk, so later rows find it already made.
        ASSERT_TRUE(DeleteFileOrDirectory(planted));
        ASSERT_TRUE(DeleteFileOrDirectory(elsewhere));
    }
}

TEST_F(DataPathsTest, TemporaryPathWithoutPlantIsTheUsualPathMadePrivate)
{
    s_Company = "Co";
    s_Product = "Pr";
    LogCapture log;
    EXPECT_EQ(m_Base + "/Co/Pr", GetPrivateCompanyProductPathIn(m_Base));
    EXPECT_EQ(0700u, ModeOf(m_Base + "/Co"));
    EXPECT_EQ(0700u, ModeOf(m_Base + "/Co/Pr"));
    // Our own existing folders are used as they are.
    ASSERT_EQ(0, chmod((m_Base + "/Co").c_str(), 0755));
    EXPECT_EQ(m_Base + "/Co/Pr", GetPrivateCompanyProductPathIn(m_Base));
    // Without a company name the product folder sits directly below the base.
    s_Company = "";
    EXPECT_EQ(m_Base + "/Pr", GetPrivateCompanyProductPathIn(m_Base));
    EXPECT_EQ("", GetPrivateCompanyProductPathIn(""));
    // The capture spans the whole test, so none of the calls above may log a refusal or a
    // fallback.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(DataPathsTest, TemporaryPathGivesNothingWhenThePrivateFolderIsPlantedToo)
{
    s_Company = "Co";
    s_Product = "Pr";
    const EngineString privateFolder = m_Base + Format("/vorna-%u", unsigned(getuid())).c_str();
    // Occupies both places the path could go, the usual company folder and the private fallback,
    // so no choice is left.
    for (const EngineString& folder : {m_Base + "/Co", privateFolder})
    {
        ASSERT_TRUE(CreateDirectory(folder));
        ASSERT_EQ(0, lchown(folder.c_str(), OtherUser(), getgid()));
    }
    LogCapture log;
    EXPECT_EQ("", GetPrivateCompanyProductPathIn(m_Base));
    EXPECT_TRUE(log.Contains(("'" + privateFolder + "' belongs to another user").c_str())) << log.Text();
    // The refused private folder must also stay empty: no company folder may be created in it
    // before its owner is checked.
    EngineStringSet inside;
    EXPECT_TRUE(GetFolderContentsAtPath(privateFolder, inside));
    EXPECT_TRUE(inside.empty());
}
