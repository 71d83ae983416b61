// Base bodies of the CPU skinning operations of GfxDevice: one job group per pass on the
// job scheduler, one job per mesh. One pass at a time (process-wide).
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
struct SkinRecord
{
    SkinningJobData info;
    VBO* vbo;
};

struct SkinningState
{
    // Reserved in BeginSkinning and never grown while jobs run, so job pointers stay valid.
    std::vector<SkinRecord, stl_allocator<SkinRecord, kMemSkinningId> > records;
    JobScheduler* scheduler = nullptr;
    size_t expected = 0;
    int group = -1;
    bool active = false;
};

SkinningState s_Skinning;
}

void GfxDevice::BeginSkinning(int count)
{
    s_Skinning.records.clear();
    s_Skinning.expected = size_t(count > 0 ? count : 0);
    s_Skinning.records.reserve(s_Skinning.expected);
    s_Skinning.scheduler = GetJobScheduler();
    // Without a scheduler (or a free group) every job runs inline in SkinMesh.
    s_Skinning.group = s_Skinning.scheduler && count > 0 ? s_Skinning.scheduler->BeginGroup(count) : -1;
    s_Skinning.active = true;
}

bool GfxDevice::SkinMesh(const SkinningJobData& info, VBO* vbo)
{
    SkinningJobData record = info;
    if (s_Skinning.records.size() >= s_Skinning.expected)
    {
        record.Release();
        return false;
    }
    if (vbo)
    {
        VertexStreamData mapped;
        if (!vbo->MapVertexStream(mapped, 0))
        {
            record.Release();
            return false;
        }
        record.destination = mapped.buffer;
    }
    s_Skinning.records.push_back(SkinRecord{ record, vbo });
    SkinningJobData* job = &s_Skinning.records.back().info;
    if (s_Skinning.group < 0 || !s_Skinning.scheduler->SubmitJob(s_Skinning.group, DeformSkinnedMeshJob, job, nullptr))
        DeformSkinnedMeshJob(job);
    return true;
}

void GfxDevice::EndSkinning()
{
    if (s_Skinning.group >= 0)
        s_Skinning.scheduler->WaitForGroup(s_Skinning.group);
    s_Skinning.group = -1;
    for (SkinRecord& record : s_Skinning.records)
    {
        if (record.vbo)
            record.vbo->UnmapVertexStream(0);
        record.info.Release();
    }
    s_Skinning.records.clear();
    s_Skinning.active = false;
}
