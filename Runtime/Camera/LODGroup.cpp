/*
 * Ties renderers to levels of detail and keeps the manager's entry, the renderers' back pointers
 * and their scene slots in step. Register settles the group's index first and then claims the
 * renderers with it; Unregister releases the renderers first and the index last. Both work from
 * m_LODGroupIndex, which also tells the other methods whether there is a registration to update.
 * Most setters store their value and rebuild the registration, while transform messages update the
 * manager's entry in place.
 */
#include "Runtime/Camera/LODGroup.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LODGroup)

namespace
{
const char* const kTooManyLODs = "SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping";
const char* const kRendererInTwoGroups = "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').";

// The receiver arrives as an untyped pointer, so it is cast to Component first and only then down
// to LODGroup.
void OnLODGroupTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(static_cast<Vorna::Component*>(receiver))->OnTransformChanged(data.GetInt());
}

// The scene slot of a renderer that has one, else null.
SceneRendererSlot* SlotOf(Renderer& renderer)
{
    // Callers treat null as "nothing to write": a renderer outside the scene can still be claimed,
    // and only its slot update is skipped. The handle is checked against the node count before it
    // is used as an index.
    if (!renderer.HasSceneHandle())
        return nullptr;
    VornaScene* scene = GetScenePtr();
    if (scene == nullptr || renderer.GetSceneHandle() >= scene->GetRendererNodeCount())
        return nullptr;
    return &scene->GetRendererNode(renderer.GetSceneHandle());
}
}  // namespace

// The index starts at -1, so an Unregister before the first Register returns at once.
LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LocalReferencePoint(0, 0, 0), m_Size(1.0f), m_LODGroupIndex(-1), m_Enabled(true),
      m_ScreenRelativeTransitionHeight(0.0f), m_CachedRenderers(kMemRenderer)
{
}

LODGroup::~LODGroup()
{
    // Destroyed while still registered: neither the manager nor a renderer may keep this pointer.
    Unregister();
}

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
}

void LODGroup::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(LODGroup), kTransformChanged, &OnLODGroupTransformChangedMessage,
                                              kIntMessageParameter);
    // Called only for its side effect of creating the manager before a group registers.
    GetLODGroupManager();
}

void LODGroup::CleanupClass() { CleanupLODGroupManager(); }

// ---------------------------------------------------------------- component operations

void LODGroup::Reset()
{
    Super::Reset();
    m_Size = 1.0f;
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    for (float height : heights)
    {
        // Levels are appended, so the list must be empty, as Reset leaves it, for the result to be
        // exactly three levels.
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Each level owns one bit of the slot's mask, and loaded data may hold more levels than the
    // limit. Ten levels are cut to the first eight.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have replaced the levels, so renderers claimed under the old ones are released
    // before any are claimed again. An inactive group stays unregistered.
    Unregister();
    if (IsActive())
        Register();
    if (m_LODGroupIndex != -1)
    {
        Unregister();
        Register();
    }
}

void LODGroup::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Unregister();
}

// ---------------------------------------------------------------- registration

size_t LODGroup::GetUsableLODCount() const { return std::min<size_t>(m_LODs.size(), kMaximumLODLevels); }

void LODGroup::Register()
{
    // The index must be settled before RegisterCachedRenderers, which copies it into the slots. A
    // disabled group still claims its renderers, under index 0.
    if (m_Enabled)
        GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        m_LODGroupIndex = 0;
    RegisterCachedRenderers();
}

void LODGroup::RegisterCachedRenderers()
{
    const size_t count = GetUsableLODCount();
    for (size_t level = 0; level < count; ++level)
    {
        // Level 0 gives bit 1, level 3 gives bit 8.
        const UInt32 bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            if (entry.renderer.IsNull())
                continue;
            // A reference to anything but a renderer does not resolve.
            Renderer* renderer = CheckedPPtrCast<Renderer>(entry.renderer);
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                // The first sighting claims the renderer and assigns the mask, which replaces
                // stale bits. Later sightings take the branch below and add theirs: a renderer in
                // levels 1 and 3 gets 2, then 2 | 8 = 10.
                renderer->SetLODGroup(this);
                if (SceneRendererSlot* slot = SlotOf(*renderer))
                {
                    slot->lodGroupIndex = m_LODGroupIndex;
                    slot->lodMask = bit;
                }
                // Reached only for a renderer without an owner, so each one is cached once even
                // when several levels list it.
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner == this)
            {
                if (SceneRendererSlot* slot = SlotOf(*renderer))
                    slot->lodMask |= bit;
            }
            else
            {
                // The first group keeps the renderer; this one neither caches it nor changes its
                // slot, so releasing this group leaves the other's claim intact.
                DebugStringToFile(Format(kRendererInTwoGroups, renderer->GetName(), GetName(), owner->GetName()), 0,
                                  __FILE__, __LINE__, kScriptingWarning, renderer->GetInstanceID());
            }
        }
    }
}

// Works from the cached pointers rather than from m_LODs, so it releases the right renderers even
// after the levels were replaced. The pointers stay usable because a dying renderer removes itself
// through RemoveFromCachedRenderers.
void LODGroup::ClearCachedRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneRendererSlot* slot = SlotOf(*renderer))
        {
            slot->lodGroupIndex = 0;
            slot->lodMask = 0;
        }
    }
    m_CachedRenderers.clear();
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    // Renderers go first, while the group still has its index. With the cache empty, an index
    // change made during the removal can no longer reach their slots.
    ClearCachedRenderers();
    LODGroupManager* manager = GetLODGroupManagerPtr();
    // Index 0 is shared by disabled groups and is not this group's to remove. The manager may also
    // be gone already, since CleanupClass frees it; in both cases only the index is reset.
    if (m_LODGroupIndex != 0 && manager != nullptr)
        manager->RemoveLODGroup(*this);
    else
        m_LODGroupIndex = -1;
}

void LODGroup::Reregister()
{
    // An unregistered group has nothing to rebuild; the value just stored is picked up by the next
    // Register.
    if (m_LODGroupIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::SetLODGroupIndex(int index)
{
    m_LODGroupIndex = index;
    // Only renderers already claimed are updated here; those claimed afterwards read
    // m_LODGroupIndex in RegisterCachedRenderers. The level masks do not depend on the index and
    // stay.
    for (Renderer* renderer : m_CachedRenderers)
        if (SceneRendererSlot* slot = SlotOf(*renderer))
            slot->lodGroupIndex = index;
}

void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, int* index, UInt32* mask) const
{
    *index = m_LODGroupIndex;
    *mask = 0;
    // Compares instance IDs in the level lists, so no reference is resolved and the renderer needs
    // no scene slot. A renderer in levels 0 and 2 yields 1 | 4 = 5; one that is not listed yields
    // 0.
    const int id = renderer.GetInstanceID();
    const size_t count = GetUsableLODCount();
    for (size_t level = 0; level < count; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
            {
                *mask |= 1u << level;
                // One hit settles this level's bit, so only the inner loop ends and the next level
                // is still searched.
                break;
            }
}

void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
        if (m_CachedRenderers[i] == renderer)
        {
            // The last entry fills the gap, as the order of the cache carries no meaning. The
            // renderer's back pointer and slot are left alone.
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
}

// ---------------------------------------------------------------- changes

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    // Stored before Reregister, because Register computes the world reference point from it.
    m_LocalReferencePoint = point;
    Reregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Reregister();
}

void LODGroup::SetScreenRelativeTransitionHeight(float height)
{
    m_ScreenRelativeTransitionHeight = height;
    Reregister();
}

void LODGroup::SetLODs(const LODArray& lods)
{
    if (lods.size() > kMaximumLODLevels)
    {
        DebugStringToFile(Format(kTooManyLODs, int(kMaximumLODLevels)), 0, __FILE__, __LINE__, kScriptingWarning,
                          GetInstanceID());
        m_LODs.assign(lods.begin(), lods.begin() + kMaximumLODLevels);
    }
    else
        m_LODs = lods;
    // The old renderers are still released correctly although their levels are gone, because
    // Unregister goes by the cache.
    Reregister();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Unregister chooses its path by the index, not by m_Enabled, so it still undoes the old kind
    // of registration after the flag has changed.
    Unregister();
    if (IsActive())
        Register();
}

void LODGroup::OnTransformChanged(int changeMask)
{
    if (m_LODGroupIndex == -1)
        return;
    LODGroupManager& manager = GetLODGroupManager();
    // The world size depends on the scale, so only a scale change needs the full update; a move or
    // rotation affects just the reference point.
    if (changeMask & Transform::kScaleChanged)
        manager.UpdateLODGroupEntry(m_LODGroupIndex, *this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        manager.GetEntry(m_LODGroupIndex).worldReferencePoint = GetWorldReferencePoint();
}

// ---------------------------------------------------------------- world placement

float LODGroup::GetWorldSpaceScale() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetWorldScaleLossy();
    // Absolute values keep mirrored objects from giving a negative size. A scale of (1, -3, 2)
    // gives 3, so a group of size 2 measures 6 in world space.
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Without a transform the local point serves as the world point, matching the scale of 1 used
    // in GetWorldSpaceScale.
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

void RegisterLODGroupClass()
{
    SetClassRegistrationWithTransferSlots<LODGroup>(&LODGroup::InitializeClass, &LODGroup::CleanupClass);
}

// Transfer is a template defined in this file, so its instantiations have to be made here for
// other files to link against.
INSTANTIATE_TEMPLATE_TRANSFER(LODGroup)
