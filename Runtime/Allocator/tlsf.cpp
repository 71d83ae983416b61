/*
 * Manages the blocks of one memory pool with segregated free lists whose occupancy is mirrored in
 * two levels of bitmaps. All state lives in the caller's memory: a Control at its start, then
 * blocks laid end to end, closed by a sentinel of size zero. An allocation maps the size to a
 * list, takes a block that is large enough, splits off the surplus and marks the block used. A
 * free marks the block, merges it with free neighbours and files the result again. Between public
 * calls no two neighbouring blocks are both free.
 */
#include "Runtime/Allocator/tlsf.h"
#include <cstdint>
#include <cstdio>
#include <cstring>

// The helpers of the hot paths are forced inline: each operation is a short
// chain of them.
#define TLSF_INLINE inline __attribute__((always_inline))

namespace
{
// Sections: parameters, block access, free-list maps, block split and merge,
// public operations.

constexpr int Log2Constexpr(size_t v) { return v <= 1 ? 0 : 1 + Log2Constexpr(v / 2); }

constexpr int kSLIndexCountLog2 = 5;
constexpr int kAlignSizeLog2 = Log2Constexpr(sizeof(void*));
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kFLIndexMax = 30;
constexpr int kSLIndexCount = 1 << kSLIndexCountLog2;
// With 8-byte pointers the shift is 5 + 3 = 8. Sizes below 256 then share class 0 in steps of 8,
// each further class covers one power of two, and there are 30 - 8 + 1 = 23 classes.
constexpr int kFLIndexShift = kSLIndexCountLog2 + kAlignSizeLog2;
constexpr int kFLIndexCount = kFLIndexMax - kFLIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFLIndexShift;

// Bit 0 of the size word: this block is free; bit 1: the physically previous block is free.
constexpr size_t kBlockHeaderFreeBit = 1;
constexpr size_t kBlockHeaderPrevFreeBit = 2;

// A used block owns only its size word. The other fields overlap user data, of this block or of
// the one before, so a BlockHeader pointer starts one word ahead of the size word it describes.
struct BlockHeader
{
    // Lies in the last word of the previous block; valid only when that block is free.
    BlockHeader* prevPhysBlock;
    size_t size;
    // Valid only while this block is free.
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// tlsf_block_size (inline in the header) reads the size word right in front of the data.
static_assert(kBlockStartOffset == offsetof(BlockHeader, size) + sizeof(size_t), "size word precedes the data");
// A free block has to hold its two list links and, in its last word, the next block's
// prevPhysBlock: 32 - 8 = 24 bytes with 8-byte pointers.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kBlockSizeMax = size_t(1) << kFLIndexMax;

struct Control
{
    // Ends each list in place of null, so linking and unlinking can write through a neighbour
    // pointer without testing it.
    BlockHeader blockNull;
    unsigned int flBitmap;
    unsigned int slBitmap[kFLIndexCount];
    BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
};

TLSF_INLINE int Ffs(unsigned int word) { return word ? __builtin_ctz(word) : -1; }
TLSF_INLINE int Fls(size_t size) { return size ? int(sizeof(size_t) * 8 - 1 - __builtin_clzl(size)) : -1; }

TLSF_INLINE size_t BlockSize(const BlockHeader* b) { return b->size & ~(kBlockHeaderFreeBit | kBlockHeaderPrevFreeBit); }
// Keeps the two state bits as they are, so a header carved out of old data needs them set
// explicitly afterwards.
TLSF_INLINE void BlockSetSize(BlockHeader* b, size_t size) { b->size = size | (b->size & (kBlockHeaderFreeBit | kBlockHeaderPrevFreeBit)); }
TLSF_INLINE bool BlockIsLast(const BlockHeader* b) { return BlockSize(b) == 0; }
TLSF_INLINE bool BlockIsFree(const BlockHeader* b) { return (b->size & kBlockHeaderFreeBit) != 0; }
TLSF_INLINE void BlockSetFree(BlockHeader* b) { b->size |= kBlockHeaderFreeBit; }
TLSF_INLINE void BlockSetUsed(BlockHeader* b) { b->size &= ~kBlockHeaderFreeBit; }
TLSF_INLINE bool BlockIsPrevFree(const BlockHeader* b) { return (b->size & kBlockHeaderPrevFreeBit) != 0; }
TLSF_INLINE void BlockSetPrevFree(BlockHeader* b) { b->size |= kBlockHeaderPrevFreeBit; }
TLSF_INLINE void BlockSetPrevUsed(BlockHeader* b) { b->size &= ~kBlockHeaderPrevFreeBit; }

TLSF_INLINE BlockHeader* BlockFromPtr(const void* ptr) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset); }
TLSF_INLINE void* BlockToPtr(const BlockHeader* b) { return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset; }
TLSF_INLINE BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset); }

// The size includes the last data word, which is already the next header's prevPhysBlock. Taking
// off one word therefore lands on the start of that header.
TLSF_INLINE BlockHeader* BlockNext(const BlockHeader* b) { return OffsetToBlock(BlockToPtr(b), ptrdiff_t(BlockSize(b) - kBlockHeaderOverhead)); }
// Writes into the last data word of b, so it may run only while that word holds no live user data.
TLSF_INLINE BlockHeader* BlockLinkNext(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    next->prevPhysBlock = b;
    return next;
}
TLSF_INLINE void BlockMarkAsFree(BlockHeader* b)
{
    BlockHeader* next = BlockLinkNext(b);
    BlockSetPrevFree(next);
    BlockSetFree(b);
}
// Clearing the successor's bit is enough. Its prevPhysBlock word turns into user data of b and is
// not read while the bit is clear.
TLSF_INLINE void BlockMarkAsUsed(BlockHeader* b)
{
    BlockSetPrevUsed(BlockNext(b));
    BlockSetUsed(b);
}

TLSF_INLINE size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }

// 0 for a request that no block can serve.
TLSF_INLINE size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    const size_t aligned = AlignUp(size, kAlignSize);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Gives the list that a block of exactly this size belongs to. With 8-byte pointers, 1000 has its
// top bit at 9: 1000 >> 4 is 62, the XOR strips the leading 32 and leaves second index 30, and the
// first index is 9 - 7 = 2. That list holds 992 to 1007. The small sizes end with 248 at (0, 31),
// and 256 follows at (1, 0).
TLSF_INLINE void MappingInsert(size_t size, int* fli, int* sli)
{
    if (size < kSmallBlockSize)
    {
        *fli = 0;
        *sli = int(size / kAlignSize);
    }
    else
    {
        const int fl = Fls(size);
        *sli = int(size >> (fl - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
        *fli = fl - (kFLIndexShift - 1);
    }
}

// Rounds the request up to the next second-level class so that any block found
// in that class is large enough.
TLSF_INLINE void MappingSearch(size_t size, int* fli, int* sli)
{
    // Without the rounding, a request of 1000 would search the list for 992 to 1007 and could get
    // a block of 992. Adding 15 gives 1015, which maps to the list that starts at 1008.
    if (size >= (size_t(1) << kSLIndexCountLog2))
        size += (size_t(1) << (Fls(size) - kSLIndexCountLog2)) - 1;
    MappingInsert(size, fli, sli);
}

// Masks the bitmaps down to lists that are large enough and takes the lowest bit left, so no list
// is walked and the cost stays constant. On success fli and sli name the list the block came from,
// which RemoveFreeBlock needs.
TLSF_INLINE BlockHeader* SearchSuitableBlock(Control* c, int* fli, int* sli)
{
    int fl = *fli;
    unsigned int slMap = c->slBitmap[fl] & (~0u << *sli);
    if (slMap == 0)
    {
        // In a higher class any block fits, so its second-level map is used unmasked. The test
        // avoids a shift by 32, which is undefined.
        const unsigned int flMap = fl + 1 >= 32 ? 0 : c->flBitmap & (~0u << (fl + 1));
        if (flMap == 0)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = c->slBitmap[fl];
    }
    const int sl = Ffs(slMap);
    *sli = sl;
    return c->blocks[fl][sl];
}

TLSF_INLINE void RemoveFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* prev = b->prevFree;
    BlockHeader* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    // When b was the head, the head moves on. The first-level bit may be cleared only once no list
    // of the class has a block left, hence the nested tests.
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->blockNull)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (c->slBitmap[fl] == 0)
                c->flBitmap &= ~(1u << fl);
        }
    }
}

TLSF_INLINE void InsertFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
{
    BlockHeader* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->blockNull;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

// The list is derived from the current size, so a block has to be removed before its size changes.
TLSF_INLINE void BlockRemove(Control* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    RemoveFreeBlock(c, b, fl, sl);
}

TLSF_INLINE void BlockInsert(Control* c, BlockHeader* b)
{
    int fl, sl;
    MappingInsert(BlockSize(b), &fl, &sl);
    InsertFreeBlock(c, b, fl, sl);
}

// The remainder needs its own size word plus the minimum size, 8 + 24 = 32 bytes with 8-byte
// pointers. For a request of 64, a block of 128 is split and leaves 56, while one of 88 is handed
// out whole.
TLSF_INLINE bool BlockCanSplit(const BlockHeader* b, size_t size) { return BlockSize(b) >= sizeof(BlockHeader) + size; }

// The remainder's header is built over old contents, so its prev-free bit is arbitrary here. Each
// caller has to set or clear that bit afterwards.
TLSF_INLINE BlockHeader* BlockSplit(BlockHeader* b, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(b), ptrdiff_t(size - kBlockHeaderOverhead));
    const size_t remainSize = BlockSize(b) - (size + kBlockHeaderOverhead);
    BlockSetSize(remaining, remainSize);
    BlockSetSize(b, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

// The absorbed block's size word becomes data too, so it is added to the size. The addition leaves
// prev's state bits alone because block sizes are multiples of the word size.
TLSF_INLINE BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* b)
{
    prev->size += BlockSize(b) + kBlockHeaderOverhead;
    BlockLinkNext(prev);
    return prev;
}

TLSF_INLINE BlockHeader* BlockMergePrev(Control* c, BlockHeader* b)
{
    if (BlockIsPrevFree(b))
    {
        BlockHeader* prev = b->prevPhysBlock;
        BlockRemove(c, prev);
        b = BlockAbsorb(prev, b);
    }
    return b;
}

TLSF_INLINE BlockHeader* BlockMergeNext(Control* c, BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    if (BlockIsFree(next))
    {
        BlockRemove(c, next);
        b = BlockAbsorb(b, next);
    }
    return b;
}

TLSF_INLINE void BlockTrimFree(Control* c, BlockHeader* b, size_t size)
{
    if (BlockCanSplit(b, size))
    {
        BlockHeader* remaining = BlockSplit(b, size);
        BlockLinkNext(b);
        BlockSetPrevFree(remaining);
        BlockInsert(c, remaining);
    }
}

void BlockTrimUsed(Control* c, BlockHeader* b, size_t size)
{
    if (BlockCanSplit(b, size))
    {
        BlockHeader* remaining = BlockSplit(b, size);
        // The block in front stays in use, so the bit is cleared. The remainder may touch a free
        // successor, and without the merge two free neighbours would stay apart.
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(c, remaining);
        BlockInsert(c, remaining);
    }
}

TLSF_INLINE BlockHeader* BlockLocateFree(Control* c, size_t size)
{
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding can carry a request past the last class. With 8-byte pointers 2^30 - 8 rounds up
    // beyond 2^30 and maps to first index 23, one past the end.
    if (fl >= kFLIndexCount)
        return nullptr;
    BlockHeader* b = SearchSuitableBlock(c, &fl, &sl);
    if (b == nullptr || b == &c->blockNull)
        return nullptr;
    RemoveFreeBlock(c, b, fl, sl);
    return b;
}

TLSF_INLINE void* BlockPrepareUsed(Control* c, BlockHeader* b, size_t size)
{
    BlockTrimFree(c, b, size);
    BlockMarkAsUsed(b);
    return BlockToPtr(b);
}

void PrintWalker(void* ptr, size_t size, int used, void*)
{
    std::printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", unsigned(size), static_cast<void*>(BlockFromPtr(ptr)));
}

void InitControl(Control* c)
{
    c->blockNull.nextFree = &c->blockNull;
    c->blockNull.prevFree = &c->blockNull;
    c->flBitmap = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            c->blocks[i][j] = &c->blockNull;
    }
}
}

size_t tlsf_block_header_overhead() { return kBlockHeaderOverhead; }
size_t tlsf_pool_overhead() { return 2 * kBlockHeaderOverhead; }
size_t tlsf_block_size_min() { return kBlockSizeMin; }
size_t tlsf_block_size_max() { return kBlockSizeMax; }
size_t tlsf_size() { return sizeof(Control); }

tlsf_t tlsf_create_with_pool(void* mem, size_t bytes)
{
    const size_t overhead = sizeof(Control) + tlsf_pool_overhead();
    // A size that does not cover the overhead becomes 0 here instead of wrapping around, and the
    // minimum test below then rejects it.
    const size_t poolBytes = bytes > overhead ? AlignDown(bytes - overhead, kAlignSize) : 0;
    if (reinterpret_cast<uintptr_t>(mem) % kAlignSize != 0 || poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax)
    {
        std::printf("tlsf_create: Pool size must be between %u and %u bytes.\n",
                    unsigned(kBlockSizeMin + overhead), unsigned(kBlockSizeMax + overhead));
        return nullptr;
    }
    Control* c = static_cast<Control*>(mem);
    InitControl(c);
    // The first block's size word lies at the pool start; its prevPhysBlock word
    // (which would be in front of the pool) is never read because the previous
    // block is marked used.
    BlockHeader* b = OffsetToBlock(static_cast<char*>(mem) + sizeof(Control), -ptrdiff_t(kBlockHeaderOverhead));
    b->size = 0;
    BlockSetSize(b, poolBytes);
    BlockSetFree(b);
    BlockSetPrevUsed(b);
    BlockInsert(c, b);
    // The sentinel is found through the size of b, so that size has to be set first. Being marked
    // used, it also stops BlockMergeNext at the pool's end.
    BlockHeader* sentinel = BlockLinkNext(b);
    sentinel->size = 0;
    BlockSetUsed(sentinel);
    BlockSetPrevFree(sentinel);
    return c;
}

pool_t tlsf_get_pool(tlsf_t tlsf) { return static_cast<char*>(tlsf) + sizeof(Control); }

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Control* c = static_cast<Control*>(tlsf);
    const size_t adjust = AdjustRequestSize(size);
    if (adjust == 0)
        return nullptr;
    BlockHeader* b = BlockLocateFree(c, adjust);
    return b ? BlockPrepareUsed(c, b, adjust) : nullptr;
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* c = static_cast<Control*>(tlsf);
    BlockHeader* b = BlockFromPtr(ptr);
    // Marking comes first because it sets the successor's prev-free bit. BlockAbsorb only
    // redirects the back pointer and leaves that bit as it is.
    BlockMarkAsFree(b);
    b = BlockMergePrev(c, b);
    b = BlockMergeNext(c, b);
    BlockInsert(c, b);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    Control* c = static_cast<Control*>(tlsf);
    if (ptr != nullptr && size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return tlsf_malloc(tlsf, size);
    const size_t adjust = AdjustRequestSize(size);
    if (adjust == 0)
        return nullptr;
    BlockHeader* b = BlockFromPtr(ptr);
    BlockHeader* next = BlockNext(b);
    const size_t curSize = BlockSize(b);
    const size_t combined = curSize + BlockSize(next) + kBlockHeaderOverhead;
    // Data moves only when growing in place cannot work. With a current size of 64 and a free
    // successor of 40, combined is 64 + 40 + 8 = 112, so requests up to 112 keep their address.
    if (adjust > curSize && (!BlockIsFree(next) || adjust > combined))
    {
        void* p = tlsf_malloc(tlsf, size);
        if (p != nullptr)
        {
            std::memcpy(p, ptr, curSize < size ? curSize : size);
            tlsf_free(tlsf, ptr);
        }
        return p;
    }
    if (adjust > curSize)
    {
        // b keeps its address, so the result is not needed. BlockMarkAsUsed then clears the
        // prev-free bit of the new successor, which was set for the absorbed block.
        BlockMergeNext(c, b);
        BlockMarkAsUsed(b);
    }
    BlockTrimUsed(c, b, adjust);
    return ptr;
}

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user)
{
    if (walker == nullptr)
        walker = PrintWalker;
    BlockHeader* b = OffsetToBlock(pool, -ptrdiff_t(kBlockHeaderOverhead));
    while (b != nullptr && !BlockIsLast(b))
    {
        walker(BlockToPtr(b), BlockSize(b), !BlockIsFree(b), user);
        b = BlockNext(b);
    }
}

int tlsf_check(tlsf_t tlsf)
{
    Control* c = static_cast<Control*>(tlsf);
    int status = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        for (int j = 0; j < kSLIndexCount; ++j)
        {
            const bool flBit = (c->flBitmap & (1u << i)) != 0;
            const unsigned int slList = c->slBitmap[i];
            const bool slBit = (slList & (1u << j)) != 0;
            const BlockHeader* b = c->blocks[i][j];
            if (!flBit && slList != 0)
                --status; // second-level map set without its first-level bit
            if (!slBit && b != &c->blockNull)
                --status; // list not empty but its bit is clear
            if (slBit && b == &c->blockNull)
                --status; // bit set but the list is empty
            int guard = 0;
            // The guard ends the walk even when a damaged list forms a cycle.
            while (b != &c->blockNull && guard++ < (1 << 24))
            {
                int fli, sli;
                if (!BlockIsFree(b))
                    --status; // a listed block is not marked free
                if (BlockIsPrevFree(b))
                    --status; // two free neighbours were not merged
                if (BlockIsFree(BlockNext(b)))
                    --status;
                if (!BlockIsPrevFree(BlockNext(b)))
                    --status; // successor does not know this block is free
                if (BlockSize(b) < kBlockSizeMin)
                    --status;
                MappingInsert(BlockSize(b), &fli, &sli);
                if (fli != i || sli != j)
                    --status; // block is in the wrong list
                b = b->nextFree;
            }
        }
    }
    return -status;
}

int tlsf_check_pool(pool_t pool)
{
    int errors = 0;
    // Carries the state of the block just passed. It starts as false because nothing lies in front
    // of the first block, whose prev-free bit must be clear.
    bool prevFree = false;
    BlockHeader* b = OffsetToBlock(pool, -ptrdiff_t(kBlockHeaderOverhead));
    while (true)
    {
        if (BlockIsPrevFree(b) != prevFree)
            ++errors;
        if (BlockIsLast(b))
            break;
        if (prevFree && BlockIsFree(b))
            ++errors;
        prevFree = BlockIsFree(b);
        b = BlockNext(b);
    }
    return errors;
}
