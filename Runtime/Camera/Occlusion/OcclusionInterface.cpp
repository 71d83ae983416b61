/*
 * Turns raw bytes into checked occlusion data and holds the small state passed between the scene
 * and a query. Loading copies the bytes into an aligned block, classifies it, converts the older
 * form into a new block, validates the result and returns that block itself as the data; a failure
 * after the copy frees the block and gives null. A camera's buffer starts with both flags cleared,
 * and the box test picks its method by the flag it finds set.
 */
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"
#include "Runtime/Camera/Occlusion/OcclusionBuffer.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// A block of size bytes on a 16-byte boundary with the distance back to the allocation's
// start in the word just below it.
uint8_t* AllocateAlignedBlock(size_t size)
{
    // The 20 extra bytes cover the distance word and the rounding: with raw at 16k + 8 the block
    // starts 8 bytes in, with raw at 16k + 12 it starts 20 bytes in, so the word below always fits
    // and so do size bytes from the block on.
    uint8_t* raw = static_cast<uint8_t*>(
        malloc_internal(size + 20, 4, kMemRenderer, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 20) & ~uintptr_t(15));
    const uint32_t distance = uint32_t(block - raw);
    std::memcpy(block - 4, &distance, 4);
    return block;
}
}

OcclusionData* CreateOcclusionData(const void* bytes, size_t size)
{
    // The size word is 32 bits; the load checks refuse blocks shorter than their header.
    if (bytes == nullptr || size == 0 || size > 0xFFFFFFF0u)
        return nullptr;
    uint8_t* block = AllocateAlignedBlock(size);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, bytes, size);
    // This must come before the validation, because it swaps data of the other byte order in place
    // and the validation reads native words.
    const OcclusionLoadClass loadClass = ClassifyOcclusionBlock(block, size);
    if (loadClass == kOcclusionLoadBitStream)
    {
        // The older form: decoded once and converted into a block of its own.
        size_t converted = 0;
        uint8_t* data = ConvertBitStreamOcclusion(block, size, AllocateAlignedBlock, &converted);
        // The source block is freed whether or not the conversion worked; block and size then
        // describe the converted data, which goes through the same validation.
        FreeAlignedBlock(block);
        block = data;
        size = converted;
        if (block == nullptr)
            return nullptr;
    }
    else if (loadClass != kOcclusionLoadValid)
    {
        FreeAlignedBlock(block);
        return nullptr;
    }
    if (!ValidateOcclusionData(block, size))
    {
        FreeAlignedBlock(block);
        return nullptr;
    }
    const OcclusionData* data = reinterpret_cast<const OcclusionData*>(block);
    // The tile count is read only after validation. Null can therefore also mean consistent data
    // with too many tiles for half of a query's arena.
    if (OcclusionQueryConstructionBytes(data->GetTileCount()) > kOcclusionQueryArenaSize / 2)
    {
        FreeAlignedBlock(block);
        return nullptr;
    }
    return reinterpret_cast<OcclusionData*>(block);
}

void FreeAlignedBlock(void* block)
{
    if (block == nullptr)
        return;
    uint32_t distance;
    std::memcpy(&distance, static_cast<uint8_t*>(block) - 4, 4);
    free_alloc_internal(static_cast<uint8_t*>(block) - distance, kMemRenderer);
}

void PortalStateBits::Attach(uint32_t* array, size_t byteSize, bool fillOpen)
{
    bits = array;
    if (fillOpen && array != nullptr)
        std::memset(array, 0xFF, byteSize);
}

void PortalStateBits::SetOpen(uint32_t index, bool open)
{
    // Portal 37 is bit 5 of word 1. The whole word is read and written back, so portals sharing a
    // word must not be changed concurrently.
    const uint32_t bit = 1u << (index & 31);
    if (open)
        bits[index >> 5] |= bit;
    else
        bits[index >> 5] &= ~bit;
}

OcclusionView::OcclusionView()
{
    for (int i = 0; i < 16; ++i)
        worldToClip[i] = (i % 5) == 0 ? 1.0f : 0.0f;
    std::memset(planes, 0, sizeof(planes));
}

void OcclusionView::SetCamera(const Matrix4x4f& m, const Vector3f& inPosition)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            worldToClip[4 * r + c] = m.Get(r, c);
    // Row 2 becomes (z + w) / 2, so for w = 10 a z of -10 gives 0 and a z of 10 stays 10. Row 3
    // must already be filled.
    for (int c = 0; c < 4; ++c)
        worldToClip[8 + c] = (worldToClip[8 + c] + worldToClip[12 + c]) * 0.5f;
    position[0] = inPosition.x;
    position[1] = inPosition.y;
    position[2] = inPosition.z;
}

void OcclusionView::SetExtraPlanes(const float* inPlanes, uint32_t count)
{
    if (count > kMaxExtraPlanes)
        count = kMaxExtraPlanes;
    // The cut to 16 comes first so that the copy stays inside planes; entries from count on keep
    // their old values.
    std::memcpy(planes, inPlanes, sizeof(float) * 4 * count);
    planeCount = count;
}

namespace
{
const uint8_t* AlignedBufferView(const void* raw)
{
    // Rounds up by at most 15 bytes, so the same raw pointer always leads to the same view.
    return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 15) & ~uintptr_t(15));
}
}

uint8_t* InitOcclusionBuffer(void* raw)
{
    if (raw == nullptr)
        return nullptr;
    uint8_t* view = const_cast<uint8_t*>(AlignedBufferView(raw));
    view[kOcclusionBufferGridFlag] = 0;
    view[kOcclusionBufferDepthFlag] = 0;
    return view;
}

bool IsAABBVisibleInOcclusionBuffer(const void* raw, const float boxMin[3], const float boxMax[3])
{
    if (raw == nullptr)
        return true;
    const uint8_t* view = AlignedBufferView(raw);
    if (view[kOcclusionBufferDepthFlag] != 0)
        return IsBoxVisibleInDepthRaster(view, boxMin, boxMax);
    if (view[kOcclusionBufferGridFlag] != 0)
        return IsBoxVisibleInVolumeGrid(view, boxMin, boxMax);
    return true;
}
