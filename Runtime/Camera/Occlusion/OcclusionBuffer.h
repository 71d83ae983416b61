#pragma once
// What a query leaves in a camera's occlusion buffer for the boxes the data does not know: a
// 128 x 128 raster of the farthest depth the portal walk saw through each pixel, or the
// visible-volume grid of the camera's cell. Both bodies follow the 240-byte header of the
// buffer's 16-aligned view and start with a copy of the query's camera.
#include <cstdint>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/QueryCamera.h"

enum
{
    kOcclusionRasterSize = 128,
    kOcclusionRasterPixels = kOcclusionRasterSize * kOcclusionRasterSize,
    kOcclusionGridWords = 2000,
    kOcclusionGridMaxCells = kOcclusionGridWords * 32,
};

// Element of pixel (x, y) in a raster of 4 x 4 tiles, 32 tiles per tile row.
inline uint32_t OcclusionRasterIndex(uint32_t x, uint32_t y)
{
    return 16 * (32 * (y >> 2) + (x >> 2)) + 4 * (y & 3) + (x & 3);
}

// The upper 16 bits of a depth's bit pattern; larger is farther.
uint16_t OcclusionDepthKey(float depth);

struct alignas(16) OcclusionDepthBody
{
    QueryCamera camera;
    uint16_t keys[kOcclusionRasterPixels];
    float worldBounds[6];
    int32_t valid;
};

struct alignas(16) OcclusionGridBody
{
    QueryCamera camera;
    uint32_t bits[kOcclusionGridWords];
    float bounds[6];
    int32_t nx, ny, nz;
    uint8_t cameraValid;
};

static_assert(kOcclusionBufferHeaderSize + sizeof(OcclusionDepthBody) + 15 <= kOcclusionBufferSize,
              "the depth raster fits the buffer");
static_assert(kOcclusionBufferHeaderSize + sizeof(OcclusionGridBody) + 15 <= kOcclusionBufferSize,
              "the grid fits the buffer");

inline OcclusionDepthBody& DepthBody(uint8_t* view)
{
    return *reinterpret_cast<OcclusionDepthBody*>(view + kOcclusionBufferHeaderSize);
}
inline const OcclusionDepthBody& DepthBody(const uint8_t* view)
{
    return *reinterpret_cast<const OcclusionDepthBody*>(view + kOcclusionBufferHeaderSize);
}
inline OcclusionGridBody& GridBody(uint8_t* view)
{
    return *reinterpret_cast<OcclusionGridBody*>(view + kOcclusionBufferHeaderSize);
}
inline const OcclusionGridBody& GridBody(const uint8_t* view)
{
    return *reinterpret_cast<const OcclusionGridBody*>(view + kOcclusionBufferHeaderSize);
}

// Query preparation of the buffer's 16-aligned view: the header cleared and the kind flag set;
// the depth kind gets the camera, the data's world bounds, its valid flag and every key 0xFFFF;
// the grid kind the camera, zero dimensions and its camera flag.
void PrepareDepthRaster(uint8_t* view, const QueryCamera& camera, const float worldBounds[6]);
void PrepareGrid(uint8_t* view, const QueryCamera& camera);

// The two tests of IsAABBVisibleInOcclusionBuffer on a prepared view.
bool IsBoxVisibleInDepthRaster(const uint8_t* view, const float boxMin[3], const float boxMax[3]);
bool IsBoxVisibleInVolumeGrid(const uint8_t* view, const float boxMin[3], const float boxMax[3]);
