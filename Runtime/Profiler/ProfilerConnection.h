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
    enum
    {
        kEnableProfilerMessage = 0x21,
        kMemorySnapshotRequestMessage = 0x28,
        kMemorySnapshotMessage = 0x29,
        kIgnoredMessage = 0xCA
    };
    // Sends a message with its payload to one connection; a GUID that is not connected gets nothing.
    typedef void (*SendMessageFn)(UInt32 guid, UInt32 messageID, const void* data, UInt32 size);
    typedef void (*MessageHandler)(const void* data, UInt32 size, UInt32 guid);
    typedef void (*ConnectCallback)(UInt32 guid);
    // What the player connection offers the profiler; null entries are skipped.
    struct HostLink
    {
        SendMessageFn send = nullptr;
        void (*registerMessageHandler)(UInt32 messageID, MessageHandler handler) = nullptr;
        void (*unregisterMessageHandler)(UInt32 messageID) = nullptr;
        void (*registerConnectCallback)(ConnectCallback callback) = nullptr;
        void (*unregisterConnectCallback)(ConnectCallback callback) = nullptr;
    };

    // Main thread: made by the player connection's start-up (a second call keeps the first
    // object), deleted at its shutdown. Registers OnConnect and the handlers of 0x21, 0x28, 0xCA.
    static void Initialize(const HostLink& link);
    static void Cleanup();
    static ProfilerConnection* Get();

    UInt32 GetPeer() const { return m_Peer; }
    // Every new connection becomes the peer.
    static void OnConnect(UInt32 guid);
    // A non-zero word makes the sender the peer; the peer switches the profiler on or off.
    static void HandleEnableProfiler(const void* data, UInt32 size, UInt32 guid);
    // The peer gets a memory snapshot as 0x29.
    static void HandleMemorySnapshotRequest(const void* data, UInt32 size, UInt32 guid);
    // Writes the frame record and sends it to the peer, unless it has kMaxFrameRecordWords or more.
    void SendFrame(const ProfilerFrameData& frame);

private:
    explicit ProfilerConnection(const HostLink& link) : m_Link(link), m_Send(link.send), m_Peer(kNoPeer) {}

    HostLink m_Link;
    SendMessageFn m_Send;
    UInt32 m_Peer;
};
