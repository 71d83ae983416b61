// The first start of the runtime in a process: a folder without corlib (or with a special
// file in its place or among the class libraries) is refused before the runtime could end the
// process or wait on the file, then a correct
// folder starts it, once, reading the data folder's configuration and not the user's, with what
// the start-up and a script-data transfer on either thread allocate charged to the memory
// profiler's "MonoDomain" root.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoDomainAllocationRoot.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Profiler/MemoryProfiler.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Thread.h"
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

#if !VORNA_PLAIN_MALLOC
namespace MonoStartupTests
{
// The memory profiler, noting each allocation of at least kLargeBytes with the root current at
// its registration (the root it is charged to). Lives for the rest of the process, as the player's.
class LargeBlockRecorder : public MemoryProfiler
{
public:
    static constexpr size_t kLargeBytes = 300;
    struct Block
    {
        size_t size;
        int label;
        void* root;
    };
    static LargeBlockRecorder& Install()
    {
        alignas(LargeBlockRecorder) static char storage[sizeof(LargeBlockRecorder)];
        static LargeBlockRecorder* recorder = new (storage) LargeBlockRecorder();
        SetIMemoryProfiler(recorder);
        return *recorder;
    }
    void RegisterAllocation(void* ptr, MemLabelId label, const char* file, int line, size_t size) override
    {
        MemoryProfiler::RegisterAllocation(ptr, label, file, line, size);
        if (size < kLargeBytes || IsInsideProfiler())
            return;
        const int at = m_Count.fetch_add(1);
        if (at < kCapacity)
            m_Blocks[at] = Block{ size, label.label, GetCurrentRoot() };
    }
    // The blocks noted since the last call.
    std::vector<Block> Take()
    {
        const int count = std::min(m_Count.exchange(0), kCapacity);
        return std::vector<Block>(m_Blocks, m_Blocks + count);
    }

private:
    LargeBlockRecorder() : MemoryProfiler(true) {}
    static constexpr int kCapacity = 64;
    Block m_Blocks[kCapacity] = {};
    std::atomic<int> m_Count{ 0 };
};

// The script data of the instance written with the streamed writer; answers the large blocks
// allocated inside the transfer.
std::vector<LargeBlockRecorder::Block> WriteScriptData(LargeBlockRecorder& profiler, MonoObject* instance,
                                                      MonoClass* klass)
{
    dynamic_array<unsigned char> data;
    data.reserve(1 << 16);
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(0, BuildTargetSelection()).InitWrite(writer);
    profiler.Take();
    TransferScriptData(transfer, instance, klass);
    std::vector<LargeBlockRecorder::Block> blocks = profiler.Take();
    transfer.GetCachedWriter().CompleteWriting();
    return blocks;
}

struct ScriptDataOnLoadingThread
{
    LargeBlockRecorder* profiler = nullptr;
    MonoDomain* domain = nullptr;
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;
    bool attached = false;
    void* rootAfter = &rootAfter;
    std::vector<LargeBlockRecorder::Block> blocks;
};

void* WriteScriptDataOnLoadingThread(void* argument)
{
    ScriptDataOnLoadingThread& job = *static_cast<ScriptDataOnLoadingThread*>(argument);
    MonoThread* thread = mono_thread_attach(job.domain);
    job.attached = thread != nullptr;
    if (job.attached)
    {
        job.blocks = WriteScriptData(*job.profiler, job.instance, job.klass);
        job.rootAfter = GetCurrentAllocationRoot();
        mono_thread_detach(thread);
    }
    return nullptr;
}
}
using MonoStartupTests::LargeBlockRecorder;
using MonoStartupTests::WriteScriptData;
#endif

TEST(MonoStartup, WrongAssemblyFolderFailsThenTheRightOneStartsTheRuntimeOnce)
{
    // The runtime cannot start a second time in one process (a repeated run).
    if (gMonoModule != nullptr)
        GTEST_SKIP() << "the runtime was started by an earlier repetition";
    InstallMonoDomainStartup();
#if !VORNA_PLAIN_MALLOC
    // On for the rest of the process, as in the player (blocks without headers, as with plain
    // malloc, are charged to nothing).
    MemoryManager::ThreadInitialize();
    LargeBlockRecorder& profiler = LargeBlockRecorder::Install();
#endif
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
    // A FIFO in an assembly folder where the runtime looks for a referenced assembly by name
    // (the game's "Managed"): named, and start-up stops before the runtime could open it.
    {
        const std::string managed = std::string(temp.Path().c_str()) + "/managed";
        ASSERT_TRUE(CreateDirectoryRecursive(managed.c_str()));
        const std::string fifo = managed + "/System.Xml.dll";
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        LogCapture capture;
        MonoPathList withManaged;
        withManaged.push_back(managed.c_str());
        withManaged.push_back((data + "/Mono/lib").c_str());
        EXPECT_FALSE(LoadMono(withManaged, (data + "/Mono/etc").c_str(), library.c_str(), "", false));
        EXPECT_TRUE(capture.Contains(("The Mono class library '" + fifo + "' is not used: it is not a regular file.").c_str()))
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
#if !VORNA_PLAIN_MALLOC
    // One root named "MonoDomain", a block of the runtime's label, charged with what the start-up
    // allocated; no longer current once the start-up is over.
    void* root = GetMonoDomainAllocationRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetMemoryManager().GetAllocatorContainingPtr(root), GetMemoryManager().GetAllocator(kMemMono));
    EXPECT_EQ(GetCurrentAllocationRoot(), nullptr);
    dynamic_array<RootAllocationInfo> roots(kMemProfiler);
    profiler.GetRootAllocationInfos(roots);
    int named = 0;
    size_t rootSize = 0;
    for (const RootAllocationInfo& info : roots)
        if (info.typeName != nullptr && std::string(info.typeName) == "MonoDomain")
        {
            ++named;
            rootSize = info.size;
        }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(rootSize, profiler.GetRelatedMemorySize(root));
    // At least the root block and the two folder names the start-up keeps.
    const size_t kept = GetMonoAssemblyDirectories()[0].size() + GetMonoAssemblyDirectories()[1].size();
    EXPECT_GE(rootSize, sizeof(void*) + kept);
#endif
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
#if !VORNA_PLAIN_MALLOC
    // A script-data transfer of a long string field on the main thread (while an object's root is
    // current) and on a thread attached as the loading thread is: the field's native copy is
    // charged to the runtime's root, and the root current before is current again after it.
    MonoClass* stringField = mono_class_from_name(mono_assembly_get_image(tests), "VornaTests", "StringField");
    ASSERT_NE(stringField, nullptr);
    MonoObject* instance = mono_object_new(mono_domain_get(), stringField);
    const std::string longText(400, 'x');
    mono_field_set_value(instance, mono_class_get_field_from_name(stringField, "text"),
                         mono_string_new_wrapper(longText.c_str()));
    void* loading = VORNA_MALLOC(kMemDefault, 16);
    PopAndRegisterAllocationRoot(loading, kMemDefault, "Loading", nullptr);
    ASSERT_TRUE(PushAllocationRoot(loading, false));
    const std::vector<LargeBlockRecorder::Block> onMain = WriteScriptData(profiler, instance, stringField);
    EXPECT_EQ(GetCurrentAllocationRoot(), loading);
    PopAllocationRoot();
    MonoStartupTests::ScriptDataOnLoadingThread job;
    job.profiler = &profiler;
    job.domain = mono_domain_get();
    job.instance = instance;
    job.klass = stringField;
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&MonoStartupTests::WriteScriptDataOnLoadingThread, &job);
    thread.WaitForExit();
    const std::vector<LargeBlockRecorder::Block>& onLoader = job.blocks;
    EXPECT_TRUE(job.attached);
    EXPECT_EQ(job.rootAfter, nullptr) << "the loading thread's previous root (none) is current again";
    EXPECT_EQ(profiler.GetRelatedMemorySize(root), rootSize) << "the copies went with the transfers";
    VORNA_FREE(kMemDefault, loading);
    for (const auto* blocks : { &onMain, &onLoader })
    {
        int strings = 0;
        for (const LargeBlockRecorder::Block& block : *blocks)
        {
            EXPECT_EQ(block.root, root) << block.size << " bytes charged elsewhere";
            strings += block.label == kMemStringId && block.size > longText.size() && block.root == root;
        }
        EXPECT_GE(strings, 1) << (blocks == &onMain ? "main thread" : "loading thread");
    }
#endif
    // A second start in the same process is refused instead of crashing the runtime.
    EXPECT_FALSE(InitializeMonoDomain(folders, (data + "/Mono/etc").c_str(), 0, nullptr, false));
}

TEST(MonoStartup, DebuggerOptionsListenOnLoopbackUnlessGiven)
{
    unsetenv("MONO_ARGUMENTS");
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 7), "");
    EXPECT_EQ(BuildMonoDebuggerOptions(true, 1234),
              "--debugger-agent=transport=dt_socket,address=127.0.0.1:56234,server=y,suspend=n");
    setenv("MONO_ARGUMENTS", "", 1);
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 0), "");
    setenv("MONO_ARGUMENTS", "--debugger-agent=address=0.0.0.0:1", 1);
    EXPECT_EQ(BuildMonoDebuggerOptions(false, 0), "--debugger-agent=address=0.0.0.0:1");
    unsetenv("MONO_ARGUMENTS");
}
