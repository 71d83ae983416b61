#include "Runtime/Network/PlayerCommunicator/GeneralConnection.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::atomic<UInt32> s_NextConnectionGUID{1};

UInt32 GeneralConnectionReadWord(const UInt8* bytes)
{
    return UInt32(bytes[0]) | UInt32(bytes[1]) << 8 | UInt32(bytes[2]) << 16 | UInt32(bytes[3]) << 24;
}
}

// --- Connection

GeneralConnection::Connection::Connection(int socketHandle)
    : headerReceived(false), payload(nullptr), payloadSize(0), payloadOwned(false), broken(false),
      stream(socketHandle, kStreamBufferBytes, kStreamBufferBytes)
{
}

GeneralConnection::Connection::~Connection() { ReleaseMessage(); }

bool GeneralConnection::Connection::ReceiveMessage(UInt16& messageID, const void*& data, UInt32& size)
{
    Mutex::AutoLock lock(receiveLock);
    BlockingRingBuffer& buffer = stream.GetReceiveBuffer();
    if (!headerReceived)
    {
        if (buffer.GetSize() < kMessageHeaderBytes)
            return false;
        buffer.Read(header, kMessageHeaderBytes);
        headerReceived = true;
    }
    const UInt32 magic = UInt32(header[0]) | UInt32(header[1]) << 8;
    const UInt32 claimed = GeneralConnectionReadWord(header + 4);
    // Bytes from the network: a foreign header or a payload the buffer can never hold ends the
    // connection before anything is allocated for it.
    if (magic != kMessageMagic || claimed > kStreamBufferBytes)
    {
        broken = true;
        return false;
    }
    if (buffer.GetSize() < claimed)
        return false;
    headerReceived = false;
    messageID = UInt16(header[2] | header[3] << 8);
    size = claimed;
    payloadSize = claimed;
    uint32_t contiguous = 0;
    const void* inPlace = buffer.ReadPtr(&contiguous);
    if (contiguous >= claimed)
    {
        payload = const_cast<void*>(inPlace);
        payloadOwned = false;
    }
    else
    {
        payload = VORNA_MALLOC(kMemNetwork, claimed);
        buffer.Read(payload, claimed);
        payloadOwned = true;
    }
    data = payload;
    return true;
}

void GeneralConnection::Connection::ReleaseMessage()
{
    Mutex::AutoLock lock(receiveLock);
    if (payload == nullptr)
        return;
    if (payloadOwned)
        VORNA_FREE(kMemNetwork, payload);
    else
        stream.GetReceiveBuffer().ReadCommit(payloadSize);
    payload = nullptr;
    payloadSize = 0;
    payloadOwned = false;
}

// --- GeneralConnection

UInt32 GeneralConnection::MakeRandomFromSeed(UInt32 seed)
{
    const UInt32 x = seed;
    const UInt32 y = x * 1812433253u + 1;
    const UInt32 z = y * 1812433253u + 1;
    const UInt32 w = z * 1812433253u + 1;
    const UInt32 t = x ^ (x << 11);
    const UInt32 value = w ^ (w >> 19) ^ t ^ (t >> 8);
    return value != 0 ? value : 1;
}

GeneralConnection::GeneralConnection() : m_ForwardingArmed(true)
{
    char addresses[kIPAddressBlockBytes];
    m_LocalIP = GetIPAddresses(addresses) > 0 ? EngineString(addresses) : EngineString("0.0.0.0");
    m_PlayerGUID = MakeRandomFromSeed(UInt32(TicksToNanoseconds(GetHighResolutionTicks())));
}

GeneralConnection::~GeneralConnection() { DisconnectAll(); }

UInt32 GeneralConnection::RegisterConnection(int socketHandle)
{
    const UInt32 guid = s_NextConnectionGUID.fetch_add(1);
    {
        Mutex::AutoLock lock(m_ConnectionsLock);
        if (m_Connections.count(guid) != 0)
            Disconnect(guid);
        m_Connections[guid] = VORNA_NEW(Connection, kMemNetwork)(socketHandle);
    }
    for (ConnectCallback callback : m_ConnectCallbacks)
        callback(guid);
    return guid;
}

void GeneralConnection::Disconnect(UInt32 guid)
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    ConnectionMap::iterator it = m_Connections.find(guid);
    if (it == m_Connections.end())
        return;
    VORNA_DELETE(it->second, kMemNetwork);
    m_Connections.erase(it);
}

void GeneralConnection::DisconnectAll()
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    while (!m_Connections.empty())
        Disconnect(m_Connections.begin()->first);
}

int GeneralConnection::GetConnectionCount()
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    return int(m_Connections.size());
}

bool GeneralConnection::HasUnsentData()
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    for (const auto& entry : m_Connections)
        if (!entry.second->broken && entry.second->stream.IsConnected() && entry.second->stream.GetSendBuffer().GetSize() != 0)
            return true;
    return false;
}

void GeneralConnection::RegisterMessageHandler(UInt16 messageID, MessageHandler handler)
{
    if (m_Handlers.count(messageID) != 0)
        ErrorString("MessageHandler already registered");
    m_Handlers[messageID] = handler;
}

void GeneralConnection::UnregisterMessageHandler(UInt16 messageID)
{
    if (m_Handlers.erase(messageID) == 0)
        ErrorString("MessageHandler not registered");
}

void GeneralConnection::RegisterConnectCallback(ConnectCallback callback) { m_ConnectCallbacks.push_back(callback); }

void GeneralConnection::UnregisterConnectCallback(ConnectCallback callback)
{
    m_ConnectCallbacks.erase(std::remove(m_ConnectCallbacks.begin(), m_ConnectCallbacks.end(), callback),
                             m_ConnectCallbacks.end());
}

void GeneralConnection::ProcessMessages()
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    const UInt64 start = GetHighResolutionTicks();
    const auto withinBudget = [start] {
        return TicksToNanoseconds(GetHighResolutionTicksSince(start)) < UInt64(kProcessMessagesBudgetMs) * 1000000u;
    };
    for (const auto& entry : m_Connections)
    {
        Connection& connection = *entry.second;
        connection.stream.Poll(5);
        UInt16 messageID = 0;
        const void* payload = nullptr;
        UInt32 size = 0;
        while (withinBudget() && connection.ReceiveMessage(messageID, payload, size))
        {
            HandlerMap::const_iterator handler = m_Handlers.find(messageID);
            if (handler != m_Handlers.end())
                handler->second(payload, size, entry.first);
            connection.ReleaseMessage();
        }
    }
    std::vector<UInt32, stl_allocator<UInt32, kMemNetworkTempId, 4> > closed;
    for (const auto& entry : m_Connections)
        if (!entry.second->stream.IsConnected() || entry.second->broken)
            closed.push_back(entry.first);
    for (UInt32 guid : closed)
        Disconnect(guid);
}

void GeneralConnection::SendToConnection(Connection& connection, UInt16 messageID, const void* data, UInt32 size)
{
    UInt8 header[kMessageHeaderBytes] = {UInt8(kMessageMagic & 0xFF), UInt8(kMessageMagic >> 8), UInt8(messageID),
                                         UInt8(messageID >> 8), UInt8(size), UInt8(size >> 8), UInt8(size >> 16),
                                         UInt8(size >> 24)};
    Mutex::AutoLock lock(connection.sendLock);
    if (messageID == kProfilerFrameMessage && !connection.stream.CanSendNonblocking(kMessageHeaderBytes + size))
    {
        WarningString("Skipping profile frame. Reciever can not keep up with the amount of data sent");
        return;
    }
    if (SendAll(connection.stream, header, kMessageHeaderBytes) && size != 0)
        SendAll(connection.stream, data, size);
}

void GeneralConnection::SendMessage(UInt32 guid, UInt16 messageID, const void* data, UInt32 size)
{
    Mutex::AutoLock lock(m_ConnectionsLock);
    const bool armed = m_ForwardingArmed;
    m_ForwardingArmed = false;
    if (guid == 0)
    {
        for (const auto& entry : m_Connections)
            SendToConnection(*entry.second, messageID, data, size);
    }
    else
    {
        ConnectionMap::iterator it = m_Connections.find(guid);
        if (it != m_Connections.end())
            SendToConnection(*it->second, messageID, data, size);
    }
    m_ForwardingArmed = armed;
}

void GeneralConnection::WaitForFinish()
{
    // A host that never reads would otherwise hold the player at quit for as long as it likes.
    const UInt64 start = GetHighResolutionTicks();
    for (int round = 0; HasUnsentData(); ++round)
    {
        if (TicksToNanoseconds(GetHighResolutionTicksSince(start)) >= UInt64(m_FinishTimeoutMs) * 1000000u)
        {
            ErrorString(Format("Waiting for finish gave up after %u ms: the development host did not take the data sent to it.",
                               unsigned(m_FinishTimeoutMs)));
            Mutex::AutoLock lock(m_ConnectionsLock);
            std::vector<UInt32, stl_allocator<UInt32, kMemNetworkTempId, 4> > stalled;
            for (const auto& entry : m_Connections)
                if (entry.second->stream.GetSendBuffer().GetSize() != 0)
                    stalled.push_back(entry.first);
            for (UInt32 guid : stalled)
                Disconnect(guid);
            return;
        }
        if (round % 61 == 0)
            LogPrintf("Waiting for finish\n");
        ProcessMessages();
        Thread::Sleep(0.05);
    }
}
