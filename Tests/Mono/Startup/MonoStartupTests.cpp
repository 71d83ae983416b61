// The first start of the runtime in a process: a folder without corlib (or with a special
// file in its place or among the class libraries) is refused before the runtime could end the
// process or wait on the file, then a correct
// folder starts it, once, reading the data folder's configuration and not the user's.
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "PlatformDependent/Win/File.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace MonoStartupTests
{
// Watches a FIFO while the runtime starts: a reader that opens it (and would wait there for
// good) is found by a writer's non-blocking open, which succeeds only then and lets the reader
// go on, so the test records the read instead of hanging.
class FifoReadWatch
{
public:
    explicit FifoReadWatch(const std::string& path) : m_Path(path), m_Thread([this] { Watch(); }) {}
    ~FifoReadWatch() { Stop(); }
    // Stops watching; true when a reader opened the FIFO.
    bool Stop()
    {
        m_Done = true;
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Opened;
    }

private:
    void Watch()
    {
        while (!m_Done)
        {
            const int fd = open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd != -1)
            {
                m_Opened = true;
                close(fd);
            }
            std::this_thread::yield();
        }
    }
    std::string m_Path;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Opened{false};
    std::thread m_Thread;
};
}

TEST(MonoStartup, WrongAssemblyFolderFailsThenTheRightOneStartsTheRuntimeOnce)
{
    // The runtime cannot start a second time in one process (a repeated run).
    if (gMonoModule != nullptr)
        GTEST_SKIP() << "the runtime was started by an earlier repetition";
    InstallMonoDomainStartup();
    std::string data = VORNA_MONO_TEST_DATA;
    std::string library = data + "/Mono/" kMonoLibraryFileName;
    {
        LogCapture capture;
        MonoPathList wrong;
        wrong.push_back((data + "/Managed").c_str());
        EXPECT_FALSE(LoadMono(wrong, (data + "/Mono/etc").c_str(), library.c_str(), "", false));
        EXPECT_TRUE(capture.Contains("mono: initialization failed")) << capture.Text();
        EXPECT_EQ(gMonoModule, nullptr);
    }
    TempFolder temp;
    {
        // A FIFO in place of corlib is named and refused without being opened.
        const std::string corlib = std::string(temp.Path().c_str()) + "/mono/4.5/mscorlib.dll";
        ASSERT_TRUE(CreateDirectoryRecursive(temp.Sub("mono/4.5")));
        ASSERT_EQ(0, mkfifo(corlib.c_str(), 0600));
        LogCapture capture;
        MonoPathList special;
        special.push_back(temp.Path());
        EXPECT_FALSE(LoadMono(special, (data + "/Mono/etc").c_str(), library.c_str(), "", false));
        EXPECT_TRUE(capture.Contains(("The Mono class library '" + corlib + "' is not used: it is not a regular file.").c_str()))
            << capture.Text();
        EXPECT_EQ(gMonoModule, nullptr);
    }
    // A special file among the class libraries, which the runtime would open itself when a script
    // needs it: start-up names it and stops before the runtime starts.
    const std::string corlib = std::string(temp.Path().c_str()) + "/mono/4.5/mscorlib.dll";
    ASSERT_EQ(0, std::remove(corlib.c_str()));
    ASSERT_TRUE(WriteBytesToFile("", 0, corlib.c_str()));
    const std::string framework = std::string(temp.Path().c_str()) + "/mono/gac/System/4.0.0.0__b77a5c561934e089";
    ASSERT_TRUE(CreateDirectoryRecursive(framework.c_str()));
    for (const SpecialFileCase& c : kSpecialFileCases)
    {
        if (c.form == SpecialFile::kFolder)
            continue;
        SCOPED_TRACE(c.what);
        const std::string system = framework + "/System.dll";
        ASSERT_TRUE(MakeSpecialFile(system, c.form));
        LogCapture capture;
        MonoPathList special;
        special.push_back(temp.Path());
        EXPECT_FALSE(LoadMono(special, (data + "/Mono/etc").c_str(), library.c_str(), "", false));
        EXPECT_TRUE(capture.Contains(("The Mono class library '" + system + "' is not used: it is not a regular file.").c_str()))
            << capture.Text();
        EXPECT_EQ(gMonoModule, nullptr);
    }
    // The user's runtime configuration is a FIFO: the runtime must not open it.
    const std::string home = std::string(temp.Path().c_str()) + "/home";
    ASSERT_TRUE(CreateDirectoryRecursive((home + "/.mono").c_str()));
    ASSERT_EQ(0, mkfifo((home + "/.mono/config").c_str(), 0600));
    const char* previousHome = std::getenv("HOME");
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    setenv("HOME", home.c_str(), 1);
    MonoStartupTests::FifoReadWatch watch(home + "/.mono/config");
    MonoPathList folders;
    folders.push_back((data + "/Managed").c_str());
    folders.push_back((data + "/Mono/lib").c_str());
    {
        LogCapture capture;
        const bool started = LoadMono(folders, (data + "/Mono/etc").c_str(), library.c_str(), "", false);
        EXPECT_FALSE(watch.Stop()) << "the runtime read the user's ~/.mono/config";
        if (previousHome != nullptr)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
        ASSERT_TRUE(started) << capture.Text();
        EXPECT_TRUE(capture.Contains(("Mono path[0] = '" + data + "/Managed'\n").c_str()));
        EXPECT_NE(mono_get_root_domain(), nullptr);
        EXPECT_NE(mono_thread_current(), nullptr);
        ASSERT_EQ(GetMonoAssemblyDirectories().size(), 2u);
        EXPECT_EQ(GetMonoAssemblyDirectories()[0], (data + "/Managed").c_str());
    }
    // Script code that uses a framework assembly (System.dll, in the private GAC layout)
    // and corlib's native helpers runs.
    MonoAssembly* tests = mono_domain_assembly_open(mono_domain_get(), (data + "/Managed/VornaTests.dll").c_str());
    ASSERT_NE(tests, nullptr);
    MonoClass* probe = mono_class_from_name(mono_assembly_get_image(tests), "VornaTests", "Probe");
    ASSERT_NE(probe, nullptr);
    void* args[] = { mono_string_new_wrapper("http://example.org/x") };
    MonoObject* exception = nullptr;
    MonoObject* host = mono_runtime_invoke(mono_class_get_method_from_name(probe, "UriHost", 1), nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(host));
    EXPECT_STREQ(text, "example.org");
    g_free(text);
    // The runtime kept its own copy of the command line (the loader freed its strings).
    MonoClass* environment = mono_class_from_name(mono_get_corlib(), "System", "Environment");
    MonoObject* argsObject =
        mono_runtime_invoke(mono_class_get_method_from_name(environment, "GetCommandLineArgs", 0), nullptr, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    MonoArray* managedArgs = reinterpret_cast<MonoArray*>(argsObject);
    auto processArgs = GetProcessCommandLineUTF8();
    ASSERT_EQ(GetScriptingArrayLength(managedArgs), processArgs.size());
    for (size_t i = 0; i < processArgs.size(); ++i)
    {
        char* arg = mono_string_to_utf8(GetScriptingArrayData<MonoString*>(managedArgs)[i]);
        EXPECT_STREQ(arg, processArgs[i].c_str());
        g_free(arg);
    }
    // A second start in the same process is refused instead of crashing the runtime.
    EXPECT_FALSE(InitializeMonoDomain(folders, (data + "/Mono/etc").c_str(), 0, nullptr, false));
}

TEST(MonoStartup, DebuggerOptionsListenOnLoopbackUnlessGiven)
{
    unsetenv("MONO_ARGUMENTS");
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 7), "");
    EXPECT_EQ(BuildMonoDebuggerOptions(true, 1234),
              "--debugger-agent=transport=dt_socket,embedding=1,defer=y,address=127.0.0.1:56234");
    setenv("MONO_ARGUMENTS", "", 1);
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 0), "");
    setenv("MONO_ARGUMENTS", "--debugger-agent=address=0.0.0.0:1", 1);
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 0), "--debugger-agent=address=0.0.0.0:1");
    unsetenv("MONO_ARGUMENTS");
}
