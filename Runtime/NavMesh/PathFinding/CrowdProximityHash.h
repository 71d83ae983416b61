#pragma once
// Spatial hash of 16-bit ids over square-ish cells, rebuilt every crowd update; the item pool
// is sized once by Init and the hash allocates nothing afterwards.
#include <cstdint>

class CrowdProximityHash
{
public:
    // A hash without storage; null when the allocation fails.
    static CrowdProximityHash* Create();
    static void Destroy(CrowdProximityHash* hash);

    bool Init(int poolSize);
    void Clear(float cellSizeX, float cellSizeZ);
    // Enters id in every cell the box covers while the pool has room.
    void AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ);
    // Ids of items in the cells the box covers, each once, at most capacity.
    int QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int capacity) const;

    int GetPoolSize() const { return m_PoolSize; }
    int GetPoolHead() const { return m_PoolHead; }
    int GetBucketCount() const { return m_BucketCount; }

private:
    struct Item
    {
        uint16_t m_Id;
        uint16_t m_Next;
        int16_t m_X;
        int16_t m_Y;
    };

    CrowdProximityHash() {}
    void FreeStorage();
    int CellOf(float coordinate, float inverseCellSize) const;
    int HashCell(int x, int y) const;

    float m_InvCellSizeX = 1.0f;
    float m_InvCellSizeZ = 1.0f;
    Item* m_Pool = nullptr;
    int m_PoolSize = 0;
    int m_PoolHead = 0;
    uint16_t* m_Buckets = nullptr;
    int m_BucketCount = 0;
    int32_t m_MinX = 0xFFFF, m_MinY = 0xFFFF, m_MaxX = -0xFFFF, m_MaxY = -0xFFFF;
};
