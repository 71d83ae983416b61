#pragma once
// PlayerConnection: the player's side of the link to a development host. It starts only when
// "PlayerConnectionConfigFile" in the data folder asks for it: "listen ..." opens a listening
// socket and announces the player by multicast (broadcast on link-local networks); "connect
// <ip>" connects to the host directly. Without the file the player opens no socket. Main thread.
#include "Runtime/Network/PlayerCommunicator/GeneralConnection.h"
#include "Runtime/Network/ServerSocket.h"

struct PlayerConnectionConfig
{
    enum Mode { kNone, kListen, kConnect };
    Mode mode = kNone;
    UInt32 editorGUID = 0xFFFFFFFFu;
    int allowDebugging = 0;
    int waitOnStartup = 0;
    int startProfiler = 0;
    EngineString hostAddress;
};

class PlayerConnection : public GeneralConnection
{
public:
    enum
    {
        kMulticastPort = 54997,
        kDirectConnectPort = 54999,
        kDirectConnectTimeoutMs = 4000,
        kAnnouncementVersion = 0x100100,
        kFirstListenPort = 55000,
        kMaxHostAddressLength = 255,
        kQuitMessage = 0x12D,
        kConsoleOutputMessage = 0x64,
        kLogMessage = 0x65,
        kFileMessage = 0xC8
    };

    // Reads the configuration; the first call makes the connection when the file asks for one,
    // later calls print the state. debugging is the allow-debugging flag without a file.
    static void Initialize(const EngineString& dataPath, bool debugging);
    static void Cleanup();
    // Null before Initialize and when no configuration file asks for a connection.
    static PlayerConnection* Get();
    // 0 while there is no connection object.
    static UInt32 GetPlayerGUIDOrZero();
    static bool GetAllowDebugging();

    // Parses a configuration text; false (and the config error) for a malformed one.
    static bool ParseConfig(const char* text, PlayerConnectionConfig& config);
    // The announcement target for a local address: broadcast on 169.254/16, else the group.
    static const char* AnnouncementTargetFor(const EngineString& localIP);

    PlayerConnection(const PlayerConnectionConfig& config, UInt16 multicastPort);
    ~PlayerConnection() override;

    // Once a frame: delivers messages, then accepts and announces (listen) or reconnects (connect).
    void Poll();
    void SetLogForwarding(bool forward);
    void WaitForFinish() override;

    const EngineString& GetAnnouncement() const { return m_Announcement; }
    UInt16 GetListenPort() const { return m_ListenPort; }
    bool IsListening() const { return m_ListenSocket.IsListening(); }
    int GetMode() const { return m_Mode; }
    bool IsEnabled() const { return m_Enabled; }
    // The connect step; false when no connection could be made.
    bool ConnectStep();

private:
    void ListenStep();
    void SetupAnnouncement(UInt16 multicastPort);

    EngineString m_HostName;
    EngineString m_Announcement;
    ServerSocket m_ListenSocket;
    bool m_Enabled;
    int m_Mode;  // 0 listen, 1 connect
    UInt16 m_ListenPort;
    bool m_WaitOnStartup;
    UInt32 m_EditorGUID;
    int m_AllowDebugging;
    EngineString m_HostAddress;
    UInt64 m_LastAnnouncementTicks;
    bool m_CanAnnounce;
};

// Sends a file (name and content) to every connected host as message 0xC8.
void SendFileOverPlayerConnection(const EngineString& name, const void* data, UInt32 size);
