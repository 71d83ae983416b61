#pragma once
// Eight queued path searches sharing one iteration budget per update, on a query of their own.
// Each slot keeps a copy of its requester's filter, so the requester's storage may move while
// the search runs.
#include "Runtime/NavMesh/PathFinding/NavQuery.h"

struct CrowdPathRequest
{
    uint32_t m_Handle;          // 0: free slot
    Vector3f m_StartPos;
    Vector3f m_EndPos;
    PolygonRef m_StartRef;
    PolygonRef m_EndRef;
    PolygonRef* m_Path;
    int32_t m_PathLength;
    NavMeshStatus m_Status;     // 0 while not begun
    int32_t m_KeepAlive;        // updates seen since the search finished
    NavMeshQueryFilter m_Filter;
    uint32_t m_ChangeCounter;
};

class CrowdPathQueue
{
public:
    enum { kSlotCount = 8 };

    CrowdPathQueue();
    ~CrowdPathQueue();
    CrowdPathQueue(const CrowdPathQueue&) = delete;
    CrowdPathQueue& operator=(const CrowdPathQueue&) = delete;

    bool Init(int maxPathLength, int nodeBudget, const NavMeshTileSet* tileSet);
    void Teardown();

    // 0 when no slot is free.
    uint32_t Request(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                     const NavMeshQueryFilter& filter);
    void Update(int iterationBudget);
    // kNavMeshFailure for a handle no slot holds.
    NavMeshStatus GetStatus(uint32_t handle) const;
    NavMeshStatus TakeResult(uint32_t handle, PolygonRef* path, int* count, int capacity, uint32_t* changeCounter);
    void MarkStale(uint32_t handle);

    NavQuery* GetQuery() const { return m_Query; }
    void SetNextHandleForTests(uint32_t handle) { m_NextHandle = handle; }

private:
    CrowdPathRequest* FindSlot(uint32_t handle);
    const CrowdPathRequest* FindSlot(uint32_t handle) const;

    CrowdPathRequest m_Requests[kSlotCount];
    uint32_t m_NextHandle;
    int32_t m_MaxPathLength;
    int32_t m_QueueHead;
    NavQuery* m_Query;
};
