#pragma once
// Player-loop frames for the coroutine and invoke tests: a clock that advances one second
// and grants one fixed step per frame, and a marker "@<mask>" in the script log before
// each delayed-call pass, so a logged step shows the pass that ran it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Mono/MonoTestEnvironment.h"

class FrameClockTest : public testing::Test
{
protected:
    typedef std::vector<std::string> Log;

    ScriptWorld world;

    void SetUp() override
    {
        s_Frame = 0;
        s_Time = 0.0;
        s_FixedStepsLeft = 0;
        m_Objects = GetPlayerLoopServices().objects;
        m_Time = GetPlayerLoopServices().time;
        s_UpdateDelayedCalls = m_Objects.updateDelayedCalls;
        PlayerLoopObjectServices objects = m_Objects;
        objects.updateDelayedCalls = &MarkedPass;
        SetPlayerLoopServices(objects);
        PlayerLoopTimeServices time;
        time.update = &AdvanceFrame;
        time.stepFixedTime = &StepFixedTime;
        SetPlayerLoopServices(time);
        DelayedCallTimeServices clock;
        clock.getCurTime = [] { return s_Time; };
        clock.getFrameCount = [] { return s_Frame; };
        SetDelayedCallTimeServices(clock);
    }

    void TearDown() override
    {
        world.DestroyAll();
        SetPlayerLoopServices(m_Objects);
        SetPlayerLoopServices(m_Time);
        SetDelayedCallTimeServices(DelayedCallTimeServices());
    }

    // One frame with the end-of-frame pass (batch mode: nothing is drawn).
    static void Frame() { PlayerLoop(true, true); }

    // The script log since the last call, keeping only markers of passes that ran something
    // (an entry other than a marker or a FixedUpdate, Update or LateUpdate line follows).
    static Log Take()
    {
        Log all = ScriptLog();
        ScriptLog().clear();
        Log kept;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i][0] != '@' || (i + 1 < all.size() && !IsFrameEntry(all[i + 1])))
                kept.push_back(all[i]);
        return kept;
    }

    MonoBehaviour* NewBehaviour(const char* className, bool activate = true)
    {
        Vorna::GameObject* go = world.MakeGameObject(className, activate);
        return world.AddBehaviour(*go, world.MakeScript(className));
    }

    // Runs Start and the first Update, then forgets what they logged.
    MonoBehaviour* StartedBehaviour(const char* className)
    {
        MonoBehaviour* behaviour = NewBehaviour(className);
        Frame();
        Take();
        return behaviour;
    }

private:
    static bool IsFrameEntry(const std::string& entry)
    {
        return entry[0] == '@' || entry == "FixedUpdate" || entry == "Update" || entry == "LateUpdate";
    }
    static void MarkedPass(int mask)
    {
        ScriptLog().push_back("@" + std::to_string(mask));
        s_UpdateDelayedCalls(mask);
    }
    static void AdvanceFrame()
    {
        ++s_Frame;
        s_Time += 1.0;
        s_FixedStepsLeft = 1;
    }
    static bool StepFixedTime() { return s_FixedStepsLeft-- > 0; }

    static inline int s_Frame = 0;
    static inline double s_Time = 0.0;
    static inline int s_FixedStepsLeft = 0;
    static inline void (*s_UpdateDelayedCalls)(int) = nullptr;
    PlayerLoopObjectServices m_Objects;
    PlayerLoopTimeServices m_Time;
};
