// The avatar memory snapshot of a bound 3-layer locomotion humanoid (its whole memory tree laid
// out into one block through the blob writer, and the block taken from the animator's allocator)
// against memcpy of the same number of bytes between two blocks. Compare times within the pair.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace AvatarMemoryCopyBenchmarks
{
BoundAnimator& Animator()
{
    static std::unique_ptr<BoundAnimator> animator;
    if (animator == nullptr)
    {
        animator.reset(new BoundAnimator(MakeLocomotionControllerDesc(), true, LocomotionLinearClips()));
        if (!animator->IsBound())
            std::abort();
        for (int f = 0; f < 30; ++f)
            animator->Step(1.0f / 60.0f);
    }
    return *animator;
}

void CopyAvatarMemory_Locomotion(benchmark::State& state)
{
    BoundAnimator& a = Animator();
    UInt32 size = 0;
    for (auto _ : state)
    {
        AvatarMemory* copy = CopyAvatarMemory(*a.memory, a.heap, size);
        benchmark::DoNotOptimize(copy);
        FreeKinemoBlock(copy, a.heap);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["bytes"] = size;
}
BENCHMARK(CopyAvatarMemory_Locomotion);

void Memcpy_LocomotionSnapshotSize(benchmark::State& state)
{
    BoundAnimator& a = Animator();
    UInt32 size = 0;
    AvatarMemory* snapshot = CopyAvatarMemory(*a.memory, a.heap, size);
    void* target = a.heap.Allocate(size, 16);
    if (snapshot == nullptr || target == nullptr)
        std::abort();
    for (auto _ : state)
    {
        std::memcpy(target, snapshot, size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["bytes"] = size;
    FreeKinemoBlock(target, a.heap);
    FreeKinemoBlock(snapshot, a.heap);
}
BENCHMARK(Memcpy_LocomotionSnapshotSize);
}  // namespace AvatarMemoryCopyBenchmarks
