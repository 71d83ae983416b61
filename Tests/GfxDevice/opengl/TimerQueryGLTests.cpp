// Timer queries of the desktop OpenGL device on Mesa: the 128-name pool, the three frame-start
// objects and the chained measurements collected at the end of a frame.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/TimerQueryGL.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

// The macro opens an if without braces and GTEST_SKIP returns from the function it is used in, so
// it has to stand in the test body itself, not in a helper whose caller would carry on. IsValid is
// asked first, so the caps count only when there is a context.
#define REQUIRE_TIMER_QUERIES(device)                                                          \
    if (!(device).IsValid() || !gGraphicsCaps.hasTimerQuery)                                   \
    GTEST_SKIP() << "Mesa's EGL gave no OpenGL context with time-elapsed queries"

TEST(TimerQueryGL, PoolGeneratesAndDeletesNamesInBlocksOf128)
{
    GLTestDevice gl;
    REQUIRE_TIMER_QUERIES(gl);
    GLGfxDevice& device = gl.Device();
    std::vector<GfxTimerQuery*> live;
    // Drain the pool (the first object fills it when it is empty).
    live.push_back(device.CreateTimerQuery());
    // An empty pool is the precondition for the next block: only then does creating one more
    // object have to generate names.
    while (GetPooledTimerQueryNameCountGL() != 0)
        live.push_back(device.CreateTimerQuery());
    {
        GLCallCounter counter;
        // With the pool at 0, this one object costs one glGenQueriesARB call for a whole block. It
        // takes one name itself, which leaves 128 - 1 = 127.
        live.push_back(device.CreateTimerQuery());
        EXPECT_EQ(1, counter.Count("glGenQueriesARB"));
        EXPECT_EQ(127, GetPooledTimerQueryNameCountGL());
    }
    while (GetPooledTimerQueryNameCountGL() != 0)
        live.push_back(device.CreateTimerQuery());
    // At least one object was live before the refill, and emptying the new block adds 128, so 129
    // is the minimum. The deletions below need that many: 128 to fill the pool and one more to
    // overflow it.
    ASSERT_GE(live.size(), 129u);

    GLCallCounter counter;
    for (int i = 0; i < 128; ++i)
    {
        device.DeleteTimerQuery(live.back());
        live.pop_back();
    }
    EXPECT_EQ(128, GetPooledTimerQueryNameCountGL());
    EXPECT_EQ(0, counter.Count("glDeleteQueriesARB"));
    // The 129th returned name finds the pool full. One call deletes the 128 names held there and
    // the new name is then the only one pooled, so the count drops from 128 to 1.
    device.DeleteTimerQuery(live.back());
    live.pop_back();
    EXPECT_EQ(1, counter.Count("glDeleteQueriesARB"));
    EXPECT_EQ(1, GetPooledTimerQueryNameCountGL());
    for (GfxTimerQuery* query : live)
        device.DeleteTimerQuery(query);
}

TEST(TimerQueryGL, FramesTakeTheThreeFrameStartObjectsInTurn)
{
    GLTestDevice gl;
    REQUIRE_TIMER_QUERIES(gl);
    GLGfxDevice& device = gl.Device();
    const TimerQueryGL* firstRound[3];
    // One whole round runs before any pointer is recorded, so the loop after it sees objects that
    // frames have already used.
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginTimerQueries();
        device.EndTimerQueries();
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        // The pointer has to be read before the frame runs, because the frame moves on to the next
        // object. After three more frames the first pointer comes round again.
        firstRound[frame] = GetNextFrameStartTimerQueryGL();
        ASSERT_NE(nullptr, firstRound[frame]);
        device.BeginTimerQueries();
        device.EndTimerQueries();
    }
    EXPECT_NE(firstRound[0], firstRound[1]);
    EXPECT_NE(firstRound[1], firstRound[2]);
    EXPECT_NE(firstRound[0], firstRound[2]);
    EXPECT_EQ(firstRound[0], GetNextFrameStartTimerQueryGL());
}

TEST(TimerQueryGL, MeasuredObjectsHoldATimeAfterTheFrameEnds)
{
    GLTestDevice gl;
    REQUIRE_TIMER_QUERIES(gl);
    GLGfxDevice& device = gl.Device();
    GfxTimerQuery* a = device.CreateTimerQuery();
    GfxTimerQuery* b = device.CreateTimerQuery();
    GfxTimerQuery* never = device.CreateTimerQuery();
    EXPECT_EQ(GfxTimerQuery::kInvalidTime, never->GetElapsed(0));
    // Flag 1 turns "not available" of an object never started into 0.
    EXPECT_EQ(0u, never->GetElapsed(GfxTimerQuery::kWaitRenderThread));

    device.BeginTimerQueries();
    a->Measure();
    gGL.glFinish();
    b->Measure();
    // A measured object stays started while the frame is open. EndTimerQueries collects the chain
    // and sets its objects back to idle, which is why the reads below get a time with flags 0,
    // without asking to wait.
    EXPECT_EQ(TimerQueryGL::kStarted, static_cast<TimerQueryGL*>(a)->GetListState());
    device.EndTimerQueries();
    EXPECT_EQ(TimerQueryGL::kIdle, static_cast<TimerQueryGL*>(a)->GetListState());
    EXPECT_EQ(TimerQueryGL::kIdle, static_cast<TimerQueryGL*>(b)->GetListState());
    EXPECT_NE(GfxTimerQuery::kInvalidTime, a->GetElapsed(0));
    EXPECT_NE(GfxTimerQuery::kInvalidTime, b->GetElapsed(0));
    EXPECT_FALSE(gGraphicsCaps.timerQueryDisjoint);
    for (GfxTimerQuery* query : {a, b, never})
        device.DeleteTimerQuery(query);
}

TEST(TimerQueryGL, FramesIssueNoCallWithoutTimerQueries)
{
    GLTestDevice gl;
    if (!gl.IsValid())
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context";
    gGraphicsCaps.hasTimerQuery = false;
    // Counting starts after the device was set up, so the total covers just the frame calls and
    // the refused creation.
    GLCallCounter counter;
    gl.Device().BeginTimerQueries();
    gl.Device().EndTimerQueries();
    EXPECT_EQ(nullptr, gl.Device().CreateTimerQuery());
    EXPECT_EQ(0, counter.Total());
    EXPECT_EQ(nullptr, GetNextFrameStartTimerQueryGL());
}

TEST(TimerQueryGL, AContextSwitchEndsTheFrameAndBeginsANewOne)
{
    GLTestDevice gl;
    REQUIRE_TIMER_QUERIES(gl);
    HWND window = gl.MakeWindow(16, 16);
    gl.Device().BeginTimerQueries();
    GLCallCounter counter;
    int samples = -1;
    // Nothing else runs between the counter and the checks, so the end and begin calls counted
    // below come from inside this context switch.
    ASSERT_NE(nullptr, CreateGLContextForWindow(window, 16, 16, 0, &samples));
    EXPECT_GE(counter.Count("glEndQueryARB"), 1);
    EXPECT_GE(counter.Count("glBeginQueryARB"), 1);
    // The switch leaves a frame open, so the EndTimerQueries that belongs to the earlier
    // BeginTimerQueries still has one to close.
    EXPECT_TRUE(IsTimerQueryFrameOpenGL());
    gl.Device().EndTimerQueries();
    EXPECT_FALSE(IsTimerQueryFrameOpenGL());
}
