/*
 * Mirrors a component's position, scaled size and velocity into one crowd obstacle. AddToManager
 * obtains the handle and sends all three; from then on the transform and velocity messages and the
 * setters send just what changed. While the handle is -1 nothing is sent, but the fields keep
 * their values, which go out when the obstacle joins.
 */
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(NavMeshObstacle)
INSTANTIATE_TEMPLATE_TRANSFER(NavMeshObstacle)

namespace
{
// Lower bound for radius and height, so neither can be zero or negative: SetRadius(-1) stores
// 0.00001.
const float kObstacleMinimumSize = 0.00001f;

NavMeshObstacle* ObstacleReceiver(void* receiver)
{
    // The receiver is taken as the address of a Component, so the void pointer must be cast to
    // that type first; only then can the compiler adjust it to the derived class.
    return static_cast<NavMeshObstacle*>(static_cast<Vorna::Component*>(receiver));
}

void OnObstacleTransformChanged(void* receiver, int, MessageData& data)
{
    ObstacleReceiver(receiver)->OnTransformChanged(data.GetInt());
}

void OnObstacleVelocityChanged(void* receiver, int, MessageData& data)
{
    // The message carries a pointer to the vector. With null the last velocity stays.
    if (const Vector3f* velocity = static_cast<const Vector3f*>(data.GetPointer()))
        ObstacleReceiver(receiver)->SetVelocity(*velocity);
}
}  // namespace

NavMeshObstacle::NavMeshObstacle(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ObstacleHandle(-1), m_Velocity(0, 0, 0)
{
    // Reset sets only radius and height, which is why the handle and velocity are set in the
    // initialiser list.
    Reset();
}

NavMeshObstacle::~NavMeshObstacle()
{
    if (m_ObstacleHandle != -1)
        RemoveFromManager();
}

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
}

void NavMeshObstacle::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(NavMeshObstacle), kTransformChanged, &OnObstacleTransformChanged,
                                              kIntMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(ClassID(NavMeshObstacle), kDidVelocityChange, &OnObstacleVelocityChanged,
                                              kVelocityChangeMessageParameter);
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
}

void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && CalculateLocalAABB(*go, bounds))
    {
        // Centre plus extent is the box's upper corner in local space. A centred box with extent
        // (0.5, 1, 0.3) gives radius 0.5 and height 2. The setters are used instead of the fields,
        // so the result is clamped and sent to the crowd.
        const Vector3f m = bounds.GetCenter() + bounds.GetExtent();
        SetRadius(m.x > m.z ? m.x : m.z);
        SetHeight(2.0f * m.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = m_Radius < kObstacleMinimumSize ? kObstacleMinimumSize : m_Radius;
    m_Height = m_Height < kObstacleMinimumSize ? kObstacleMinimumSize : m_Height;
}

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the fields of an obstacle that is already in the crowd. One outside
    // it gets its values sent by AddToManager.
    if (m_ObstacleHandle != -1)
    {
        SendPosition();
        SendShape();
    }
}

Vector3f NavMeshObstacle::GetScaledSize() const
{
    Vector3f scale(1, 1, 1);
    Vorna::GameObject* go = GetGameObjectPtr();
    if (const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
        scale = transform->GetWorldScaleLossy();
    // A cylinder has one radius, so the larger horizontal scale wins, and absolute values keep
    // mirrored objects positive. Radius 0.5 and height 2 with scale (-3, 2, 1) give (1.5, 4, 1.5).
    const float horizontal = std::fabs(scale.x) > std::fabs(scale.z) ? std::fabs(scale.x) : std::fabs(scale.z);
    const float radius = m_Radius * horizontal;
    return Vector3f(radius, m_Height * std::fabs(scale.y), radius);
}

void NavMeshObstacle::SendPosition()
{
    CrowdManager* crowd = m_ObstacleHandle != -1 ? GetNavMeshCrowd() : nullptr;
    Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (crowd != nullptr && transform != nullptr)
        crowd->SetObstaclePosition(m_ObstacleHandle, transform->GetPosition());
}

void NavMeshObstacle::SendShape()
{
    if (CrowdManager* crowd = m_ObstacleHandle != -1 ? GetNavMeshCrowd() : nullptr)
    {
        const Vector3f size = GetScaledSize();
        crowd->SetObstacleShape(m_ObstacleHandle, size.x, size.y);
    }
}

void NavMeshObstacle::AddToManager()
{
    CrowdManager* crowd = GetNavMeshCrowd();
    // The handle test keeps a second call from taking a second obstacle.
    if (!IsWorldPlaying() || m_ObstacleHandle != -1 || crowd == nullptr || crowd->GetQuery() == nullptr)
        return;
    m_ObstacleHandle = crowd->AddObstacle();
    if (m_ObstacleHandle == -1)
        return;
    // The handle must be stored before these calls, because both helpers do nothing while it is
    // -1.
    SendPosition();
    SendShape();
    crowd->SetObstacleVelocity(m_ObstacleHandle, m_Velocity);
}

void NavMeshObstacle::RemoveFromManager()
{
    if (m_ObstacleHandle != -1)
        if (CrowdManager* crowd = GetNavMeshCrowd())
            crowd->RemoveObstacle(m_ObstacleHandle);
    // Cleared even when the crowd is already gone, so a later AddToManager can join again.
    m_ObstacleHandle = -1;
}

void NavMeshObstacle::SetRadius(float radius)
{
    m_Radius = radius;
    // Clamps before sending, so the crowd never gets the raw value.
    CheckConsistency();
    SendShape();
}

void NavMeshObstacle::SetHeight(float height)
{
    m_Height = height;
    CheckConsistency();
    SendShape();
}

void NavMeshObstacle::SetVelocity(const Vector3f& velocity)
{
    // Stored outside the crowd too; AddToManager sends it on joining.
    m_Velocity = velocity;
    if (CrowdManager* crowd = m_ObstacleHandle != -1 ? GetNavMeshCrowd() : nullptr)
        crowd->SetObstacleVelocity(m_ObstacleHandle, velocity);
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    // The two bits are tested independently, as one message may report both changes. A mask with
    // neither sends nothing.
    if ((mask & Transform::kPositionChanged) != 0)
        SendPosition();
    if ((mask & Transform::kScaleChanged) != 0)
        SendShape();
}

uint32_t NavMeshObstacle::CalculateSupportedMessages() { return Vorna::kHasVelocityChange; }
