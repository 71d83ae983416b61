#include "Runtime/NavMesh/PathFinding/CrowdPathQueue.h"

#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

CrowdPathQueue::CrowdPathQueue() : m_NextHandle(1), m_MaxPathLength(0), m_QueueHead(0), m_Query(nullptr)
{
    for (CrowdPathRequest& r : m_Requests)
    {
        r = CrowdPathRequest();
        r.m_Path = nullptr;
    }
}

CrowdPathQueue::~CrowdPathQueue()
{
    Teardown();
}

void CrowdPathQueue::Teardown()
{
    NavQuery::Destroy(m_Query);
    m_Query = nullptr;
    for (CrowdPathRequest& r : m_Requests)
    {
        NavMeshFree(r.m_Path);
        r.m_Path = nullptr;
        r.m_Handle = 0;
        r.m_Status = 0;
    }
    m_MaxPathLength = 0;
}

bool CrowdPathQueue::Init(int maxPathLength, int nodeBudget, const NavMeshTileSet* tileSet)
{
    Teardown();
    if (maxPathLength <= 0)
        return false;
    m_Query = NavQuery::Create();
    if (m_Query == nullptr || NavMeshStatusFailed(m_Query->Init(tileSet, nodeBudget)))
        return false;
    m_MaxPathLength = maxPathLength;
    for (CrowdPathRequest& r : m_Requests)
    {
        r.m_Handle = 0;
        r.m_Status = 0;
        r.m_PathLength = 0;
        r.m_Path = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * size_t(maxPathLength)));
        if (r.m_Path == nullptr)
            return false;
    }
    m_QueueHead = 0;
    return true;
}

uint32_t CrowdPathQueue::Request(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPos, const Vector3f& endPos,
                                 const NavMeshQueryFilter& filter)
{
    for (CrowdPathRequest& r : m_Requests)
    {
        if (r.m_Handle != 0 || r.m_Path == nullptr)
            continue;
        r.m_Handle = m_NextHandle++;
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        r.m_StartPos = startPos;
        r.m_EndPos = endPos;
        r.m_StartRef = startRef;
        r.m_EndRef = endRef;
        r.m_Filter = filter;
        r.m_Status = 0;
        r.m_PathLength = 0;
        r.m_KeepAlive = 0;
        r.m_ChangeCounter = 0;
        return r.m_Handle;
    }
    return 0;
}

void CrowdPathQueue::Update(int iterationBudget)
{
    if (m_Query == nullptr)
        return;
    int budget = iterationBudget;
    for (int n = 0; n < kSlotCount; ++n)
    {
        CrowdPathRequest& r = m_Requests[m_QueueHead & (kSlotCount - 1)];
        if (r.m_Handle == 0)
        {
            ++m_QueueHead;
            continue;
        }
        if (NavMeshStatusSucceeded(r.m_Status) || NavMeshStatusFailed(r.m_Status))
        {
            if (++r.m_KeepAlive > 2)
            {
                r.m_Handle = 0;
                r.m_Status = 0;
            }
            ++m_QueueHead;
            continue;
        }
        if (r.m_Status == 0)
        {
            r.m_Status = m_Query->BeginPathSearch(r.m_StartRef, r.m_EndRef, r.m_StartPos, r.m_EndPos, &r.m_Filter);
            r.m_ChangeCounter = m_Query->GetTileSet() != nullptr ? m_Query->GetTileSet()->GetChangeCounter() : 0;
        }
        while (NavMeshStatusInProgress(r.m_Status) && budget > 0)
        {
            int done = 0;
            r.m_Status = m_Query->StepPathSearch(budget, &done);
            budget -= done > 0 ? done : 1;
        }
        if (NavMeshStatusSucceeded(r.m_Status))
            r.m_Status = m_Query->TakePathResult(r.m_Path, &r.m_PathLength, m_MaxPathLength);
        if (budget <= 0)
            return;
        ++m_QueueHead;
    }
}

CrowdPathRequest* CrowdPathQueue::FindSlot(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    for (CrowdPathRequest& r : m_Requests)
        if (r.m_Handle == handle)
            return &r;
    return nullptr;
}

const CrowdPathRequest* CrowdPathQueue::FindSlot(uint32_t handle) const
{
    return const_cast<CrowdPathQueue*>(this)->FindSlot(handle);
}

NavMeshStatus CrowdPathQueue::GetStatus(uint32_t handle) const
{
    const CrowdPathRequest* r = FindSlot(handle);
    return r != nullptr ? r->m_Status : kNavMeshFailure;
}

NavMeshStatus CrowdPathQueue::TakeResult(uint32_t handle, PolygonRef* path, int* count, int capacity, uint32_t* changeCounter)
{
    *count = 0;
    CrowdPathRequest* r = FindSlot(handle);
    if (r == nullptr)
        return kNavMeshFailure;
    int n = r->m_PathLength < capacity ? r->m_PathLength : capacity;
    n = n < 0 ? 0 : n;
    for (int i = 0; i < n; ++i)
        path[i] = r->m_Path[i];
    *count = n;
    if (changeCounter != nullptr)
        *changeCounter = r->m_ChangeCounter;
    r->m_Handle = 0;
    r->m_Status = 0;
    return kNavMeshSuccess;
}

void CrowdPathQueue::MarkStale(uint32_t handle)
{
    CrowdPathRequest* r = FindSlot(handle);
    if (r != nullptr && NavMeshStatusInProgress(r->m_Status))
        r->m_ChangeCounter = 0;
}
