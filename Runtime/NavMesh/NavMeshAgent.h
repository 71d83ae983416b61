#pragma once
// NavMeshAgent (class 195): puts its game object into the navigation crowd. While enabled in
// a running world it owns one crowd agent, hands it its parameters and destination, and after
// each crowd update moves the Transform to the agent's position and turns it toward its
// velocity. Operations that need the crowd agent log "\"<name>\" can only be called on an
// active agent that has been placed on a NavMesh." without one. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/NavMesh/NavMeshPath.h"
#include "Runtime/NavMesh/PathFinding/CrowdManager.h"

class Transform;

// What scripts receive about an off-mesh link (40 bytes, the managed layout).
struct OffMeshLinkData
{
    int32_t m_Valid;
    int32_t m_Activated;
    int32_t m_InstanceID;       // the link's OffMeshLink component, 0 when none
    int32_t m_LinkType;
    Vector3f m_StartPos;
    Vector3f m_EndPos;
};
static_assert(sizeof(OffMeshLinkData) == 40, "managed OffMeshLinkData");

class NavMeshAgent : public Behaviour
{
    REGISTER_DERIVED_CLASS(NavMeshAgent, Behaviour)
public:
    enum
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kWithinStoppingDistance = 4,
        kStopped = 8,
        kVelocityClearedByStop = 16,
    };
    enum { kNoAvoidance = 0, kMaxAvoidanceType = 7 };

    NavMeshAgent(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    // "m_Radius", "m_Speed", "m_Acceleration", "avoidancePriority", "m_AngularSpeed",
    // "m_StoppingDistance", the three flags (aligned), "m_Height", "m_BaseOffset",
    // "m_WalkableMask", "m_ObstacleAvoidanceType".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the kTransformChanged handler.
    static void InitializeClass();

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // After the crowd update: stopping distance, re-planning and the Transform's move.
    void UpdateState(float dt);
    // The transform-changed message (mask 1 position, 2 rotation, 8 scale).
    void OnTransformChanged(int mask);

    // Destination and path.
    bool SetDestination(const Vector3f& position);
    Vector3f GetDestination() const;
    void ResetPath();
    bool SetPath(const NavMeshPath& path);
    void CopyPathTo(NavMeshPath& path) const;
    float GetRemainingDistance() const;
    bool HasPath() const;
    bool PathPending() const;
    int GetPathStatus() const;
    bool IsPathStale() const;
    Vector3f GetPathEndPosition() const;
    Vector3f GetSteeringTarget() const;
    Vector3f GetNextPosition() const;
    void SetNextPosition(const Vector3f& position);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;

    bool Warp(const Vector3f& position);
    void Move(const Vector3f& offset);
    void Stop(bool stopUpdates);
    void Resume();

    // Off-mesh links.
    bool IsOnOffMeshLink() const;
    void CompleteOffMeshLink();
    void ActivateCurrentOffMeshLink(bool activated);
    OffMeshLinkData GetCurrentOffMeshLinkDataInternal() const;
    OffMeshLinkData GetNextOffMeshLinkDataInternal() const;

    // The agent's own layer costs; a layer outside 0-31 logs "Index out of bounds".
    void SetLayerCost(unsigned int layer, float cost);
    float GetLayerCost(unsigned int layer) const;

    // Queries on the scene's NavMesh from the agent's position with its filter.
    int CalculatePathInternal(const Vector3f& target, NavMeshPath& path) const;
    bool FindClosestEdge(NavMeshHit& hit) const;
    bool Raycast(const Vector3f& target, NavMeshHit& hit) const;
    bool SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit) const;

    // Parameters (stored values, unscaled).
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float offset);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float speed);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float acceleration);
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float distance) { m_StoppingDistance = distance; }
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool value);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool value);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool value) { m_AutoRepath = value; }
    uint32_t GetWalkableMask() const { return m_WalkableMask; }
    void SetWalkableMask(uint32_t mask);
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int type);
    int GetAvoidancePriority() const { return avoidancePriority; }
    void SetAvoidancePriority(int priority);
    bool GetUpdatePosition() const { return (m_State & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool value);
    bool GetUpdateRotation() const { return (m_State & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool value);

    // The crowd's parameters for this agent (scaled radius and height, flags).
    CrowdMemberParams BuildCrowdParams() const;
    // -1 while outside the crowd.
    int GetAgentHandle() const { return m_AgentHandle; }
    uint8_t GetStateBits() const { return m_State; }

private:
    CrowdManager* GetCrowd() const;
    const CrowdMember* GetMember() const;
    Transform* GetTransformPtr() const;
    Vector3f GetFeetPosition() const;
    // The transform position that puts the feet at position.
    Vector3f TransformPositionForFeet(const Vector3f& position) const;
    void PlaceTransformAtFeet(const Vector3f& position);
    void TurnTowardVelocity(const CrowdMember& member, float dt);
    void SendParams();
    bool HasRequest() const { return m_RequestPolygon != kNoRequest; }
    bool HasCornersOrLongCorridor(const CrowdMember& member) const;
    OffMeshLinkData LinkDataOf(PolygonRef ref, const Vector3f& start, const Vector3f& end) const;
    bool ResolveInCrowd(const char* operation) const;

    enum : PolygonRef { kNoRequest = 0xFFFFFFFFu };

    Vector3f m_CachedDestination;
    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_CachedYaw;
    float m_Acceleration;
    float m_StoppingDistance;
    int m_AgentHandle;
    PolygonRef m_RequestPolygon;
    int m_ObstacleAvoidanceType;
    uint32_t m_WalkableMask;
    int avoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    uint8_t m_State;
    // Set while the agent moves its own Transform, so it does not hear that move.
    bool m_IgnoreTransformChanged;
};
