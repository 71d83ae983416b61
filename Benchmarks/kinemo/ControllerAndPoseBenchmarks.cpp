// Loading the builder's 3-layer, 40-state controller constant against memcpy of its stored bytes,
// and the whole-pose local-to-global conversion of a 100-node skeleton against an Eigen Affine3f
// walk of the same hierarchy. Compare times within a group.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <Eigen/Geometry>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ControllerConstant.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/Skeleton.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"
#include "Tools/KinemoBuilders/KinemoBlobMeasure.h"

namespace ControllerAndPoseBenchmarks
{
// Two pairs of benchmarks share inputs that are built once, on first use, and kept in
// function-local statics. The first pair turns a stored controller back into records in a new
// arena, or merely copies its bytes. The second computes global node transforms from the same
// local ones, with the engine's pose code or with Eigen matrices.
struct StoredController
{
    KinemoBlockArenaAdapter arena{4096};
    dynamic_array<unsigned char> bytes{kMemAnimationTemp};
    UInt32 size = 0;
    StoredController()
    {
        BuiltController built;
        std::string error;
        // A failed build ends the program, as there would be nothing meaningful to load or copy.
        if (!BuildControllerConstant(MakeLocomotionControllerDesc(), arena, built, error))
            std::abort();
        bytes = WriteKinemoBlob(*built.constant, arena);
        size = MeasureKinemoBlobSize(*built.constant, arena);
    }
};
const StoredController& Stored()
{
    static const StoredController stored;
    return stored;
}

void ControllerLoad_Kinemo(benchmark::State& state)
{
    const StoredController& stored = Stored();
    for (auto _ : state)
    {
        // A new arena for every pass makes each load pay for its own memory. It is reserved at the
        // measured size before the first record is made.
        KinemoBlockArenaAdapter arena(4096);
        arena.Reserve(stored.size);
        ControllerConstant* constant = KinemoNewRecords<ControllerConstant>(&arena, 1);
        ByteArrayCacheReader reader(stored.bytes);
        StreamedBinaryRead<false> read;
        // The transfer gets the arena through the user data, as a pointer to its KinemoAllocator
        // base, so this must be set before Transfer runs.
        read.SetUserData(static_cast<KinemoAllocator*>(&arena));
        read.Init(0).InitRead(reader, 0, stored.bytes.size());
        constant->Transfer(read);
        read.GetCachedReader().End();
        benchmark::DoNotOptimize(constant);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}

void ControllerLoad_Memcpy(benchmark::State& state)
{
    const StoredController& stored = Stored();
    for (auto _ : state)
    {
        // Allocating and zero-filling the target is timed as well, so this is more than a bare
        // memcpy. Throughput in both load benchmarks counts the stored bytes, not the allocated
        // size.
        std::vector<unsigned char> target(stored.size);
        std::memcpy(target.data(), stored.bytes.data(), stored.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}

const UInt32 kPoseNodes = 100;

// A balanced hierarchy (parent (i - 1) / 2) with turned, offset and scaled nodes.
struct PoseInputs
{
    // These vectors own the storage that the skeleton and the poses point into, so they must not
    // be resized once the constructor has run.
    std::vector<Node> nodes;
    std::vector<xform> local, global;
    Skeleton skeleton;
    SkeletonPose localPose, globalPose;
    std::vector<Eigen::Affine3f> eigenLocal, eigenGlobal;
    std::vector<int> parents;
    PoseInputs() : nodes(kPoseNodes), local(kPoseNodes), global(kPoseNodes), eigenLocal(kPoseNodes), eigenGlobal(kPoseNodes)
    {
        for (UInt32 i = 0; i < kPoseNodes; ++i)
        {
            // Node 0 is the root with parent -1; nodes 1 and 2 get parent 0, node 5 gets 2 and
            // node 99 gets 49. A parent always comes before its children, which the Eigen walk
            // relies on.
            nodes[i].m_ParentId = i == 0 ? -1 : int(i - 1) / 2;
            parents.push_back(nodes[i].m_ParentId);
            const float a = 0.1f + 0.03f * float(i), h = std::sin(a);
            local[i].q = QuatLike(h, a);
            local[i].t = float4(0.1f, 0.2f * std::cos(a), 0.05f, 0.0f);
            local[i].s = float4(1.0f, 1.0f, 1.0f, 1.0f);
            // Eigen's constructor takes w first, while the engine's float4 keeps it last. The
            // scale is 1 on every axis, so leaving it out gives the same transform.
            eigenLocal[i] = Eigen::Translation3f(local[i].t.x, local[i].t.y, local[i].t.z) *
                            Eigen::Quaternionf(local[i].q.w, local[i].q.x, local[i].q.y, local[i].q.z);
        }
        skeleton.m_Count = kPoseNodes;
        skeleton.m_Node.Set(nodes.data());
        localPose.m_Count = globalPose.m_Count = kPoseNodes;
        localPose.m_X.Set(local.data());
        globalPose.m_X.Set(global.data());
    }
    // Makes a unit quaternion for a turn of h radians about the normalized axis (sin a, cos a,
    // 0.5). The axis length n is the square root of 1.25, about 1.118, whatever a is; h = 0 gives
    // (0, 0, 0, 1), no rotation.
    static float4 QuatLike(float h, float a)
    {
        const float x = std::sin(a), y = std::cos(a), z = 0.5f;
        const float n = std::sqrt(x * x + y * y + z * z), s = std::sin(0.5f * h);
        return float4(s * x / n, s * y / n, s * z / n, std::cos(0.5f * h));
    }
};
PoseInputs& Poses()
{
    // Constructed in place and handed out by reference; a copy's poses would still point into the
    // original's vectors.
    static PoseInputs inputs;
    return inputs;
}

void PoseComputeGlobal_Kinemo(benchmark::State& state)
{
    PoseInputs& in = Poses();
    for (auto _ : state)
    {
        SkeletonPoseComputeGlobal(in.skeleton, in.localPose, in.globalPose);
        // The results land in this vector, because globalPose points at its storage.
        benchmark::DoNotOptimize(in.global.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoseNodes);
}

void PoseComputeGlobal_EigenAffine3f(benchmark::State& state)
{
    PoseInputs& in = Poses();
    for (auto _ : state)
    {
        // The root has no parent to multiply by, and its index of -1 must not reach the lookup
        // below, so the walk starts at 1.
        in.eigenGlobal[0] = in.eigenLocal[0];
        for (UInt32 i = 1; i < kPoseNodes; ++i)
            in.eigenGlobal[i] = in.eigenGlobal[size_t(in.parents[i])] * in.eigenLocal[i];
        benchmark::DoNotOptimize(in.eigenGlobal.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoseNodes);
}
}  // namespace ControllerAndPoseBenchmarks

BENCHMARK(ControllerAndPoseBenchmarks::ControllerLoad_Kinemo);
BENCHMARK(ControllerAndPoseBenchmarks::ControllerLoad_Memcpy);
BENCHMARK(ControllerAndPoseBenchmarks::PoseComputeGlobal_Kinemo);
BENCHMARK(ControllerAndPoseBenchmarks::PoseComputeGlobal_EigenAffine3f);
