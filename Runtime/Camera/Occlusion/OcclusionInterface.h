#pragma once
// The boundary between the scene and the occlusion runtime: loading and freeing the data,
// the portal state bits, the output list of visible objects, the camera view of a query and
// the occlusion buffer of a camera's cull.
#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Occlusion/OcclusionData.h"

class Matrix4x4f;
struct Vector3f;

// Copies size bytes into a fresh 16-aligned block, checks them and swaps data of the other
// byte order. Null for anything that is not complete, consistent occlusion data (the caller
// then culls by its planes); nothing is reported. The caller's bytes are never kept.
OcclusionData* CreateOcclusionData(const void* bytes, size_t size);
// Frees a block of CreateOcclusionData; null is ignored.
void FreeAlignedBlock(void* block);

// The open state of every portal: ceil(M / 32) words, portal g in bit g & 31 of word g >> 5.
struct PortalStateBits
{
    uint32_t* bits = nullptr;

    // Remembers array; with fillOpen sets all byteSize bytes to 0xFF (every portal open).
    void Attach(uint32_t* array, size_t byteSize, bool fillOpen);
    // index must be below the data's portal count.
    void SetOpen(uint32_t index, bool open);
    bool IsOpen(uint32_t index) const { return (bits[index >> 5] >> (index & 31)) & 1; }
};

// An output list of object indices in storage the caller owns; items null or capacity 0 = not requested.
struct VisibleIndexList
{
    int32_t* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    void Init(int32_t* inItems, uint32_t inCapacity)
    {
        items = inItems;
        capacity = inCapacity;
        count = 0;
    }
    bool IsRequested() const { return items != nullptr && capacity != 0; }
};

// The camera as a query sees it: the world-to-clip matrix row by row with clip z from 0 to w,
// up to 16 extra planes and the camera position.
struct OcclusionView
{
    enum { kMaxExtraPlanes = 16 };

    float worldToClip[16];
    float planes[kMaxExtraPlanes][4];
    uint32_t planeCount = 0;
    float position[3] = {0, 0, 0};

    OcclusionView();
    // worldToClip is the scene's column-major matrix with clip z from -w to w. It is stored
    // transposed, and its third row is replaced by the mean of the third and fourth so that
    // clip z runs from 0 (near plane) to w (far plane) as the raster projections expect.
    void SetCamera(const Matrix4x4f& worldToClip, const Vector3f& position);
    // Copies count planes of 4 floats (normal, distance); more than 16 are cut to 16.
    void SetExtraPlanes(const float* planes, uint32_t count);
};

enum
{
    kOcclusionBufferSize = 34816,
    kOcclusionBufferHeaderSize = 240,
    kOcclusionBufferGridFlag = 232,
    kOcclusionBufferDepthFlag = 233,
};

// The 16-aligned view of a raw occlusion buffer (null stays null) with both kind flags cleared.
uint8_t* InitOcclusionBuffer(void* raw);

// Whether a world box may be visible by the buffer that the camera's query wrote: the depth
// raster when its flag is set, otherwise the visible-volume grid when its flag is set,
// otherwise (nothing written) visible.
bool IsAABBVisibleInOcclusionBuffer(const void* raw, const float boxMin[3], const float boxMax[3]);
