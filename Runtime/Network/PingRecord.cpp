#include "Runtime/Network/PingRecord.h"
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::atomic<const IcmpEchoFunctions*> s_PingIcmpEchoFunctions{nullptr};
constexpr size_t kPingPayloadBytes = 56;
constexpr unsigned kPingTimeoutMs = 1000;
}

PingRecord::PingRecord(const char* address) : m_Time(-1), m_IsDone(false), m_Address(address != nullptr ? address : ""), m_References(1) {}

int PingRecord::GetTime()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Time;
}

void PingRecord::SetTime(int timeMs)
{
    Mutex::AutoLock lock(m_Lock);
    m_Time = timeMs;
}

bool PingRecord::GetIsDone()
{
    Mutex::AutoLock lock(m_Lock);
    return m_IsDone;
}

void PingRecord::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Lock);
    m_IsDone = done;
}

EngineString PingRecord::GetAddress()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Address;
}

void PingRecord::AddReference()
{
    Mutex::AutoLock lock(m_Lock);
    ++m_References;
}

void PingRecord::Release()
{
    bool last;
    {
        Mutex::AutoLock lock(m_Lock);
        last = --m_References == 0;
    }
    // The lock is left before the record (and its lock) goes.
    if (last)
        VORNA_DELETE(this, kMemNetwork);
}

void SetPingIcmpEchoFunctions(const IcmpEchoFunctions* functions) { s_PingIcmpEchoFunctions.store(functions); }

void* PingThread(void* data)
{
    PingRecord* record = static_cast<PingRecord*>(data);
    record->SetTime(-1);
    record->SetIsDone(false);
    const IcmpEchoFunctions* loaded = s_PingIcmpEchoFunctions.load();
    const IcmpEchoFunctions& icmp = loaded != nullptr ? *loaded : GetSocketIcmpEchoFunctions();
    if (icmp.createFile == nullptr || icmp.closeHandle == nullptr || icmp.sendEcho == nullptr)
    {
        LogPrintf("Failed to get proc addr info for ICMP functions.");
        record->Release();
        return nullptr;
    }
    in_addr address = {};
    inet_pton(AF_INET, record->GetAddress().c_str(), &address);
    const int handle = icmp.createFile();
    if (handle < 0)
        LogPrintf("Ping: Error creating icmp handle\n");
    else
    {
        char payload[kPingPayloadBytes];
        std::memset(payload, 'X', sizeof(payload));
        int roundTripMs = -1;
        if (icmp.sendEcho(handle, address.s_addr, payload, sizeof(payload), kPingTimeoutMs, roundTripMs))
        {
            record->SetIsDone(true);
            record->SetTime(roundTripMs);
        }
        else
            LogPrintf("Ping: Error performing ICMP transmission. Possibly because of a timeout\n");
        icmp.closeHandle(handle);
    }
    record->Release();
    return nullptr;
}
