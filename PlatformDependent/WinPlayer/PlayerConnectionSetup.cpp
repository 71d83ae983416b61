/*
 * Puts the player connection behind function pointers for the engine, the scripting runtime, the
 * frame loop and the screenshot writer. Whichever start-up runs first creates the connection, and
 * the profiler is then linked to it through the small forwarding functions. These fetch the
 * connection on each call and do nothing when there is none, so no caller holds a pointer that
 * shutdown would leave dangling.
 */
#include "PlatformDependent/WinPlayer/PlayerConnectionSetup.h"
#include "PlatformDependent/WinPlayer/PlayerWinMain.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Network/PlayerCommunicator/PlayerConnection.h"
#include "Runtime/Profiler/ProfilerConnection.h"

namespace
{
void PlayerConnectionSetupSend(UInt32 guid, UInt32 messageID, const void* data, UInt32 size)
{
    // Message identifiers are 16 bits wide on the connection, so only the low half of messageID is
    // sent: 0x12D passes unchanged, while 0x1012D would also arrive as 0x12D. The handler
    // functions below narrow in the same way, which keeps sending and registering in step.
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->SendMessage(guid, UInt16(messageID), data, size);
}
void PlayerConnectionSetupRegisterHandler(UInt32 messageID, ProfilerConnection::MessageHandler handler)
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->RegisterMessageHandler(UInt16(messageID), handler);
}
void PlayerConnectionSetupUnregisterHandler(UInt32 messageID)
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->UnregisterMessageHandler(UInt16(messageID));
}
void PlayerConnectionSetupRegisterCallback(ProfilerConnection::ConnectCallback callback)
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->RegisterConnectCallback(callback);
}
void PlayerConnectionSetupUnregisterCallback(ProfilerConnection::ConnectCallback callback)
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->UnregisterConnectCallback(callback);
}

void InitializePlayerConnectionAndProfilerConnection(const EngineString& dataPath, bool debugging)
{
    PlayerConnection::Initialize(dataPath, debugging);
    // Initialize may leave no connection; the profiler connection is then not started, as its host
    // link would have nothing to talk to.
    if (PlayerConnection::Get() == nullptr)
        return;
    ProfilerConnection::HostLink link;
    link.send = &PlayerConnectionSetupSend;
    link.registerMessageHandler = &PlayerConnectionSetupRegisterHandler;
    link.unregisterMessageHandler = &PlayerConnectionSetupUnregisterHandler;
    link.registerConnectCallback = &PlayerConnectionSetupRegisterCallback;
    link.unregisterConnectCallback = &PlayerConnectionSetupUnregisterCallback;
    ProfilerConnection::Initialize(link);
}

// The runtime's start-up starts the connection first (the debugger agent's port needs its
// player identifier); the engine's start-up then finds it made.
void InitializePlayerConnectionFromMonoStartup(bool debugging)
{
    // The runtime supplies only the debugging flag, so the data folder is taken from the shell
    // here.
    InitializePlayerConnectionAndProfilerConnection(GetDataFolder(), debugging);
}
unsigned PlayerConnectionIdentifier() { return PlayerConnection::GetPlayerGUIDOrZero(); }

void SetPlayerConnectionLogForwarding(bool forward)
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->SetLogForwarding(forward);
}
void InstallPlayerConnectionLogForwarding() { SetPlayerConnectionLogForwarding(true); }
void RemovePlayerConnectionLogForwarding() { SetPlayerConnectionLogForwarding(false); }

void PollPlayerConnection()
{
    if (PlayerConnection* connection = PlayerConnection::Get())
        connection->Poll();
}

void TransferFileToPlayerConnectionHost(const EngineString& path, const UInt8* data, size_t size)
{
    // The transfer takes a 32-bit size. A file of 0xFFFFFFFF bytes is still sent; one byte more
    // would be cast to 0, so larger files are skipped without a message.
    if (size <= 0xFFFFFFFFu)
        SendFileOverPlayerConnection(path, data, UInt32(size));
}
}

void InstallPlayerConnectionServices()
{
    // The current services are copied, changed and set back, so members that other installers
    // filled in, such as the cursor clean-up, survive whichever order they run in.
    EngineInitializationServices engine = GetEngineInitializationServices();
    engine.initializePlayerConnection = &InitializePlayerConnectionAndProfilerConnection;
    engine.installPlayerConnectionLogCallback = &InstallPlayerConnectionLogForwarding;
    engine.removePlayerConnectionLogCallback = &RemovePlayerConnectionLogForwarding;
    SetEngineInitializationServices(engine);
    MonoPlayerConnectionServices mono;
    mono.initialize = &InitializePlayerConnectionFromMonoStartup;
    mono.scriptDebugging = &PlayerConnection::GetAllowDebugging;
    mono.playerIdentifier = &PlayerConnectionIdentifier;
    SetMonoPlayerConnectionServices(mono);

    // Only the profiler part of the loop services is read and handed back, with its other members
    // as they were.
    PlayerLoopProfilerServices loop = GetPlayerLoopServices().profiler;
    loop.pollPlayerConnection = &PollPlayerConnection;
    SetPlayerLoopServices(loop);

    GetImageFileServices().transferFileToHost = &TransferFileToPlayerConnectionHost;
}

void ShutdownPlayerConnection()
{
    PlayerConnection* connection = PlayerConnection::Get();
    if (connection != nullptr)
    {
        // The order matters: the quit message has to be queued before the wait, and the wait has
        // to end before the disconnect, or the hosts could lose the message along with other
        // unsent data.
        connection->SendMessage(0, PlayerConnection::kQuitMessage, nullptr, 0);
        connection->WaitForFinish();
        connection->DisconnectAll();
    }
    // Runs even when there was no connection.
    PlayerConnection::Cleanup();
}
