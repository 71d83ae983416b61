/*
 * Holds an off-mesh link's settings and copies them to the link's polygon, which m_DtPolyRef
 * names. AwakeFromLoad writes the full state and the setters write single changes, in both cases
 * through NavMeshSettings; GetOccupied instead reads the flags from the crowd's tile set. A
 * reference of 0 means no polygon, and awakening then writes nothing.
 */
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(OffMeshLink)
INSTANTIATE_TEMPLATE_TRANSFER(OffMeshLink)

OffMeshLink::OffMeshLink(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode)
{
    Reset();
}

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.TransferWithTypeString(m_DtPolyRef, "m_DtPolyRef", "unsigned int");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
}

void OffMeshLink::Reset()
{
    // The end points m_Start and m_End are not touched by the lines below.
    Super::Reset();
    m_NavMeshLayer = 0;
    m_DtPolyRef = 0;
    m_CostOverride = -1.0f;
    m_BiDirectional = true;
    m_Activated = true;
}

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NavMeshSettings* settings = GetNavMeshSettingsPtr();
    if (m_DtPolyRef == 0 || settings == nullptr)
        return;
    // Ties the polygon to this component. A negative instance ID wraps in the cast: -2 becomes
    // 4294967294.
    settings->SetOffMeshLinkUserId(m_DtPolyRef, uint32_t(GetInstanceID()));
    settings->SetOffMeshLinkOccupied(m_DtPolyRef, false);
    // SetNavMesh marks each link as activated, so a link that is switched off must awaken after it
    // for this to last.
    settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
    settings->SetOffMeshLinkCost(m_DtPolyRef, m_CostOverride);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    if (NavMeshSettings* settings = GetNavMeshSettingsPtr())
        settings->SetOffMeshLinkActivated(m_DtPolyRef, activated);
    // Stored even without settings, so that the next AwakeFromLoad can apply it.
    m_Activated = activated;
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    if (NavMeshSettings* settings = GetNavMeshSettingsPtr())
        settings->SetOffMeshLinkCost(m_DtPolyRef, cost);
    m_CostOverride = cost;
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    const NavMeshTileSet* tileSet = manager != nullptr ? manager->GetCrowdTileSet() : nullptr;
    uint16_t flags = 0;
    // Without a manager or crowd tile set, or when the lookup fails, the link counts as free.
    if (tileSet == nullptr || NavMeshStatusFailed(tileSet->GetOffMeshLinkFlags(m_DtPolyRef, flags)))
        return false;
    return (flags & kOffMeshLinkOccupied) != 0;
}
