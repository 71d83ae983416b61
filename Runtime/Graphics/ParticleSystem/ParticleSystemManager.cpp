// The update list of playing particle systems and the per-frame update on the job workers:
// BeginUpdateAll prepares every system on the main thread and hands the updates to the
// workers, SyncJobs waits for them and finishes each system on the main thread.
#include <algorithm>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
// Shared by the static update functions: BeginUpdateAll fills the group ids and inlineUpdates, and
// SyncJobs consumes and resets them.
struct ParticleSystemManager
{
    // The m_ListIndex of a listed system is its position here, and a negative index means not
    // listed. Order is not kept when a system is removed.
    dynamic_array<ParticleSystem*> systems;
    // Set once the updates are handed out and cleared at the end of SyncJobs, so further SyncJobs
    // calls in the same frame return at once.
    bool jobsInFlight = false;
    // Scheduler group ids; -1 means there is no group to wait for.
    int collisionGroup = -1;
    int otherGroup = -1;
    // Updates that found no job group run on the main thread in SyncJobs.
    dynamic_array<ParticleSystem*> inlineUpdates;
};

ParticleSystemManager& GetParticleSystemManager()
{
    static ParticleSystemManager manager;
    return manager;
}

float ParticleSystemFrameDeltaTime()
{
    return GetTimeManager().GetDeltaTime();
}
}  // namespace

void ParticleSystem::AddToManager()
{
    // A second entry for the same system would give it two concurrent update jobs on the same
    // particle arrays.
    if (m_ListIndex >= 0)
        return;
    ParticleSystemManager& manager = GetParticleSystemManager();
    m_ListIndex = int(manager.systems.size());
    manager.systems.push_back(this);
}

void ParticleSystem::RemoveFromManager()
{
    if (m_ListIndex < 0)
        return;
    ParticleSystemManager& manager = GetParticleSystemManager();
    const size_t index = size_t(m_ListIndex);
    // The last entry moves into the hole, so removal needs no search: taking B out of [A, B, C]
    // gives [A, C] and sets C's index to 1. When this system is itself the last entry, the pop is
    // enough.
    m_ListIndex = -1;
    ParticleSystem* last = manager.systems.back();
    manager.systems.pop_back();
    if (last != this)
    {
        manager.systems[index] = last;
        last->m_ListIndex = int(index);
    }
}

size_t ParticleSystem::GetUpdateListSize()
{
    return GetParticleSystemManager().systems.size();
}

ParticleSystem* ParticleSystem::GetUpdateListEntry(size_t i)
{
    return GetParticleSystemManager().systems[i];
}

int ParticleSystem::UpdateJob(void* userData)
{
    // May run on a worker thread. The time step and ray budget are read from the system, so
    // BeginUpdateAll must store both before it submits the job.
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    Update(system, system.m_Particles, system.m_JobDeltaTime, false, false, system.m_RayBudget);
    return 0;
}

void ParticleSystem::BeginUpdateAll()
{
    const float dt = ParticleSystemFrameDeltaTime();
    // With a (nearly) stopped clock nothing is prepared or submitted, and the list stays as it is.
    if (dt < 0.0001f)
        return;
    ProfilerAutoSample sample(gParticleSystemUpdate, nullptr);
    ParticleSystemManager& manager = GetParticleSystemManager();
    // The index advances only when the system stays: RemoveFromManager puts the last system at
    // position i, and that one has to be examined too.
    for (size_t i = 0; i < manager.systems.size();)
    {
        ParticleSystem& system = *manager.systems[i];
        if (system.IsActive())
        {
            // Sub-emissions are collected during the update and played back by FinishUpdate on the
            // main thread.
            system.m_State.deferSubEmits = true;
            PrepareUpdate(system, dt, false);
            ++i;
        }
        else
            system.RemoveFromManager();
    }
    manager.jobsInFlight = true;
    // Without quality settings (none loaded) no raycasts are granted.
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Must follow the loop above, so that systems just dropped take no share, and precede the
    // count below, which reads the budgets.
    AssignRaycastBudgets(quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);
    // The group sizes come from this count, so its test must pick the same systems as the collides
    // test in the submit loop.
    size_t colliding = 0;
    for (ParticleSystem* system : manager.systems)
        colliding += system->m_RayBudget > 0 ? 1 : 0;
    const size_t count = manager.systems.size();
    JobScheduler* scheduler = GetJobScheduler();
    // A group that cannot be had (-1, already reported) leaves its updates to the main thread:
    // world collisions at once, so that they too end before the frame goes on, the others in SyncJobs.
    manager.collisionGroup = scheduler != nullptr && colliding > 0 ? scheduler->BeginGroup(int(colliding)) : -1;
    manager.otherGroup = scheduler != nullptr && count > colliding ? scheduler->BeginGroup(int(count - colliding)) : -1;
    manager.inlineUpdates.resize_uninitialized(0);
    for (ParticleSystem* system : manager.systems)
    {
        system->m_JobDeltaTime = dt;
        const bool collides = system->m_RayBudget >= 1;
        const int group = collides ? manager.collisionGroup : manager.otherGroup;
        // The group test comes first because without a scheduler both ids are -1 and the pointer
        // must not be used.
        if (group >= 0 && scheduler->SubmitJob(group, &UpdateJob, system, nullptr))
            continue;
        if (collides)
            UpdateJob(system);
        else
            manager.inlineUpdates.push_back(system);
    }
    // World collisions finish before the frame goes on; the main thread takes part.
    if (manager.collisionGroup >= 0)
        scheduler->WaitForGroup(manager.collisionGroup);
    manager.collisionGroup = -1;
}

// Quality 0 systems get one ray per particle regardless of total. The others split total evenly,
// and what small systems leave over goes to the rest in list order. With total 100 and 10, 50 and
// 60 particles the share is 33: the first pass grants 10, 33 and 33, the remaining 24 are handed
// out as 0, 17 and 7, and the result is 10, 50 and 40.
void ParticleSystem::AssignRaycastBudgets(int total)
{
    ParticleSystemManager& manager = GetParticleSystemManager();
    size_t sharing = 0;
    for (ParticleSystem* system : manager.systems)
    {
        const CollisionModule& collision = *system->m_CollisionModule;
        const int quality = collision.GetQuality();
        if (quality != system->m_LastCollisionQuality)
        {
            // With interval 4 the countdown runs 4, 3, 2, 1, 0 over successive calls and only the
            // call that finds 0 grants rays, so quality 2 collides on one update in five. Interval
            // 0 leaves the countdown at 0, which makes the system eligible in every call.
            system->m_CollisionFrameInterval = quality == 2 ? 4 : 0;
            system->m_CollisionCountdown = system->m_CollisionFrameInterval;
            system->m_LastCollisionQuality = quality;
        }
        // Systems skipped below keep 0, which sends them to the group without world collisions.
        system->m_RayBudget = 0;
        if (!system->IsActive() || !collision.GetEnabled() || collision.GetType() != CollisionModule::kWorldCollision ||
            system->m_CollisionCountdown != 0)
            continue;
        if (quality == 0)
            system->m_RayBudget = int(std::min<size_t>(system->GetParticleCount(), size_t(std::numeric_limits<int>::max())));
        else
            ++sharing;
    }
    if (sharing >= 1)
    {
        // Integer division can give 0, as with total 2 for three systems; the second pass then
        // hands the 2 rays to the first systems that want them.
        const int share = total > 0 ? total / int(sharing) : 0;
        int remaining = total > 0 ? total : 0;
        // Has to match the conditions under which sharing was counted above. The countdowns change
        // only in the last loop, so the answer is the same in both passes.
        auto isSharing = [](const ParticleSystem& system) {
            const CollisionModule& collision = *system.m_CollisionModule;
            return system.IsActive() && collision.GetEnabled() &&
                   collision.GetType() == CollisionModule::kWorldCollision && system.m_CollisionCountdown == 0 &&
                   collision.GetQuality() != 0;
        };
        for (ParticleSystem* system : manager.systems)
            if (isSharing(*system))
            {
                system->m_RayBudget = std::min(share, int(std::min<size_t>(system->GetParticleCount(), size_t(share))));
                remaining = std::max(0, remaining - system->m_RayBudget);
            }
        for (ParticleSystem* system : manager.systems)
            if (isSharing(*system))
            {
                const int wanted = int(std::min<size_t>(system->GetParticleCount(), size_t(std::numeric_limits<int>::max())));
                const int extra = std::min(wanted - system->m_RayBudget, remaining);
                system->m_RayBudget += extra;
                remaining -= extra;
            }
    }
    // Runs after all grants, because the countdown of this frame decides who is eligible. It moves
    // for each listed system, whether or not collision is enabled.
    for (ParticleSystem* system : manager.systems)
        system->m_CollisionCountdown =
            system->m_CollisionCountdown != 0 ? system->m_CollisionCountdown - 1 : system->m_CollisionFrameInterval;
}

// Whoever reads particle arrays on the main thread calls this first. Both groups are finished
// before the first FinishUpdate, which also reads the state of child systems.
void ParticleSystem::SyncJobs()
{
    ParticleSystemManager& manager = GetParticleSystemManager();
    if (!manager.jobsInFlight)
        return;
    {
        ProfilerAutoSample sample(gParticleSystemWaitForUpdateThreads, nullptr);
        if (manager.otherGroup >= 0)
            GetJobScheduler()->WaitForGroup(manager.otherGroup);
        manager.otherGroup = -1;
        for (ParticleSystem* system : manager.inlineUpdates)
            UpdateJob(system);
        manager.inlineUpdates.resize_uninitialized(0);
    }
    if (ParticleSystemFrameDeltaTime() >= 0.0001f)
        for (ParticleSystem* system : manager.systems)
            FinishUpdate(*system);
    manager.jobsInFlight = false;
}

void ParticleSystem::FinishUpdate(ParticleSystem& system)
{
    // Playback comes before the list is freed and before the staging buffer is merged, so
    // particles it puts into staging join the live ones in this same frame.
    if (!system.m_State.deferredSubEmits.empty())
        system.PlaybackDeferredSubEmits();
    system.m_State.deferredSubEmits.clear_dealloc();
    system.m_State.deferredSubEmitCapacity = 0;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    for (std::vector<ParticleSystemSubEmitterData>& data : system.m_SubEmitterData)
        std::vector<ParticleSystemSubEmitterData>().swap(data);
    ExternalForcesModule::FreeWindZones(system.m_State);
    system.m_State.collisionPlanes.clear_dealloc();
    MergeStagingBuffer(system.m_Particles, system.m_ParticlesStaging);
    // The renderer draws this system and its renderer-less children: it takes their joint bounds.
    if (ParticleSystemRenderer* renderer = system.GetRenderer())
        if (Transform* transform = renderer->GetGameObject().QueryComponent<Transform>())
        {
            // Needs no initial value: the call with root set to true assigns the box before
            // children extend it.
            MinMaxBounds box;
            ParticleSystemRenderer::CombineBoundsRec(system, box, *transform, true);
            renderer->SetLocalAABB(AABB(box.GetCenter(), box.GetExtent()));
        }
}

void ParticleSystem::EndUpdateAll()
{
    // Staged particles are merged in here, so the count tested below includes them and a system
    // that has just received particles is not stopped.
    SyncJobs();
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (size_t i = 0; i < manager.systems.size();)
    {
        ParticleSystem& system = *manager.systems[i];
        // A system ends only when it has stopped emitting and its last particle is gone; an empty
        // system that still emits stays listed.
        if (system.GetParticleCount() == 0 && system.m_State.playing && system.m_State.stopEmitting)
        {
            system.m_State.playing = false;
            system.RemoveFromManager();
        }
        else
            ++i;
    }
}
