/*
 * Measures GPU time by chaining elapsed-time queries through a frame. BeginTimerQueriesGL starts
 * the chain, each Measure ends the running query and begins its own, and EndTimerQueriesGL ends
 * the last one, moves the started objects to the submitted list and collects them oldest first.
 * Because each result is handed to the object collected next, both lists must keep the order in
 * which the queries began. Measure needs a query already running, so it belongs between begin and
 * end.
 */
#include "Runtime/GfxDevice/opengl/TimerQueryGL.h"
#include <algorithm>
#include <deque>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// All bits set, so that 0 remains a valid elapsed time.
const UInt64 kNotAvailable = ~UInt64(0);

struct TimerQueryPoolGL
{
    GLuint names[TimerQueryGL::kPoolSize];
    int count = 0;
};

struct TimerFrameGL
{
    UInt64 lastResult = 0;
    TimerQueryGL* frameStart[3] = {};
    int nextFrameStart = 0;
    std::deque<TimerQueryGL*> started;   // oldest first
    std::deque<TimerQueryGL*> submitted; // oldest first
    bool inFrame = false;
};

TimerQueryPoolGL s_Pool;
TimerFrameGL s_Frame;

void Remove(std::deque<TimerQueryGL*>& list, TimerQueryGL* query)
{
    list.erase(std::remove(list.begin(), list.end(), query), list.end());
}
}

TimerQueryGL::TimerQueryGL() : m_Name(0), m_List(kIdle), m_Elapsed(kNotAvailable)
{
    if (s_Pool.count == 0)
    {
        gGL.glGenQueriesARB(kPoolSize, s_Pool.names);
        s_Pool.count = kPoolSize;
    }
    m_Name = s_Pool.names[--s_Pool.count];
}

TimerQueryGL::~TimerQueryGL()
{
    if (s_Pool.count == kPoolSize)
    {
        gGL.glDeleteQueriesARB(kPoolSize, s_Pool.names);
        s_Pool.count = 0;
    }
    s_Pool.names[s_Pool.count++] = m_Name;
    LeaveList();
}

// The lists hold plain pointers, so an object has to leave before it is destroyed or queued again;
// otherwise collection would reach a dead object or meet one twice.
void TimerQueryGL::LeaveList()
{
    if (m_List == kStarted)
        Remove(s_Frame.started, this);
    else if (m_List == kSubmitted)
        Remove(s_Frame.submitted, this);
    m_List = kIdle;
}

void TimerQueryGL::Restart()
{
    GetElapsed(kWaitRenderThread);
    // Beginning a query discards its earlier result, which is why a submitted one is collected
    // first.
    gGL.glBeginQueryARB(GL_TIME_ELAPSED_EXT, m_Name);
    LeaveList();
    s_Frame.started.push_back(this);
    m_List = kStarted;
    m_Elapsed = kNotAvailable;
}

void TimerQueryGL::Measure()
{
    gGL.glEndQueryARB(GL_TIME_ELAPSED_EXT);
    Restart();
}

// The oldest submitted object gets the result collected before it (its section ends at its
// measure point); its own query's result is kept for the next one.
void CollectOneTimerQueryGL()
{
    TimerQueryGL* query = s_Frame.submitted.front();
    s_Frame.submitted.pop_front();
    GLuint64EXT result = 0;
    // Asking for the result waits until the GPU has finished the query.
    gGL.glGetQueryObjectui64vEXT(query->m_Name, GL_QUERY_RESULT_ARB, &result);
    if ((result >> 32) != 0)
        gGraphicsCaps.timerQueryDisjoint = true;
    // If lastResult is 0 and queries A and B took 5 and 7, A reports 0, B reports 5, and 7 waits
    // for the next frame's start object.
    query->m_Elapsed = s_Frame.lastResult;
    s_Frame.lastResult = result;
    query->m_List = TimerQueryGL::kIdle;
}

UInt64 TimerQueryGL::GetElapsed(UInt32 flags)
{
    // With this flag a missing result reads as 0 instead of kNotAvailable; collection below may
    // still replace it.
    if ((flags & kWaitRenderThread) != 0 && m_Elapsed == kNotAvailable)
        m_Elapsed = 0;
    // Collecting stops once this object is idle. One that is only started is not in the submitted
    // list, so its value stays as it was.
    while (m_List != kIdle && !s_Frame.submitted.empty())
        CollectOneTimerQueryGL();
    return m_Elapsed;
}

void BeginTimerQueriesGL()
{
    if (!gGraphicsCaps.hasTimerQuery)
        return;
    TimerQueryGL*& start = s_Frame.frameStart[s_Frame.nextFrameStart];
    if (start == nullptr)
        start = VORNA_NEW(TimerQueryGL, kMemGfxDevice)();
    start->Restart();
    s_Frame.nextFrameStart = (s_Frame.nextFrameStart + 1) % 3;
    s_Frame.inFrame = true;
}

void EndTimerQueriesGL()
{
    if (!gGraphicsCaps.hasTimerQuery)
        return;
    gGL.glEndQueryARB(GL_TIME_ELAPSED_EXT);
    gGL.glFlush();
    for (TimerQueryGL* query : s_Frame.started)
    {
        query->m_List = TimerQueryGL::kSubmitted;
        s_Frame.submitted.push_back(query);
    }
    s_Frame.started.clear();
    while (!s_Frame.submitted.empty())
        CollectOneTimerQueryGL();
    s_Frame.inFrame = false;
}

bool IsTimerQueryFrameOpenGL()
{
    return s_Frame.inFrame;
}

int GetPooledTimerQueryNameCountGL()
{
    return s_Pool.count;
}

const TimerQueryGL* GetNextFrameStartTimerQueryGL()
{
    return s_Frame.frameStart[s_Frame.nextFrameStart];
}

void ReleaseTimerQueriesGL()
{
    if (s_Frame.inFrame)
        EndTimerQueriesGL();
    // The objects go before the pool because their destructors put their names back into it, and
    // the deletion below then covers those names.
    for (TimerQueryGL*& start : s_Frame.frameStart)
        if (start != nullptr)
        {
            VORNA_DELETE(start, kMemGfxDevice);
            start = nullptr;
        }
    s_Frame.nextFrameStart = 0;
    s_Frame.lastResult = 0;
    s_Frame.inFrame = false;
    if (s_Pool.count != 0)
        gGL.glDeleteQueriesARB(s_Pool.count, s_Pool.names);
    s_Pool.count = 0;
}
