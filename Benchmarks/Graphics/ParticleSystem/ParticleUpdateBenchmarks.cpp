// One frame of 100 particle systems of about 1000 particles each: the update jobs on the job
// scheduler's workers against the same updates run one after another on one thread, and
// against TBB's parallel_for over the same 100 updates (per-job overhead).
#include <vector>
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
// Advances the same 100 particle systems by one frame per pass in three ways: in a plain loop, as
// scheduler jobs and through TBB. All three run the same job function, so the difference between
// them is the cost or gain of distributing the work. The systems are built and warmed up once,
// then carry their state from one benchmark into the next. Each pass waits for all its updates, so
// no system is updated by two threads at once.
const int kParticleUpdateBenchSystems = 100;
const float kParticleUpdateBenchFrame = 1.0f / 60.0f;

// Systems that keep about 1000 particles alive (rate 500, lifetime 2), warmed up for 2 s.
std::vector<ParticleSystem*>& ParticleUpdateBenchSystems()
{
    static std::vector<ParticleSystem*> systems = [] {
        std::vector<ParticleSystem*> out;
        for (int i = 0; i < kParticleUpdateBenchSystems; ++i)
        {
            ParticleSystem* ps = new ParticleSystem(kMemBaseObject, kCreateObjectDefault);
            ps->SetRandomSeed(UInt32(i + 1));
            ps->GetInitialModule().ResetSeed(ps->GetReadOnlyState());
            ps->GetInitialModule().GetLifeTimeCurve().SetScalar(2.0f);
            ps->GetInitialModule().GetLifeTimeCurve().Rebuild();
            // Rate 500 times lifetime 2 settles near 1000 particles, so a cap of 2000 leaves room
            // and doesn't limit emission.
            ps->GetInitialModule().SetMaxNumParticles(2000);
            ps->GetEmissionModule().GetRate().SetScalar(500.0f);
            ps->GetEmissionModule().GetRate().Rebuild();
            ps->GetState().playing = true;
            ps->GetState().stopped = false;
            ps->GetState().supportsProcedural = false;
            // 120 frames of 1/60 s make 2 s, one full lifetime, so births and deaths balance
            // before anything is timed.
            for (int frame = 0; frame < 120; ++frame)
                ParticleSystem::Update(*ps, ps->GetParticles(), kParticleUpdateBenchFrame, false, false, 0);
            out.push_back(ps);
        }
        return out;
    }();
    return systems;
}

int ParticleUpdateBenchJob(void* system)
{
    ParticleSystem& ps = *static_cast<ParticleSystem*>(system);
    ParticleSystem::Update(ps, ps.GetParticles(), kParticleUpdateBenchFrame, false, false, 0);
    return 0;
}

void BM_ParticleUpdateSerial(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = ParticleUpdateBenchSystems();
    for (auto _ : state)
        for (ParticleSystem* ps : systems)
            ParticleUpdateBenchJob(ps);
    state.SetItemsProcessed(state.iterations() * kParticleUpdateBenchSystems);
}
// Wall time is used in all three, because the main thread's CPU time would leave out work done by
// other threads.
BENCHMARK(BM_ParticleUpdateSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticleUpdateJobScheduler(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = ParticleUpdateBenchSystems();
    // Created before the loop, so starting the worker threads isn't timed; the first argument
    // comes from Arg(8) below.
    JobScheduler scheduler(int(state.range(0)), 4);
    for (auto _ : state)
    {
        // The group is opened with the number of jobs submitted next, one per system, so the two
        // must stay equal.
        const int group = scheduler.BeginGroup(kParticleUpdateBenchSystems);
        for (ParticleSystem* ps : systems)
            scheduler.SubmitJob(group, &ParticleUpdateBenchJob, ps, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * kParticleUpdateBenchSystems);
}
BENCHMARK(BM_ParticleUpdateJobScheduler)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticleUpdateTbbParallelFor(benchmark::State& state)
{
    std::vector<ParticleSystem*>& systems = ParticleUpdateBenchSystems();
    // parallel_for returns only when every index is done, which keeps successive frames of a
    // system apart.
    for (auto _ : state)
        tbb::parallel_for(0, kParticleUpdateBenchSystems, [&](int i) { ParticleUpdateBenchJob(systems[size_t(i)]); });
    state.SetItemsProcessed(state.iterations() * kParticleUpdateBenchSystems);
}
BENCHMARK(BM_ParticleUpdateTbbParallelFor)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
