#pragma once
// GPU timer queries of the desktop OpenGL device. Only one time-elapsed query can run at a time,
// so measure points chain them: each ends the running query and begins its object's own; an
// object reports the result of the query that ended at its measure point (the GPU time of the
// section it closes). Each frame starts with one of three frame-start objects, and the queries
// of a frame are collected when it ends. Query names come from a pool of 128.
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

class TimerQueryGL : public GfxTimerQuery
{
public:
    enum { kPoolSize = 128 };
    // Which list the object is in.
    enum ListState { kIdle = 0, kStarted, kSubmitted };

    // Takes a name from the pool (filled with 128 new names when empty).
    TimerQueryGL();
    // Returns the name to the pool (a full pool is deleted first); leaves its list.
    ~TimerQueryGL() override;
    void Measure() override;
    UInt64 GetElapsed(UInt32 flags) override;

    // Collects the previous measurement, begins this object's query and makes it the newest started one.
    void Restart();
    GLuint GetName() const { return m_Name; }
    ListState GetListState() const { return m_List; }

private:
    friend void CollectOneTimerQueryGL();
    friend void EndTimerQueriesGL();
    void LeaveList();

    GLuint m_Name;
    ListState m_List;
    UInt64 m_Elapsed;
};

// Device operations: a frame of timer queries (nothing without hasTimerQuery).
void BeginTimerQueriesGL();
void EndTimerQueriesGL();
// True between BeginTimerQueriesGL and EndTimerQueriesGL.
bool IsTimerQueryFrameOpenGL();
// The names in the pool now.
int GetPooledTimerQueryNameCountGL();
// The frame-start object the next BeginTimerQueriesGL restarts (null before its first use).
const TimerQueryGL* GetNextFrameStartTimerQueryGL();
// Ends a frame in progress, destroys the frame-start objects and deletes the pooled names (the
// names belong to the context that goes away with the device).
void ReleaseTimerQueriesGL();
