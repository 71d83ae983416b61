#pragma once
// ThreadedTimerQuery: the timer query a client device hands out. Threaded, its operations become
// commands on the record the worker shares with it (the worker makes, measures, collects and frees
// the real query); same-thread, they call the real query at once.
#include "Runtime/GfxDevice/GfxTimerQuery.h"

class GfxClientDevice;
struct TimerQueryRecord;

class ThreadedTimerQuery : public GfxTimerQuery
{
public:
    explicit ThreadedTimerQuery(GfxClientDevice& client);
    // Threaded, the worker deletes the real query and frees the record.
    ~ThreadedTimerQuery() override;
    ThreadedTimerQuery(const ThreadedTimerQuery&) = delete;
    ThreadedTimerQuery& operator=(const ThreadedTimerQuery&) = delete;

    void Measure() override;
    // Threaded: a collected time at once; otherwise asks the worker to collect (waiting for it with
    // kWaitClientThread) and answers kInvalidTime while the query is still pending.
    UInt64 GetElapsed(UInt32 flags) override;

private:
    GfxClientDevice& m_Client;
    TimerQueryRecord* m_Record;
};
