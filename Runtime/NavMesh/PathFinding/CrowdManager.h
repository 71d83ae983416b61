/*
 * Declares the records kept for agents, requests and obstacles, and the manager that owns them.
 * Agents, filters and animations lie in parallel arrays indexed by slot, while move requests are
 * packed in a list of their own and name their slot in m_Agent. Callers set parameters and
 * destinations through the slot-based methods, and CrowdUpdate then advances the agents. Init has
 * to succeed before agents are created.
 */
#pragma once
// The crowd of navigation agents and obstacles on one tile set, addressed by slot index:
// agent slots (doubled on demand), destination requests served through the shared path queue,
// obstacles that enter avoidance, and the per-frame update (CrowdUpdate.cpp). The crowd
// allocates at Init and when its arrays grow, never per frame.
#include "Runtime/NavMesh/PathFinding/AvoidanceSampler.h"
#include "Runtime/NavMesh/PathFinding/CrowdBoundary.h"
#include "Runtime/NavMesh/PathFinding/CrowdCorridor.h"
#include "Runtime/NavMesh/PathFinding/CrowdPathQueue.h"
#include "Runtime/NavMesh/PathFinding/CrowdProximityHash.h"

// Update flags of CrowdMemberParams.
enum
{
    kCrowdAnticipateTurns = 1,
    kCrowdObstacleAvoidance = 2,
    kCrowdSeparation = 4,
    kCrowdOptimizeVisibility = 8,
    kCrowdOptimizeTopology = 16,
    kCrowdAutoTraverseOffMeshLink = 32,
    kCrowdAutoBraking = 64,
};

// Agent states.
enum
{
    kCrowdAgentIdle = 0,
    kCrowdAgentWalking = 1,
    kCrowdAgentOffMesh = 2,
    kCrowdAgentWaitingForOffMesh = 3,
};

// Move request states.
enum
{
    kMoveRequestNone = 0,
    kMoveRequestDone = 1,
    // Kept until the path queue returns a handle other than 0, so a refused search is tried again.
    kMoveRequestNeedsSearch = 2,
    kMoveRequestWaitingForQueue = 3,
    // Moves the end of the existing corridor without a search; made by NudgeDestination when the
    // agent has no request.
    kMoveRequestMoveEnd = 4,
};

// Section numbers of the update.
enum
{
    kCrowdSectionAvoidance = 1,
    kCrowdSectionAvoidanceSampling = 2,
    kCrowdSectionProximity = 3,
    kCrowdSectionProximityInsert = 4,
    kCrowdSectionProximityCollect = 5,
    kCrowdSectionPathFinding = 6,
    kCrowdSectionPathFollowing = 7,
    kCrowdSectionCollision = 8,
};

struct CrowdMemberParams
{
    float m_Radius;
    float m_Height;
    float m_MaxAcceleration;
    float m_MaxSpeed;
    int32_t m_Priority;             // smaller numbers give way
    uint8_t m_UpdateFlags;
    uint8_t m_AvoidanceType;        // avoidance parameter slot; 8 and above: no avoidance
    // FilterFor copies this into the agent's filter, so it overrides a mask set on the filter
    // itself.
    uint32_t m_WalkableMask;
    void* m_Owner;
};

struct CrowdNeighbour
{
    uint32_t m_Id;
    float m_Time;
};

// The state of one agent slot. Growth moves it with memcpy and new slots start as zero bytes, so a
// member that points into its own record or relies on a constructor would break.
struct CrowdMember
{
    enum { kMaxNeighbours = 8, kMaxCorners = 4 };

    CrowdCorridor m_Corridor;
    CrowdBoundary m_Boundary;
    CrowdMemberParams m_Params;
    CrowdNeighbour m_Neighbours[kMaxNeighbours];
    int32_t m_NeighbourCount;
    PolygonRef m_CornerPolys[kMaxCorners];
    Vector3f m_CornerPoints[kMaxCorners];
    unsigned char m_CornerFlags[kMaxCorners];
    // Number of valid entries at the front of the three corner arrays; entry 0 is the corner the
    // agent steers for.
    int32_t m_CornerCount;
    Vector3f m_Position;
    Vector3f m_Displacement;
    Vector3f m_DesiredVelocity;
    Vector3f m_Velocity;
    Vector3f m_NewVelocity;
    Vector3f m_MeasuredVelocity;
    // Time gathered towards the next local shortcut; it grows only while the agent qualifies for
    // one.
    float m_TopologyTimer;
    float m_DesiredSpeed;
    uint8_t m_State;
    uint8_t m_Active;
    uint8_t m_Stopped;
    uint8_t m_Braked;
    // Clearing this cancels the agent's move request, because ServiceMoveRequests drops an entry
    // whose agent does not have it set.
    uint8_t m_RequestPending;
};

struct CrowdOffMeshAnimation
{
    Vector3f m_InitPosition;
    Vector3f m_Start;
    Vector3f m_End;
    // The link whose occupied flag CompleteOffMeshLink clears; 0 means that there is none.
    PolygonRef m_Link;
    float m_T;
    float m_Total;
    uint8_t m_Active;
};

// One agent's destination on its way to becoming a corridor. It is reused if the agent gets
// another destination first, and leaves the list when it is done or has failed.
struct CrowdMoveRequest
{
    enum { kMaxRequestPath = 32 };

    uint8_t m_State;
    int32_t m_Agent;
    PolygonRef m_TargetRef;
    Vector3f m_TargetPosition;
    // Handle of the running search in the path queue; 0 when there is none.
    uint32_t m_Handle;
    // Nonzero when a nudge waits to be applied; m_AdjustPosition means something only then.
    PolygonRef m_AdjustRef;
    Vector3f m_AdjustPosition;
    // Starts with the target polygon and gains those that the target crosses when nudged, so a
    // finished path can be extended to the target's latest polygon.
    PolygonRef m_RequestPath[kMaxRequestPath];
    int32_t m_RequestPathLength;
};

struct CrowdObstacle
{
    Vector3f m_Position;
    Vector3f m_Velocity;
    float m_Radius;
    float m_Height;
};

// Begin and end of the update's numbered sections, called only while enabled.
class CrowdSectionTimer
{
public:
    virtual ~CrowdSectionTimer() {}
    virtual void BeginSection(int section) = 0;
    virtual void EndSection(int section) = 0;
    uint8_t m_Enabled = 0;
};

struct CrowdDebugInfo
{
    int m_Slot;                     // position in the active list
    AvoidanceSampleLog* m_Log;
};

class CrowdManager
{
public:
    // The corridor holds as many polygons as the largest path result. If its capacity were
    // smaller, Assign would cut off the end of a long path.
    enum { kAvoidanceSlotCount = 8, kMaxPathResult = 256, kCorridorCapacity = 256 };

    CrowdManager();
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    bool Init(int agentCapacity, float maxAgentRadius, NavMeshTileSet* tileSet, int pathIterationsPerUpdate);
    void Destroy();
    bool GrowAgents(int capacity);

    int CreateAgent(const Vector3f& position, const CrowdMemberParams& params);
    void ReleaseAgent(int slot);
    CrowdMember* AgentAt(int slot);
    const CrowdMember* AgentAt(int slot) const;
    void SetAgentParams(int slot, const CrowdMemberParams& params);
    NavMeshQueryFilter* GetAgentFilter(const CrowdMember* agent);
    CrowdOffMeshAnimation* GetAgentAnimation(int slot);
    void SetAgentPosition(int slot, const Vector3f& position);
    void SetAgentVelocity(int slot, const Vector3f& velocity);
    void MoveAgent(int slot, const Vector3f& position);
    void StopAgent(int slot);
    void ResumeAgent(int slot);
    bool RequestDestination(int slot, PolygonRef ref, const Vector3f& position);
    bool NudgeDestination(int slot, PolygonRef ref, const Vector3f& position);
    void ResetDestination(int slot);
    int SetAgentPath(int slot, const Vector3f& pathStart, const Vector3f& pathEnd, const Vector3f& target, const PolygonRef* polys,
                     int count, bool partial);
    void CompleteOffMeshLink(int slot);
    void InvalidateAgentPath(int slot);
    void CheckPathValidity(CrowdMember* agent);
    Vector3f GetSteeringTarget(const CrowdMember* agent) const;
    void SetAvoidanceParams(int slot, const AvoidanceSamplerParams& params);
    const AvoidanceSamplerParams* GetAvoidanceParams(int slot) const;

    int AddObstacle();
    void RemoveObstacle(int slot);
    void SetObstaclePosition(int slot, const Vector3f& position);
    void SetObstacleVelocity(int slot, const Vector3f& velocity);
    void SetObstacleShape(int slot, float radius, float height);
    const CrowdObstacle* ObstacleAt(int slot) const;

    // Advances every active agent by dt.
    void CrowdUpdate(float dt, const CrowdDebugInfo* debug, CrowdSectionTimer* timer);

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetObstacleCount() const { return m_ObstacleCount; }
    int GetVelocitySampleCount() const { return m_VelocitySamples; }
    int GetMoveRequestCount() const { return m_MoveRequestCount; }
    // The index is a position in the packed list, not an agent slot, and can change when
    // ServiceMoveRequests removes entries. FindMoveRequest looks up by slot.
    const CrowdMoveRequest* GetMoveRequest(int i) const { return i >= 0 && i < m_MoveRequestCount ? &m_MoveRequests[i] : nullptr; }
    const CrowdMoveRequest* FindMoveRequest(int slot) const;
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }
    NavQuery* GetQuery() const { return m_Query; }
    CrowdPathQueue& GetPathQueue() { return m_PathQueue; }
    const CrowdProximityHash* GetProximityHash() const { return m_ProximityHash; }

private:
    void FreeAgentArrays();
    bool RebuildProximityHash();
    CrowdMoveRequest* FindOrAddMoveRequest(int slot);
    const NavMeshQueryFilter& FilterFor(int slot);
    // Valid only for a pointer into m_Agents; callers that take a pointer from outside check its
    // range first.
    int SlotOf(const CrowdMember* agent) const { return int(agent - m_Agents); }
    void ServiceMoveRequests();
    void RefreshCorridorTopology(float dt);

    // Update steps (CrowdUpdate.cpp).
    void GatherNeighbours(int index, int activeCount);
    float PriorityFactorTowards(const CrowdMember& agent, uint32_t id, int activeCount) const;
    float DistanceToGoal(const CrowdMember& agent, float range) const;
    Vector3f SmoothSteerDirection(const CrowdMember& agent) const;

    int32_t m_AgentCapacity;
    int32_t m_PathIterations;
    CrowdMember* m_Agents;
    // Pointers into m_Agents, so growing the agents empties this list.
    CrowdMember** m_ActiveAgents;
    CrowdOffMeshAnimation* m_Animations;
    NavMeshQueryFilter* m_Filters;
    CrowdPathQueue m_PathQueue;
    AvoidanceSamplerParams m_AvoidanceParams[kAvoidanceSlotCount];
    AvoidanceSampler* m_Sampler;
    CrowdProximityHash* m_ProximityHash;
    // Scratch space of kMaxPathResult polygons, overwritten by each finished path that is
    // collected.
    PolygonRef* m_PathResult;
    int32_t m_ObstacleCapacity;
    int32_t m_ObstacleCount;
    uint8_t* m_ObstacleInUse;
    CrowdObstacle* m_Obstacles;
    Vector3f m_QueryExtents;
    int32_t m_VelocitySamples;
    // Has room for one request per agent slot; the first m_MoveRequestCount entries are in use.
    CrowdMoveRequest* m_MoveRequests;
    int32_t m_MoveRequestCount;
    NavQuery* m_Query;
    NavMeshTileSet* m_TileSet;
    int32_t m_ActiveCount;
};
