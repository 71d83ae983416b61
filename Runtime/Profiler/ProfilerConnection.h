#pragma once
// ProfilerConnection: the profiler's side of the player connection. It keeps the peer, the
// connection that receives profiler data, and sends it finished frames (message 0x20). The
// player connection supplies the send when it starts the profiler connection; without a
// player connection there is no profiler connection and frames go nowhere.
#include "Runtime/Utilities/BaseTypes.h"

struct ProfilerFrameData;

class ProfilerConnection
{
public:
    enum
    {
        kNoPeer = 0xFFFFFFFFu,
        kFrameMessage = 0x20,
        kMaxFrameRecordWords = 0x20000  // a record this long or longer is not sent
    };
    // Sends a message with its payload to one connection; a GUID that is not connected gets nothing.
    typedef void (*SendMessageFn)(UInt32 guid, UInt32 messageID, const void* data, UInt32 size);

    // Main thread: made by the player connection's start-up, deleted at its shutdown.
    static void Initialize(SendMessageFn send);
    static void Cleanup();
    static ProfilerConnection* Get();

    UInt32 GetPeer() const { return m_Peer; }
    // Writes the frame record and sends it to the peer, unless it has kMaxFrameRecordWords or more.
    void SendFrame(const ProfilerFrameData& frame);

private:
    explicit ProfilerConnection(SendMessageFn send) : m_Send(send), m_Peer(kNoPeer) {}

    SendMessageFn m_Send;
    UInt32 m_Peer;
};
