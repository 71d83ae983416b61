// The first start of the runtime in a process: a folder without corlib is refused before
// the runtime could end the process, then a correct folder starts it, once.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Tests/Utilities/LogCapture.h"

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
    MonoPathList folders;
    folders.push_back((data + "/Managed").c_str());
    folders.push_back((data + "/Mono/lib").c_str());
    {
        LogCapture capture;
        ASSERT_TRUE(LoadMono(folders, (data + "/Mono/etc").c_str(), library.c_str(), "", false)) << capture.Text();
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
