/*
 * Drives three parts of the profiler through fakes: GPU samples backed by timer queries, the hook
 * that reports markers to a trace collector, and the naming of managed method markers. The fakes
 * are reached through global state, namely the current graphics device, gGraphicsCaps, the __itt_
 * function pointers and the mono_ function pointers, so each test has to put back what it
 * replaces. The GPU tests take samples between BeginFrame and EndFrame, then resolve them and
 * watch the queries return to a pool. The trace and method tests compare recorded strings, which
 * makes the order of events part of what is checked.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ITT/TraceApi.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Profiler/ProfilerTestSupport.h"

namespace
{
// Shared by the GPU and trace tests. As a static it is constructed before a test can install a
// collector, which is what the handle-on-first-use check needs.
ProfilerInformation gDraw("Test.Draw", kProfilerRender);

// ---- GPU samples -------------------------------------------------------------------

// A timer query whose answer the test sets.
class FakeTimerQuery : public GfxTimerQuery
{
public:
    int measures = 0;
    // Starts out as "no result yet", so a query stays unresolved in a non-waiting resolve until
    // the test sets a time.
    UInt64 elapsedWhenNotWaiting = kInvalidTime;
    UInt64 elapsedWhenWaiting = 0;
    std::vector<UInt32> flagsAsked;
    void Measure() override { ++measures; }
    // Only kWaitAll selects the waiting answer; other flags get the non-waiting one. Each request
    // is logged so a test can check how the profiler asked.
    UInt64 GetElapsed(UInt32 flags) override
    {
        flagsAsked.push_back(flags);
        return flags == kWaitAll ? elapsedWhenWaiting : elapsedWhenNotWaiting;
    }
};

class TimerQueryDevice : public RecordingGfxDevice
{
public:
    std::vector<FakeTimerQuery*> created;
    std::vector<GfxTimerQuery*> deleted;
    GfxTimerQuery* CreateTimerQuery() override
    {
        created.push_back(new FakeTimerQuery());
        return created.back();
    }
    // The query is freed here, so the pointers in deleted and created serve afterwards as
    // identities to compare and must not be dereferenced.
    void DeleteTimerQuery(GfxTimerQuery* query) override
    {
        deleted.push_back(query);
        delete query;
    }
};

// Members are built in declaration order: the device first, then the scope that receives its
// address, then the copy of the caps. The constructor body changes the caps after that copy is
// taken. Destruction runs in reverse, so the scope ends while the device still exists.
class ProfilerGPU : public ::testing::Test
{
protected:
    ProfilerGPU() : m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasTimerQuery = true;
        gGraphicsCaps.timerQueryDisjoint = false;
    }
    ~ProfilerGPU() override { gGraphicsCaps = m_SavedCaps; }

    TimerQueryDevice m_Device;
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

// The frame handler keeps the GPU samples (with their queries) for a later resolve.
dynamic_array<ProfilerGPUSample>* s_KeptGPUSamples = nullptr;
// assign replaces what an earlier frame left, so the list describes the latest finished frame.
// Clearing the frame's own list leaves the kept copy as the one that refers to the queries.
void KeepGPUSamples(ProfilerFrame& frame)
{
    s_KeptGPUSamples->assign(frame.gpuSamples.begin(), frame.gpuSamples.end());
    frame.gpuSamples.clear();
}
}

TEST_F(ProfilerGPU, SamplesTakeQueriesAndResolveThemBackIntoThePool)
{
    ScopedProfiler profiler;
    // The frame handler writes here through a global pointer, so this list has to outlive every
    // EndFrame in the test.
    dynamic_array<ProfilerGPUSample> kept(kMemProfiler);
    s_KeptGPUSamples = &kept;
    ProfilerFrameServices services;
    services.frameFinished = &KeepGPUSamples;
    SetProfilerFrameServices(services);

    profiler_add_gpu_sample();  // not recording: nothing
    EXPECT_TRUE(m_Device.created.empty());
    profiler.BeginFrame();
    EXPECT_EQ(1u, m_Device.CallsNamed("BeginTimerQueries").size());
    // The category is stamped on samples as they are taken, so it must be set before the first
    // one.
    SetProfilerGPUTimeCategory(3);
    profiler_add_gpu_sample();
    profiler_begin(&gDraw, nullptr);
    profiler_add_gpu_sample();
    profiler_end();
    SetProfilerGPUTimeCategory(0);
    profiler.EndFrame();  // adds the frame's last sample
    EXPECT_EQ(1u, m_Device.CallsNamed("EndTimerQueries").size());

    // Two explicit samples plus the one EndFrame adds make three, each with a query of its own.
    ASSERT_EQ(3u, kept.size());
    ASSERT_EQ(3u, m_Device.created.size());
    // Index 0 is the frame's first CPU sample, current while no marker is open; "Test.Draw"
    // becomes index 1.
    EXPECT_EQ(0u, kept[0].cpuSampleIndex);
    EXPECT_EQ(3, kept[0].gpuTimeCategory);
    EXPECT_EQ(1u, kept[1].cpuSampleIndex);  // inside "Test.Draw"
    for (const ProfilerGPUSample& s : kept)
        EXPECT_EQ(-1, s.elapsedTime);
    for (FakeTimerQuery* q : m_Device.created)
        EXPECT_EQ(1, q->measures);

    // Not ready without waiting: -1 and the query stays.
    m_Device.created[1]->elapsedWhenNotWaiting = 7000;
    // Returns true although two of the three queries have no answer yet, so the result does not
    // mean that every sample is resolved.
    ASSERT_TRUE(profiler.Manager().ResolveGPUSamples(kept, false));
    EXPECT_EQ(-1, kept[0].elapsedTime);
    EXPECT_NE(nullptr, kept[0].timerQuery);
    // Query times are a thousand times finer than sample times: 7000 becomes 7.
    EXPECT_EQ(7, kept[1].elapsedTime);
    EXPECT_EQ(nullptr, kept[1].timerQuery);
    EXPECT_EQ(GfxTimerQuery::kWaitRenderThread, m_Device.created[0]->flagsAsked.back());

    // A waiting resolve: every query back to the pool; the first sample counts 0.
    m_Device.created[0]->elapsedWhenWaiting = 5000;
    m_Device.created[2]->elapsedWhenWaiting = 2500;
    // The middle sample keeps the 7 it already has, and 2500 is cut to 2. The first sample's 5000
    // is left out of the sum, though its query is still waited for and given back.
    EXPECT_EQ(7u + 2u, profiler.Manager().GetGPUTime(kept));
    EXPECT_EQ(GfxTimerQuery::kWaitAll, m_Device.created[0]->flagsAsked.back());
    for (const ProfilerGPUSample& s : kept)
        EXPECT_EQ(nullptr, s.timerQuery);

    // The next frame reuses the pooled queries instead of creating new ones.
    profiler.BeginFrame();
    // Two samples here and one from EndFrame need three queries, exactly what the pool holds, so
    // created stays at three.
    profiler_add_gpu_sample();
    profiler_add_gpu_sample();
    profiler.EndFrame();
    EXPECT_EQ(3u, m_Device.created.size());
    ASSERT_EQ(3u, kept.size());
    // Puts the queries back into the pool, from which the release below deletes them.
    profiler.Manager().ResolveGPUSamples(kept, true);

    // Shutdown deletes each pooled query once, through the device.
    profiler.Manager().ReleaseAllTimerQueries();
    ASSERT_EQ(3u, m_Device.deleted.size());
    for (FakeTimerQuery* q : m_Device.created)
        EXPECT_EQ(1, std::count(m_Device.deleted.begin(), m_Device.deleted.end(), q));
    // The pool is empty by now, so a second release must delete nothing more.
    profiler.Manager().ReleaseAllTimerQueries();
    EXPECT_EQ(3u, m_Device.deleted.size());
}

TEST_F(ProfilerGPU, DisjointQueriesAndDroppedFramesTakeNoQueriesAway)
{
    ScopedProfiler profiler;
    gGraphicsCaps.timerQueryDisjoint = true;
    profiler.BeginFrame();
    // While the disjoint flag is set, a sample request does not even create a query.
    profiler_add_gpu_sample();
    EXPECT_TRUE(m_Device.created.empty());
    gGraphicsCaps.timerQueryDisjoint = false;
    profiler_add_gpu_sample();
    profiler.EndFrame();  // nothing sampled: the frame is dropped, its queries go back
    // One query for the explicit sample and one for the sample EndFrame adds.
    ASSERT_EQ(2u, m_Device.created.size());
    profiler.Manager().ReleaseAllTimerQueries();
    EXPECT_EQ(2u, m_Device.deleted.size());
}

TEST(ProfilerGPUNullDevice, GPUTimeIsZeroWithoutTimerQueries)
{
    NullGfxDevice device;
    ScopedGfxDevice scope(&device);
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.hasTimerQuery = false;
    ScopedProfiler profiler;
    dynamic_array<ProfilerGPUSample> samples(kMemProfiler);
    ProfilerGPUSample s = { 0, nullptr, 40, 0 };
    samples.push_back(s);
    // A second sample matters because the first counts 0 in the total: with one sample the sum
    // would be zero whatever the device supports.
    samples.push_back(s);
    EXPECT_FALSE(profiler.Manager().ResolveGPUSamples(samples, true));
    EXPECT_EQ(0u, profiler.Manager().GetGPUTime(samples));
    // There is no fixture here to restore the caps. The checks above are EXPECT_, which carry on
    // after a failure; an ASSERT_ would return before this line and leak the change into later
    // tests.
    gGraphicsCaps = saved;
}

// ---- trace hook -------------------------------------------------------------------

namespace
{
__itt_domain s_FakeDomain;
std::string s_FakeDomainName;
std::vector<std::string> s_TraceEvents;
// Each handle is allocated separately so its address stays fixed when the vector grows, since
// markers hold on to the raw pointers.
std::vector<std::unique_ptr<__itt_string_handle>> s_Handles;

// The domain keeps the caller's pointer rather than a copy, so the name must outlive its use; the
// tests pass a string literal.
__itt_domain* FakeDomainCreate(const char* name)
{
    s_FakeDomainName = name;
    s_FakeDomain.nameA = name;
    return &s_FakeDomain;
}
__itt_string_handle* FakeStringHandleCreate(const char* name)
{
    s_Handles.push_back(std::make_unique<__itt_string_handle>());
    s_Handles.back()->strA = name;
    return s_Handles.back().get();
}
// A missing handle is recorded as "(null)", so it shows up as a mismatch in the event list instead
// of a crash.
void FakeTaskBegin(const __itt_domain* domain, __itt_id, __itt_id, __itt_string_handle* name)
{
    s_TraceEvents.push_back(std::string("begin ") + domain->nameA + " " + (name ? name->strA : "(null)"));
}
// An end event carries no task name, so begins and ends can be paired only by their order.
void FakeTaskEnd(const __itt_domain* domain) { s_TraceEvents.push_back(std::string("end ") + domain->nameA); }

class FakeCollector
{
public:
    // The function pointers go in before the domain is created, because creation calls through
    // them. The reset first drops a domain left from earlier, and flags start at 0 so the domain
    // exists but is not enabled.
    FakeCollector()
    {
        s_TraceEvents.clear();
        s_FakeDomain.flags = 0;
        __itt_domain_createA = &FakeDomainCreate;
        __itt_string_handle_createA = &FakeStringHandleCreate;
        __itt_task_begin = &FakeTaskBegin;
        __itt_task_end = &FakeTaskEnd;
        ResetProfilerTraceDomain();
        CreateProfilerTraceDomain("Vorna.Player");
    }
    ~FakeCollector()
    {
        // The domain goes first, so that no marker still has one to report to once the function
        // pointers are null.
        ResetProfilerTraceDomain();
        __itt_domain_createA = nullptr;
        __itt_string_handle_createA = nullptr;
        __itt_task_begin = nullptr;
        __itt_task_end = nullptr;
        // The handles stay, as a real collector's do for the whole process: static markers (the
        // test's and the engine's "Overhead") keep the handle they were given.
    }
};
}

TEST(ProfilerTrace, CollectorSeesTasksWhileItHasEnabledTheDomain)
{
    FakeCollector collector;
    EXPECT_EQ("Vorna.Player", s_FakeDomainName);
    ASSERT_EQ(&s_FakeDomain, GetProfilerTraceDomain());
    ProfilerInformation marker("Test.Traced", kProfilerOther);
    // The domain already exists, so the constructor fetches the handle, even though the domain is
    // not enabled.
    EXPECT_NE(nullptr, marker.traceHandle.load());

    profiler_begin(&marker, nullptr);  // domain not enabled yet
    profiler_end();
    EXPECT_TRUE(s_TraceEvents.empty());

    s_FakeDomain.flags = 1;
    // Not recording: the hook still reports; a marker made before the collector gets its handle on first use.
    profiler_begin(&gDraw, nullptr);
    profiler_begin(&marker, nullptr);
    profiler_end();
    profiler_end();
    const std::vector<std::string> expected = { "begin Vorna.Player Test.Draw", "begin Vorna.Player Test.Traced",
                                                "end Vorna.Player", "end Vorna.Player" };
    EXPECT_EQ(expected, s_TraceEvents);

    // Recording as well; the thread-safe variants do not report.
    s_TraceEvents.clear();
    {
        ScopedProfiler profiler;
        profiler.BeginFrame();
        profiler_begin(&marker, nullptr);
        // gDraw received its handle above and the domain is enabled, so its absence from the
        // expected events comes from the thread-safe call alone.
        profiler_begin_thread_safe(&gDraw, nullptr);
        profiler_end_thread_safe();
        profiler_end();
        profiler.EndFrame();
        ASSERT_EQ(1u, ScopedProfiler::frames.size());
        EXPECT_EQ(1, FindSample(ScopedProfiler::frames[0], "Test.Traced"));
    }
    // "Overhead" goes through profiler_begin too.
    const std::vector<std::string> recorded = { "begin Vorna.Player Test.Traced", "end Vorna.Player",
                                                "begin Vorna.Player Overhead", "end Vorna.Player" };
    EXPECT_EQ(recorded, s_TraceEvents);
}

TEST(ProfilerTrace, WithoutCollectorThereIsNoDomainAndNoHandle)
{
    ResetProfilerTraceDomain();
    CreateProfilerTraceDomain("Vorna.Player");
    EXPECT_EQ(nullptr, GetProfilerTraceDomain());
    ProfilerInformation marker("Test.Untraced", kProfilerOther);
    EXPECT_EQ(nullptr, marker.traceHandle.load());
    EXPECT_EQ(nullptr, marker.GetTraceHandle());
    // Nothing is asserted after this pair: it has to run through with no domain, no handle and
    // null __itt_ functions.
    profiler_begin(&marker, nullptr);
    profiler_end();
}

// ---- managed method markers ------------------------------------------------------------

namespace
{
// Stand-ins for the runtime's method and class queries: a method is its class's and
// its own name.
struct FakeClass
{
    const char* name;
    FakeClass* parent;
};
struct FakeMethod
{
    FakeClass* klass;
    const char* name;
};
// The casts work because the tests pass FakeMethod and FakeClass addresses disguised as runtime
// pointers. Such pointers may reach the profiler only while FakeRuntimeNames is installed.
MonoClass* FakeMethodGetClass(MonoMethod* m) { return reinterpret_cast<MonoClass*>(reinterpret_cast<FakeMethod*>(m)->klass); }
const char* FakeMethodGetName(MonoMethod* m) { return reinterpret_cast<FakeMethod*>(m)->name; }
const char* FakeClassGetName(MonoClass* k) { return reinterpret_cast<FakeClass*>(k)->name; }
// The walk starts at the class itself, so a class counts as its own subclass. For Player and Base
// it steps from Player to its parent and returns 1; the other way round it runs out of parents and
// returns 0. The interface argument is ignored.
mono_bool FakeIsSubclassOf(MonoClass* k, MonoClass* of, mono_bool)
{
    for (FakeClass* c = reinterpret_cast<FakeClass*>(k); c != nullptr; c = c->parent)
        if (c == reinterpret_cast<FakeClass*>(of))
            return 1;
    return 0;
}

// Swaps the runtime's name and class queries for the fakes during its lifetime, then restores the
// saved pointers.
class FakeRuntimeNames
{
public:
    FakeRuntimeNames()
        : m_GetClass(mono_method_get_class), m_GetName(mono_method_get_name), m_ClassName(mono_class_get_name),
          m_IsSubclassOf(mono_class_is_subclass_of)
    {
        mono_method_get_class = &FakeMethodGetClass;
        mono_method_get_name = &FakeMethodGetName;
        mono_class_get_name = &FakeClassGetName;
        mono_class_is_subclass_of = &FakeIsSubclassOf;
    }
    ~FakeRuntimeNames()
    {
        mono_method_get_class = m_GetClass;
        mono_method_get_name = m_GetName;
        mono_class_get_name = m_ClassName;
        mono_class_is_subclass_of = m_IsSubclassOf;
    }

private:
    decltype(mono_method_get_class) m_GetClass;
    decltype(mono_method_get_name) m_GetName;
    decltype(mono_class_get_name) m_ClassName;
    decltype(mono_class_is_subclass_of) m_IsSubclassOf;
};

MonoMethod* AsMethod(FakeMethod& m) { return reinterpret_cast<MonoMethod*>(&m); }
MonoClass* AsClass(FakeClass& c) { return reinterpret_cast<MonoClass*>(&c); }
}

TEST(ProfilerMethodMarkers, NamesOfMethodsAndCoroutineSteps)
{
    // Declared before the profiler so that it is destroyed after it, which keeps the fake queries
    // in place for the profiler's whole life.
    FakeRuntimeNames names;
    ScopedProfiler profiler;
    FakeClass base = { "Base", nullptr }, player = { "Player", &base }, gun = { "Gun", nullptr };
    // Neither class is related to Gun, which is what marks their MoveNext as a coroutine step when
    // Gun is the owner. From "<Fire>c__Iterator3" the marker takes the part between the angle
    // brackets, "Fire"; "Stepper" has no brackets and is used whole.
    FakeClass iterator = { "<Fire>c__Iterator3", nullptr }, plain = { "Stepper", nullptr };
    FakeMethod update = { &player, "Update" }, moveNext = { &iterator, "MoveNext" }, step = { &plain, "MoveNext" };
    FakeMethod inherited = { &base, "Awake" }, own = { &player, "LateUpdate" };
    struct Case
    {
        MonoMethod* method;
        MonoClass* owner;
        const char* name;
    } cases[] = {
        { AsMethod(update), nullptr, "Player.Update()" },
        { AsMethod(moveNext), AsClass(gun), "Gun.Fire() [Coroutine: MoveNext]" },
        { AsMethod(step), AsClass(gun), "Gun.Stepper() [Coroutine: MoveNext]" },
        // The host passes the behaviour's class with every call: its own and inherited
        // methods are plain calls.
        { AsMethod(own), AsClass(player), "Player.LateUpdate()" },
        { AsMethod(inherited), AsClass(player), "Base.Awake()" },
    };
    for (const Case& c : cases)
    {
        ProfilerInformation* marker = profiler.Manager().GetMonoMethodMarker(c.method, c.owner);
        ASSERT_NE(nullptr, marker);
        EXPECT_STREQ(c.name, marker->name);
        EXPECT_EQ(int(kProfilerScripts), marker->group);
        EXPECT_EQ(1, marker->flags);
        // Asking again with the same method and owner must give the same marker, not an equal
        // copy.
        EXPECT_EQ(marker, profiler.Manager().GetMonoMethodMarker(c.method, c.owner));
    }

    // Recorded around a managed call.
    profiler.BeginFrame();
    profiler_begin_mono_method(AsMethod(update), nullptr, nullptr);
    profiler_end_mono_method();
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    // Sample 0 belongs to the frame itself, so the first marker opened is at index 1.
    EXPECT_EQ("Player.Update()", ScopedProfiler::frames[0].samples[1].name);
}

TEST(ProfilerMethodMarkers, AssemblyReloadForgetsWhichMethodHasWhichMarker)
{
    FakeRuntimeNames names;
    ScopedProfiler profiler;
    FakeClass oldClass = { "Old", nullptr }, newClass = { "New", nullptr };
    FakeMethod method = { &oldClass, "Run" };
    ProfilerInformation* before = profiler.Manager().GetMonoMethodMarker(AsMethod(method), nullptr);
    ASSERT_NE(nullptr, before);
    // A new domain reuses the address for another method.
    method.klass = &newClass;
    // The lookup goes by method address, so the changed class goes unnoticed and the old name
    // comes back until the table is cleared.
    EXPECT_STREQ("Old.Run()", profiler.Manager().GetMonoMethodMarker(AsMethod(method), nullptr)->name);
    profiler.Manager().ClearMonoMethodMarkers();
    EXPECT_STREQ("New.Run()", profiler.Manager().GetMonoMethodMarker(AsMethod(method), nullptr)->name);
    // The old marker stays valid for frames that still point at it.
    EXPECT_STREQ("Old.Run()", before->name);
}
