/*
 * Hands timer query work from the client thread to the worker through a record that both use.
 * While the client is serializing, creation, measuring, collecting and deletion are written to the
 * command stream as a command followed by the record pointer; otherwise they act on the real query
 * directly. The record's pending flag and elapsed time are the way back: Measure raises the flag,
 * and GetElapsed takes the time only once the flag is down.
 */
#include "Runtime/GfxDevice/threaded/ThreadedTimerQuery.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

ThreadedTimerQuery::ThreadedTimerQuery(GfxClientDevice& client)
    : m_Client(client), m_Record(VORNA_NEW(TimerQueryRecord, kMemGfxThread)())
{
    if (!m_Client.IsSerializing())
    {
        m_Record->realQuery = m_Client.GetRealDevice().CreateTimerQuery();
        return;
    }
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdCreateTimerQuery);
    WriteGfxCommandField(stream, m_Record);
}

ThreadedTimerQuery::~ThreadedTimerQuery()
{
    if (!m_Client.IsSerializing())
    {
        if (m_Record->realQuery != nullptr)
            m_Client.GetRealDevice().DeleteTimerQuery(m_Record->realQuery);
        VORNA_DELETE(m_Record, kMemGfxThread);
        return;
    }
    // The record is not freed here, because earlier commands in the stream may still point to it;
    // this command comes after them.
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdDeleteTimerQuery);
    WriteGfxCommandField(stream, m_Record);
    stream.SubmitWrites();
}

void ThreadedTimerQuery::Measure()
{
    if (!m_Client.IsSerializing())
    {
        if (m_Record->realQuery != nullptr)
            m_Record->realQuery->Measure();
        return;
    }
    // Pending from the call on, not only once the worker reaches the command: until then a reused
    // query would answer its previous measurement's time.
    m_Record->pending.store(true);
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdTimerQueryMeasure);
    WriteGfxCommandField(stream, m_Record);
}

UInt64 ThreadedTimerQuery::GetElapsed(UInt32 flags)
{
    if (!m_Client.IsSerializing())
        return m_Record->realQuery != nullptr ? m_Record->realQuery->GetElapsed(flags) : kInvalidTime;
    if (!m_Record->pending.load())
    {
        const UInt64 elapsed = m_Record->elapsed.load();
        // A record that is not pending but holds kInvalidTime has no answer to give, so the call
        // goes on to ask the worker.
        if (elapsed != kInvalidTime)
            return elapsed;
    }
    CommandStreamBuffer& stream = m_Client.GetCommandStream();
    WriteGfxCommand(stream, GfxCmdTimerQueryGetElapsed);
    WriteGfxCommandField(stream, m_Record);
    WriteGfxCommandField(stream, flags);
    stream.SubmitWrites();
    if (flags & kWaitClientThread)
        m_Client.GetWorker().WaitForDone();
    // The worker stores the time before it clears pending (both sequentially consistent).
    if (m_Record->pending.load())
        return kInvalidTime;
    return m_Record->elapsed.load();
}
