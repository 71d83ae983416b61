/*
 * Links the profiler to a message transport that is handed in as function pointers. Initialize
 * stores that link in a single object and registers static callbacks, and those that need the
 * object find it through the file's pointer and test it first. Connecting or enabling picks the
 * peer, and later traffic depends on that choice: snapshot requests are answered for the peer
 * alone and finished frames are addressed to it. Cleanup undoes the registrations, then deletes
 * the object.
 */
#include "Runtime/Profiler/ProfilerConnection.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include <cstring>
#include "Runtime/Profiler/MemorySnapshot.h"
#include "Runtime/Profiler/ProfilerFrameData.h"
#include "Runtime/Profiler/ProfilerManager.h"

namespace
{
ProfilerConnection* s_ProfilerConnection = nullptr;

void ProfilerConnectionIgnoreMessage(const void*, UInt32, UInt32) {}
}

void ProfilerConnection::Initialize(const HostLink& link)
{
    if (s_ProfilerConnection != nullptr)
        return;
    s_ProfilerConnection = VORNA_NEW(ProfilerConnection, kMemProfiler)(link);
    if (link.registerConnectCallback)
        link.registerConnectCallback(&OnConnect);
    if (link.registerMessageHandler)
    {
        link.registerMessageHandler(kEnableProfilerMessage, &HandleEnableProfiler);
        link.registerMessageHandler(kMemorySnapshotRequestMessage, &HandleMemorySnapshotRequest);
        link.registerMessageHandler(kIgnoredMessage, &ProfilerConnectionIgnoreMessage);
    }
}

void ProfilerConnection::Cleanup()
{
    if (s_ProfilerConnection == nullptr)
        return;
    const HostLink link = s_ProfilerConnection->m_Link;
    if (link.unregisterConnectCallback)
        link.unregisterConnectCallback(&OnConnect);
    if (link.unregisterMessageHandler)
    {
        link.unregisterMessageHandler(kEnableProfilerMessage);
        link.unregisterMessageHandler(kMemorySnapshotRequestMessage);
        link.unregisterMessageHandler(kIgnoredMessage);
    }
    // Deleted only after the callbacks are unregistered; the null pointer then lets a later
    // Initialize build a new object.
    VORNA_DELETE(s_ProfilerConnection, kMemProfiler);
    s_ProfilerConnection = nullptr;
}

void ProfilerConnection::OnConnect(UInt32 guid)
{
    if (s_ProfilerConnection != nullptr)
        s_ProfilerConnection->m_Peer = guid;
}

void ProfilerConnection::HandleEnableProfiler(const void* data, UInt32 size, UInt32 guid)
{
    // A payload without its word is ignored.
    if (s_ProfilerConnection == nullptr || size < sizeof(UInt32))
        return;
    UInt32 enable = 0;
    std::memcpy(&enable, data, sizeof(enable));
    // Switching on takes over the peer role, switching off does not: with peer 7, a 0 from 9
    // changes nothing, while a 1 from 9 makes 9 the peer and enables the profiler.
    if (enable != 0)
        s_ProfilerConnection->m_Peer = guid;
    if (s_ProfilerConnection->m_Peer == guid && GetProfilerManagerPtr() != nullptr)
        GetProfilerManagerPtr()->SetEnabled(enable != 0);
}

void ProfilerConnection::HandleMemorySnapshotRequest(const void*, UInt32, UInt32 guid)
{
    if (s_ProfilerConnection == nullptr || s_ProfilerConnection->m_Peer != guid || s_ProfilerConnection->m_Send == nullptr)
        return;
    dynamic_array<UInt32> snapshot(kMemProfiler);
    BuildMemorySnapshot(snapshot);
    s_ProfilerConnection->m_Send(guid, kMemorySnapshotMessage, snapshot.data(), UInt32(snapshot.size() * sizeof(UInt32)));
}

ProfilerConnection* ProfilerConnection::Get() { return s_ProfilerConnection; }

void ProfilerConnection::SendFrame(const ProfilerFrameData& frame)
{
    if (m_Send == nullptr)
        return;
    dynamic_array<UInt32> record(kMemDynamicArray);
    WriteFrameRecord(frame, record);
    // The longest record sent has 0x1FFFF words, 524284 bytes. A longer one is dropped whole, as a
    // cut record would lack its end marker.
    if (record.size() >= size_t(kMaxFrameRecordWords))
        return;
    m_Send(m_Peer, kFrameMessage, record.data(), UInt32(record.size() * sizeof(UInt32)));
}
