#include "Runtime/Network/PlayerCommunicator/PlayerConnection.h"
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Threads/HighResolutionTimer.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/dynamic_array.h"
#include <arpa/inet.h>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
PlayerConnection* s_PlayerConnection = nullptr;
bool s_PlayerConnectionInitialized = false;
bool s_PlayerConnectionAllowDebugging = false;
bool s_PlayerConnectionLogCallbackAdded = false;
// Log lines arrive from any thread: a forwarder announces itself under this lock before it uses
// the object, and Cleanup waits for the announced ones before it deletes it.
Mutex s_PlayerConnectionForwardLock;
std::atomic<int> s_PlayerConnectionForwardsInFlight{0};
const char kPlayerConnectionConfigFile[] = "PlayerConnectionConfigFile";
const char kPlayerConnectionMulticastGroup[] = "225.0.0.222";
const char kPlayerConnectionBroadcastAddress[] = "169.254.255.255";
// Larger configuration files are malformed.
constexpr long kPlayerConnectionMaxConfigBytes = 4096;

bool ReadPlayerConnectionConfigFile(const EngineString& path, EngineString& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[kPlayerConnectionMaxConfigBytes + 1];
    const size_t read = std::fread(buffer, 1, sizeof(buffer), file);
    std::fclose(file);
    text.assign(buffer, read);
    return true;
}

double PlayerConnectionSecondsSince(UInt64 ticks)
{
    return double(TicksToNanoseconds(GetHighResolutionTicksSince(ticks))) / 1e9;
}

void PlayerConnectionForward(UInt16 messageID, const char* format, va_list args)
{
    PlayerConnection* connection = nullptr;
    {
        Mutex::AutoLock lock(s_PlayerConnectionForwardLock);
        connection = s_PlayerConnection;
        if (connection == nullptr)
            return;
        s_PlayerConnectionForwardsInFlight.fetch_add(1);
    }
    {
        // Under the map lock a disarmed flag means this thread is sending already.
        Mutex::AutoLock lock(connection->GetConnectionsLock());
        if (connection->GetConnectionCount() != 0 && connection->IsForwardingArmed())
        {
            connection->SetForwardingArmed(false);
            const EngineString text = VFormat(format, args);
            if (!text.empty())
                connection->SendMessage(0, messageID, text.data(), UInt32(text.size()));
            connection->SetForwardingArmed(true);
        }
    }
    s_PlayerConnectionForwardsInFlight.fetch_sub(1);
}

void PlayerConnectionConsoleHook(int, const char* format, va_list args)
{
    PlayerConnectionForward(PlayerConnection::kConsoleOutputMessage, format, args);
}

void PlayerConnectionLogListener(int, const char* format, va_list args)
{
    PlayerConnectionForward(PlayerConnection::kLogMessage, format, args);
}
}

bool PlayerConnection::ParseConfig(const char* text, PlayerConnectionConfig& config)
{
    config = PlayerConnectionConfig();
    unsigned editorGUID = 0;
    int allowDebugging = 0, waitOnStartup = 0, startProfiler = 0;
    if (std::sscanf(text, "listen %u %d %d %d", &editorGUID, &allowDebugging, &waitOnStartup, &startProfiler) == 4)
    {
        config.mode = PlayerConnectionConfig::kListen;
        config.editorGUID = editorGUID;
        config.allowDebugging = allowDebugging;
        config.waitOnStartup = waitOnStartup;
        config.startProfiler = startProfiler;
        return true;
    }
    // "connect <ip>": one token, read with a bound; a longer one is malformed.
    if (std::strncmp(text, "connect", 7) == 0)
    {
        const char* token = text + 7;
        while (std::isspace(static_cast<unsigned char>(*token)))
            ++token;
        size_t length = 0;
        while (token[length] != 0 && !std::isspace(static_cast<unsigned char>(token[length])))
            ++length;
        if (length > 0 && length <= kMaxHostAddressLength && token != text + 7)
        {
            config.mode = PlayerConnectionConfig::kConnect;
            config.hostAddress.assign(token, length);
            return true;
        }
    }
    ErrorString(Format("PlayerConnection config should be in the format: \"%s\" or \"%s\"",
                       "listen <guid> <debugging> <waitonstartup> <startprofiler>", "connect <ip>"));
    return false;
}

const char* PlayerConnection::AnnouncementTargetFor(const EngineString& localIP)
{
    return localIP.compare(0, 7, "169.254") == 0 ? kPlayerConnectionBroadcastAddress : kPlayerConnectionMulticastGroup;
}

void PlayerConnection::Initialize(const EngineString& dataPath, bool debugging)
{
    if (s_PlayerConnectionInitialized)
    {
        if (s_PlayerConnection == nullptr || !s_PlayerConnection->m_Enabled)
            LogPrintf("PlayerConnection already initialized, but disabled\n");
        else if (s_PlayerConnection->m_Mode == 0)
            LogPrintf("PlayerConnection already initialized - listening to [%s:%i]\n",
                      s_PlayerConnection->GetLocalIP().c_str(), int(s_PlayerConnection->m_ListenPort));
        else if (s_PlayerConnection->m_Mode == 1)
            LogPrintf("PlayerConnection already initialized - connecting to [%s:%i]\n",
                      s_PlayerConnection->m_HostAddress.c_str(), int(kDirectConnectPort));
        else
            LogPrintf("PlayerConnection already initialized - unknown mode\n");
        return;
    }
    s_PlayerConnectionInitialized = true;
    s_PlayerConnectionAllowDebugging = debugging;
    LogPrintf("PlayerConnection initialized from %s (debug = %i)\n", dataPath.c_str(), int(debugging));
    EngineString text;
    PlayerConnectionConfig config;
    // Without a file that asks for a connection the player opens no socket and sends nothing.
    if (!ReadPlayerConnectionConfigFile(dataPath + "/" + kPlayerConnectionConfigFile, text) ||
        !ParseConfig(text.c_str(), config))
        return;
    if (config.mode == PlayerConnectionConfig::kListen)
        s_PlayerConnectionAllowDebugging = config.allowDebugging != 0;
    s_PlayerConnection = VORNA_NEW(PlayerConnection, kMemNetwork)(config, kMulticastPort);
}

void PlayerConnection::Cleanup()
{
    PlayerConnection* connection = nullptr;
    {
        Mutex::AutoLock lock(s_PlayerConnectionForwardLock);
        connection = s_PlayerConnection;
        s_PlayerConnection = nullptr;
    }
    while (s_PlayerConnectionForwardsInFlight.load() != 0)
        Thread::Sleep(0.001);
    VORNA_DELETE(connection, kMemNetwork);
    s_PlayerConnectionInitialized = false;
}

PlayerConnection* PlayerConnection::Get() { return s_PlayerConnection; }

UInt32 PlayerConnection::GetPlayerGUIDOrZero() { return s_PlayerConnection ? s_PlayerConnection->GetPlayerGUID() : 0; }

bool PlayerConnection::GetAllowDebugging() { return s_PlayerConnectionAllowDebugging; }

PlayerConnection::PlayerConnection(const PlayerConnectionConfig& config, UInt16 multicastPort)
    : m_Enabled(true), m_Mode(config.mode == PlayerConnectionConfig::kConnect ? 1 : 0), m_ListenPort(0),
      m_WaitOnStartup(config.waitOnStartup != 0), m_EditorGUID(config.editorGUID),
      m_AllowDebugging(config.allowDebugging), m_HostAddress(config.hostAddress), m_LastAnnouncementTicks(0),
      m_CanAnnounce(false)
{
    if (m_Mode == 1)
    {
        LogPrintf("Connecting directly to [%s]...\n", m_HostAddress.c_str());
        ProcessMessages();
        if (!ConnectStep())
        {
            ErrorString("Connecting to host failed, aborting playback");
            std::exit(1);
        }
        return;
    }
    m_ListenPort = UInt16(kFirstListenPort +
                          (MakeRandomFromSeed(UInt32(TicksToNanoseconds(GetHighResolutionTicks()))) & 511));
    LogPrintf("PlayerConnection initialized network socket : %s %i\n", "0.0.0.0", int(m_ListenPort));
    m_ListenSocket.Listen("0.0.0.0", m_ListenPort, false);
    m_HostName = GetHostName();
    for (char& c : m_HostName)
        if (c == ' ')
            c = '_';
    SetupAnnouncement(multicastPort);

    if (m_WaitOnStartup)
    {
        LogPrintf("Waiting for connection from host on [%s:%i]...\n", GetLocalIP().c_str(), int(m_ListenPort));
        const UInt64 start = GetHighResolutionTicks();
        while (GetConnectionCount() == 0 && PlayerConnectionSecondsSince(start) < 5.0)
        {
            ProcessMessages();
            ListenStep();
            Thread::Sleep(0.05);
        }
        if (GetConnectionCount() == 0)
            LogPrintf("Timed out. Continuing without host connection.\n");
    }
}

PlayerConnection::~PlayerConnection() {}

void PlayerConnection::SetupAnnouncement(UInt16 multicastPort)
{
    const UInt32 flags = 2u | (m_WaitOnStartup ? 1u : 0u);
    const EngineString identifier = Format("%s(%s)", "WindowsPlayer", m_HostName.c_str());
    m_Announcement = Format("[IP] %s [Port] %lu [Flags] %lu [Guid] %lu [EditorId] %lu [Version] %d [Id] %s [Debug] %d",
                            GetLocalIP().c_str(), (unsigned long)m_ListenPort, (unsigned long)flags,
                            (unsigned long)GetPlayerGUID(), (unsigned long)m_EditorGUID, int(kAnnouncementVersion),
                            identifier.c_str(), m_AllowDebugging);
    const char* target = AnnouncementTargetFor(GetLocalIP());
    if (target == kPlayerConnectionMulticastGroup)
    {
        if (!m_MulticastSocket.SetTarget(target, multicastPort, false))
        {
            ErrorString("Unable to setup multicast socket for player connection.");
            return;
        }
        LogPrintf("Multi-casting \"%s\" to [%s:%i]...\n", m_Announcement.c_str(), target, int(multicastPort));
        m_MulticastSocket.SetTTL(31);
        m_MulticastSocket.SetLoop(true);
    }
    else
    {
        if (!m_MulticastSocket.SetTarget(target, multicastPort, false))
        {
            ErrorString("Unable to setup multicast socket for player connection.");
            return;
        }
        if (!m_MulticastSocket.SetBroadcast(true))
        {
            ErrorString("Unable to set broadcast mode for player connection socket.");
            return;
        }
        LogPrintf("Broadcasting \"%s\" to [%s:%i]...\n", m_Announcement.c_str(), target, int(multicastPort));
    }
    m_CanAnnounce = true;
}

void PlayerConnection::ListenStep()
{
    if (!m_Enabled)
        return;
    const double sinceAnnouncement = PlayerConnectionSecondsSince(m_LastAnnouncementTicks);
    if (GetConnectionCount() > 0 && sinceAnnouncement <= 1.0)
        return;
    if (m_ListenSocket.IsListening())
    {
        sockaddr_in address = {};
        const int handle = m_ListenSocket.Accept(&address);
        if (handle >= 0)
        {
            char text[16] = {};
            inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
            LogPrintf("PlayerConnection accepted from [%s]\n", text);
            RegisterConnection(handle);
        }
    }
    const double interval = (GetConnectionCount() == 0 && m_WaitOnStartup) ? 0.01 : 1.0;
    if (m_CanAnnounce && (m_LastAnnouncementTicks == 0 || sinceAnnouncement > interval))
    {
        m_LastAnnouncementTicks = GetHighResolutionTicks();
        m_MulticastSocket.SendToTarget(m_Announcement.c_str(), UInt32(m_Announcement.size() + 1));
    }
}

bool PlayerConnection::ConnectStep()
{
    if (!m_Enabled || GetConnectionCount() > 0)
        return GetConnectionCount() > 0;
    const int handle = Socket::Connect(m_HostAddress.c_str(), kDirectConnectPort, kDirectConnectTimeoutMs);
    if (handle < 0)
    {
        ErrorString(Format("Connect failed for direct socket. Ip=%s, port=%d", m_HostAddress.c_str(),
                           int(kDirectConnectPort)));
        return false;
    }
    RegisterConnection(handle);
    return true;
}

void PlayerConnection::Poll()
{
    ProcessMessages();
    if (m_Mode == 0)
        ListenStep();
    else
        ConnectStep();
}

void PlayerConnection::SetLogForwarding(bool forward)
{
    if (forward)
    {
        SetConsoleOutputCallback(&PlayerConnectionConsoleHook);
        // Log callbacks cannot be removed: the listener is added once and checks for the connection.
        if (!s_PlayerConnectionLogCallbackAdded)
            AddLogCallback(&PlayerConnectionLogListener);
        s_PlayerConnectionLogCallbackAdded = true;
    }
    else
        SetConsoleOutputCallback(nullptr);
}

void PlayerConnection::WaitForFinish() { GeneralConnection::WaitForFinish(); }

void SendFileOverPlayerConnection(const EngineString& name, const void* data, UInt32 size)
{
    PlayerConnection* connection = PlayerConnection::Get();
    if (connection == nullptr)
        return;
    LogPrintf("about to send file over playerconnection %s  with length %d\n", name.c_str(), int(size));
    const UInt32 nameLength = UInt32(name.size());
    if (size > UInt32(GeneralConnection::kStreamBufferBytes) - nameLength - 16)
        return;
    dynamic_array<UInt8> payload(kMemNetwork);
    payload.resize_uninitialized(8 + nameLength + size);
    UInt8* out = payload.data();
    const auto putWord = [&out](UInt32 value) {
        for (int i = 0; i < 4; ++i)
            *out++ = UInt8(value >> (8 * i));
    };
    putWord(nameLength);
    std::memcpy(out, name.data(), nameLength);
    out += nameLength;
    putWord(size);
    if (size != 0)
        std::memcpy(out, data, size);
    connection->SendMessage(0, PlayerConnection::kFileMessage, payload.data(), UInt32(payload.size()));
    if (connection->GetMode() == 1)
    {
        while (connection->HasUnsentData())
        {
            connection->ProcessMessages();
            connection->ConnectStep();
            Thread::Sleep(0.005);
        }
    }
}
