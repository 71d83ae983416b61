#pragma once
// PingRecord: one ICMP ping shared by the script's Ping object and the ping thread; every field
// under the record's lock, the record freed by the last Release. PingThread runs one ping.
#include "Runtime/Network/IcmpEcho.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineString.h"

class PingRecord
{
public:
    // Time -1, not done, one reference (the creator's).
    explicit PingRecord(const char* address);

    int GetTime();
    void SetTime(int timeMs);
    bool GetIsDone();
    void SetIsDone(bool done);
    EngineString GetAddress();
    void AddReference();
    // Drops one reference; the last one deletes the record.
    void Release();

    // Only through Release.
    ~PingRecord() = default;

private:
    Mutex m_Lock;
    int m_Time;
    bool m_IsDone;
    EngineString m_Address;
    int m_References;
};

// Thread body: runs the ping of the record (a PingRecord*, whose reference the caller gave to
// the thread) and releases it. A reply sets done and the time; otherwise both stay unset.
void* PingThread(void* record);
// The ICMP layer the ping thread uses (the socket-backed one unless replaced; null restores it).
void SetPingIcmpEchoFunctions(const IcmpEchoFunctions* functions);
