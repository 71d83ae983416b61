/*
 * Drives loading, querying and bit-stream conversion purely to see whether they survive: both
 * functions return 0 whatever happens and drop the results. The query path loads the bytes, then
 * queries with all portal bits clear and then set, from four eyes and in modes 0 to 7, testing
 * boxes against the buffer after each query. The conversion path builds and validates a block of
 * its own, then hands the original bytes to the query path.
 */
#include "Tests/Camera/Occlusion/Fuzz/OcclusionQueryFuzzTarget.h"

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Occlusion/BitStreamOcclusion.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"

namespace
{
// A 90-degree view from eye along one world axis.
OcclusionView ViewFrom(const float eye[3], int axis, bool negative)
{
    float f[3] = {0, 0, 0}, r[3] = {0, 0, 0}, u[3] = {0, 0, 0};
    f[axis] = negative ? -1.0f : 1.0f;
    r[(axis + 1) % 3] = 1.0f;
    u[(axis + 2) % 3] = 1.0f;
    auto dot = [&](const float* v) { return v[0] * eye[0] + v[1] * eye[1] + v[2] * eye[2]; };
    // Clip z is k * (d - n) and w is d, the distance along f, so z / w is 0 at d = 0.05 and 1 at d
    // = 1000. Clip x and y are plain offsets from the eye, which puts the side planes at 45
    // degrees.
    const float n = 0.05f, k = 1000.0f / (1000.0f - n);
    const float rows[16] = {r[0], r[1], r[2], -dot(r), u[0], u[1], u[2], -dot(u),
                            f[0] * k, f[1] * k, f[2] * k, -(dot(f) + n) * k, f[0], f[1], f[2], -dot(f)};
    OcclusionView view;
    std::memcpy(view.worldToClip, rows, sizeof(rows));
    std::memcpy(view.position, eye, sizeof(view.position));
    return view;
}
}

int FuzzOcclusionQueries(const uint8_t* bytes, size_t size)
{
    OcclusionData* data = CreateOcclusionData(bytes, size);
    if (data == nullptr)
        return 0;
    void* memory = malloc_internal(kOcclusionQuerySize, 16, kMemRenderer, 0, __FILE__, __LINE__);
    OcclusionQuery* query = new (memory) OcclusionQuery(*data);
    // The extra element keeps data() on a real element when there are no portals; items does the
    // same for no objects.
    std::vector<uint32_t> states(data->GetPortalStateSize() / 4 + 1, 0);
    std::vector<int32_t> items(data->GetObjectCount() + 1);
    std::vector<uint8_t> buffer(kOcclusionBufferSize);
    const uint8_t* info = data->GetInfoBlock();
    float mn[3], mx[3];
    for (int k = 0; k < 3; ++k)
    {
        mn[k] = ReadOcclusionFloat(info, 4 * size_t(k));
        mx[k] = ReadOcclusionFloat(info, 16 + 4 * size_t(k));
    }
    for (int open = 0; open < 2; ++open)
    {
        std::fill(states.begin(), states.end(), open != 0 ? ~0u : 0u);
        const uint32_t* writer = states.data();
        query->SetPortalStates(writer);
        for (int place = 0; place < 4; ++place)
        {
            // Gives t = 0.1, 0.37, 0.64 and 0.91: x rises while y falls, and the views look along
            // +x, -y, +z and +x.
            const float t = 0.1f + 0.27f * float(place);
            const float eye[3] = {mn[0] + t * (mx[0] - mn[0]), mn[1] + (1.0f - t) * (mx[1] - mn[1]),
                                  mn[2] + 0.5f * (mx[2] - mn[2])};
            const OcclusionView view = ViewFrom(eye, place % 3, place == 1);
            for (uint32_t mode = 0; mode < 8; ++mode)
            {
                VisibleIndexList list;
                list.Init(items.data(), data->GetObjectCount());
                InitOcclusionBuffer(buffer.data());
                // Mode 5 runs without a buffer, so its box tests read one that was only
                // initialised. Modes 0, 4 and 6 run without a list.
                query->SetOcclusionBuffer(mode == 5 ? nullptr : buffer.data());
                query->QueryVisibility(mode, (mode & 1) != 0 || mode == 2 ? &list : nullptr, view);
                query->SetOcclusionBuffer(nullptr);
                for (int b = 0; b < 4; ++b)
                {
                    const float s = 0.25f * float(b);
                    const float boxMin[3] = {eye[0] + s, eye[1] - s, eye[2] + 1.0f};
                    const float boxMax[3] = {boxMin[0] + 1.0f, boxMin[1] + 2.0f, boxMin[2] + 0.5f};
                    volatile bool visible = IsAABBVisibleInOcclusionBuffer(buffer.data(), boxMin, boxMax);
                    (void)visible;
                }
            }
        }
    }
    // Placement new needs an explicit destructor call before the memory is freed.
    query->~OcclusionQuery();
    free_alloc_internal(memory, kMemRenderer);
    FreeAlignedBlock(data);
    return 0;
}

int FuzzBitStreamConversion(const uint8_t* bytes, size_t size)
{
    const size_t converted = MeasureBitStreamOcclusion(bytes, size);
    if (converted == 0 || converted > (size_t(64) << 20))
        return 0;
    std::vector<uint8_t> storage(converted + 16);
    // Rounding up moves the start by at most 15 bytes, which the 16 spare bytes cover.
    uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    if (BuildBitStreamOcclusion(bytes, size, block, converted))
    {
        volatile bool valid = ValidateOcclusionData(block, converted);
        (void)valid;
    }
    // Reached even when the build fails, but not when the measured size is 0 or above 64 MiB.
    return FuzzOcclusionQueries(bytes, size);
}
