/*
 * Hands out view numbers in batches and answers who owns one. The server appends an owner per
 * batch with AllocateBatch and frees numbers for itself with AddOwnBatch, while a client receives
 * batches through FeedAvailableBatch. Both then draw from the free ranges with AllocateViewID, and
 * BatchesToRequest tells when to ask for more.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

NetworkViewIDAllocator::NetworkViewIDAllocator()
    : m_BatchOwners(kMemNetwork), m_BatchInUse(kMemNetwork), m_OwnBatches(kMemNetwork), m_FreeRanges(kMemNetwork)
{
    // Until Clear is called with real values, batches hold 50 numbers, 100 should be free, the
    // server is player 0 and this peer has no player index.
    Clear(50, 100, 0, -1);
}

void NetworkViewIDAllocator::Clear(int batchSize, int minimumFree, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_BatchInUse.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_PendingRequests = 0;
}

int NetworkViewIDAllocator::FindOwner(NetworkViewID viewID) const
{
    if (viewID.IsSceneID())
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = viewID.GetIDNumber() / uint32_t(m_BatchSize);
    // Only FeedAvailableBatch fills the own batches, so on a server the list stays empty and the
    // owner table answers. With batches of 50, number 120 lies in batch 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    for (uint32_t own : m_OwnBatches)
        if (own == batch)
            return m_OwnPlayer;
    return m_ServerPlayer;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    // Owner and in-use arrays grow together, because the batch number is the index into both.
    m_BatchOwners.push_back(player);
    m_BatchInUse.push_back(0);
    return uint32_t(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::NoteViewIDInUse(NetworkViewID viewID)
{
    if (viewID.IsSceneID() || m_BatchSize <= 0)
        return;
    const uint32_t batch = viewID.GetIDNumber() / uint32_t(m_BatchSize);
    if (batch < m_BatchInUse.size())
        m_BatchInUse[batch] = 1;
}

int NetworkViewIDAllocator::CountUnusedBatches(int player) const
{
    int unused = 0;
    for (size_t i = 0; i < m_BatchOwners.size(); ++i)
        unused += m_BatchOwners[i] == player && m_BatchInUse[i] == 0;
    return unused;
}

void NetworkViewIDAllocator::AddOwnBatch(uint32_t batch)
{
    FreeRange range = {batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)};
    // Number 0 is left out because an allocated identifier with number 0 equals the unassigned
    // one. With batches of 50, batch 0 gives the 49 numbers 1 to 49.
    if (batch == 0)
        range = {1, m_BatchSize > 0 ? uint32_t(m_BatchSize - 1) : 0u};
    if (range.count == 0)
        return;
    m_FreeRanges.push_back(range);
}

void NetworkViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    m_OwnBatches.push_back(batch);
    if (m_BatchSize > 0)
        m_FreeRanges.push_back({batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)});
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    if (m_FreeRanges.empty())
        return NetworkViewID::GetUnassignedViewID();
    // Numbers come from the oldest range first. A used-up range is removed at once, so the first
    // range always has a number left.
    FreeRange& range = m_FreeRanges[0];
    const NetworkViewID id = NetworkViewID::AllocatedID(range.firstID);
    ++range.firstID;
    --range.count;
    if (range.count == 0)
    {
        // The later ranges move forward, keeping their order.
        for (size_t i = 1; i < m_FreeRanges.size(); ++i)
            m_FreeRanges[i - 1] = m_FreeRanges[i];
        m_FreeRanges.resize_uninitialized(m_FreeRanges.size() - 1);
    }
    return id;
}

int NetworkViewIDAllocator::BatchesToRequest() const
{
    // Requests under way count as free numbers, which keeps repeated calls from asking twice. The
    // 64-bit product avoids overflow.
    int64_t free = int64_t(m_BatchSize) * m_PendingRequests;
    for (const FreeRange& range : m_FreeRanges)
        free += range.count;
    if (free >= m_MinimumFree || m_BatchSize <= 0)
        return 0;
    // Division rounded up: with minimum 100, batches of 50 and 30 free, (100 - 30 - 1) / 50 + 1
    // gives 2 batches.
    return int((m_MinimumFree - free - 1) / m_BatchSize + 1);
}
