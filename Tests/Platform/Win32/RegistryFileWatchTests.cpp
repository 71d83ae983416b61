// The watch of a store file: a file read after Begin stays unchanged until anything writes,
// truncates, touches, moves or removes it, whoever does; other slots' files stay apart; a
// forked child neither trusts nor takes its parent's notifications; files the watch cannot
// follow are never unchanged.
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Win32/RegistryFileWatch.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace RegistryFileWatchTestsLocal
{
class RegistryFileWatchTest : public testing::Test
{
protected:
    std::string Path(const char* name) const { return std::string(m_Folder.Sub(name).c_str()); }
    void Write(const char* name, const std::string& text) const
    {
        std::ofstream(Path(name).c_str(), std::ios::binary | std::ios::trunc) << text;
    }
    // Begins watching the file for the slot as a read of it does; false when it cannot.
    bool Begin(RegistryFileWatch& watch, int slot, const char* name, struct stat& info) const
    {
        const int fd = open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
        const bool begun = fd != -1 && fstat(fd, &info) == 0 && watch.Begin(slot, fd, info.st_dev, info.st_ino);
        if (fd != -1)
            close(fd);
        return begun;
    }
    // Watches of files in the temporary folder are to be had (a local file system).
    bool Watchable() const
    {
        Write("probe.reg", "VornaRegistry 1\n");
        RegistryFileWatch watch;
        struct stat info;
        return Begin(watch, 0, "probe.reg", info);
    }
    TempFolder m_Folder;
};

TEST_F(RegistryFileWatchTest, EveryChangeToTheFileEndsItsQuiet)
{
    if (!Watchable())
        GTEST_SKIP() << "the temporary folder's file system is not one the watch follows";
    struct ChangeCase
    {
        const char* what;
        std::function<void(const std::string& path)> change;
    };
    const ChangeCase cases[] = {
        {"rewritten with the same size", [](const std::string& path) { std::ofstream(path.c_str(), std::ios::binary) << "VornaRegistry 2\n"; }},
        {"truncated", [](const std::string& path) { ASSERT_EQ(0, truncate(path.c_str(), 3)); }},
        {"appended to", [](const std::string& path) { std::ofstream(path.c_str(), std::ios::binary | std::ios::app) << "K :A\n"; }},
        {"one byte written in place",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(1, pwrite(fd, "X", 1, 4));
             close(fd);
         }},
        {"time stamps set", [](const std::string& path) { ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), nullptr, 0)); }},
        {"mode changed", [](const std::string& path) { ASSERT_EQ(0, chmod(path.c_str(), 0600)); }},
        {"moved away", [](const std::string& path) { ASSERT_EQ(0, rename(path.c_str(), (path + ".moved").c_str())); }},
        {"removed", [](const std::string& path) { ASSERT_EQ(0, unlink(path.c_str())); }},
    };
    RegistryFileWatch watch;
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Write("a.reg", "VornaRegistry 1\n");
        Write("b.reg", "VornaRegistry 1\n");
        struct stat a, b;
        ASSERT_TRUE(Begin(watch, 0, "a.reg", a));
        ASSERT_TRUE(Begin(watch, 1, "b.reg", b));
        EXPECT_TRUE(watch.Unchanged(0, a.st_dev, a.st_ino));
        EXPECT_TRUE(watch.Unchanged(0, a.st_dev, a.st_ino)); // asking changes nothing
        c.change(Path("a.reg"));
        EXPECT_FALSE(watch.Unchanged(0, a.st_dev, a.st_ino));
        EXPECT_TRUE(watch.Unchanged(1, b.st_dev, b.st_ino)); // another slot's file
        // Not another file under the slot, nor the slot's file once dropped.
        EXPECT_FALSE(watch.Unchanged(1, a.st_dev, a.st_ino));
        watch.Drop(1);
        EXPECT_FALSE(watch.Unchanged(1, b.st_dev, b.st_ino));
        unlink(Path("a.reg.moved").c_str());
    }
    // A file replaced by another under its name: the new one is watched anew.
    Write("a.reg", "VornaRegistry 1\n");
    struct stat first, second;
    ASSERT_TRUE(Begin(watch, 0, "a.reg", first));
    Write("c.reg", "VornaRegistry 1\n");
    ASSERT_EQ(0, rename(Path("c.reg").c_str(), Path("a.reg").c_str()));
    ASSERT_TRUE(Begin(watch, 0, "a.reg", second));
    EXPECT_NE(first.st_ino, second.st_ino);
    EXPECT_TRUE(watch.Unchanged(0, second.st_dev, second.st_ino));
    Write("a.reg", "VornaRegistry 1\n");
    EXPECT_FALSE(watch.Unchanged(0, second.st_dev, second.st_ino));
}

TEST_F(RegistryFileWatchTest, AForkedChildLeavesItsParentsNotificationsAlone)
{
    if (!Watchable())
        GTEST_SKIP() << "the temporary folder's file system is not one the watch follows";
    RegistryFileWatch watch;
    Write("a.reg", "VornaRegistry 1\n");
    struct stat a;
    ASSERT_TRUE(Begin(watch, 0, "a.reg", a));
    const std::string path = Path("a.reg");
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // The child trusts nothing it did not watch itself, and its own watch works.
        int status = watch.Unchanged(0, a.st_dev, a.st_ino) ? 1 : 0;
        std::ofstream(path.c_str(), std::ios::binary | std::ios::app) << "K :A\n";
        struct stat again;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd == -1 || fstat(fd, &again) != 0 || !watch.Begin(0, fd, again.st_dev, again.st_ino) ||
            !watch.Unchanged(0, again.st_dev, again.st_ino))
            status |= 2;
        std::ofstream(path.c_str(), std::ios::binary | std::ios::app) << "K :B\n";
        if (watch.Unchanged(0, again.st_dev, again.st_ino))
            status |= 4;
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The child's writes are the parent's to see.
    EXPECT_FALSE(watch.Unchanged(0, a.st_dev, a.st_ino));
}

TEST_F(RegistryFileWatchTest, FilesItCannotFollowAreNeverUnchanged)
{
    RegistryFileWatch watch;
    // A file system whose files change without this kernel writing them (procfs stands in).
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ASSERT_NE(-1, fd);
    struct stat info;
    ASSERT_EQ(0, fstat(fd, &info));
    EXPECT_FALSE(watch.Begin(0, fd, info.st_dev, info.st_ino));
    EXPECT_FALSE(watch.Unchanged(0, info.st_dev, info.st_ino));
    close(fd);
    // Slots outside the table, and a slot never begun.
    Write("a.reg", "VornaRegistry 1\n");
    struct stat a;
    EXPECT_FALSE(Begin(watch, RegistryFileWatch::kSlots, "a.reg", a));
    EXPECT_FALSE(Begin(watch, -1, "a.reg", a));
    EXPECT_FALSE(watch.Unchanged(RegistryFileWatch::kSlots, a.st_dev, a.st_ino));
    EXPECT_FALSE(watch.Unchanged(2, a.st_dev, a.st_ino));
}
}
