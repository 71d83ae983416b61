// The navigation agent component. Sections: construction and transfer; joining and leaving the
// crowd; the per-frame state update and turning; destinations and paths; movement; off-mesh
// links; layer costs and queries; parameters.
#include "Runtime/NavMesh/NavMeshAgent.h"
#include <cmath>
#include <cstdio>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Ties a game object to one agent of the navigation crowd. AddToManager creates the crowd agent at
// the transform's feet and keeps its handle; UpdateState then applies stopping and replanning and
// copies position and heading to the transform, while OnTransformChanged carries outside moves the
// other way. A flag raised around the component's own transform writes keeps the two directions
// from feeding each other. Parameter setters such as SetRadius store a value, repair it in
// CheckConsistency and pass the whole set on through SendParams. A handle of -1 means the agent is
// outside the crowd.
IMPLEMENT_CLASS(NavMeshAgent)
INSTANTIATE_TEMPLATE_TRANSFER(NavMeshAgent)

namespace
{
// Doubles as the mark for "not known": a cached yaw of this value is read anew from the transform,
// and a remaining distance of this value means the end of the path is not in sight.
const float kAgentInfinity = std::numeric_limits<float>::infinity();
// Lower limit for radius and height, which keeps both above zero even for negative input or a zero
// scale.
const float kAgentMinimumSize = 0.00001f;

void OnNavMeshAgentTransformChanged(void* receiver, int, MessageData& data)
{
    // The pointer goes back to Component first, because a direct cast from void* to NavMeshAgent
    // would skip any base class offset adjustment.
    static_cast<NavMeshAgent*>(static_cast<Vorna::Component*>(receiver))->OnTransformChanged(data.GetInt());
}

void LogAgentNotInCrowd(const char* operation)
{
    char text[160];
    std::snprintf(text, sizeof(text), "\"%s\" can only be called on an active agent that has been placed on a NavMesh.",
                  operation);
    ErrorString(text);
}

// The shortest signed angle from 'from' to 'to', in (-pi, pi].
float ShortestAngleBetween(float from, float to)
{
    // fmod leaves a value between -2 pi and 2 pi, so one correction is enough. From 3.0 to -3.0
    // the difference of -6.0 becomes about 0.28, a short turn across the pi boundary.
    float delta = std::fmod(to - from, 2.0f * kPI);
    if (delta > kPI)
        delta -= 2.0f * kPI;
    else if (delta <= -kPI)
        delta += 2.0f * kPI;
    return delta;
}

template<class T>
T ClampBelow(T value, T minimum)
{
    // A NaN passes through unchanged, since its comparison is false; CheckConsistency therefore
    // replaces such values before it clamps.
    return value < minimum ? minimum : value;
}
}  // namespace

// ------------------------------------------------------------------ construction and transfer

NavMeshAgent::NavMeshAgent(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_CachedDestination(kAgentInfinity, kAgentInfinity, kAgentInfinity), m_CachedYaw(kAgentInfinity),
      m_AgentHandle(-1), m_RequestPolygon(kNoRequest), m_State(kUpdatePosition | kUpdateRotation),
      m_IgnoreTransformChanged(false)
{
    // Fills the stored settings, which the initializer list leaves out. Reset does not touch the
    // handle, the request or the state flags, so these need their values from the list.
    Reset();
}

NavMeshAgent::~NavMeshAgent()
{
    // An agent destroyed while in the crowd leaves no crowd agent that names it.
    if (m_AgentHandle != -1)
        RemoveFromManager();
}

template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout and has to stay the same for reading and
    // writing. The handle, the request and the state flags are not stored.
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.TransferWithTypeString(avoidancePriority, "avoidancePriority", "int");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // The three bools before this take one byte each; the padding brings the stream back to a
    // four-byte boundary for m_Height.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.TransferWithTypeString(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType", "int");
}

void NavMeshAgent::InitializeClass()
{
    // Registered once for the class. The handler gets the change mask as an integer and finds the
    // agent through the receiver pointer.
    Vorna::GameObject::RegisterMessageHandler(ClassID(NavMeshAgent), kTransformChanged, &OnNavMeshAgentTransformChanged,
                                              kIntMessageParameter);
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Speed = 3.5f;
    m_Acceleration = 8.0f;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0f;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = 4;
}

void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && CalculateLocalAABB(*go, bounds))
    {
        // The upper corner of the local bounds. For a box centred on the origin with extents (0.5,
        // 1, 0.3) this gives radius 0.5, height 2 and base offset 1, which puts the feet at the
        // bottom of the box.
        const Vector3f m = bounds.GetCenter() + bounds.GetExtent();
        SetRadius(m.x > m.z ? m.x : m.z);
        SetHeight(2.0f * m.y);
        SetBaseOffset(m.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
        SetBaseOffset(0.0f);
    }
}

namespace
{
// Agents larger than this have no place on any navigation mesh; the crowd squares radii and
// distances, so a size of 1e30 would turn into infinities.
const float kAgentMaximumSize = 100000.0f;

// A value that is not a number (or infinite, or beyond the limit) is replaced by the fallback,
// with one error naming the agent and the field.
void ReplaceUnusableAgentValue(const NavMeshAgent& agent, const char* field, float& value, float fallback, float limit)
{
    // With the largest float as limit only NaN and infinities are replaced; a negative value
    // within the limit passes here and is left to the clamps in CheckConsistency.
    if (std::isfinite(value) && std::fabs(value) <= limit)
        return;
    const char* article = field[0] == 'a' ? "an" : "a";
    ErrorStringObject(Format("NavMeshAgent '%s': %s %s of %g cannot be used; %g is used instead.", agent.GetName(), article,
                             field, double(value), double(fallback)),
                      agent.GetInstanceID());
    value = fallback;
}
}  // namespace

// Brings every stored number into the range the crowd is given. Unusable values are replaced first
// and reported, then the rest is clamped silently: a radius of NaN becomes 0.5 with an error, a
// radius of -1 becomes 0.00001 without one. Setters and loading both pass through here before
// SendParams.
void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    const float unlimited = std::numeric_limits<float>::max();
    if (std::isnan(m_Speed))  // an infinite speed is clamped to 1e15 below
        ReplaceUnusableAgentValue(*this, "speed", m_Speed, 3.5f, unlimited);
    ReplaceUnusableAgentValue(*this, "angular speed", m_AngularSpeed, 120.0f, unlimited);
    ReplaceUnusableAgentValue(*this, "acceleration", m_Acceleration, 8.0f, unlimited);
    ReplaceUnusableAgentValue(*this, "stopping distance", m_StoppingDistance, 0.0f, unlimited);
    ReplaceUnusableAgentValue(*this, "radius", m_Radius, 0.5f, kAgentMaximumSize);
    ReplaceUnusableAgentValue(*this, "height", m_Height, 2.0f, kAgentMaximumSize);
    ReplaceUnusableAgentValue(*this, "base offset", m_BaseOffset, 0.0f, kAgentMaximumSize);
    avoidancePriority = avoidancePriority < 0 ? 0 : (avoidancePriority > 99 ? 99 : avoidancePriority);
    m_Speed = m_Speed < 0.0f ? 0.0f : (m_Speed > 1e15f ? 1e15f : m_Speed);
    m_StoppingDistance = ClampBelow(m_StoppingDistance, 0.0f);
    m_Acceleration = ClampBelow(m_Acceleration, 0.0f);
    m_AngularSpeed = ClampBelow(m_AngularSpeed, 0.0f);
    m_Height = ClampBelow(m_Height, kAgentMinimumSize);
    m_Radius = ClampBelow(m_Radius, kAgentMinimumSize);
}

void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values may be out of range, so they are repaired before they reach the crowd.
    CheckConsistency();
    SendParams();
}

// ------------------------------------------------------------------ the crowd

CrowdManager* NavMeshAgent::GetCrowd() const { return GetNavMeshCrowd(); }

const CrowdMember* NavMeshAgent::GetMember() const
{
    // Null when the agent has no handle, when there is no crowd, or when the crowd has no agent
    // for the handle. Callers below rely on a non-null result to mean that GetCrowd is non-null
    // too.
    CrowdManager* crowd = m_AgentHandle != -1 ? GetCrowd() : nullptr;
    return crowd != nullptr ? crowd->AgentAt(m_AgentHandle) : nullptr;
}

bool NavMeshAgent::ResolveInCrowd(const char* operation) const
{
    // The guard of the calls that need a placed agent: it logs the operation's name on failure,
    // whereas the plain getters use GetMember and fall back quietly.
    if (GetMember() != nullptr)
        return true;
    LogAgentNotInCrowd(operation);
    return false;
}

Transform* NavMeshAgent::GetTransformPtr() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

Vector3f NavMeshAgent::GetFeetPosition() const
{
    const Transform* transform = GetTransformPtr();
    // The base offset is applied in local space, so scale and rotation affect it. An unrotated
    // transform at height 5 with scale 2 and base offset 1 has its feet at height 3.
    return transform != nullptr ? transform->TransformPoint(Vector3f(0, -m_BaseOffset, 0)) : Vector3f(0, 0, 0);
}

Vector3f NavMeshAgent::TransformPositionForFeet(const Vector3f& position) const
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return position;
    // Adds the present vector from feet to pivot, the inverse of GetFeetPosition. With the pivot 2
    // above the feet, a crowd position at height 0 puts the transform at height 2.
    return position + (transform->GetPosition() - GetFeetPosition());
}

void NavMeshAgent::PlaceTransformAtFeet(const Vector3f& position)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // Setting the position reports a transform change; without the flag OnTransformChanged would
    // send the crowd's own position back to it as an outside move.
    m_IgnoreTransformChanged = true;
    transform->SetPosition(TransformPositionForFeet(position));
    m_IgnoreTransformChanged = false;
}

CrowdMemberParams NavMeshAgent::BuildCrowdParams() const
{
    Vector3f scale(1, 1, 1);
    if (const Transform* transform = GetTransformPtr())
        scale = transform->GetWorldScaleLossy();
    // The larger horizontal scale counts and signs are dropped, because the crowd agent has a
    // single radius. Radius 0.5 under scale (2, 1, -3) becomes 1.5.
    const float horizontal = std::fabs(scale.x) > std::fabs(scale.z) ? std::fabs(scale.x) : std::fabs(scale.z);
    CrowdMemberParams params = {};
    params.m_Radius = ClampBelow(m_Radius * horizontal, kAgentMinimumSize);
    params.m_Height = ClampBelow(m_Height * std::fabs(scale.y), kAgentMinimumSize);
    params.m_MaxAcceleration = m_Acceleration;
    params.m_MaxSpeed = m_Speed;
    // The scale is turned round for the crowd: the default priority 50 becomes 49, and 0 becomes
    // 99. CheckConsistency keeps the input within 0 to 99, so the result stays in that range as
    // well.
    params.m_Priority = 99 - avoidancePriority;
    // Types outside 0-7 are kept as stored but select no avoidance slot.
    const bool knownType = unsigned(m_ObstacleAvoidanceType) <= unsigned(kMaxAvoidanceType);
    params.m_AvoidanceType = knownType ? uint8_t(m_ObstacleAvoidanceType) : uint8_t(CrowdManager::kAvoidanceSlotCount);
    params.m_UpdateFlags = kCrowdSeparation | kCrowdOptimizeVisibility | kCrowdOptimizeTopology;
    // Both tests are needed: the none type switches avoidance off, and so does an unknown type,
    // which has no avoidance settings to use.
    if (m_ObstacleAvoidanceType != kNoAvoidance && knownType)
        params.m_UpdateFlags |= kCrowdObstacleAvoidance;
    if (m_AutoTraverseOffMeshLink)
        params.m_UpdateFlags |= kCrowdAutoTraverseOffMeshLink;
    if (m_AutoBraking)
        params.m_UpdateFlags |= kCrowdAutoBraking;
    params.m_WalkableMask = m_WalkableMask;
    // The crowd agent points back to this component, so it must be released before the component
    // is destroyed; the destructor sees to that.
    params.m_Owner = const_cast<NavMeshAgent*>(this);
    return params;
}

void NavMeshAgent::SendParams()
{
    // Does nothing outside the crowd. Changes made there are not lost, because AddToManager builds
    // the parameters anew from the fields.
    if (CrowdManager* crowd = m_AgentHandle != -1 ? GetCrowd() : nullptr)
        crowd->SetAgentParams(m_AgentHandle, BuildCrowdParams());
}

void NavMeshAgent::AddToManager()
{
    // An existing handle ends the call, so that calling twice cannot create a second crowd agent
    // for the same component.
    if (!IsWorldPlaying() || m_AgentHandle != -1)
        return;
    CrowdManager* crowd = GetCrowd();
    if (crowd == nullptr || crowd->GetQuery() == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    const int handle = crowd->CreateAgent(GetFeetPosition(), BuildCrowdParams());
    if (handle == -1)
    {
        WarningString("Failed to create agent because it is not close enough to the NavMesh");
        return;
    }
    m_AgentHandle = handle;
    CrowdMember* member = crowd->AgentAt(handle);
    // The request starts as the polygon the agent stands on and the destination as its placed
    // position, which may differ from the transform's feet.
    m_RequestPolygon = member->m_Corridor.FirstPoly();
    m_CachedDestination = member->m_Position;
    // Each joining starts from the project's layer costs, so costs set earlier through
    // SetLayerCost do not carry over when the agent leaves and joins again, as in Warp.
    float costs[kNavMeshLayerCount];
    GetNavMeshLayerCosts(costs);
    if (NavMeshQueryFilter* filter = crowd->GetAgentFilter(member))
        for (int i = 0; i < kNavMeshLayerCount; ++i)
            filter->SetLayerCost(i, costs[i]);
    // Forces the first turn to start from the transform's rotation at that time.
    m_CachedYaw = kAgentInfinity;
}

void NavMeshAgent::RemoveFromManager()
{
    if (m_AgentHandle != -1)
        if (CrowdManager* crowd = GetCrowd())
            crowd->ReleaseAgent(m_AgentHandle);
    // The handle is cleared even when the crowd is already gone, so that no later call uses a
    // stale one.
    m_AgentHandle = -1;
    m_RequestPolygon = kNoRequest;
}

// ------------------------------------------------------------------ per-frame state

bool NavMeshAgent::HasCornersOrLongCorridor(const CrowdMember& member) const
{
    // True when there is a way to walk: known corners, or a corridor that leads out of the agent's
    // own polygon.
    return member.m_CornerCount > 0 || member.m_Corridor.m_Length > 1;
}

// Runs once per step for an agent in the crowd. Stopping is settled first, then replanning, and
// the transform is written last from the crowd's position and velocity.
void NavMeshAgent::UpdateState(float dt)
{
    CrowdManager* crowd = GetCrowd();
    const CrowdMember* member = GetMember();
    if (crowd == nullptr || member == nullptr)
        return;
    const float remaining = GetRemainingDistance();

    // With a stopping distance of 2, a remaining distance of 1.5 counts as within and 3 does not.
    // An unknown distance is infinite and never counts, and neither does any distance when the
    // stopping distance is 0.
    const bool within = m_StoppingDistance > remaining && HasRequest() && HasCornersOrLongCorridor(*member);
    m_State = within ? (m_State | kWithinStoppingDistance) : (m_State & ~kWithinStoppingDistance);
    // The mark left by Stop(true) ends here, at the first update after the stop was lifted, and
    // turning starts again.
    if ((m_State & kStopped) == 0)
        m_State &= ~kVelocityClearedByStop;
    // Decided anew on each update, so an agent held by its stopping distance moves on when the
    // remaining distance grows again.
    if ((m_State & (kWithinStoppingDistance | kStopped)) != 0)
        crowd->StopAgent(m_AgentHandle);
    else
        crowd->ResumeAgent(m_AgentHandle);

    if (m_AutoRepath)
    {
        const CrowdCorridor& corridor = member->m_Corridor;
        const bool valid = (corridor.m_Flags & kCorridorValid) != 0;
        const bool partial = (corridor.m_Flags & kCorridorPartial) != 0;
        // An invalid corridor is replanned at once. A partial one waits until the tile set has
        // changed and the agent is within its radius of the end, for example 0.4 away with radius
        // 0.5; otherwise an unreachable target would be searched again on every update.
        const bool replan =
            !valid || (member->m_State != kCrowdAgentOffMesh && partial && IsPathStale() && member->m_Params.m_Radius >= remaining);
        if (replan)
        {
            const Vector3f destination = m_CachedDestination;
            // Clears the request first, so that SetDestination issues a full request even when the
            // target lies in the same polygon as before.
            ResetPath();
            SetDestination(destination);
        }
    }

    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // Covers both writes below, position and rotation; otherwise the agent would be repositioned
    // in the crowd and its cached yaw dropped on each update.
    m_IgnoreTransformChanged = true;
    if ((m_State & kUpdatePosition) != 0)
        transform->SetPosition(TransformPositionForFeet(member->m_Position));
    if ((m_State & kUpdateRotation) != 0 && (m_State & kVelocityClearedByStop) == 0)
        TurnTowardVelocity(*member, dt);
    m_IgnoreTransformChanged = false;
}

void NavMeshAgent::TurnTowardVelocity(const CrowdMember& member, float dt)
{
    Transform* transform = GetTransformPtr();
    // The cached yaw is in radians and is kept between updates, which spares a conversion from the
    // quaternion each time. The caller has made sure that the transform exists.
    if (m_CachedYaw == kAgentInfinity)
        m_CachedYaw = QuaternionToEuler(transform->GetRotation()).y;
    const Vector3f& v = member.m_Velocity;
    // Below a horizontal speed of about 0.03 the direction is too unsteady to follow, so the yaw
    // is kept.
    if (v.x * v.x + v.z * v.z > 0.001f)
    {
        // Yaw 0 faces +z, hence x comes first: a velocity along +x gives pi/2.
        const float target = std::atan2(v.x, v.z);
        const float delta = ShortestAngleBetween(m_CachedYaw, target);
        // Degrees per second to radians per second: the default 120 gives about 2.09.
        const float turnRate = m_AngularSpeed / 360.0f * 2.0f * kPI;
        // The turn slows down as the heading comes near. At speed 3.5 a difference of 0.1 asks for
        // 0.45 radians per second, while a difference of 1 asks for 4.5 and is held to 2.09; over
        // a step of 0.02 seconds that is about 0.04.
        float step = (Magnitude(v) + 1.0f) * std::fabs(delta);
        step = (step < turnRate ? step : turnRate) * dt;
        // Never turns past the target, even when a long step would allow it.
        const float turn = std::fabs(delta) < step ? std::fabs(delta) : step;
        m_CachedYaw += delta < 0.0f ? -turn : turn;
    }
    // Written from the yaw alone, so pitch and roll are set to zero, also while the agent stands
    // still.
    transform->SetRotation(EulerToQuaternion(Vector3f(0, m_CachedYaw, 0)));
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    // Ignores the component's own writes; what remains are moves made from outside.
    if (m_IgnoreTransformChanged || m_AgentHandle == -1)
        return;
    CrowdManager* crowd = GetCrowd();
    if (crowd == nullptr)
        return;
    if ((mask & Transform::kPositionChanged) != 0)
        crowd->SetAgentPosition(m_AgentHandle, GetFeetPosition());
    // The yaw is not read here but at the next turn, which then starts from the new rotation.
    if ((mask & Transform::kRotationChanged) != 0)
        m_CachedYaw = kAgentInfinity;
    // Crowd radius and height include the world scale, so they have to be computed again.
    if ((mask & Transform::kScaleChanged) != 0)
    {
        CheckConsistency();
        SendParams();
    }
}

// ------------------------------------------------------------------ destinations and paths

float NavMeshAgent::GetRemainingDistance() const
{
    const CrowdMember* member = GetMember();
    if (member == nullptr)
    {
        LogAgentNotInCrowd("GetRemainingDistance");
        return kAgentInfinity;
    }
    if (member->m_CornerCount > 0)
    {
        const int last = member->m_CornerCount - 1;
        // Without the end flag the path goes on beyond the known corners, so its length cannot be
        // told yet.
        if ((member->m_CornerFlags[last] & kCornerEnd) == 0)
            return kAgentInfinity;
        // Measured as a straight line from the agent: with the end corner at (3, 0, 4) and the
        // agent at the origin the result is 5, wherever the corners between them lie.
        return Magnitude(member->m_CornerPoints[last] - member->m_Position);
    }
    // With no corners and a single polygon, the target lies in the agent's own polygon and can be
    // measured directly.
    if (member->m_Corridor.m_Length == 1)
        return Magnitude(member->m_Corridor.m_Target - member->m_Position);
    return kAgentInfinity;
}

bool NavMeshAgent::SetDestination(const Vector3f& position)
{
    if (!ResolveInCrowd("SetDestination"))
        return false;
    CrowdManager* crowd = GetCrowd();
    const CrowdMember* member = GetMember();
    const NavMeshQueryFilter* filter = crowd->GetAgentFilter(member);
    PolygonRef ref = 0;
    Vector3f nearest;
    if (filter == nullptr)
        return false;
    // The status is not looked at: ref starts as 0 and still being 0 afterwards means that no
    // polygon was found within the extents.
    crowd->GetQuery()->LocatePoly(position, crowd->GetQueryExtents(), *filter, &ref, &nearest);
    if (ref == 0)
        return false;
    // A target in another polygon needs a new request; one that moved within the requested polygon
    // is only nudged, which suits a destination that is updated often.
    const bool requested = !HasRequest() || ref != m_RequestPolygon ? crowd->RequestDestination(m_AgentHandle, ref, nearest)
                                                                    : crowd->NudgeDestination(m_AgentHandle, ref, nearest);
    if (!requested)
        return false;
    // State changes only after the crowd has accepted the target, so a failed call leaves the stop
    // flag and the earlier destination alone. The cached point is the nearest one on the mesh, not
    // the caller's position.
    m_State &= ~kStopped;
    m_RequestPolygon = ref;
    m_CachedDestination = nearest;
    return true;
}

Vector3f NavMeshAgent::GetDestination() const
{
    const CrowdMember* member = GetMember();
    // While a request is pending, or without a path, the cached destination is returned instead of
    // the corridor's target.
    if (member != nullptr && HasRequest() && HasCornersOrLongCorridor(*member) && !member->m_RequestPending)
        return member->m_Corridor.m_Target;
    return m_CachedDestination;
}

void NavMeshAgent::ResetPath()
{
    if (!ResolveInCrowd("ResetPath"))
        return;
    GetCrowd()->ResetDestination(m_AgentHandle);
    // Also lifts a stop; the crowd itself is told by the next UpdateState.
    m_State &= ~(kWithinStoppingDistance | kStopped);
    m_RequestPolygon = kNoRequest;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (!ResolveInCrowd("SetPath"))
        return false;
    // The old path is dropped before the new one is checked, so a path that is refused below
    // leaves the agent without one.
    ResetPath();
    const int count = path.m_PolygonCount > int(NavMeshPath::kMaxPolygons) ? int(NavMeshPath::kMaxPolygons) : path.m_PolygonCount;
    if (path.m_Status == kPathInvalid || count <= 0)
        return false;
    CrowdManager* crowd = GetCrowd();
    crowd->SetAgentPath(m_AgentHandle, path.m_SourcePosition, path.m_TargetPosition, path.m_TargetPosition, path.m_Polygons,
                        count, path.m_Status == kPathPartial);
    const CrowdMember* member = GetMember();
    // The crowd may not take the whole path; only a corridor that ends at the path's last polygon
    // counts as success.
    if (member->m_Corridor.LastPoly() != path.m_Polygons[count - 1])
        return false;
    m_RequestPolygon = path.m_Polygons[count - 1];
    return true;
}

void NavMeshAgent::CopyPathTo(NavMeshPath& path) const
{
    const CrowdMember* member = GetMember();
    if (member == nullptr)
    {
        path.m_PolygonCount = 0;
        path.m_Status = kPathInvalid;
        return;
    }
    const CrowdCorridor& corridor = member->m_Corridor;
    // The corridor may be longer than the fixed array of the path, so the copy is cut to the
    // array's size.
    int count = corridor.m_Length > int(NavMeshPath::kMaxPolygons) ? int(NavMeshPath::kMaxPolygons) : corridor.m_Length;
    count = count < 0 ? 0 : count;
    for (int i = 0; i < count; ++i)
        path.m_Polygons[i] = corridor.m_Polys[i];
    path.m_PolygonCount = count;
    path.m_SourcePosition = corridor.m_Position;
    path.m_TargetPosition = corridor.m_Target;
    path.m_Status = GetPathStatus();
}

bool NavMeshAgent::HasPath() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr && HasRequest() && HasCornersOrLongCorridor(*member);
}

bool NavMeshAgent::PathPending() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr && member->m_RequestPending != 0;
}

int NavMeshAgent::GetPathStatus() const
{
    const CrowdMember* member = GetMember();
    // The valid flag is tested before the partial one, so a corridor with the partial flag alone
    // still counts as invalid.
    if (member == nullptr || (member->m_Corridor.m_Flags & kCorridorValid) == 0)
        return kPathInvalid;
    return (member->m_Corridor.m_Flags & kCorridorPartial) != 0 ? kPathPartial : kPathComplete;
}

bool NavMeshAgent::IsPathStale() const
{
    const CrowdMember* member = GetMember();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    const NavMeshTileSet* tileSet = manager != nullptr ? manager->GetCrowdTileSet() : nullptr;
    if (member == nullptr || tileSet == nullptr)
        return false;
    const uint32_t counter = member->m_Corridor.m_ChangeCounter;
    // A corridor is stale when the tile set has changed since its counter was taken; a counter of
    // 0 counts as stale too.
    return counter == 0 || counter != tileSet->GetChangeCounter();
}

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr ? member->m_Corridor.m_Target : GetFeetPosition();
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    const CrowdMember* member = GetMember();
    if (member == nullptr)
    {
        const Transform* transform = GetTransformPtr();
        return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    }
    return GetCrowd()->GetSteeringTarget(member);
}

Vector3f NavMeshAgent::GetNextPosition() const
{
    const CrowdMember* member = GetMember();
    if (member == nullptr)
    {
        const Transform* transform = GetTransformPtr();
        return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    }
    // Given as a transform position, the counterpart of SetNextPosition, so a value read here can
    // be handed back there.
    return TransformPositionForFeet(member->m_Position);
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    if (GetMember() == nullptr)
        return;
    const Transform* transform = GetTransformPtr();
    // Converts the other way from GetNextPosition: with the pivot 1 above the feet, a given height
    // of 4 moves the crowd agent to height 3.
    const Vector3f feetOffset = transform != nullptr ? GetFeetPosition() - transform->GetPosition() : Vector3f(0, 0, 0);
    GetCrowd()->MoveAgent(m_AgentHandle, position + feetOffset);
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr ? member->m_Velocity : Vector3f(0, 0, 0);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (GetMember() != nullptr)
        GetCrowd()->SetAgentVelocity(m_AgentHandle, velocity);
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr ? member->m_NewVelocity : Vector3f(0, 0, 0);
}

// ------------------------------------------------------------------ movement

bool NavMeshAgent::Warp(const Vector3f& position)
{
    // The agent leaves the crowd and joins it again at the new place, so its path and its layer
    // costs are not kept.
    RemoveFromManager();
    if (Transform* transform = GetTransformPtr())
    {
        m_IgnoreTransformChanged = true;
        transform->SetPosition(position);
        m_IgnoreTransformChanged = false;
    }
    if (IsAddedToManager())
        AddToManager();
    // Joining fails without a NavMesh or too far from one, so the handle tells whether the warp
    // worked. The transform stays at the new position either way.
    return m_AgentHandle != -1;
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!ResolveInCrowd("Move"))
        return;
    // The offset is applied to the crowd's position, not the transform's, and the member is read
    // again after the move because the crowd decides where the agent ends up.
    const Vector3f position = GetMember()->m_Position + offset;
    GetCrowd()->MoveAgent(m_AgentHandle, position);
    if ((m_State & kUpdatePosition) != 0)
        PlaceTransformAtFeet(GetMember()->m_Position);
}

void NavMeshAgent::Stop(bool stopUpdates)
{
    if (!ResolveInCrowd("Stop"))
        return;
    // Only marks the stop; UpdateState passes it to the crowd.
    m_State |= kStopped;
    if (stopUpdates)
    {
        // The strict form halts at once: it clears the velocity, detaches the transform from the
        // crowd position and, through the last flag, suspends turning.
        GetCrowd()->SetAgentVelocity(m_AgentHandle, Vector3f(0, 0, 0));
        m_State &= ~kUpdatePosition;
        m_State |= kVelocityClearedByStop;
    }
}

void NavMeshAgent::Resume()
{
    if (!ResolveInCrowd("Resume"))
        return;
    m_State &= ~kStopped;
    // Reattaches the transform after Stop(true). SetUpdatePosition also moves the crowd agent to
    // the transform's feet, so the object does not jump.
    if ((m_State & kUpdatePosition) == 0)
        SetUpdatePosition(true);
}

// ------------------------------------------------------------------ off-mesh links

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const CrowdMember* member = GetMember();
    return member != nullptr && member->m_State == kCrowdAgentOffMesh;
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (ResolveInCrowd("CompleteOffMeshLink"))
        GetCrowd()->CompleteOffMeshLink(m_AgentHandle);
}

OffMeshLinkData NavMeshAgent::LinkDataOf(PolygonRef ref, const Vector3f& start, const Vector3f& end) const
{
    OffMeshLinkData data = {};
    NavMeshManager* manager = GetNavMeshManagerPtr();
    const NavMeshTileSet* tileSet = manager != nullptr ? manager->GetCrowdTileSet() : nullptr;
    uint16_t flags = 0, type = 0;
    // A reference that is no off-mesh link gives the zeroed record, whose m_Valid of 0 tells the
    // caller so.
    if (tileSet == nullptr || NavMeshStatusFailed(tileSet->GetOffMeshLinkFlags(ref, flags)))
        return data;
    // Stays 0 for a link without user ID, which ActivateCurrentOffMeshLink takes to mean that no
    // component stands behind the link.
    uint32_t userId = 0;
    if ((flags & kOffMeshLinkHasUserId) != 0)
        tileSet->GetOffMeshLinkUserId(ref, userId);
    tileSet->GetOffMeshLinkType(ref, type);
    data.m_Valid = 1;
    data.m_Activated = (flags & kOffMeshLinkActivated) != 0 ? 1 : 0;
    data.m_InstanceID = int32_t(userId);
    data.m_LinkType = type;
    data.m_StartPos = start;
    data.m_EndPos = end;
    return data;
}

OffMeshLinkData NavMeshAgent::GetCurrentOffMeshLinkDataInternal() const
{
    if (!IsOnOffMeshLink())
        return OffMeshLinkData();
    const CrowdOffMeshAnimation* animation = GetCrowd()->GetAgentAnimation(m_AgentHandle);
    if (animation == nullptr)
        return OffMeshLinkData();
    return LinkDataOf(animation->m_Link, animation->m_Start, animation->m_End);
}

OffMeshLinkData NavMeshAgent::GetNextOffMeshLinkDataInternal() const
{
    const CrowdMember* member = GetMember();
    NavMeshManager* manager = GetNavMeshManagerPtr();
    const NavMeshTileSet* tileSet = manager != nullptr ? manager->GetCrowdTileSet() : nullptr;
    if (member == nullptr || tileSet == nullptr)
        return OffMeshLinkData();
    const CrowdCorridor& corridor = member->m_Corridor;
    // Starts at 1, because finding a link's ends needs the polygon before it, which also decides
    // which end comes first. The first link along the corridor is the answer.
    for (int i = 1; i < corridor.m_Length; ++i)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (NavMeshStatusFailed(tileSet->DecodePolyRef(corridor.m_Polys[i], &tile, &poly)) || !poly->IsOffMeshLink())
            continue;
        Vector3f start, end;
        if (NavMeshStatusFailed(tileSet->GetOffMeshLinkEnds(corridor.m_Polys[i - 1], corridor.m_Polys[i], start, end)))
            return OffMeshLinkData();
        return LinkDataOf(corridor.m_Polys[i], start, end);
    }
    return OffMeshLinkData();
}

void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    const CrowdOffMeshAnimation* animation = GetCrowd()->GetAgentAnimation(m_AgentHandle);
    if (animation == nullptr)
        return;
    const OffMeshLinkData data = LinkDataOf(animation->m_Link, animation->m_Start, animation->m_End);
    // A link made by an OffMeshLink component is switched through that component. Without an ID,
    // or when the component is not found, the settings switch the link by its polygon reference.
    if (OffMeshLink* link = data.m_InstanceID != 0 ? CheckedPPtrCast<OffMeshLink>(data.m_InstanceID) : nullptr)
        link->SetActivated(activated);
    else if (NavMeshSettings* settings = GetNavMeshSettingsPtr())
        settings->SetOffMeshLinkActivated(animation->m_Link, activated);
}

// ------------------------------------------------------------------ layer costs and queries

void NavMeshAgent::SetLayerCost(unsigned int layer, float cost)
{
    if (!ResolveInCrowd("SetLayerCost"))
        return;
    // The index is unsigned, so a negative number from a caller turns into a large one and is
    // caught here too.
    if (layer >= unsigned(kNavMeshLayerCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    CrowdManager* crowd = GetCrowd();
    NavMeshQueryFilter* filter = crowd->GetAgentFilter(GetMember());
    // An unchanged cost returns early, which keeps the present path from being thrown away for
    // nothing.
    if (filter == nullptr || filter->GetLayerCost(int(layer)) == cost)
        return;
    filter->SetLayerCost(int(layer), cost);
    // The path was chosen under the old costs, so it has to be planned again.
    crowd->InvalidateAgentPath(m_AgentHandle);
}

float NavMeshAgent::GetLayerCost(unsigned int layer) const
{
    if (!ResolveInCrowd("GetLayerCost"))
        return 0.0f;
    if (layer >= unsigned(kNavMeshLayerCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    const NavMeshQueryFilter* filter = GetCrowd()->GetAgentFilter(GetMember());
    return filter != nullptr ? filter->GetLayerCost(int(layer)) : 0.0f;
}

int NavMeshAgent::CalculatePathInternal(const Vector3f& target, NavMeshPath& path) const
{
    if (!ResolveInCrowd("CalculatePolygonPath"))
        return 0;
    NavMesh* mesh = GetSceneNavMesh();
    const NavMeshQueryFilter* filter = GetCrowd()->GetAgentFilter(GetMember());
    if (mesh == nullptr || filter == nullptr)
        return 0;
    // The search starts at the crowd's position, which lies on the mesh, rather than at the
    // transform.
    return mesh->CalculatePolygonPath(GetMember()->m_Position, target, *filter, path);
}

bool NavMeshAgent::FindClosestEdge(NavMeshHit& hit) const
{
    if (!ResolveInCrowd("DistanceToEdge"))
        return false;
    const NavMesh* mesh = GetSceneNavMesh();
    const NavMeshQueryFilter* filter = GetCrowd()->GetAgentFilter(GetMember());
    return mesh != nullptr && filter != nullptr && mesh->FindClosestEdge(GetMember()->m_Position, *filter, hit);
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit) const
{
    if (!ResolveInCrowd("Raycast"))
        return false;
    const NavMesh* mesh = GetSceneNavMesh();
    const NavMeshQueryFilter* filter = GetCrowd()->GetAgentFilter(GetMember());
    return mesh != nullptr && filter != nullptr && mesh->Raycast(GetMember()->m_Position, target, *filter, hit);
}

bool NavMeshAgent::SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit) const
{
    if (!ResolveInCrowd("SamplePathPosition"))
        return false;
    CrowdManager* crowd = GetCrowd();
    const CrowdMember& member = *GetMember();
    const NavMeshQueryFilter* agentFilter = crowd->GetAgentFilter(&member);
    if (agentFilter == nullptr)
        return false;
    // Works on a copy, so the agent's own filter keeps its mask. The mask can only take layers
    // away: 7 combined with 5 leaves 5, and -1 changes nothing.
    NavMeshQueryFilter filter = *agentFilter;
    filter.SetIncludeMask(filter.GetIncludeMask() & uint32_t(mask));

    PolygonRef current = member.m_Corridor.FirstPoly();
    // On a link the agent reports the link's polygon instead of the first one of its corridor.
    if (member.m_State == kCrowdAgentOffMesh)
        if (const CrowdOffMeshAnimation* animation = crowd->GetAgentAnimation(m_AgentHandle))
            current = animation->m_Link;
    const NavQuery* query = crowd->GetQuery();
    // The result for not moving at all; the early returns below hand it out as it stands.
    hit.position = member.m_Position;
    hit.normal = Vector3f(0, 0, 0);
    hit.distance = 0.0f;
    hit.mask = query->GetPolyFlags(current);
    hit.hit = 0;
    // The negated comparison also turns away a maxDistance of NaN.
    if (member.m_CornerCount == 0 || !(maxDistance > 0.0f))
        return false;
    // The agent already stands on a layer the mask leaves out, so it is a hit at distance 0.
    if (!query->IsPolyPassable(member.m_Corridor.FirstPoly(), filter))
    {
        hit.hit = 1;
        return true;
    }
    const NavMesh* mesh = GetSceneNavMesh();
    if (mesh == nullptr)
        return false;
    Vector3f from = member.m_Position;
    float walked = 0.0f;
    for (int i = 0; i < member.m_CornerCount; ++i)
    {
        const Vector3f& corner = member.m_CornerPoints[i];
        const float length = Magnitude(corner - from);
        NavMeshHit segmentHit;
        // A hit beyond maxDistance is passed over; the segment then reaches too far as well, and
        // the next test ends the walk at the limit.
        if (mesh->Raycast(from, corner, filter, segmentHit) && segmentHit.distance + walked <= maxDistance)
        {
            hit = segmentHit;
            // The ray measured from the segment's start, so the distance walked before it is
            // added.
            hit.distance += walked;
            return true;
        }
        if (walked + length > maxDistance)
        {
            // With maxDistance 5, a first segment of 3 and a second of 4, the point lies (5 - 3) /
            // 4 = 0.5 of the way along the second. The length cannot be 0 here, since walked is at
            // most maxDistance.
            hit.position = from + (corner - from) * ((maxDistance - walked) / length);
            hit.normal = Vector3f(0, 0, 0);
            hit.distance = maxDistance;
            hit.mask = query->GetPolyFlags(member.m_CornerPolys[i]);
            hit.hit = 0;
            return false;
        }
        walked += length;
        from = corner;
    }
    // The known corners ended before maxDistance, so the last one is returned with the length
    // walked.
    hit.position = from;
    hit.distance = walked;
    return false;
}

// ------------------------------------------------------------------ parameters

void NavMeshAgent::SetRadius(float radius)
{
    m_Radius = radius;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetHeight(float height)
{
    m_Height = height;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    m_BaseOffset = offset;
    // The crowd agent stays where it is and the transform moves instead. The offset is not among
    // the crowd parameters, so nothing is sent.
    if (const CrowdMember* member = GetMember())
        if ((m_State & kUpdatePosition) != 0)
            PlaceTransformAtFeet(member->m_Position);
}

void NavMeshAgent::SetSpeed(float speed)
{
    m_Speed = speed;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetAngularSpeed(float speed)
{
    m_AngularSpeed = speed;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetAcceleration(float acceleration)
{
    m_Acceleration = acceleration;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetObstacleAvoidanceType(int type)
{
    m_ObstacleAvoidanceType = type;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetAvoidancePriority(int priority)
{
    avoidancePriority = priority;
    CheckConsistency();
    SendParams();
}

void NavMeshAgent::SetWalkableMask(uint32_t mask)
{
    if (mask == m_WalkableMask)
        return;
    // A path may cross layers the new mask forbids, and a partial one may now be completed, so
    // both are invalidated.
    if (const CrowdMember* member = GetMember())
        if (HasPath() || (member->m_Corridor.m_Flags & kCorridorPartial) != 0)
            GetCrowd()->InvalidateAgentPath(m_AgentHandle);
    m_WalkableMask = mask;
    SendParams();
}

void NavMeshAgent::SetUpdatePosition(bool value)
{
    m_State = value ? (m_State | kUpdatePosition) : (m_State & ~kUpdatePosition);
    // The transform may have moved on its own while updates were off, so the crowd agent comes to
    // it, not the reverse.
    if (value && GetMember() != nullptr)
        GetCrowd()->SetAgentPosition(m_AgentHandle, GetFeetPosition());
}

void NavMeshAgent::SetUpdateRotation(bool value)
{
    m_State = value ? (m_State | kUpdateRotation) : (m_State & ~kUpdateRotation);
    // Turning goes on from the rotation the object has now, not from the yaw cached before updates
    // were switched off.
    if (value)
        if (const Transform* transform = GetTransformPtr())
            m_CachedYaw = QuaternionToEuler(transform->GetRotation()).y;
}
