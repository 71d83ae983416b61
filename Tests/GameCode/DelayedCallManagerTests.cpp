/*
 * Runs a DelayedCallManager on a clock that the tests set by hand, checking which calls run in
 * which Update, in what order, and when their user data is released. The manager reads time and
 * frame through two functions that return s_Time and s_Frame, so a test moves these and then calls
 * Update with the kind of pass. Callbacks write names to s_Log and clean-ups write to s_Cleaned.
 * Comparing the two lists shows that a cancelled or dropped call gives up its data without having
 * run.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
double s_Time = 0.0;
int s_Frame = 0;
double Time() { return s_Time; }
int Frame() { return s_Frame; }

struct Record
{
    std::vector<std::string>* log;
    std::string name;
};
std::vector<std::string> s_Log;
std::vector<std::string> s_Cleaned;

class DelayedCalls : public testing::Test
{
protected:
    void SetUp() override
    {
        // A start other than zero makes due times absolute: a call with delay 1 is due at 101.
        s_Time = 100.0;
        s_Frame = 10;
        s_Log.clear();
        s_Cleaned.clear();
        DelayedCallTimeServices clock;
        clock.getCurTime = &Time;
        clock.getFrameCount = &Frame;
        SetDelayedCallTimeServices(clock);
        m_Manager = static_cast<DelayedCallManager*>(Object::Produce(CLASS_DelayedCallManager));
        m_Object = Object::Produce(CLASS_EditorExtension);
        s_Manager = m_Manager;
    }
    // The manager goes first, while its clock functions are still installed; the default services
    // are put back last so later tests do not inherit this clock.
    void TearDown() override
    {
        DestroySingleObject(m_Manager);
        DestroySingleObject(m_Object);
        SetDelayedCallTimeServices(DelayedCallTimeServices());
    }
    // A call that logs its name (user data: a heap string freed by the clean-up).
    void Call(const char* name, float delay, int mode, float repeat = 0.0f, int object = 0)
    {
        // Object 0 stands for the fixture's own object. The manager holds the new string until it
        // calls Cleanup, which deletes it.
        m_Manager->CallDelayed(&Logged, object != 0 ? object : m_Object->GetInstanceID(), delay, new std::string(name),
                               repeat, &Cleanup, mode);
    }
    // Reads the string without freeing it, so a repeating call can log the same data many times.
    static void Logged(Object*, void* data) { s_Log.push_back(*static_cast<std::string*>(data)); }
    static void Cleanup(void* data)
    {
        // The name is copied out before the string is deleted.
        s_Cleaned.push_back(*static_cast<std::string*>(data));
        delete static_cast<std::string*>(data);
    }

    DelayedCallManager* m_Manager = nullptr;
    Object* m_Object = nullptr;
    // Static because the callbacks are plain function pointers and cannot capture the fixture.
    static DelayedCallManager* s_Manager;
};
DelayedCallManager* DelayedCalls::s_Manager = nullptr;
}

TEST_F(DelayedCalls, CallMadeDuringAnUpdateWaitsForTheNextOne)
{
    m_Manager->CallDelayed(
        [](Object* o, void*) {
            s_Log.push_back("outer");
            // Due at once, yet it must wait: if one Update also ran calls added during it, a
            // callback that keeps rescheduling itself with no delay would never let it finish.
            s_Manager->CallDelayed(&Logged, o->GetInstanceID(), 0.0f, new std::string("inner"), 0.0f, &Cleanup, 2);
        },
        m_Object->GetInstanceID(), 0.0f, nullptr, 0.0f, nullptr, 2);
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"outer"}), s_Log);
    m_Manager->Update(2);  // the late-update pass of the same frame
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), s_Log);
    EXPECT_EQ((std::vector<std::string>{"inner"}), s_Cleaned);
}

TEST_F(DelayedCalls, NextFrameModeWaitsForTheFrameCount)
{
    // Mode 10 is 8 + 2. Mode 2 alone runs in the same frame, as the previous test shows, so the
    // added 8 is what holds the call until the frame count moves. The 2 still selects the pass.
    Call("co", 0.0f, 10);
    m_Manager->Update(2);
    m_Manager->Update(4);
    EXPECT_TRUE(s_Log.empty());
    ++s_Frame;
    m_Manager->Update(4);  // wrong kind of pass
    EXPECT_TRUE(s_Log.empty());
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"co"}), s_Log);
}

TEST_F(DelayedCalls, DueTimesKindsAndEqualTimesInOrder)
{
    // Due times are 105, 101, 101 and 100.5. At 101 "end" is the most overdue, but its mode 32
    // shares no bit with Update(1), so it stays queued without blocking "a" and "b", which run in
    // the order they were added.
    Call("later", 5.0f, 3);
    Call("a", 1.0f, 3);
    Call("b", 1.0f, 3);
    Call("end", 0.5f, 32);
    s_Time = 101.0;
    m_Manager->Update(1);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s_Log);
    m_Manager->Update(32);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "end"}), s_Log);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    m_Manager->ClearAll();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "end", "later"}), s_Cleaned);
}

TEST_F(DelayedCalls, CancellingTheNextRecordInsideACallbackSkipsNoOther)
{
    struct Cancel
    {
        static void Run(Object* o, void*)
        {
            s_Log.push_back("canceller");
            // "next", "after" and "last" share object and callback, so the predicate on the user
            // data is what singles one out. "next" directly follows the running call, so an Update
            // that had already stored its position would be left with a removed record.
            s_Manager->CancelCallDelayed(o->GetInstanceID(), &Logged,
                                         [](void* data, void*) { return *static_cast<std::string*>(data) == "next"; },
                                         nullptr);
        }
    };
    m_Manager->CallDelayed(&Cancel::Run, m_Object->GetInstanceID(), 1.0f, nullptr, 0.0f, nullptr, 2);
    Call("next", 1.0f, 2);
    Call("after", 1.0f, 2);
    Call("last", 2.0f, 2);
    s_Time = 105.0;
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"canceller", "after", "last"}), s_Log);
    EXPECT_EQ((std::vector<std::string>{"next", "after", "last"}), s_Cleaned);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCalls, GoneObjectDropsTheCallAndRunsItsCleanup)
{
    Object* other = Object::Produce(CLASS_EditorExtension);
    const int id = other->GetInstanceID();
    Call("orphan", 1.0f, 2, 0.0f, id);
    // A null predicate accepts any user data.
    EXPECT_TRUE(m_Manager->HasDelayedCall(id, &Logged, nullptr, nullptr));
    DestroySingleObject(other);
    s_Time = 102.0;
    m_Manager->Update(2);
    EXPECT_TRUE(s_Log.empty());
    EXPECT_EQ((std::vector<std::string>{"orphan"}), s_Cleaned);
}

TEST_F(DelayedCalls, RepeatingCallRunsOncePerPass)
{
    // Due at 101 and then every 0.25 s, the call is 36 intervals behind at 110. It still runs once
    // per Update with no catching up, and its one string is cleaned up at the cancel, not after
    // each run.
    Call("tick", 1.0f, 2, 0.25f);
    s_Time = 110.0;  // many intervals overdue
    m_Manager->Update(2);
    m_Manager->Update(2);
    EXPECT_EQ(2u, s_Log.size());
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    m_Manager->CancelCallDelayed(m_Object->GetInstanceID(), &Logged, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"tick"}), s_Cleaned);
}

TEST_F(DelayedCalls, RepeatRateBelowTheClockResolutionDoesNotSpin)
{
    // At t = 100000 a float cannot resolve 1e-6 s: both copies land at the same time,
    // after each other; each must run once in the Update, not forever.
    s_Time = 100000.0;
    // Floats between 65536 and 131072 are 1/128 s apart, so adding 1e-6 leaves the due time
    // unchanged.
    Call("x", 1.0f, 2, 1e-6f);
    Call("y", 1.0f, 2, 1e-6f);
    s_Time = 100002.0;
    m_Manager->Update(2);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), s_Log);
    m_Manager->Update(2);
    EXPECT_EQ(4u, s_Log.size());
    m_Manager->ClearAll();
}

TEST_F(DelayedCalls, CancelByTwoCallbacks)
{
    Call("one", 1.0f, 2);
    // Same object but another callback, so cancelling by &Logged must leave this call queued.
    m_Manager->CallDelayed([](Object*, void*) {}, m_Object->GetInstanceID(), 1.0f, nullptr, 0.0f, nullptr, 2);
    m_Manager->CancelCallDelayed2(m_Object->GetInstanceID(), &Logged, nullptr);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    EXPECT_EQ((std::vector<std::string>{"one"}), s_Cleaned);
}
