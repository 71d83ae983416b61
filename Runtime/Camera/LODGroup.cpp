#include "Runtime/Camera/LODGroup.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(LODGroup)

template<class TransferFunction>
void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(renderers, "renderers");
}

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LocalReferencePoint(0, 0, 0), m_Size(1.0f), m_LODGroupIndex(-1), m_Enabled(true),
      m_ScreenRelativeTransitionHeight(0.0f)
{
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

void LODGroup::Reset()
{
    Super::Reset();
    m_Size = 1.0f;
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Unregister();
    if (IsActive())
        Register();
}

void LODGroup::Deactivate(Vorna::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Unregister();
}

void LODGroup::Register()
{
    if (m_Enabled)
        GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        m_LODGroupIndex = 0;
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    if (m_LODGroupIndex != 0)
        GetLODGroupManager().RemoveLODGroup(*this);
    m_LODGroupIndex = -1;
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    if (m_LODGroupIndex != -1)
    {
        Unregister();
        Register();
    }
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    if (m_LODGroupIndex != -1)
    {
        Unregister();
        Register();
    }
}

void LODGroup::SetLODs(const LODArray& lods)
{
    m_LODs = lods;
    if (m_LODGroupIndex != -1)
    {
        Unregister();
        Register();
    }
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Unregister();
    if (IsActive())
        Register();
}

float LODGroup::GetWorldSpaceScale() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetWorldScaleLossy();
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

namespace
{
void InitializeLODGroupClass()
{
    GetLODGroupManager();
}
}

void RegisterLODGroupClass()
{
    SetClassRegistrationWithTransferSlots<LODGroup>(&InitializeLODGroupClass, &CleanupLODGroupManager);
}

INSTANTIATE_TEMPLATE_TRANSFER(LODGroup)
