#include "Runtime/NavMesh/PathFinding/CrowdProximityHash.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

CrowdProximityHash* CrowdProximityHash::Create()
{
    void* mem = NavMeshAllocate(sizeof(CrowdProximityHash));
    return mem != nullptr ? new (mem) CrowdProximityHash() : nullptr;
}

void CrowdProximityHash::Destroy(CrowdProximityHash* hash)
{
    if (hash == nullptr)
        return;
    hash->FreeStorage();
    hash->~CrowdProximityHash();
    NavMeshFree(hash);
}

void CrowdProximityHash::FreeStorage()
{
    NavMeshFree(m_Pool);
    NavMeshFree(m_Buckets);
    m_Pool = nullptr;
    m_Buckets = nullptr;
    m_PoolSize = m_PoolHead = m_BucketCount = 0;
}

bool CrowdProximityHash::Init(int poolSize)
{
    FreeStorage();
    // Ids and links are 16-bit, 0xFFFF ending a chain.
    if (poolSize <= 0 || poolSize > 0xFFFF)
        return false;
    int buckets = 1;
    while (buckets < poolSize)
        buckets <<= 1;
    m_Buckets = static_cast<uint16_t*>(NavMeshAllocate(sizeof(uint16_t) * size_t(buckets)));
    m_Pool = static_cast<Item*>(NavMeshAllocate(sizeof(Item) * size_t(poolSize)));
    if (m_Buckets == nullptr || m_Pool == nullptr)
    {
        FreeStorage();
        return false;
    }
    m_BucketCount = buckets;
    m_PoolSize = poolSize;
    Clear(1.0f, 1.0f);
    return true;
}

void CrowdProximityHash::Clear(float cellSizeX, float cellSizeZ)
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = 0xFFFF;
    m_MinX = m_MinY = 0xFFFF;
    m_MaxX = m_MaxY = -0xFFFF;
    m_PoolHead = 0;
    m_InvCellSizeX = 1.0f / cellSizeX;
    m_InvCellSizeZ = 1.0f / cellSizeZ;
}

int CrowdProximityHash::CellOf(float coordinate, float inverseCellSize) const
{
    // Cells are stored as 16-bit numbers; coordinates beyond them (or not numbers) are clamped.
    const int cell = TruncateToIntSaturated(std::floor(coordinate * inverseCellSize));
    return Clamp(cell, -32768, 32767);
}

int CrowdProximityHash::HashCell(int x, int y) const
{
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
    return int(h & uint32_t(m_BucketCount - 1));
}

void CrowdProximityHash::AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    if (m_PoolSize == 0)
        return;
    const int x0 = CellOf(minX, m_InvCellSizeX), y0 = CellOf(minZ, m_InvCellSizeZ);
    const int x1 = CellOf(maxX, m_InvCellSizeX), y1 = CellOf(maxZ, m_InvCellSizeZ);
    m_MinX = x0 < m_MinX ? x0 : m_MinX;
    m_MinY = y0 < m_MinY ? y0 : m_MinY;
    m_MaxX = x1 > m_MaxX ? x1 : m_MaxX;
    m_MaxY = y1 > m_MaxY ? y1 : m_MaxY;
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            if (m_PoolHead >= m_PoolSize)
                return;
            const int index = m_PoolHead++;
            Item& item = m_Pool[index];
            item.m_Id = id;
            item.m_X = int16_t(x);
            item.m_Y = int16_t(y);
            const int bucket = HashCell(x, y);
            item.m_Next = m_Buckets[bucket];
            m_Buckets[bucket] = uint16_t(index);
        }
    }
}

int CrowdProximityHash::QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int capacity) const
{
    if (m_PoolSize == 0 || capacity <= 0)
        return 0;
    const int x0 = std::max(CellOf(minX, m_InvCellSizeX), m_MinX), y0 = std::max(CellOf(minZ, m_InvCellSizeZ), m_MinY);
    const int x1 = std::min(CellOf(maxX, m_InvCellSizeX), m_MaxX), y1 = std::min(CellOf(maxZ, m_InvCellSizeZ), m_MaxY);
    int n = 0;
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            for (uint16_t i = m_Buckets[HashCell(x, y)]; i != 0xFFFF; i = m_Pool[i].m_Next)
            {
                const Item& item = m_Pool[i];
                if (item.m_X != x || item.m_Y != y)
                    continue;
                bool taken = false;
                for (int k = 0; k < n && !taken; ++k)
                    taken = ids[k] == item.m_Id;
                if (taken)
                    continue;
                ids[n++] = item.m_Id;
                if (n >= capacity)
                    return n;
            }
        }
    }
    return n;
}
