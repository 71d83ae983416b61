#pragma once
// Query fixtures shared by the visibility tests: loaded data with a query in memory of its own,
// and perspective views looking along a world axis (clip z from 0 at the near plane to w).
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Runtime/Camera/Occlusion/OcclusionQuery.h"
#include "Tests/Camera/Occlusion/Support/OcclusionDataWriter.h"

struct QueryOverData
{
    explicit QueryOverData(const OcclusionDataDesc& desc) : QueryOverData(WriteOcclusionData(desc)) {}
    explicit QueryOverData(const std::vector<uint8_t>& bytes)
    {
        data = CreateOcclusionData(bytes.data(), bytes.size());
        if (data != nullptr)
            query = new (memory) OcclusionQuery(*data);
    }
    ~QueryOverData()
    {
        if (query != nullptr)
            query->~OcclusionQuery();
        FreeAlignedBlock(data);
    }
    // The listed objects of a query in this mode (capacity: every object).
    std::vector<int32_t> Query(uint32_t mode, const OcclusionView& view, uint32_t* status = nullptr)
    {
        std::vector<int32_t> items(data->GetObjectCount() + 1);
        VisibleIndexList list;
        list.Init(items.data(), data->GetObjectCount());
        const uint32_t s = query->QueryVisibility(mode, &list, view);
        if (status != nullptr)
            *status = s;
        items.resize(list.count);
        return items;
    }

    OcclusionData* data = nullptr;
    OcclusionQuery* query = nullptr;
    alignas(16) uint8_t memory[kOcclusionQuerySize];
};

inline std::unique_ptr<QueryOverData> LoadQuery(const OcclusionDataDesc& desc)
{
    return std::make_unique<QueryOverData>(desc);
}

// A 90-degree view from eye along +axis (or -axis when negative is set).
inline OcclusionView AxisView(float ex, float ey, float ez, int axis, bool negative = false, float nearPlane = 0.05f,
                              float farPlane = 1000.0f)
{
    float f[3] = {0, 0, 0}, r[3] = {0, 0, 0}, u[3] = {0, 0, 0};
    const float s = negative ? -1.0f : 1.0f;
    f[axis] = s;
    r[(axis + 1) % 3] = 1.0f;
    u[(axis + 2) % 3] = 1.0f;
    const float e[3] = {ex, ey, ez};
    auto dot = [&](const float* v) { return v[0] * e[0] + v[1] * e[1] + v[2] * e[2]; };
    const float k = farPlane / (farPlane - nearPlane);
    OcclusionView view;
    const float rows[4][4] = {{r[0], r[1], r[2], -dot(r)},
                              {u[0], u[1], u[2], -dot(u)},
                              {f[0] * k, f[1] * k, f[2] * k, -(dot(f) + nearPlane) * k},
                              {f[0], f[1], f[2], -dot(f)}};
    std::memcpy(view.worldToClip, rows, sizeof(rows));
    view.position[0] = ex;
    view.position[1] = ey;
    view.position[2] = ez;
    return view;
}
