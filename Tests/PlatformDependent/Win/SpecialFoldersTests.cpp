/*
 * Checks how paths are made absolute, how per-user folders are chosen, and values that depend on
 * the machine. The folder rules take their inputs as arguments and can be tested with fixed
 * strings, while the other calls ask the running system and are mostly held to bounds.
 */
#include <gtest/gtest.h>
#include <climits>
#include <unistd.h>
#include "PlatformDependent/Win/SpecialFolders.h"
#include "PlatformDependent/Win/SystemServices.h"

TEST(SpecialFolders, PathToAbsolutePath)
{
    char cwd[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ("/abs/path", PathToAbsolutePath("/abs/path"));
    EXPECT_EQ("\\server\\x", PathToAbsolutePath("\\server\\x"));
    EXPECT_EQ("C:/x", PathToAbsolutePath("C:/x"));
    EXPECT_EQ(std::string(cwd) + "/rel/x", PathToAbsolutePath("rel/x").c_str());
    EXPECT_EQ("1:x", PathToAbsolutePath("1:x")); // a second character ':' makes a path absolute
}

TEST(SpecialFolders, UserDataAndTemporaryFolderRules)
{
    // An absolute first argument wins and loses its trailing slash; a relative one is ignored in
    // favour of .local/share under the second.
    EXPECT_EQ("/data/home", UserDataFolderFor("/data/home/", "/home/u"));
    EXPECT_EQ("/home/u/.local/share", UserDataFolderFor(nullptr, "/home/u"));
    EXPECT_EQ("/home/u/.local/share", UserDataFolderFor("relative/ignored", "/home/u/"));
    EXPECT_EQ("", UserDataFolderFor("", nullptr));
    EXPECT_EQ("/var/tmp", TemporaryFolderFor("/var/tmp/"));
    EXPECT_EQ("/tmp", TemporaryFolderFor(nullptr));
    EXPECT_EQ("/tmp", TemporaryFolderFor(""));
    EXPECT_FALSE(GetUserTemporaryFolder().empty());
}

TEST(SpecialFolders, ExecutablePathNamesThisProgram)
{
    const EngineString path = GetExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path[0]);
    // Ties the test to the program's name: a binary whose path lacks PlatformTests fails here.
    EXPECT_NE(EngineString::npos, path.find("PlatformTests"));
}

TEST(SystemServices, TimeAndProcessors)
{
    const double t0 = GetTimeSinceStartup();
    EXPECT_GE(t0, 0.0);
    EXPECT_GE(GetTimeSinceStartup(), t0);
    EXPECT_GE(GetProcessorCount(), 1);
    // The configured processors are an upper limit, since some may be offline.
    EXPECT_LE(GetProcessorCount(), long(sysconf(_SC_NPROCESSORS_CONF)));
}
