// NetworkView's state synchronisation: the send step, the state packet and the receive step.
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum ObservedKind { kObservedNone, kObservedRigidbody, kObservedTransform, kObservedAnimation, kObservedScript, kObservedUnsupported };

ObservedKind KindOfObserved(const Vorna::Component* observed)
{
    if (observed == nullptr)
        return kObservedNone;
    if (observed->IsDerivedFrom(CLASS_Rigidbody))
        return kObservedRigidbody;
    if (observed->IsDerivedFrom(CLASS_Transform))
        return kObservedTransform;
    if (observed->IsDerivedFrom(CLASS_Animation))
        return kObservedAnimation;
    if (observed->IsDerivedFrom(CLASS_MonoBehaviour))
        return kObservedScript;
    return kObservedUnsupported;
}

bool SerializeObserved(Vorna::Component& observed, ObservedKind kind, BitStreamPacker& packer, const NetworkMessageInfo& info)
{
    switch (kind)
    {
        case kObservedRigidbody:
            return SerializeRigidbody(static_cast<Rigidbody&>(observed), packer);
        case kObservedAnimation:
            return SerializeAnimation(static_cast<Animation&>(observed), packer);
        case kObservedScript:
            return SerializeMono(static_cast<MonoBehaviour&>(observed), packer, info);
        default:
            return SerializeTransform(static_cast<Transform&>(observed), packer);
    }
}
}  // namespace

bool NetworkView::SendToPlayer(const PlayerTable& player, const BitStream& stream, bool reliable, bool initial)
{
    NetworkManager& manager = GetNetworkManager();
    const PacketReliability reliability = reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED;
    if (player.relayed)
    {
        // Through the proxy: 134, the destination, then the whole packet as aligned bytes.
        BitStream relay;
        relay.WriteUInt8(kRelayToClient);
        player.playerAddress.Write(relay);
        relay.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
        if (!manager.GetPeer().Send(relay, HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false))
        {
            manager.NetworkError(this, initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
            return false;
        }
        manager.NetworkLog(this,
                           initial ? "Sending initial state relay message through proxy, destination is %s"
                                   : "Sending state update relay message through proxy, destination is %s",
                           player.playerAddress.ToString().c_str());
        return true;
    }
    if (!manager.GetPeer().Send(stream, HIGH_PRIORITY, reliability, 0, player.playerAddress, false))
    {
        manager.NetworkError(this, initial ? "Failed to send initial update" : "Failed to send state update");
        return false;
    }
    return true;
}

void NetworkView::SendState(SystemAddress target, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    // A copy: logging and sending must not see the table change under them.
    const NetworkManager::PlayerTableList players = manager.GetPlayerTable();
    dynamic_array<const PlayerTable*> updates(kMemNetworkTemp);
    dynamic_array<const PlayerTable*> initials(kMemNetworkTemp);
    for (const PlayerTable& player : players)
    {
        const bool isTarget = broadcast ? player.playerAddress != target : player.playerAddress == target;
        if (!(isTarget && manager.MaySendToPlayer(player.playerAddress, int(m_Group))) && !manager.IsClient())
            continue;
        if (!isTarget)
            continue;
        const int index = player.initIndex;
        if (index < 0)
            continue;
        if (size_t(index) >= m_Scope.size())
            SetScopeByIndex(index, true);
        else if (m_Scope[size_t(index)] == 0)
            continue;
        if (GetInitialStateSentByIndex(index))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            SetInitialStateSentByIndex(index, true);
        }
    }

    BitStream stream;
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (!updates.empty())
    {
        NetworkStateRecord newReference;
        const bool changed = delta ? PackState(stream, &newReference, m_LastPackState.data(), int(m_LastPackState.size()), kStateUpdate)
                                   : PackState(stream, nullptr, nullptr, 0, kStateUpdate);
        if (changed)
        {
            for (const PlayerTable* player : updates)
                SendToPlayer(*player, stream, delta, false);
            manager.NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                               m_ViewID.ToString().c_str());
            if (delta)
                m_LastPackState.swap(newReference);
        }
    }
    if (!initials.empty())
    {
        NetworkStateRecord newReference;
        newReference.reserve(m_LastPackState.capacity());
        PackState(stream, delta ? &newReference : nullptr, nullptr, 0, kStateUpdateInitial);
        for (const PlayerTable* player : initials)
            SendToPlayer(*player, stream, true, true);
        manager.NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
        if (delta)
            m_LastPackState.swap(newReference);
    }
}

bool NetworkView::PackState(BitStream& stream, NetworkStateRecord* newReference, const uint8_t* oldReference,
                            int oldReferenceSize, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    stream.Reset();
    if (manager.GetUseProxy() && manager.IsClient())
        stream.WriteUInt8(kRelayToServer);
    stream.WriteUInt8(ID_TIMESTAMP);
    stream.WriteUInt64(NetworkPeer::GetTime());
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);

    BitStreamPacker packer(stream, newReference, oldReference, oldReferenceSize, false);
    Vorna::Component* observed = GetObserved();
    const ObservedKind kind = KindOfObserved(observed);
    if (kind == kObservedNone)
        return false;
    if (kind == kObservedUnsupported)
    {
        manager.NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                             observed->GetClassName().c_str());
        return false;
    }
    // What the script's state serializer learns: no time stamp, no sender, this view.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    return SerializeObserved(*observed, kind, packer, info);
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (messageID == kStateUpdateInitial)
    {
        m_HasReceivedInitialState = true;
        m_LastUnpackState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        manager.NetworkError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                             m_ViewID.ToString().c_str());
        return;
    }
    NetworkStateRecord newReference;
    newReference.reserve(m_LastUnpackState.size());
    BitStreamPacker packer(stream, delta ? &newReference : nullptr, m_LastUnpackState.data(), int(m_LastUnpackState.size()), true);
    Vorna::Component* observed = GetObserved();
    const ObservedKind kind = KindOfObserved(observed);
    if (kind == kObservedNone)
        DebugStringToFile("Receiving state for an object whose network view exists but the observed object no longer exists", 0,
                          __FILE__, __LINE__, kLog, GetInstanceID());
    else if (kind == kObservedUnsupported)
        ErrorStringObject("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type",
                          GetInstanceID());
    else
        SerializeObserved(*observed, kind, packer, info);
    manager.NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    if (delta)
        m_LastUnpackState.swap(newReference);
}
