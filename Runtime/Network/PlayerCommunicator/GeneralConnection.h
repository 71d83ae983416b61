#pragma once
// GeneralConnection: the side-independent part of the link to a development host. It keeps the
// TCP connections (one ThreadedSocketStream each), the message handlers and the connect
// callbacks, and frames every message with an 8-byte header {magic 0x4E8F, message ID, payload
// size}. Used from the main thread, except SendMessage, which any thread may call (log lines):
// the connection map is guarded by its own lock.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Network/MulticastSocket.h"
#include "Runtime/Network/SocketStreams.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

class GeneralConnection
{
public:
    enum
    {
        kMessageMagic = 0x4E8F,
        kMessageHeaderBytes = 8,
        kStreamBufferBytes = 8388608,  // each direction of each connection
        kProfilerFrameMessage = 0x20,
        kProcessMessagesBudgetMs = 20,
        kDefaultFinishTimeoutMs = 3000
    };
    // Receives one message's payload (valid during the call), its size and the sender's GUID.
    typedef void (*MessageHandler)(const void* data, UInt32 size, UInt32 guid);
    typedef void (*ConnectCallback)(UInt32 guid);

    GeneralConnection();
    virtual ~GeneralConnection();
    // Processes messages until no connection has unsent data, for at most the finish timeout:
    // then it logs that it gave up and closes the connections still holding data.
    virtual void WaitForFinish();
    // How long WaitForFinish waits for a host to take the data (kDefaultFinishTimeoutMs).
    void SetFinishTimeoutMs(UInt32 timeoutMs) { m_FinishTimeoutMs = timeoutMs; }
    UInt32 GetFinishTimeoutMs() const { return m_FinishTimeoutMs; }

    // guid 0: every connection; another value: that connection only (nothing when unknown).
    void SendMessage(UInt32 guid, UInt16 messageID, const void* data, UInt32 size);
    void RegisterMessageHandler(UInt16 messageID, MessageHandler handler);
    void UnregisterMessageHandler(UInt16 messageID);
    void RegisterConnectCallback(ConnectCallback callback);
    void UnregisterConnectCallback(ConnectCallback callback);

    // Delivers the received messages for up to 20 ms, then removes the connections whose
    // stream closed or that sent a malformed header (with whatever they had not sent).
    void ProcessMessages();
    void Disconnect(UInt32 guid);
    void DisconnectAll();
    // True when a connection that is neither closed nor broken has data left to send.
    bool HasUnsentData();
    int GetConnectionCount();

    // Makes a connection over a connected socket handle and tells the connect callbacks; returns its GUID.
    UInt32 RegisterConnection(int socketHandle);

    UInt32 GetPlayerGUID() const { return m_PlayerGUID; }
    const EngineString& GetLocalIP() const { return m_LocalIP; }
    MulticastSocket& GetMulticastSocket() { return m_MulticastSocket; }

    // The player's random 32-bit value from a seed: never 0.
    static UInt32 MakeRandomFromSeed(UInt32 seed);

    GeneralConnection(const GeneralConnection&) = delete;
    GeneralConnection& operator=(const GeneralConnection&) = delete;

protected:
    struct Connection
    {
        explicit Connection(int socketHandle);
        ~Connection();
        // Next complete message, or false; a malformed header marks the connection broken.
        bool ReceiveMessage(UInt16& messageID, const void*& payload, UInt32& size);
        void ReleaseMessage();

        Mutex sendLock;
        Mutex receiveLock;
        bool headerReceived;
        UInt8 header[kMessageHeaderBytes];
        void* payload;
        UInt32 payloadSize;
        bool payloadOwned;
        bool broken;
        ThreadedSocketStream stream;
    };
    typedef std::map<UInt32, Connection*, std::less<UInt32>,
                     stl_allocator<std::pair<const UInt32, Connection*>, kMemNetworkId, sizeof(void*)> >
        ConnectionMap;
    typedef std::map<UInt16, MessageHandler, std::less<UInt16>,
                     stl_allocator<std::pair<const UInt16, MessageHandler>, kMemNetworkId, sizeof(void*)> >
        HandlerMap;

    void SendToConnection(Connection& connection, UInt16 messageID, const void* data, UInt32 size);

    EngineString m_LocalIP;
    MulticastSocket m_MulticastSocket;
    Mutex m_ConnectionsLock;  // recursive: handlers and log lines send while it is held
    ConnectionMap m_Connections;
    HandlerMap m_Handlers;
    std::vector<ConnectCallback, stl_allocator<ConnectCallback, kMemNetworkId, sizeof(void*)> > m_ConnectCallbacks;
    bool m_ForwardingArmed;
    UInt32 m_PlayerGUID;
    UInt32 m_FinishTimeoutMs = kDefaultFinishTimeoutMs;

public:
    // True except while a message is being sent: a send never forwards its own log lines.
    bool IsForwardingArmed() const { return m_ForwardingArmed; }
    void SetForwardingArmed(bool armed) { m_ForwardingArmed = armed; }
    Mutex& GetConnectionsLock() { return m_ConnectionsLock; }
};
