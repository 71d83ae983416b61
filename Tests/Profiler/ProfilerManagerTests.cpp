/*
 * Runs whole profiler frames on the test's own thread and checks what the manager hands to the
 * frame-finished callback. A ScopedProfiler starts a new profiler and empties the static frame
 * list, the test opens and closes markers between BeginFrame and EndFrame, and the finished frame
 * is then read back as copied rows. A dropped frame shows up as a missing entry in that list, so
 * several tests check the list's size and count the logged messages. The marker look-up tests need
 * no frame and question the manager directly.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Tests/Profiler/ProfilerTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
ProfilerInformation gA("Test.A", kProfilerRender);
ProfilerInformation gB("Test.B", kProfilerPhysics);
ProfilerInformation gC("Test.C", kProfilerAudio);
ProfilerInformation gD("Test.D", kProfilerAI);
ProfilerInformation gE("Test.E", kProfilerOther);

// Matches by substring, so text that the log puts around a message does not matter. A line counts
// once however often it holds the text.
int CountLines(const LogCapture& log, const char* text)
{
    int n = 0;
    for (const CapturedLine& line : log.Lines())
        if (line.text.find(text) != std::string::npos)
            ++n;
    return n;
}

const char* const kNonMatching = "Non matching Profiler.EndSample (BeginSample and EndSample count must match)";
const char* const kTooMany = "Too many Profiler.BeginSample (BeginSample and EndSample count must match)";
const char* const kOutOfSamples = "The profiler has run out of samples for this frame. This frame will be skipped.";
}

// The calls build the tree root { A { B, C { D } }, E }, and the manager adds "Overhead" as the
// root's last child.
TEST(ProfilerManager, FrameSamplesAreInPreOrderWithChildCountsAndOverhead)
{
    ScopedProfiler profiler;
    profiler.BeginFrame();
    profiler_begin(&gA, nullptr);
    profiler_begin(&gB, nullptr);
    profiler_end();
    profiler_begin(&gC, nullptr);
    profiler_begin(&gD, nullptr);
    profiler_end();
    profiler_end();
    profiler_end();
    profiler_begin(&gE, nullptr);
    profiler_end();
    profiler.EndFrame();

    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    const char* names[] = { "", "Test.A", "Test.B", "Test.C", "Test.D", "Test.E", "Overhead" };
    // The counts cover direct children only: 3 for the root (A, E, "Overhead"), 2 for A (B, C) and
    // 1 for C (D). Pre-order plus these counts is enough to rebuild the tree, so both must be
    // right.
    const UInt32 children[] = { 3, 2, 0, 1, 0, 0, 0 };
    ASSERT_EQ(7u, f.samples.size());
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(names[i], f.samples[i].name) << i;
        EXPECT_EQ(children[i], f.samples[i].childCount) << i;
    }
    EXPECT_EQ(int(kProfilerPhysics), f.samples[2].group);
    EXPECT_EQ(int(kProfilerOverhead), f.samples[6].group);
    // "Overhead" is what the other top-level samples leave of the root's time.
    const SInt64 rest = SInt64(f.samples[0].time) - f.samples[1].time - f.samples[5].time;
    // The subtraction is signed, so samples that add up to more than the root give a negative
    // rest, not a huge unsigned one. Times of 100, 70 and 20 leave 10; times of 100, 70 and 31
    // leave -1, which must be recorded as 0.
    EXPECT_EQ(rest < 0 ? 0 : rest, SInt64(f.samples[6].time));
    // Not an equality: A also spends time of its own between its children.
    EXPECT_GE(f.samples[1].time, f.samples[2].time + f.samples[3].time);
}

TEST(ProfilerManager, BrokenFramesAreDroppedWithOneMessage)
{
    // The ends are compared with the begins, the root not counted. One begin and three ends close
    // the sample and then hit the root twice, yet a single message is expected, since a broken
    // frame reports only once.
    struct Case
    {
        const char* what;
        int begins;  // begins before the ends
        int ends;
        // Null means that the frame is dropped without a message.
        const char* message;
    } cases[] = {
        { "root without children", 0, 0, nullptr },
        { "end with only the root open", 0, 2, kNonMatching },
        { "begin open at the frame's end", 2, 1, kTooMany },
        { "end without begin after a sample", 1, 3, kNonMatching },
    };
    for (const Case& c : cases)
    {
        // Made inside the loop, so that every case starts with an empty frame list and a profiler
        // that no earlier case has touched.
        ScopedProfiler profiler;
        LogCapture log;
        profiler.BeginFrame();
        for (int i = 0; i < c.begins; ++i)
            profiler_begin(&gA, nullptr);
        for (int i = 0; i < c.ends; ++i)
            profiler_end();
        profiler.EndFrame();
        EXPECT_TRUE(ScopedProfiler::frames.empty()) << c.what;
        // The case's own message must appear exactly once and the other not at all; with a null
        // message both counts must be 0.
        for (const char* text : { kNonMatching, kTooMany })
            EXPECT_EQ(c.message != nullptr && std::string(c.message) == text ? 1 : 0, CountLines(log, text)) << c.what;

        // The next frame starts clean.
        profiler.BeginFrame();
        profiler_begin(&gB, nullptr);
        profiler_end();
        profiler.EndFrame();
        ASSERT_EQ(1u, ScopedProfiler::frames.size()) << c.what;
        // The root, Test.B and "Overhead": nothing of the broken frame leaks into this one.
        EXPECT_EQ(3u, ScopedProfiler::frames[0].samples.size()) << c.what;
    }
}

TEST(ProfilerManager, RunningOutOfSamplesDropsTheFrameWithOneMessage)
{
    // The root, 524,285 samples and "Overhead" fill all but the last record: that
    // still fits. One more, whether it is a sample or leaves no room for "Overhead", does not.
    for (int extra : { 0, 1, 2, 5 })
    {
        ScopedProfiler profiler;
        LogCapture log;
        profiler.BeginFrame();
        // With extra at 0 this is 524,285 samples, which makes 524,287 records with the root and
        // "Overhead". With extra at 1 "Overhead" would need the very last record, and the frame is
        // dropped. The larger values go on calling after the space is used up and must not log
        // again.
        const int count = ProfilerManager::kSampleCapacity - 3 + extra;
        for (int i = 0; i < count; ++i)
        {
            // Begins and ends stay balanced, so running out of records is the only reason left for
            // dropping the frame.
            profiler_begin(&gA, nullptr);
            profiler_end();
        }
        profiler.EndFrame();
        EXPECT_EQ(extra == 0 ? 1u : 0u, ScopedProfiler::frames.size()) << extra;
        EXPECT_EQ(extra == 0 ? 0 : 1, CountLines(log, kOutOfSamples)) << extra;
    }
}

TEST(ProfilerManager, RegionsNestOnceAndSamplesOutsideAreNotRecorded)
{
    ScopedProfiler profiler;
    ProfilerManager& m = profiler.Manager();
    // Calls the manager's steps one by one instead of BeginFrame, which would enter the region at
    // once and leave no room for a sample before it.
    m.StartNewFrame();
    EXPECT_FALSE(m.IsActive());
    profiler_begin(&gE, nullptr);  // before the region: not recorded
    profiler_end();
    m.EnterRegion(kProfilerPlayerLoopRegion);
    m.EnterRegion(kProfilerPlayerLoopRegion);
    profiler_begin(&gA, nullptr);
    profiler_end();
    m.LeaveRegion(kProfilerPlayerLoopRegion);
    EXPECT_TRUE(m.IsActive());  // the inner leave does not end the region
    profiler_begin(&gB, nullptr);
    profiler_end();
    // This second leave matches the first enter and ends the region.
    m.LeaveRegion(kProfilerPlayerLoopRegion);
    EXPECT_FALSE(m.IsActive());
    EXPECT_FALSE(IsProfilerActive());
    profiler_begin(&gC, nullptr);
    profiler_end();
    m.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    // The root, A, B and "Overhead"; E and C fell outside the region.
    ASSERT_EQ(4u, f.samples.size());
    EXPECT_EQ("Test.A", f.samples[1].name);
    EXPECT_EQ("Test.B", f.samples[2].name);
    EXPECT_EQ("Overhead", f.samples[3].name);
}

TEST(ProfilerManager, NotRequestedFramesRecordNothing)
{
    ScopedProfiler profiler;
    // ScopedProfiler enables the manager in its constructor, so this has to come before the frame
    // starts.
    profiler.Manager().SetEnabled(false);
    profiler.BeginFrame();
    EXPECT_FALSE(IsProfilerActive());
    profiler_begin(&gA, nullptr);
    profiler_end();
    profiler.EndFrame();
    EXPECT_TRUE(ScopedProfiler::frames.empty());
    // The requested region flags stay set while the manager is disabled; enabling is a separate
    // switch.
    EXPECT_EQ(UInt32(kProfilerPlayerLoopRegion), profiler.Manager().GetRequestedFlags());
}

TEST(ProfilerManager, GarbageCollectionInsideARegionBecomesAChildOfTheInnermostSample)
{
    ScopedProfiler profiler;
    ProfilerManager& m = profiler.Manager();
    m.StartNewFrame();
    // Collected outside the region: discarded when the region is entered.
    m.GarbageCollectionStarted();
    m.GarbageCollectionFinished();
    m.EnterRegion(kProfilerPlayerLoopRegion);
    profiler_begin(&gA, nullptr);
    // This collection ends while A is the innermost open sample and before B begins, so it must
    // become A's first child, ahead of B.
    m.GarbageCollectionStarted();
    m.GarbageCollectionFinished();
    profiler_begin(&gB, nullptr);
    profiler_end();
    profiler_end();
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    // Exactly one, though two collections ran: the one before the region has left no sample.
    EXPECT_EQ(1, std::count_if(f.samples.begin(), f.samples.end(), [](const RecordedSample& s) { return s.name == "GC.Collect"; }));
    const int a = FindSample(f, "Test.A");
    const std::vector<int> children = ChildrenOf(f, a);
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ("GC.Collect", f.samples[children[0]].name);
    EXPECT_EQ(int(kProfilerGC), f.samples[children[0]].group);
    EXPECT_EQ("Test.B", f.samples[children[1]].name);
}

TEST(ProfilerManager, ManagedAllocationsAreRecordedWithTheirSampleAndSize)
{
    ScopedProfiler profiler;
    profiler.BeginFrame();
    // Only the root is open here, so the allocation belongs to sample 0.
    profiler.Manager().AddManagedAllocation(24);
    profiler_begin(&gA, nullptr);
    profiler.Manager().AddManagedAllocation(1000);
    profiler_end();
    profiler.EndFrame();
    profiler.Manager().AddManagedAllocation(8);  // between frames: ignored
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    ASSERT_EQ(2u, f.managedAllocations.size());
    EXPECT_EQ(0u, f.managedAllocations[0].sampleIndex);
    EXPECT_EQ(24u, f.managedAllocations[0].size);
    EXPECT_EQ(UInt32(FindSample(f, "Test.A")), f.managedAllocations[1].sampleIndex);
    EXPECT_EQ(1000u, f.managedAllocations[1].size);
}

TEST(ProfilerManager, ThreadSafeSamplesFromOtherThreadsAreIgnored)
{
    ScopedProfiler profiler;
    profiler.BeginFrame();
    // Stays open while the other thread runs, so that a stray end from there would have something
    // to close.
    profiler_begin_thread_safe(&gA, nullptr);
    std::thread other([&profiler] {
        profiler_begin_thread_safe(&gB, nullptr);
        profiler_end_thread_safe();
        profiler_end_thread_safe();  // would close the main thread's sample
        profiler.Manager().AddManagedAllocation(16);
    });
    // Joining here fixes the order: the other thread's calls all fall between the begin of A and
    // the begin of C.
    other.join();
    profiler_begin_thread_safe(&gC, nullptr);
    profiler_end_thread_safe();
    profiler_end_thread_safe();
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    ASSERT_EQ(4u, f.samples.size());
    EXPECT_EQ("Test.A", f.samples[1].name);
    // C is A's child, so A was still open after the other thread's two ends.
    EXPECT_EQ(1u, f.samples[1].childCount);
    EXPECT_EQ("Test.C", f.samples[2].name);
    EXPECT_TRUE(f.managedAllocations.empty());
}

TEST(ProfilerManager, ScriptSamplesByNameShareOneMarkerPerName)
{
    ScopedProfiler profiler;
    ProfilerManager& m = profiler.Manager();
    // Called before BeginFrame, so no region has been entered and the sample must not appear among
    // the four rows below.
    m.BeginSampleDynamic("My Sample", nullptr);  // not active: nothing
    profiler.BeginFrame();
    std::string name = "My Sample";
    m.BeginSampleDynamic(name.c_str(), nullptr);
    m.EndSample(GetHighResolutionTicks());
    // Names are copied into the rows when the frame ends, after this change, so a marker that
    // merely pointed at the buffer would be recorded as "Xy Sample".
    name[0] = 'X';  // the marker keeps its own copy
    m.BeginSampleDynamic("My Sample", nullptr);
    m.EndSample(GetHighResolutionTicks());
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    ASSERT_EQ(4u, f.samples.size());
    EXPECT_EQ("My Sample", f.samples[1].name);
    EXPECT_EQ("My Sample", f.samples[2].name);
    EXPECT_EQ(int(kProfilerScripts), f.samples[1].group);
}

TEST(ProfilerManager, MarkersByNameFindTheStaticMarkerOrMakeOne)
{
    ScopedProfiler profiler;
    ProfilerManager& m = profiler.Manager();
    // The look-up returns the address of the static marker itself, not a copy.
    EXPECT_EQ(&gD, m.FindOrCreateMarker("Test.D"));
    std::string dynamicName = "Test.NotStatic";
    ProfilerInformation* made = m.FindOrCreateMarker(dynamicName.c_str());
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("Test.NotStatic", made->name);
    EXPECT_EQ(int(kProfilerOther), made->group);
    // The literal and dynamicName are different buffers with equal text, so the match is made on
    // the characters.
    EXPECT_EQ(made, m.FindOrCreateMarker("Test.NotStatic"));
    // The new marker is known to the manager only and does not join the static markers.
    EXPECT_EQ(nullptr, ProfilerInformation::FindStatic("Test.NotStatic"));
}

TEST(ProfilerManager, MethodMarkersLiveInBlocksAndNamesAreCut)
{
    ScopedProfiler profiler;
    // Longer than the 255 characters that a method marker keeps, so the name must be cut.
    const std::string longName(300, 'x');
    ProfilerInformation* marker = profiler.Manager().CreateMethodMarker(longName.c_str());
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(255u, std::strlen(marker->name));
    EXPECT_EQ(int(kProfilerScripts), marker->group);
    EXPECT_EQ(1, marker->flags);
    EXPECT_EQ(nullptr, marker->traceHandle.load());
    // Enough markers to need more than one block; each keeps its name.
    std::vector<ProfilerInformation*> markers;
    // The number goes in front because the cut removes the tail: "7xxx..." and "999xxx..." remain
    // distinguishable.
    for (int i = 0; i < 1000; ++i)
        markers.push_back(profiler.Manager().CreateMethodMarker((std::to_string(i) + longName).c_str()));
    for (int i = 0; i < 1000; ++i)
    {
        // Checked after all markers exist, so a later block that moved or overwrote earlier
        // markers would show here. Only the digits are compared, one character for 7 and three for
        // 999.
        EXPECT_EQ(0, std::strncmp(markers[i]->name, std::to_string(i).c_str(), std::to_string(i).size())) << i;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(markers[i]) % alignof(ProfilerInformation)) << i;
    }
}
