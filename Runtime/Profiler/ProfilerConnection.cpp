#include "Runtime/Profiler/ProfilerConnection.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Profiler/ProfilerFrameData.h"

namespace
{
ProfilerConnection* s_ProfilerConnection = nullptr;
}

void ProfilerConnection::Initialize(SendMessageFn send)
{
    if (s_ProfilerConnection == nullptr)
        s_ProfilerConnection = VORNA_NEW(ProfilerConnection, kMemProfiler)(send);
}

void ProfilerConnection::Cleanup()
{
    VORNA_DELETE(s_ProfilerConnection, kMemProfiler);
    s_ProfilerConnection = nullptr;
}

ProfilerConnection* ProfilerConnection::Get() { return s_ProfilerConnection; }

void ProfilerConnection::SendFrame(const ProfilerFrameData& frame)
{
    if (m_Send == nullptr)
        return;
    dynamic_array<UInt32> record(kMemDynamicArray);
    WriteFrameRecord(frame, record);
    if (record.size() >= size_t(kMaxFrameRecordWords))
        return;
    m_Send(m_Peer, kFrameMessage, record.data(), UInt32(record.size() * sizeof(UInt32)));
}
