#pragma once
// NetworkViewIDAllocator: the bookkeeping of run-time view identifiers. The server records which
// player owns each batch; every peer keeps the ranges of numbers it may still hand to its own
// views and counts the batches it has asked the server for. Batch n covers the numbers
// n * batchSize to n * batchSize + batchSize - 1. Main thread only.
#include <cstdint>
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/dynamic_array.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator();

    // Empties the batch owners, own batches and free ranges, stores the values, no request pending.
    void Clear(int batchSize, int minimumFree, int serverPlayer, int ownPlayer);

    // The player index that owns the identifier: the server player for scene identifiers; on the
    // server the batch's owner (-1 for a batch never handed out); on a client its own player for
    // its own batches, else the server player.
    int FindOwner(NetworkViewID viewID) const;
    // Server: records player as the owner of the next batch and returns its number.
    uint32_t AllocateBatch(int player);
    // Server: a view carries the identifier, so its batch is in use (for good: identifiers are
    // never handed out again).
    void NoteViewIDInUse(NetworkViewID viewID);
    // Server: the player's batches of which no identifier was ever carried by a view.
    int CountUnusedBatches(int player) const;
    // Server: the batch's numbers become free for its own views (batch 0 without number 0).
    void AddOwnBatch(uint32_t batch);
    // Client: a batch from the server becomes its own and its numbers free.
    void FeedAvailableBatch(uint32_t batch);
    // The next free number as an allocated identifier; unassigned when none is left.
    NetworkViewID AllocateViewID();
    // How many batches to request so that free numbers (pending batches counted) reach the minimum.
    int BatchesToRequest() const;

    int GetBatchSize() const { return m_BatchSize; }
    void SetBatchSize(int size) { m_BatchSize = size; }
    int GetMinimumViewIDs() const { return m_MinimumFree; }
    void SetMinimumViewIDs(int minimum) { m_MinimumFree = minimum; }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    void SetOwnPlayer(int player) { m_OwnPlayer = player; }
    int GetPendingRequests() const { return m_PendingRequests; }
    void SetPendingRequests(int pending) { m_PendingRequests = pending; }

private:
    struct FreeRange
    {
        uint32_t firstID;
        uint32_t count;
    };

    dynamic_array<int> m_BatchOwners;
    dynamic_array<uint8_t> m_BatchInUse;  // parallel to the owners
    dynamic_array<uint32_t> m_OwnBatches;
    dynamic_array<FreeRange> m_FreeRanges;
    int m_BatchSize;
    int m_MinimumFree;
    int m_PendingRequests;
    int m_OwnPlayer;
    int m_ServerPlayer;
};
