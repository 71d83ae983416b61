// One frame's legacy sampling of 200 Animation components, each with 4 playing states (one layer,
// weight 1 each) over 60 bound position curves of its 60 child Transforms: the cached path of the
// blend (4 active states) against the general path (the same 4 states behind 29 more playing
// states without curves, which overflow the cache of 32), both against evaluating the 4 x 60
// curves alone (the floor).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kSamplingComponents = 200;
const int kSamplingStates = 4;
const int kSamplingCurves = 60;
// 4 + 29 = 33 playing states, one past the 32 the cache holds. At 28 the total would be exactly
// 32, and the general benchmark would no longer overflow it.
const int kSamplingIdleStates = 29;

// Builds an active GameObject with a Transform. The Transform is attached before the object
// awakes, and the parent is set before activation, so the hierarchy is in place when the object
// becomes active. A null parent leaves the object a root. The caller gets a plain pointer, and
// nothing here destroys the object.
Vorna::GameObject* MakeSamplingObject(const std::string& name, Transform* parent)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    go->AddComponentInternal(transform);
    go->SetName(name.c_str());
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (parent != nullptr)
        transform->SetParent(parent, 0);
    go->Activate();
    return go;
}

// Holds both sets of components and the clips they share. The constructor fills clips and idleClip
// before the first call of Make, which reads them.
struct SamplingScene
{
    std::vector<AnimationClip*> clips;
    AnimationClip* idleClip = nullptr;
    std::vector<Animation*> cached;
    std::vector<Animation*> general;

    SamplingScene()
    {
        for (int s = 0; s < kSamplingStates; ++s)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->SetName(("Clip" + std::to_string(s)).c_str());
            for (int c = 0; c < kSamplingCurves; ++c)
            {
                Vector3Curve record;
                // The path is the name of a direct child of the animated root. Make names its
                // children with the same "Bone" + index scheme, and a curve finds its Transform
                // only while the two agree.
                record.path = ("Bone" + std::to_string(c)).c_str();
                // Five keys a quarter second apart cover 0 to 1 s. For clip s = 2 and curve c = 7,
                // key k = 3 lies at 0.75 s with the value (5, 7, 1.5).
                for (int k = 0; k <= 4; ++k)
                    record.curve.AddKey(KeyframeTpl<Vector3f>(0.25f * float(k), Vector3f(float(k + s), float(c), 0.5f * float(k))));
                clip->GetPositionCurves().push_back(record);
            }
            // The curves were pushed straight into the clip's own container, so the clip is told
            // of the change once all 60 are in.
            clip->NotifyModified();
            clips.push_back(clip);
        }
        idleClip = CreateObjectFromCode<AnimationClip>();
        idleClip->SetName("Idle");
        for (int i = 0; i < kSamplingComponents; ++i)
        {
            cached.push_back(&Make("Cached" + std::to_string(i), 0));
            general.push_back(&Make("General" + std::to_string(i), kSamplingIdleStates));
        }
    }

    // Builds one root with 60 bone children and an Animation that plays the four shared clips plus
    // idleStates extra states. Zero extra states gives the cached case, 29 the general one.
    Animation& Make(const std::string& name, int idleStates)
    {
        Vorna::GameObject* root = MakeSamplingObject(name, nullptr);
        Transform* rootTransform = root->QueryComponentExactType<Transform>();
        for (int c = 0; c < kSamplingCurves; ++c)
            MakeSamplingObject("Bone" + std::to_string(c), rootTransform);
        Animation* animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        animation->Reset();
        animation->SetPlayAutomatically(false);
        root->AddComponentInternal(animation);
        for (AnimationClip* clip : clips)
            animation->AddClip(*clip);
        // The one idle clip is added under a new name each time, Idle0 to Idle28, so that each
        // call makes a state of its own. The lowest int is written as -2147483647 - 1 because the
        // literal 2147483648 does not fit an int.
        for (int i = 0; i < idleStates; ++i)
            animation->AddClip(*idleClip, EngineString(("Idle" + std::to_string(i)).c_str()), -2147483647 - 1, 2147483647,
                               false);
        for (int i = 0; i < animation->GetStateCount(); ++i)
        {
            AnimationState* state = animation->GetStateAtIndex(i);
            state->SetEnabled(true);
            state->SetWeightImmediate(1.0f, false);
            // The times repeat 0.3, 0.4, 0.5, 0.6 by state index, all inside the keys' range of 0
            // to 1 s. BM_LegacySampleCurvesAlone uses the same four times, so a change here must
            // be made there too.
            state->SetTime(0.3f + 0.1f * float(i % kSamplingStates));
        }
        // Samples once while the scene is built, so that work done only on a first sample stays
        // out of the timed loops.
        animation->Sample();
        return *animation;
    }
};

// The scene is a local static, built on the first call. At namespace scope it would be constructed
// before main has registered the classes that Object::Produce needs.
SamplingScene& GetSamplingScene()
{
    static SamplingScene scene;
    return scene;
}

void BM_LegacySampleCachedPath(benchmark::State& state)
{
    SamplingScene& scene = GetSamplingScene();
    for (auto _ : state)
        for (Animation* animation : scene.cached)
            animation->Sample();
}
BENCHMARK(BM_LegacySampleCachedPath);

void BM_LegacySampleGeneralPath(benchmark::State& state)
{
    SamplingScene& scene = GetSamplingScene();
    for (auto _ : state)
        for (Animation* animation : scene.general)
            animation->Sample();
}
BENCHMARK(BM_LegacySampleGeneralPath);

// One iteration makes 200 x 4 x 60 = 48,000 curve evaluations, as many as the curve states of 200
// components need, but without blending or writing to Transforms.
void BM_LegacySampleCurvesAlone(benchmark::State& state)
{
    SamplingScene& scene = GetSamplingScene();
    for (auto _ : state)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < kSamplingComponents; ++i)
            for (int s = 0; s < kSamplingStates; ++s)
            {
                const float t = 0.3f + 0.1f * float(s);
                for (Vector3Curve& record : scene.clips[size_t(s)]->GetPositionCurves())
                    sum += record.curve.EvaluateClamp(t);
            }
        // Marks the sum as used; otherwise the compiler could drop the evaluations.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LegacySampleCurvesAlone);
}  // namespace

// The runtime is started by hand before any benchmark runs, since the first one already produces
// objects. Classes are registered before InitializeAllClasses, and the thread id is recorded
// before everything else.
int main(int argc, char** argv)
{
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAnimationClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
