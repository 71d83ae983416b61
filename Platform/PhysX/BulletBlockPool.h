#pragma once
// Bullet's blocks of up to 2 KB at an alignment of up to 16, kept by size class once Bullet frees
// them and handed out again, so that a pair of bodies that starts or stops overlapping inside a
// step (its collision algorithms make several small arrays) takes blocks the kit already holds.
// Each scene also asks for the free blocks of a number of new pairs, made before its step; the
// pool keeps their sum, and past it at most 16 KB a class. A lock guards the lists,
// since Bullet's hook is called from any thread. Internal to Platform/PhysX.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include "Platform/PhysX/NxFoundation.h"

class BulletBlockPool
{
public:
    void Install(NxUserAllocator* allocator);
    // Gives every kept block back to the allocator.
    void Uninstall();
    // Blocks from the allocator, with their size class (or none) kept just below the data.
    void* Allocate(size_t size, size_t alignment);
    void Free(void* block);
    // A scene's share changes from room for `from` new pairs of compound objects to room for `to`;
    // the classes then hold the blocks for the scenes' sum, and when the sum does not grow
    // the free blocks above it go back to the allocator.
    void ChangeReserve(int from, int to);
    // The free blocks kept in the class that serves `size` bytes.
    int FreeBlocks(size_t size) const;

    static const size_t kLargestPooled = 2048;
    static const size_t kKeptBytesAClass = 16 * 1024;

private:
    static const int kClasses = 8;  // 16, 32, ..., 2048 bytes
    struct Link
    {
        Link* next;
    };
    // The free blocks the scenes asked the class to hold.
    int LevelOf(int sizeClass) const;
    void* Place(size_t size, size_t alignment, uintptr_t classWord);
    void* Take(int sizeClass);
    void GiveBack(Link* block);

    NxUserAllocator* m_Allocator = nullptr;
    mutable std::mutex m_Lock;
    Link* m_Free[kClasses] = {};
    int m_FreeCount[kClasses] = {};
    int m_ReservedPairs = 0;  // the scenes' sum
};
