#include "Platform/PhysX/BulletBlockPool.h"
#include <cstdint>

namespace
{
// Below the data: its size class (or kUnpooled) and the allocator's own pointer.
const size_t kHeader = 2 * sizeof(void*);
const uintptr_t kUnpooled = ~uintptr_t(0);

int SizeClassOf(size_t size)
{
    int sizeClass = 0;
    for (size_t room = 16; room < size; room *= 2)
        ++sizeClass;
    return sizeClass;
}

size_t ClassBytes(int sizeClass) { return size_t(16) << sizeClass; }

uintptr_t* HeaderOf(void* data) { return static_cast<uintptr_t*>(data) - 2; }
}  // namespace

void BulletBlockPool::Install(NxUserAllocator* allocator)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Allocator = allocator;
}

void BulletBlockPool::Uninstall()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int c = 0; c < kClasses; ++c)
    {
        while (m_Free[c] != nullptr)
        {
            Link* block = m_Free[c];
            m_Free[c] = block->next;
            GiveBack(block);
        }
        m_FreeCount[c] = 0;
    }
    m_ReservedPairs = 0;
    m_Allocator = nullptr;
}

void BulletBlockPool::GiveBack(Link* block)
{
    m_Allocator->free(reinterpret_cast<void*>(HeaderOf(block)[1]));
}

// The blocks a new pair of compound objects asks for, by class: its child-pair cache (one block
// of up to 128 bytes and its arrays), the child-algorithm and manifold arrays of a few entries.
const int kBlocksAPair[] = {6, 1, 1, 1, 0, 0, 0, 0};

int BulletBlockPool::LevelOf(int sizeClass) const { return m_ReservedPairs * kBlocksAPair[sizeClass]; }

// A block of size bytes at alignment from the allocator, its class word (a size class or
// kUnpooled) and the allocator's pointer below the data.
void* BulletBlockPool::Place(size_t size, size_t alignment, uintptr_t classWord)
{
    void* raw = m_Allocator->malloc(size + kHeader + alignment - 1, 0);
    if (raw == nullptr)
        return nullptr;
    const uintptr_t data = (reinterpret_cast<uintptr_t>(raw) + kHeader + alignment - 1) & ~uintptr_t(alignment - 1);
    uintptr_t* header = HeaderOf(reinterpret_cast<void*>(data));
    header[0] = classWord;
    header[1] = reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<void*>(data);
}

// A block of the class from the allocator (the lock is held).
void* BulletBlockPool::Take(int sizeClass) { return Place(ClassBytes(sizeClass), 16, uintptr_t(sizeClass)); }

void* BulletBlockPool::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (size <= kLargestPooled && alignment == 16)
    {
        const int sizeClass = SizeClassOf(size);
        std::lock_guard<std::mutex> lock(m_Lock);
        if (Link* block = m_Free[sizeClass])
        {
            m_Free[sizeClass] = block->next;
            --m_FreeCount[sizeClass];
            return block;
        }
        return Take(sizeClass);
    }
    return Place(size, alignment, kUnpooled);
}

void BulletBlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    const uintptr_t sizeClass = HeaderOf(block)[0];
    std::lock_guard<std::mutex> lock(m_Lock);
    if (sizeClass != kUnpooled)
    {
        const int level = LevelOf(int(sizeClass));
        const int kept = int(kKeptBytesAClass / ClassBytes(int(sizeClass)));
        if (m_FreeCount[sizeClass] < (level > kept ? level : kept))
        {
            Link* link = static_cast<Link*>(block);
            link->next = m_Free[sizeClass];
            m_Free[sizeClass] = link;
            ++m_FreeCount[sizeClass];
            return;
        }
    }
    GiveBack(static_cast<Link*>(block));
}

void BulletBlockPool::ChangeReserve(int from, int to)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ReservedPairs += to - from;
    for (int c = 0; c < kClasses; ++c)
    {
        const int level = LevelOf(c);
        while (m_FreeCount[c] < level)
        {
            Link* block = static_cast<Link*>(Take(c));
            if (block == nullptr)
                break;
            block->next = m_Free[c];
            m_Free[c] = block;
            ++m_FreeCount[c];
        }
        if (to > from)
            continue;
        while (m_FreeCount[c] > level)
        {
            Link* block = m_Free[c];
            m_Free[c] = block->next;
            --m_FreeCount[c];
            GiveBack(block);
        }
    }
}

int BulletBlockPool::FreeBlocks(size_t size) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return size <= kLargestPooled ? m_FreeCount[SizeClassOf(size)] : 0;
}
