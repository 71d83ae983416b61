// The cost of an empty-scene frame of the player loop against the bare calls
// through its services: every service is installed and does nothing but count,
// one fixed step per frame, the physics and network managers present. The ratio
// of the two is the loop's own overhead per service call.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
// Raised by every stub and manager override below; CallsPerFrame takes the difference across a
// frame.
unsigned long s_Calls = 0;
// Set by Update and consumed by Step, which limits each update to one fixed step.
bool s_StepGranted = false;

// DoNotOptimize keeps each increment as real work; otherwise the compiler could merge the calls of
// the bare loop.
void Count() { benchmark::DoNotOptimize(++s_Calls); }
void Nop() { Count(); }
// The templates let one stub fit many service signatures: arguments are taken by value and
// ignored, so NopWith<int, int> fits a two-int service.
template<class... A> void NopWith(A...) { Count(); }
// R() value-initializes the result, so Zero<int> returns 0.
template<class R> R Zero() { Count(); return R(); }
template<class... A> bool False(A...) { Count(); return false; }
bool True() { Count(); return true; }
float One() { Count(); return 1.0f; }
float Delta() { Count(); return 0.016f; }
float FixedDelta() { Count(); return 0.02f; }
int Size() { Count(); return 640; }
// Writes both outputs, and 10 lies inside the 640 by 640 that Size reports for the screen.
bool Cursor(int* x, int* y) { Count(); *x = *y = 10; return true; }
void Update() { Count(); s_StepGranted = true; }
// After an Update the first call returns true and clears the flag, and the second returns false.
// Without the clearing, a caller that steps until it gets false would never stop.
bool Step() { Count(); const bool step = s_StepGranted; s_StepGranted = false; return step; }

// Its overrides count like the service stubs, so manager calls are part of the per-frame total.
class CountingManager : public GlobalGameManager
{
public:
    CountingManager() : GlobalGameManager(MemLabelId(kMemManagerId), kCreateObjectDefault) {}
    void PhysicsResetInterpolatedTransformPosition() override { Count(); }
    void PhysicsSkinnedClothUpdate() override { Count(); }
    void PhysicsFixedUpdate() override { Count(); }
    void PhysicsDynamicUpdate() override { Count(); }
    void NetworkUpdate() override { Count(); }
};
// Static objects, because the manager context receives their addresses and they have to outlive
// every frame.
CountingManager s_Physics, s_Network, s_MasterServer;

void InstallEmptyScene()
{
    // The struct type selects the overload that installs each group. The pointers are matched to
    // members by position, so their order must follow the struct's declaration; two members of the
    // same type could be swapped without a compile error.
    SetPlayerLoopServices(PlayerLoopMemoryServices{&Nop});
    SetPlayerLoopServices(PlayerLoopObjectServices{&NopWith<int>, &Nop, &Nop, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopSerializeServices{&Nop});
    SetPlayerLoopServices(PlayerLoopGfxServices{&Zero<int>, &False<>, &True, &False<>, &Nop, &Nop, &Nop, &Nop, &Nop,
                                                &Nop, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopTextureServices{&False<>, &NopWith<int>, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopMeshServices{&NopWith<bool>});
    SetPlayerLoopServices(PlayerLoopCameraServices{&Nop, &Nop, &Nop, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopAnimationServices{&Nop, &NopWith<float>, &NopWith<float>, &NopWith<float>,
                                                      &NopWith<float>});
    SetPlayerLoopServices(PlayerLoopAudioServices{&Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopParticleServices{&NopWith<float>, &Nop, &NopWith<float>});
    SetPlayerLoopServices(PlayerLoopGUIServices{&Nop, &False<>, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopProfilerServices{&Nop, &Zero<int>, &Nop, &Nop, &NopWith<int>, &NopWith<int>, &Nop,
                                                     &NopWith<const char*>, &NopWith<const char*>});
    SetPlayerLoopServices(PlayerLoopScriptingServices{&NopWith<int, int>});
    SetPlayerLoopServices(PlayerLoopTimeServices{&NopWith<float>, &Update, &Step, &One, &Delta, &FixedDelta});
    SetPlayerLoopServices(PlayerLoopInputServices{&Nop, &Nop, &Nop, &False<>, &False<int>, &Nop});
    SetPlayerLoopServices(PlayerLoopScreenServices{&Size, &Size, &Zero<int>, &True, &Cursor, &NopWith<bool>, &Nop});
    SetPlayerLoopServices(PlayerLoopSettingsServices{&Zero<int>, &True});
    SetPlayerLoopServices(PlayerLoopReproductionServices{&False<>, &Zero<int>, &False<>, &NopWith<int, int>, &Nop,
                                                         &Nop, &Nop, &Nop, &Nop});
    SetPlayerLoopServices(PlayerLoopLoadingServices{&Nop, &Nop, &Nop});
    // Puts a counting manager in each of the three slots, so that the frame has physics and
    // network calls to make.
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, &s_Physics);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &s_Network);
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, &s_MasterServer);
}

// Service calls of one steady empty-scene frame.
unsigned long CallsPerFrame()
{
    InstallEmptyScene();
    // The first frame absorbs any one-time work and isn't counted; the total comes from the
    // second.
    PlayerLoop(false, true);
    const unsigned long before = s_Calls;
    PlayerLoop(false, true);
    return s_Calls - before;
}

void BM_EmptySceneFrame(benchmark::State& state)
{
    // Measured before the timed loop, so the installation and the two trial frames stay off the
    // clock.
    const unsigned long calls = CallsPerFrame();
    for (auto _ : state)
        PlayerLoop(false, true);
    state.counters["service_calls"] = double(calls);
}
BENCHMARK(BM_EmptySceneFrame);

// The same number of calls through a function pointer the compiler cannot see through.
void BM_BareServiceCalls(benchmark::State& state)
{
    const unsigned long calls = CallsPerFrame();
    // The volatile pointer is read again for each call, which stops the compiler from inlining
    // Nop. The inner loop makes as many calls as one frame, so dividing the frame's time by this
    // row's gives the overhead ratio.
    void (*volatile call)() = &Nop;
    for (auto _ : state)
        for (unsigned long i = 0; i < calls; ++i)
            call();
    state.counters["service_calls"] = double(calls);
}
BENCHMARK(BM_BareServiceCalls);
}

BENCHMARK_MAIN();
