// Building the curve-binding map of 1,000 curves (insert every key, then find every key) with the
// sparsehash dense map the binder uses, absl's flat map and std::unordered_map over the same key,
// hash and equality; and firing a clip's 100 events from a looping state stepped at 60 Hz against
// a plain std::lower_bound walk over the event times.
#include <benchmark/benchmark.h>
#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kBindingCurveCount = 1000;
const int kBindingEventCount = 100;
const double kBindingFrameStep = 1.0 / 60.0;

// 1,000 keys: 250 paths, each with rotation, position, scale and one float attribute.
struct BindingKeySet
{
    std::vector<std::string> paths;
    std::vector<CurveBindingKey> keys;
    BindingKeySet()
    {
        static const char* const attributes[] = { "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Enabled" };
        for (int i = 0; i < kBindingCurveCount / 4; ++i)
            paths.push_back("Root/Spine/Bone" + std::to_string(i));
        for (int i = 0; i < kBindingCurveCount; ++i)
        {
            CurveBindingKey key;
            key.path = paths[size_t(i / 4)].c_str();
            key.attribute = attributes[i % 4];
            key.classID = i % 4 == 3 ? 8 : 4;
            key.hash = CurveBindingHash(key.path, key.attribute, key.classID);
            keys.push_back(key);
        }
    }
};
const BindingKeySet& GetBindingKeys()
{
    static BindingKeySet keys;
    return keys;
}

template<class Map>
void FillAndFind(Map& map, benchmark::State& state)
{
    const std::vector<CurveBindingKey>& keys = GetBindingKeys().keys;
    int counter = 0;
    for (const CurveBindingKey& key : keys)
        if (map.insert(std::make_pair(key, counter)).second)
            ++counter;
    long sum = 0;
    for (const CurveBindingKey& key : keys)
        sum += map.find(key)->second;
    benchmark::DoNotOptimize(sum);
    if (counter != kBindingCurveCount)
        state.SkipWithError("keys collided");
}

void BM_BindingMapDenseHash(benchmark::State& state)
{
    for (auto _ : state)
    {
        CurveBindingMap map;
        InitializeCurveBindingMap(map);
        FillAndFind(map, state);
    }
    state.SetItemsProcessed(state.iterations() * kBindingCurveCount);
}
BENCHMARK(BM_BindingMapDenseHash);

// The peers, each reserved for the same 1,024 keys.
template<class Map>
void BM_BindingMapPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        Map map;
        map.reserve(1024);
        FillAndFind(map, state);
    }
    state.SetItemsProcessed(state.iterations() * kBindingCurveCount);
}
typedef absl::flat_hash_map<CurveBindingKey, int, CurveBindingKeyHasher, CurveBindingKeyEqual> AbslBindingMap;
typedef std::unordered_map<CurveBindingKey, int, CurveBindingKeyHasher, CurveBindingKeyEqual> StdBindingMap;
BENCHMARK_TEMPLATE(BM_BindingMapPeer, AbslBindingMap);
BENCHMARK_TEMPLATE(BM_BindingMapPeer, StdBindingMap);

// A clip of one second and 100 events whose owner has no game object, so each firing costs the
// walk and the dispatch's first test only.
AnimationClip* MakeEventClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FloatCurve record;
    record.attribute = "m_Value";
    record.classID = 114;
    record.curve.AddKey(KeyframeFloat(0.0f, 0.0f));
    record.curve.AddKey(KeyframeFloat(1.0f, 1.0f));
    clip->GetFloatCurves().push_back(record);
    for (int i = 0; i < kBindingEventCount; ++i)
    {
        AnimationEvent event;
        event.time = (float(i) + 0.5f) / float(kBindingEventCount);
        event.functionName = "OnStep";
        clip->AddEvent(event);
    }
    clip->NotifyModified();
    return clip;
}

void BM_FireEventsLoopAt60Hz(benchmark::State& state)
{
    AnimationClip* clip = MakeEventClip();
    Transform* owner = CreateObjectFromCode<Transform>();
    AnimationState animationState;
    animationState.Init("Events", clip, 0.0, 2);
    animationState.SetEnabled(true);
    double time = 0.0;
    for (auto _ : state)
    {
        time += kBindingFrameStep;
        benchmark::DoNotOptimize(animationState.UpdateAnimation(time, *owner));
    }
    DestroySingleObject(owner);
    DestroySingleObject(clip);
}
BENCHMARK(BM_FireEventsLoopAt60Hz);

// The floor: the events of each step found by binary search in the sorted times (with the wrap).
void BM_FireEventsLowerBoundWalk(benchmark::State& state)
{
    std::vector<float> times;
    for (int i = 0; i < kBindingEventCount; ++i)
        times.push_back((float(i) + 0.5f) / float(kBindingEventCount));
    double time = 0.0;
    float wrapped = 0.0f;
    long fired = 0;
    for (auto _ : state)
    {
        time += kBindingFrameStep;
        float next = wrapped + float(kBindingFrameStep);
        if (next >= 1.0f)
        {
            fired += times.end() - std::lower_bound(times.begin(), times.end(), wrapped);
            wrapped = 0.0f;
            next -= 1.0f;
        }
        fired += std::upper_bound(times.begin(), times.end(), next) - std::lower_bound(times.begin(), times.end(), wrapped);
        wrapped = next;
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(BM_FireEventsLowerBoundWalk);
}  // namespace

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAnimationClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
