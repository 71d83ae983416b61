// NetworkView's RPCs on script methods: the payload, the sends and the receiving handler.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Utilities/EngineString.h"

namespace
{
// Compared with the low two bits of the mode; the third bit travels along in the header.
const uint8_t kRPCModeSpecificTarget = 3;

// ReceiveRPC reads the same layout back, so the order and the 3-bit width must change in both
// places together. With a 16-bit identifier the header takes 19 bits.
void WriteRPCHeader(BitStream& stream, NetworkViewID viewID, uint8_t mode)
{
    viewID.Write(stream);
    stream.WriteBits(&mode, 3);
}

// Both send paths ask this before packing anything. A missing connection is logged as an error, a
// disabled group only as information, and in either case the call is dropped without running
// locally.
bool MaySendRPC(NetworkManager& manager, NetworkView& view, const char* name)
{
    if (manager.GetPeerType() == kDisconnected)
    {
        manager.NetworkError(&view, "Can't send RPC function since no connection was started.");
        return false;
    }
    if (!manager.GetSendingGlobal(int(view.GetGroup())))
    {
        manager.NetworkInfo(&view, "RPC %s is ignored since the group of its network view is disabled.", name);
        return false;
    }
    return true;
}
}  // namespace

void NetworkView::RPCCall(const char* name, int mode, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (!MaySendRPC(manager, *this, name))
        return;
    BitStream stream;
    WriteRPCHeader(stream, m_ViewID, uint8_t(mode));
    // Remembers where the header ends, so that the local call can read the arguments from the very
    // stream that is sent.
    const size_t argumentsStart = stream.GetNumberOfBitsUsed();
    // When the arguments cannot be packed, the call is neither run here nor sent.
    if (!SerializeRPCParameters(GetGameObject(), name, stream, arguments, this))
        return;
    // The local call may destroy this view: what the send needs is taken first.
    const NetworkViewID viewID = m_ViewID;
    const int group = int(m_Group);
    const EngineString rpcName(name);
    // Only the low two bits count, so mode 6 runs locally just as mode 2 does.
    if ((mode & 3) == 2)
    {
        // The local call must begin at the arguments, as it does on a receiving peer once
        // ReceiveRPC has read the header.
        stream.SetReadOffset(argumentsStart);
        InvokeRPCOnGameObject(GetGameObject(), name, stream, manager.GetOwnAddress(), viewID, NetworkPeer::GetTime(), this);
    }
    // Uses the copies taken above and no member of this view.
    manager.PerformRPC(rpcName, mode, stream, viewID, group);
}

void NetworkView::RPCCallSpecificTarget(const char* name, int target, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (!MaySendRPC(manager, *this, name))
        return;
    BitStream stream;
    WriteRPCHeader(stream, m_ViewID, kRPCModeSpecificTarget);
    const PlayerTable* receiver = manager.GetPlayerEntry(target);
    // A target in this peer's own table is reached directly, marked by relay bit 0. Otherwise a
    // client sends to player 0 with relay bit 1 and the target's index: for target 5 the stream
    // holds mode 3, a 1 bit and the integer 5.
    if (receiver != nullptr)
        stream.Write0();
    else if (manager.IsClient() && (receiver = manager.GetPlayerEntry(0)) != nullptr)
    {
        // The server forwards it to the target.
        stream.Write1();
        stream.WriteInt32(target);
    }
    else
    {
        manager.NetworkError(this, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    // A copy of the entry, so the send does not rely on a pointer into the player table after the
    // arguments are packed.
    const PlayerTable entry = *receiver;
    if (!SerializeRPCParameters(GetGameObject(), name, stream, arguments, this))
        return;
    manager.PerformRPCSpecificTarget(name, entry, stream, int(m_Group));
}

void NetworkView::ReceiveRPC(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || parameters == nullptr || parameters->input == nullptr)
        return;
    const char* name = parameters->functionName != nullptr ? parameters->functionName : "";
    // The size arrives in bits and is rounded up to whole bytes: 19 bits take 3 bytes. The stream
    // may thus end with up to 7 padding bits.
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    NetworkViewID viewID;
    uint8_t mode = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(&mode, 3))
    {
        manager->NetworkError(nullptr, "Received a malformed RPC '%s'; it is dropped.", name);
        return;
    }
    manager->NetworkLog(nullptr, "Received RPC '%s'- mode %d - sender %s", name, mode & 3, parameters->sender.ToString().c_str());

    // Only calls to a specific target carry the relay bit. For the other modes the arguments
    // follow the mode directly, and reading a bit here would shift them.
    bool relay = false;
    if ((mode & 3) == kRPCModeSpecificTarget && stream.GetNumberOfUnreadBits() >= 1)
        stream.ReadBit(relay);
    if (relay)
    {
        // Only the server forwards calls between clients.
        if (!manager->IsServer())
        {
            manager->NetworkError(nullptr, "RPC '%s' asks to be relayed, but this peer is not the server; it is dropped.", name);
            return;
        }
        // The index follows the relay bit and is read before the rest is copied, so it does not
        // travel on to the target.
        int32_t target = -1;
        if (!stream.ReadInt32(target))
            return;
        manager->NetworkLog(nullptr, "Relaying RPC '%s' to player %d", name, target);
        BitStream relayed;
        // The header is rebuilt with the same identifier and mode but relay bit 0, so the target
        // runs the call instead of forwarding it again.
        WriteRPCHeader(relayed, viewID, mode);
        relayed.Write0();
        // What is left are the packed arguments, copied as raw bits without being unpacked.
        // Reading and writing pass the same last argument so that an incomplete final byte keeps
        // its layout.
        const size_t remaining = stream.GetNumberOfUnreadBits();
        dynamic_array<uint8_t> bits(kMemNetworkTemp);
        bits.resize_uninitialized((remaining + 7) / 8 + 3);
        if (remaining != 0 && stream.ReadBits(bits.data(), remaining, false))
            relayed.WriteBits(bits.data(), remaining, false);
        manager->PeformRPCRelayTarget(name, relayed, target);
        // A relayed call ends here: it is not invoked on the server, and the view is not looked
        // up.
        return;
    }

    NetworkView* view = manager->ViewIDAtIndex(viewID);
    if (view == nullptr)
    {
        manager->NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                              viewID.ToString().c_str());
        return;
    }
    // The group comes from the view found here, not from the message, so the receiver's own
    // grouping decides whether the sender's call is accepted.
    const int group = int(view->GetGroup());
    if (!manager->MayReceiveGroup(parameters->sender, group))
    {
        manager->NetworkInfo(view, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // Passing the call on comes before the local invocation, because the script method may destroy
    // the view. A call refused by the group test above is not passed on either.
    manager->PerformRPCRelayAll(name, mode, viewID, group, parameters->remoteTimestamp, parameters->sender, stream);
    InvokeRPCOnGameObject(view->GetGameObject(), name, stream, parameters->sender, viewID, parameters->remoteTimestamp, view);
}
