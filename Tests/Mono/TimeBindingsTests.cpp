// VornaEngine.Time from scripts over player-loop frames driven by a real time manager on
// an injected clock: which clock each pass sees, the setters' limits, the guard.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<std::string> Log;

// The injected real-time clock; frames move it by hand.
double s_Now = 0.0;
double Clock() { return s_Now; }
void Sleep(double seconds) { s_Now += seconds; }

class TimeBindingsTest : public testing::Test
{
protected:
    ScriptWorld world;
    TimeManager* manager = nullptr;

    void SetUp() override
    {
        m_Time = GetPlayerLoopServices().time;
        m_Levels = GetLevelLoadingServices();
        manager = static_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
        SetManagerPtrInContext(ManagerContext::kTimeManager, manager);
        InstallTimeManagerPlayerLoopServices();
        s_Now = 10.0;
        manager->SetClock(&Clock, &Sleep);
        manager->ResetTime();
    }
    void TearDown() override
    {
        world.DestroyAll();
        SetPlayerLoopServices(m_Time);
        SetLevelLoadingServices(m_Levels);
        SetDelayedCallTimeServices(DelayedCallTimeServices());
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(manager);
    }

    // One frame after the real clock moved by the given seconds.
    static void Frame(double realSeconds)
    {
        s_Now += realSeconds;
        PlayerLoop(true, false);
    }
    static Log Take()
    {
        Log log = ScriptLog();
        ScriptLog().clear();
        return log;
    }
    MonoObject* Invoke(const char* name, void** arguments = nullptr)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        MonoMethod* method = mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", "TimeCalls"), name, -1);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    float FloatCall(const char* name, float argument)
    {
        void* arguments[] = { &argument };
        MonoObject* result = Invoke(name, arguments);
        return result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : -1.0f;
    }
    float FloatCall(const char* name)
    {
        MonoObject* result = Invoke(name);
        return result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : -1.0f;
    }
    int IntCall(const char* name, int argument)
    {
        void* arguments[] = { &argument };
        MonoObject* result = Invoke(name, arguments);
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }

private:
    PlayerLoopTimeServices m_Time;
    LevelLoadingServices m_Levels;
};

TEST_F(TimeBindingsTest, FixedUpdateSeesTheFixedClockAndUpdateTheFrameClock)
{
    world.AddBehaviour(*world.MakeGameObject("Clock"), world.MakeScript("ClockProbe"));
    // The first frame after the reset does not move the clock (its delta is the default
    // 0.02) and runs the one fixed step at 0; the second moves by 0.02 and runs the step at
    // 0.02. Both frames' deltas equal the fixed one.
    Frame(0.05);
    EXPECT_EQ(Take(), (Log{ "F True True", "U 1 True" }));
    Frame(0.05);
    EXPECT_EQ(Take(), (Log{ "F True True", "U 2 True" }));
    // From then on the frame follows the real clock: 0.07, so the steps at 0.04 and 0.06 are
    // due, and the frame delta (0.05) is not the fixed delta.
    Frame(0.05);
    EXPECT_EQ(Take(), (Log{ "F True True", "F True True", "U 3 False" }));
    EXPECT_FLOAT_EQ(FloatCall("Now"), 0.07f);
    EXPECT_FLOAT_EQ(FloatCall("SinceLevelLoad"), 0.07f);
    EXPECT_FLOAT_EQ(FloatCall("RealTime"), 0.15f);
}

TEST_F(TimeBindingsTest, TheSettersKeepTheManagersLimits)
{
    struct Case { const char* call; float value; float stored; };
    const Case cases[] = {
        { "FixedDeltaTime", 20.0f, 10.0f },
        { "FixedDeltaTime", 0.0f, 0.0001f },
        { "FixedDeltaTime", 0.05f, 0.05f },
        // Never below the fixed timestep (0.05 now).
        { "MaximumDeltaTime", 0.01f, 0.05f },
        { "MaximumDeltaTime", 0.5f, 0.5f },
        { "TimeScale", 2.0f, 2.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FloatCall(c.call, c.value), c.stored) << c.call << " " << c.value;
    // A fixed timestep above the maximum raises the maximum with it.
    FloatCall("FixedDeltaTime", 0.8f);
    EXPECT_FLOAT_EQ(manager->GetMaximumDeltaTime(), 0.8f);

    LogCapture capture;
    EXPECT_FLOAT_EQ(FloatCall("TimeScale", 150.0f), 2.0f);
    EXPECT_TRUE(capture.Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100.")) << capture.Text();
    EXPECT_EQ(IntCall("CaptureFramerate", -5), -5);
}

TEST_F(TimeBindingsTest, AZeroScaleStopsTheFrameClock)
{
    Frame(0.05);
    Frame(0.05);
    Frame(0.05);
    const float before = FloatCall("Now");
    EXPECT_FLOAT_EQ(before, 0.07f);
    EXPECT_FLOAT_EQ(FloatCall("TimeScale", 0.0f), 0.0f);
    Frame(0.05);
    Frame(0.05);
    EXPECT_FLOAT_EQ(FloatCall("Now"), before);
    EXPECT_EQ(manager->GetFrameCount(), 5);
}

TEST_F(TimeBindingsTest, ANegativeCaptureRateActsAsNoCapture)
{
    Frame(0.05);
    Frame(0.05);
    // Capture at 10 per second: a frame moves by exactly 0.1, whatever the real time.
    IntCall("CaptureFramerate", 10);
    Frame(0.05);
    EXPECT_FLOAT_EQ(FloatCall("Now"), 0.12f);
    // At -5 the frame moves by the real 0.05 again.
    IntCall("CaptureFramerate", -5);
    Frame(0.05);
    EXPECT_FLOAT_EQ(FloatCall("Now"), 0.17f);
}

TEST_F(TimeBindingsTest, AnotherThreadIsRefusedWithTheGuardsText)
{
    const std::string guard = "get_time  can only be called from the main thread.\n"
                              "Constructors and field initializers will be executed from the loading thread when "
                              "loading a scene.\nDon't use this function in the constructor or field initializers, "
                              "instead move initialization code to the Awake or Start function.";
    LogCapture capture;
    MonoObject* result = Invoke("TimeOnAnotherThread");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str()), "ArgumentException:" + guard);
    EXPECT_TRUE(capture.Contains(guard.c_str())) << capture.Text();
}
}
