/*
 * Stores search nodes in a fixed array with a chained hash over it, and orders pointers to those
 * nodes in a binary heap. Chains are lists of 16-bit indices: m_Buckets holds the first, m_Next
 * the following ones, and 0xFFFF ends a chain. The heap points into the pool, so the pool must not
 * be cleared while heap entries are still to be used. The heap compares its own copies of the
 * totals, so a change to a queued node's total takes effect only through Modify.
 */
#include "Runtime/NavMesh/PathFinding/SearchNodePool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"

SearchNodePool* SearchNodePool::Create(int capacity, int bucketCount)
{
    // The capacity limit keeps 0xFFFF free as the end marker. BucketOf masks the hash with the
    // bucket count minus 1, which reaches every bucket only for a power of two: 8 buckets give
    // mask 7.
    if (capacity < 1 || capacity >= 0xFFFF || bucketCount < 1 || (bucketCount & (bucketCount - 1)) != 0)
        return nullptr;
    void* mem = NavMeshAllocate(sizeof(SearchNodePool));
    SearchNode* nodes = static_cast<SearchNode*>(NavMeshAllocate(sizeof(SearchNode) * size_t(capacity)));
    uint16_t* buckets = static_cast<uint16_t*>(NavMeshAllocate(sizeof(uint16_t) * size_t(bucketCount)));
    uint16_t* next = static_cast<uint16_t*>(NavMeshAllocate(sizeof(uint16_t) * size_t(capacity)));
    PolygonRef* ids = static_cast<PolygonRef*>(NavMeshAllocate(sizeof(PolygonRef) * size_t(capacity)));
    if (mem == nullptr || nodes == nullptr || buckets == nullptr || next == nullptr || ids == nullptr)
    {
        NavMeshFree(mem);
        NavMeshFree(nodes);
        NavMeshFree(buckets);
        NavMeshFree(next);
        NavMeshFree(ids);
        return nullptr;
    }
    SearchNodePool* pool = new (mem) SearchNodePool();
    pool->m_Nodes = nodes;
    pool->m_Buckets = buckets;
    pool->m_Next = next;
    pool->m_Ids = ids;
    pool->m_Capacity = capacity;
    pool->m_BucketCount = bucketCount;
    pool->m_NodeCount = 0;
    for (int i = 0; i < capacity; ++i)
        nodes[i] = SearchNode();
    // Bytes of 0xFF make each 16-bit entry 0xFFFF, an empty chain.
    std::memset(buckets, 0xFF, sizeof(uint16_t) * size_t(bucketCount));
    std::memset(next, 0xFF, sizeof(uint16_t) * size_t(capacity));
    std::memset(ids, 0, sizeof(PolygonRef) * size_t(capacity));
    return pool;
}

void SearchNodePool::Destroy(SearchNodePool* pool)
{
    if (pool == nullptr)
        return;
    // The arrays go first, because their pointers are stored in the pool's own memory.
    NavMeshFree(pool->m_Nodes);
    NavMeshFree(pool->m_Buckets);
    NavMeshFree(pool->m_Next);
    NavMeshFree(pool->m_Ids);
    NavMeshFree(pool);
}

// Resetting the heads and the count is enough: CreateNode rewrites a slot's link and id before any
// chain can reach it. Node pointers handed out earlier will then be reused for other polygons.
void SearchNodePool::Clear()
{
    std::memset(m_Buckets, 0xFF, sizeof(uint16_t) * size_t(m_BucketCount));
    m_NodeCount = 0;
}

// Does not look for an existing node of the id; GetOrCreate has done so. The position is left as
// it was, for the caller to set.
SearchNode* SearchNodePool::CreateNode(PolygonRef id, uint32_t bucket)
{
    if (m_NodeCount >= m_Capacity)
        return nullptr;
    const uint16_t i = uint16_t(m_NodeCount++);
    SearchNode& node = m_Nodes[i];
    node.m_Id = id;
    m_Ids[i] = id;
    node.m_ParentAndState = 0;
    node.m_Cost = 0.0f;
    node.m_Total = 0.0f;
    // With the bucket's head at 4, new node 7 links to 4 and becomes the head.
    m_Next[i] = m_Buckets[bucket];
    m_Buckets[bucket] = i;
    return &node;
}

SearchNodeHeap* SearchNodeHeap::Create(int capacity)
{
    if (capacity < 1)
        return nullptr;
    void* mem = NavMeshAllocate(sizeof(SearchNodeHeap));
    SearchNode** heap = static_cast<SearchNode**>(NavMeshAllocate(sizeof(SearchNode*) * (size_t(capacity) + 1)));
    float* totals = static_cast<float*>(NavMeshAllocate(sizeof(float) * (size_t(capacity) + 1)));
    if (mem == nullptr || heap == nullptr || totals == nullptr)
    {
        NavMeshFree(mem);
        NavMeshFree(heap);
        NavMeshFree(totals);
        return nullptr;
    }
    SearchNodeHeap* h = new (mem) SearchNodeHeap();
    h->m_Heap = heap;
    h->m_Totals = totals;
    // TrickleDown reads the total at child + 1 even when the size test rejects it, so each slot
    // must hold a defined number from the start.
    std::fill(totals, totals + capacity + 1, 0.0f);
    h->m_Capacity = capacity;
    h->m_Size = 0;
    return h;
}

void SearchNodeHeap::Destroy(SearchNodeHeap* heap)
{
    if (heap == nullptr)
        return;
    NavMeshFree(heap->m_Heap);
    NavMeshFree(heap->m_Totals);
    NavMeshFree(heap);
}

void SearchNodeHeap::Push(SearchNode* node)
{
    if (m_Size > m_Capacity)
        return;
    ++m_Size;
    BubbleUp(m_Size - 1, node, node->m_Total);
}

// The heap must not be empty. The last entry fills the gap at the root.
SearchNode* SearchNodeHeap::Pop()
{
    SearchNode* top = m_Heap[0];
    --m_Size;
    TrickleDown(0, m_Heap[m_Size], m_Totals[m_Size]);
    return top;
}

// Finds the node by a linear scan and only moves it up, so a total that has grown would leave the
// order broken. A node that is not in the heap is ignored.
void SearchNodeHeap::Modify(SearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
        if (m_Heap[i] == node)
        {
            BubbleUp(i, node, node->m_Total);
            return;
        }
}

// Moves larger parents down into the gap at i and writes the node once at the end. From index 5
// the parents are 2 and then 0.
void SearchNodeHeap::BubbleUp(int i, SearchNode* node, float total)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Totals[parent] > total)
    {
        m_Heap[i] = m_Heap[parent];
        m_Totals[i] = m_Totals[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
    m_Totals[i] = total;
}

// Takes the gap down to a leaf along the smaller children without looking at total, then lets
// BubbleUp find the node's place. Popping from totals 1, 2, 5, 4, 6 lifts 2 and 4, puts 6 at index
// 3 and leaves 2, 4, 5, 6.
void SearchNodeHeap::TrickleDown(int i, SearchNode* node, float total)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        // The second child when it exists and is strictly smaller, without a branch (the
        // choice is a coin toss to the predictor; the slot past the end holds a number).
        child += int(child + 1 < m_Size) & int(m_Totals[child] > m_Totals[child + 1]);
        m_Heap[i] = m_Heap[child];
        m_Totals[i] = m_Totals[child];
        i = child;
        child = i * 2 + 1;
    }
    BubbleUp(i, node, total);
}
