// The skinned-cloth step of the frame: the cloth pass of skinning uploads the targets, one job per
// cloth scene steps its cloths by the smoothed frame time and writes them into the skinned
// buffers, and the renderers upload their vertices once every job has finished.
#include <algorithm>
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
struct ClothSceneJob
{
    NxScene* scene;
    NxVec3 gravity;       // the manager's gravity scaled by the step ratio
    float ratio;          // fixed time step / smoothed frame time
    float step;           // the smoothed frame time
};

// One job, one scene: only this scene, its cloths and their components are touched.
int SimulateClothScene(void* data)
{
    ClothSceneJob& job = *static_cast<ClothSceneJob*>(data);
    NxScene& scene = *job.scene;
    // Set again on each step, because the ratio changes with the smoothed frame time.
    scene.setGravity(job.gravity);
    NxCloth** cloths = scene.getCloths();
    const NxU32 count = scene.getNbCloths();
    // The cloths' own accelerations get the same factor as gravity, so that both keep their
    // proportion.
    for (NxU32 i = 0; i < count; ++i)
        cloths[i]->setExternalAcceleration(cloths[i]->getExternalAcceleration() * job.ratio);
    scene.simulate(job.step);
    scene.flushStream();
    // Waits until the step is finished; the cloth results must not be read before this, and the
    // scene can't be simulated again without it.
    scene.fetchResults(NX_RIGID_BODY_FINISHED, true);
    for (NxU32 i = 0; i < count; ++i)
        if (SkinnedCloth* cloth = static_cast<SkinnedCloth*>(cloths[i]->userData))
            cloth->WriteSkinnedBuffers();
    return 0;
}
}  // namespace

// Picks the scene with the fewest cloth particles for a new cloth. With loads 500 and 300 and then
// an empty slot, a scene is created in that slot and wins with load 0. Equal loads keep the
// earlier scene. Null is returned without the kit, a main scene or a usable slot.
NxScene* PhysicsManager::GetClothScene()
{
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    NxScene* main = GetDynamicsScene();
    if (sdk == nullptr || main == nullptr)
        return nullptr;
    NxScene* best = nullptr;
    NxU32 bestLoad = 0;
    for (NxScene*& slot : GetClothScenes())
    {
        if (slot == nullptr)
        {
            NxSceneDesc desc;
            main->saveToDesc(desc);
            // The copied description still names the main scene's reports; they are removed so
            // that cloth scenes don't send events to them.
            desc.userNotify = nullptr;
            desc.userTriggerReport = nullptr;
            desc.userContactReport = nullptr;
            slot = sdk->createScene(desc);
            if (slot == nullptr)
                continue;
            slot->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
            // Variable timing makes the scene take each frame time as one step rather than cut it
            // into fixed ones.
            slot->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
        }
        NxU32 load = 0;
        NxCloth** cloths = slot->getCloths();
        for (NxU32 i = 0; i < slot->getNbCloths(); ++i)
            load += cloths[i]->getNumberOfParticles();
        if (best == nullptr || load < bestLoad)
        {
            best = slot;
            bestLoad = load;
        }
        // No later scene can be lighter than an empty one, and stopping here avoids creating more
        // scenes than needed.
        if (load == 0)
            break;
    }
    return best;
}

void PhysicsManager::StepClothScenes(JobScheduler* scheduler)
{
    std::vector<NxScene*, stl_allocator<NxScene*, kMemPhysicsId> >& slots = GetClothScenes();
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    // Written as a negated comparison so that NaN is refused as well as 0, which would be divided
    // by below.
    if (slots.empty() || sdk == nullptr || !(m_SmoothedFrameTime > 0.0f))
        return;
    // With a fixed step of 0.02 and a smoothed time of 0.01 the ratio is 2: gravity -9.81 becomes
    // -19.62, and over 0.01 seconds it adds the same velocity as one normal fixed step.
    const float ratio = GetTimeManager().GetFixedDeltaTime() / m_SmoothedFrameTime;
    const NxVec3 gravity(m_Gravity.x * ratio, m_Gravity.y * ratio, m_Gravity.z * ratio);
    dynamic_array<ClothSceneJob> jobs{MemLabelId(kMemPhysicsTempId)};
    jobs.reserve(slots.size());
    for (NxScene*& slot : slots)
    {
        if (slot == nullptr)
            continue;
        // A scene whose cloths are gone is released; its null slot can be filled again by
        // GetClothScene.
        if (slot->getNbCloths() == 0)
        {
            sdk->releaseScene(*slot);
            slot = nullptr;
            continue;
        }
        jobs.push_back(ClothSceneJob{slot, gravity, ratio, m_SmoothedFrameTime});
    }
    const int group = scheduler != nullptr && !jobs.empty() ? scheduler->BeginGroup(int(jobs.size())) : -1;
    // Jobs receive pointers into the array, so it must be complete before the first submit and
    // outlive the wait below. Without a group, or when a submit is refused, the scene is stepped
    // on this thread.
    for (ClothSceneJob& job : jobs)
        if (group < 0 || !scheduler->SubmitJob(group, &SimulateClothScene, &job, nullptr))
            SimulateClothScene(&job);
    if (group >= 0)
        scheduler->WaitForGroup(group);
}

void PhysicsManager::PhysicsSkinnedClothUpdate()
{
    const float delta = GetTimeManager().GetDeltaTime();
    // A running average that takes 1% of the new frame: 0.02 followed by a frame of 0.03 gives
    // 0.0201. The first frame seeds it. It is updated before the early return, so it is current
    // when the first cloth scene appears.
    m_SmoothedFrameTime = m_SmoothedFrameTime == 0.0f ? delta : float(double(delta) * double(0.01f) + double(m_SmoothedFrameTime) * double(0.99f));
    if (GetClothScenes().empty())
        return;
    {
        PROFILER_AUTO(gPhysicsUpdateSkinnedCloth, nullptr);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0);
        StepClothScenes(GetJobScheduler());
    }
    PROFILER_AUTO(gPhysicsUpdateSkinnedCloth, nullptr);
    // Must follow StepClothScenes, whose wait guarantees that the jobs have finished writing the
    // skinned buffers.
    SkinnedMeshRenderer::UploadSkinnedClothVertices();
}
