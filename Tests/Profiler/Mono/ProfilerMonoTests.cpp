/*
 * Runs the profiler against a real Mono runtime and checks what managed calls leave in a recorded
 * frame: marker names, collections, allocations and the heap entries of a snapshot. A global
 * environment loads the runtime and the test assembly once, and the tests find their classes in
 * that image by name. Most tests record one frame around a call into C# and then examine its
 * samples, where index 0 is the frame's root. The snapshot test records no frame and compares the
 * written words with the runtime's own figures.
 */
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Profiler/MemorySnapshot.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Runtime/Scripting/ScriptingInvocationNoArgs.h"
#include "Runtime/Scripting/ScriptingInvocationUtility.h"
#include "Tests/Profiler/ProfilerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Null until the environment has opened the test assembly; every class lookup below goes through
// it.
MonoImage* s_Scripts = nullptr;

// The runtime starts once, with the profiler's callbacks installed before it starts.
class ProfilerMonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Keeps what is logged while loading, to be shown if LoadMono fails.
        LogCapture capture;
        InstallProfilerServices();
        InstallMonoDomainStartup();
        const std::string data = VORNA_PROFILER_MONO_DATA;
        MonoPathList folders;
        folders.push_back((data + "/Managed").c_str());
        folders.push_back((data + "/Mono/lib").c_str());
        // The library's file name is a string literal joined to "/Mono/" at compile time. A failed
        // assertion leaves SetUp at once, with s_Scripts still null.
        ASSERT_TRUE(LoadMono(folders, (data + "/Mono/etc").c_str(), (data + "/Mono/" kMonoLibraryFileName).c_str(), "", false))
            << capture.Text();
        MonoAssembly* assembly = mono_domain_assembly_open(mono_get_root_domain(), (data + "/Managed/VornaProfilerTests.dll").c_str());
        ASSERT_NE(nullptr, assembly);
        s_Scripts = mono_assembly_get_image(assembly);
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ProfilerMonoEnvironment);

MonoClass* ScriptClass(const char* name) { return mono_class_from_name(s_Scripts, "VornaProfilerTests", name); }
MonoMethod* ScriptMethod(const char* className, const char* method)
{
    MonoClass* klass = ScriptClass(className);
    // -1 accepts any number of parameters, so a method looked up here should not be overloaded. A
    // missing class gives null.
    return klass != nullptr ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
}

// Calls without an object or arguments. A managed exception fails the test but does not stop it,
// so callers that need the result check it themselves.
MonoObject* CallStatic(const char* className, const char* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodOnAttachedThread(ScriptMethod(className, method), nullptr, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    return result;
}
}

TEST(ProfilerMono, MethodMarkersNameCallsAndCoroutineSteps)
{
    ScopedProfiler profiler;
    MonoObject* player = mono_object_new(mono_get_root_domain(), ScriptClass("Player"));
    // mono_object_new only allocates; this call runs the default constructor.
    mono_runtime_object_init(player);
    MonoObject* gun = mono_object_new(mono_get_root_domain(), ScriptClass("Gun"));
    mono_runtime_object_init(gun);
    MonoObject* exception = nullptr;
    // Calling the iterator method only creates the iterator; its body runs in MoveNext. It is
    // called before the frame begins, so the call adds no sample to it.
    MonoObject* iterator = InvokeMethodOnAttachedThread(ScriptMethod("Gun", "Fire"), gun, nullptr, &exception);
    ASSERT_NE(nullptr, iterator);

    profiler.BeginFrame();
    // A behaviour's call: the host passes the behaviour's class.
    ScriptingMethod update = MakeScriptingMethod(ScriptMethod("Player", "Update"));
    ScriptingInvocationNoArgs call(&update);
    call.object = player;
    call.classContextForProfiler = ScriptClass("Player");
    call.Invoke(&exception);
    // A coroutine step: the iterator's MoveNext, on behalf of the class that started it.
    ScriptingMethod moveNext = MakeScriptingMethod(mono_class_get_method_from_name(mono_object_get_class(iterator), "MoveNext", 0));
    ScriptingInvocationNoArgs step(&moveNext);
    step.object = iterator;
    step.classContextForProfiler = ScriptClass("Gun");
    step.Invoke(&exception);
    profiler.EndFrame();

    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    ASSERT_GE(f.samples.size(), 3u);
    // Sample 0 is the root, so the two calls follow at 1 and 2 in the order they were made.
    EXPECT_EQ("Player.Update()", f.samples[1].name);
    EXPECT_EQ("Gun.Fire() [Coroutine: MoveNext]", f.samples[2].name);
    EXPECT_EQ(int(kProfilerScripts), f.samples[2].group);
}

TEST(ProfilerMono, CollectionForcedFromCSharpBecomesAChildSample)
{
    ScopedProfiler profiler;
    CallStatic("Tools", "Collect");  // outside any frame: not shown
    profiler.BeginFrame();
    CallStatic("Tools", "Collect");
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    const int collect = FindSample(f, "Tools.Collect()");
    // Greater than 0, because index 0 is the root and not a call.
    ASSERT_GT(collect, 0);
    const std::vector<int> children = ChildrenOf(f, collect);
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ("GC.Collect", f.samples[children[0]].name);
    EXPECT_EQ(int(kProfilerGC), f.samples[children[0]].group);
}

TEST(ProfilerMono, ManagedAllocationsAreRecordedWithTheirSizes)
{
    ScopedProfiler profiler;
    profiler.BeginFrame();
    MonoObject* array = CallStatic("Tools", "Allocate");
    profiler.EndFrame();
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    const int allocate = FindSample(f, "Tools.Allocate()");
    ASSERT_GT(allocate, 0);
    // The array: 1000 bytes of elements behind a header of a few words (the first call
    // may also allocate the runtime's own small objects).
    int arrays = 0;
    for (const ProfilerManagedAllocation& a : f.managedAllocations)
    {
        // Whatever was allocated in the frame must be charged to the sample of the method that was
        // running.
        EXPECT_EQ(UInt32(allocate), a.sampleIndex);
        if (a.size >= 1000u && a.size <= 1000u + 64u)
            ++arrays;
    }
    EXPECT_EQ(1, arrays);
    // The array is the last allocation recorded, and its size must equal the runtime's own figure,
    // header included.
    EXPECT_EQ(mono_object_get_size(array), f.managedAllocations.back().size);
}

TEST(ProfilerMono, SnapshotEndsWithTheRunningRuntimesHeap)
{
    // Puts something on the heap, so the used size is not 0.
    CallStatic("Tools", "Allocate");
    dynamic_array<UInt32> words(kMemProfiler);
    BuildMemorySnapshot(words);
    // Without engine objects or roots: the header, two heap entries and the end marker.
    // Each heap entry: {0, size, 10, "" (1 word), its name}.
    const char used[] = "ManagedHeap.UsedSize";
    const char unused[] = "ManagedHeap.ReservedUnusedSize";
    // Four words (id, size, kind, empty name) plus the type name with its zero byte. The names
    // have 20 and 30 characters: 4 + 20 / 4 + 1 = 10 and 4 + 30 / 4 + 1 = 12 words, so the
    // snapshot has 3 + 10 + 12 + 1 = 26.
    const size_t usedWords = 4 + (sizeof(used) - 1) / 4 + 1, unusedWords = 4 + (sizeof(unused) - 1) / 4 + 1;
    ASSERT_EQ(3 + usedWords + unusedWords + 1, words.size());
    EXPECT_EQ(2u, words[2]);
    const UInt32* first = words.data() + 3;
    const UInt32* second = first + usedWords;
    EXPECT_EQ(0u, first[0]);
    EXPECT_EQ(10u, first[2]);
    EXPECT_EQ(0u, first[3]);
    EXPECT_STREQ(used, reinterpret_cast<const char*>(first + 4));
    EXPECT_STREQ(unused, reinterpret_cast<const char*>(second + 4));
    // The runtime's own figures, read again: used is in use now, and used and unused make the heap.
    const int64_t heap = mono_gc_get_heap_size();
    EXPECT_GT(first[1], 0u);
    EXPECT_LE(int64_t(first[1]), heap);
    // Added in 64 bits so the sum cannot wrap. It equals the heap size only as long as the heap
    // does not grow between the snapshot and this reading.
    EXPECT_EQ(heap, int64_t(first[1]) + int64_t(second[1]));
    EXPECT_EQ(UInt32(kMemorySnapshotEndMarker), words.back());
}
