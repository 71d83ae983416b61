// The update list of playing particle systems and the per-frame update on the job workers:
// BeginUpdateAll prepares every system on the main thread and hands the updates to the
// workers, SyncJobs waits for them and finishes each system on the main thread.
#include <algorithm>
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
struct ParticleSystemManager
{
    dynamic_array<ParticleSystem*> systems;
    bool jobsInFlight = false;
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
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    Update(system, system.m_Particles, system.m_JobDeltaTime, false, false, system.m_RayBudget);
    return 0;
}

void ParticleSystem::BeginUpdateAll()
{
    const float dt = ParticleSystemFrameDeltaTime();
    if (dt < 0.0001f)
        return;
    ProfilerAutoSample sample(gParticleSystemUpdate, nullptr);
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (size_t i = 0; i < manager.systems.size();)
    {
        ParticleSystem& system = *manager.systems[i];
        if (system.IsActive())
        {
            system.m_State.deferSubEmits = true;
            PrepareUpdate(system, dt, false);
            ++i;
        }
        else
            system.RemoveFromManager();
    }
    manager.jobsInFlight = true;
    // Without a collision module no system is granted raycasts: every update goes into the
    // group that runs on until SyncJobs.
    for (ParticleSystem* system : manager.systems)
        system->m_RayBudget = 0;
    const size_t count = manager.systems.size();
    JobScheduler* scheduler = GetJobScheduler();
    manager.otherGroup = scheduler != nullptr && count > 0 ? scheduler->BeginGroup(int(count)) : -1;
    manager.inlineUpdates.resize_uninitialized(0);
    for (ParticleSystem* system : manager.systems)
    {
        system->m_JobDeltaTime = dt;
        if (manager.otherGroup < 0 || !scheduler->SubmitJob(manager.otherGroup, &UpdateJob, system, nullptr))
            manager.inlineUpdates.push_back(system);
    }
}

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
    MergeStagingBuffer(system.m_Particles, system.m_ParticlesStaging);
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (size_t i = 0; i < manager.systems.size();)
    {
        ParticleSystem& system = *manager.systems[i];
        if (system.GetParticleCount() == 0 && system.m_State.playing && system.m_State.stopEmitting)
        {
            system.m_State.playing = false;
            system.RemoveFromManager();
        }
        else
            ++i;
    }
}
