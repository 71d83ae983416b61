#pragma once
// Search nodes of the path queries: a pool hashed by polygon reference and a binary min-heap
// of node pointers ordered by total. Sized once; nothing allocates during a search.
#include <cstdint>
#include "Runtime/NavMesh/PathFinding/NavMeshTypes.h"

enum : uint32_t
{
    kNodeParentMask = 0x3FFFFFFFu,
    kNodeOpen = 0x40000000u,
    kNodeClosed = 0x80000000u,
};

struct SearchNode
{
    Vector3f m_Position;
    float m_Cost;
    float m_Total;
    uint32_t m_ParentAndState;  // parent index + 1 in the low 30 bits, kNodeOpen, kNodeClosed
    PolygonRef m_Id;
    // The path search's heuristic of the node's polygon, worked out when the search first reaches
    // it (it depends on the polygon and the end alone), so later visits skip the projection.
    float m_Heuristic;

    uint32_t GetParent() const { return m_ParentAndState & kNodeParentMask; }
    void SetParent(uint32_t parent) { m_ParentAndState = (m_ParentAndState & ~kNodeParentMask) | (parent & kNodeParentMask); }
    bool IsOpen() const { return (m_ParentAndState & kNodeOpen) != 0; }
    bool IsClosed() const { return (m_ParentAndState & kNodeClosed) != 0; }
};

// The hash of a reference that picks its bucket.
inline uint32_t HashPolygonRef(PolygonRef a)
{
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

class SearchNodePool
{
public:
    // Null when an allocation fails; capacity below 0xFFFF, bucket count a power of two.
    static SearchNodePool* Create(int capacity, int bucketCount);
    static void Destroy(SearchNodePool* pool);

    void Clear();
    SearchNode* Find(PolygonRef id) const { return FindInBucket(id, BucketOf(id)); }
    // The node of id; a new one when the pool has room; else null.
    SearchNode* GetOrCreate(PolygonRef id)
    {
        const uint32_t bucket = BucketOf(id);
        if (SearchNode* node = FindInBucket(id, bucket))
            return node;
        return CreateNode(id, bucket);
    }
    uint32_t IndexOf(const SearchNode* node) const { return node ? uint32_t(node - m_Nodes) + 1 : 0; }
    SearchNode* NodeAt(uint32_t index) const { return index ? &m_Nodes[index - 1] : nullptr; }
    int GetCapacity() const { return m_Capacity; }
    int GetNodeCount() const { return m_NodeCount; }

private:
    uint32_t BucketOf(PolygonRef id) const { return HashPolygonRef(id) & uint32_t(m_BucketCount - 1); }
    SearchNode* FindInBucket(PolygonRef id, uint32_t bucket) const
    {
        for (uint16_t i = m_Buckets[bucket]; i != 0xFFFF; i = m_Next[i])
            if (m_Ids[i] == id)
                return &m_Nodes[i];
        return nullptr;
    }
    // A new node of id at the head of the bucket; null when the pool is full.
    SearchNode* CreateNode(PolygonRef id, uint32_t bucket);

    SearchNode* m_Nodes;
    uint16_t* m_Buckets;
    uint16_t* m_Next;
    // Each node's reference beside its next link, so a chain is walked without visiting the
    // nodes (a node's id is set here only, and the search writes back the same value).
    PolygonRef* m_Ids;
    int m_Capacity;
    int m_BucketCount;
    int m_NodeCount;
};

class SearchNodeHeap
{
public:
    static SearchNodeHeap* Create(int capacity);
    static void Destroy(SearchNodeHeap* heap);

    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    SearchNode* Top() const { return m_Heap[0]; }
    SearchNode* Pop();
    // The caller keeps at most capacity nodes in the heap (the pool's size).
    void Push(SearchNode* node);
    // Restores the order after the node's total decreased.
    void Modify(SearchNode* node);
    int GetCapacity() const { return m_Capacity; }

private:
    void BubbleUp(int i, SearchNode* node, float total);
    void TrickleDown(int i, SearchNode* node, float total);

    SearchNode** m_Heap;
    // Each entry's total as it was pushed or modified, beside its pointer: the comparisons
    // read it without visiting the nodes.
    float* m_Totals;
    int m_Capacity;
    int m_Size;
};
