// Animator::Prepare of a humanoid rig (its Transforms found by path) playing the 3-layer,
// 40-state locomotion controller with its seven clips, each iteration unbinding and binding again,
// against freeing and creating the same Kinemo records alone (the builders' bound animator, no
// Transforms, no assets). A frame of 500 generic animators and 100 humanoids, inline and on 1 to 7
// workers, against the same job bodies through TBB's parallel_for. Compare times within a pair.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace
{
Vorna::GameObject* MakeRigObject(const std::string& name, Transform* parent)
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

// A Transform for every node path of the avatar under root.
void MakeRigTransforms(const Avatar& avatar, Transform& root)
{
    for (const auto& entry : avatar.GetTOS())
    {
        const std::string path = entry.second.c_str();
        Transform* at = &root;
        for (size_t start = 0; !path.empty() && start <= path.size();)
        {
            const size_t slash = path.find('/', start);
            const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            Transform* child = nullptr;
            for (int c = 0; c < at->GetChildrenCount() && child == nullptr; ++c)
                if (segment == at->GetChild(c).GetGameObject().GetName())
                    child = &at->GetChild(c);
            at = child != nullptr ? child : MakeRigObject(segment, at)->QueryComponentExactType<Transform>();
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
}

// The avatar and controller an animator plays: the humanoid with the 40-state locomotion
// controller and its seven clips, or the generic rig with one looping state moving Hips in x.
struct RigAssets
{
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;

    explicit RigAssets(bool humanoid)
    {
        std::string error;
        avatar = CreateObjectFromCode<Avatar>();
        controller = CreateObjectFromCode<AnimatorController>();
        const ControllerDesc desc = humanoid ? MakeLocomotionControllerDesc() : OneClipStateDesc("Base", "Sway", "Sway", true);
        std::map<std::string, LinearClipDesc> descs;
        if (humanoid)
            descs = LocomotionLinearClips();
        else
            descs["Sway"].curves.push_back(NodeCurve(0, 0, 0.0f, 1.0f));
        if (!BuildAvatarInto(*avatar, humanoid, error) || !BuildControllerInto(*controller, desc, error))
            std::abort();
        // One clip asset per leaf entry, in the order the controller names them.
        KinemoBlockArenaAdapter arena(1 << 16);
        BuiltController order;
        if (!BuildControllerConstant(desc, arena, order, error))
            std::abort();
        std::map<std::string, AnimationClip*> clips;
        for (const auto& entry : descs)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->SetName(entry.first.c_str());
            if (humanoid)
                clip->SetAnimationType(AnimationClip::kHumanoid);
            ClipMuscleConstant* built = BuildLinearClip(clip->GetMuscleArena(), entry.second);
            ClipMuscleConstant* constant = built != nullptr ? clip->GetOrCreateMuscleConstant() : nullptr;
            if (constant == nullptr)
                std::abort();
            *constant = *built;
            if (!humanoid)
            {
                ValueConstant& value = constant->m_Clip->m_Binding->m_ValueArray[0];
                value.m_ID = CRC32OfCString("Hips");
                value.m_TypeID = CRC32OfCString("PositionX");
            }
            clips[entry.first] = clip;
        }
        for (const std::string& leaf : order.clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clips.count(leaf) != 0 ? clips[leaf] : nullptr));
    }

    // A bound, enabled animator on a new rig, never culled, without root motion.
    Animator& MakeAnimator(const std::string& name) const
    {
        Vorna::GameObject* root = MakeRigObject(name, nullptr);
        MakeRigTransforms(*avatar, *root->QueryComponentExactType<Transform>());
        Animator* animator = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        animator->Reset();
        root->AddComponentInternal(animator);
        animator->SetCullingMode(Animator::kCullAlwaysAnimate);
        animator->SetApplyRootMotion(false);
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        animator->SetEnabled(true);
        if (!animator->IsBound())
            std::abort();
        return *animator;
    }
};

Animator& LocomotionAnimator()
{
    static Animator& animator = RigAssets(true).MakeAnimator("Locomotion");
    return animator;
}

void BM_AnimatorPrepare_Locomotion(benchmark::State& state)
{
    Animator& animator = LocomotionAnimator();
    for (auto _ : state)
    {
        animator.ClearBindings();
        animator.Prepare();
        benchmark::DoNotOptimize(animator.GetAvatarMemory());
    }
    if (!animator.IsBound())
        state.SkipWithError("the animator did not bind");
}
BENCHMARK(BM_AnimatorPrepare_Locomotion);

void BM_KinemoRecordsAlone_Locomotion(benchmark::State& state)
{
    static BoundAnimator records(MakeLocomotionControllerDesc(), true, LocomotionLinearClips());
    if (!records.IsBound())
        std::abort();
    for (auto _ : state)
    {
        if (!records.Rebind())
            state.SkipWithError("the records could not be created");
        benchmark::DoNotOptimize(records.memory);
    }
}
BENCHMARK(BM_KinemoRecordsAlone_Locomotion);

// One recorded frame of the locomotion humanoid's memory into a full ring of 64 (the oldest
// snapshot freed, the tree laid out into a new block), against memcpy of a block of the same size.
void BM_RecordFrame_Locomotion(benchmark::State& state)
{
    Animator& animator = LocomotionAnimator();
    AvatarPlayback playback(kMemAnimation);
    playback.Init(64);
    for (int i = 0; i < 64; ++i)
        playback.RecordFrame(1.0f / 60.0f, *animator.GetAvatarMemory(), 1);
    for (auto _ : state)
        playback.RecordFrame(1.0f / 60.0f, *animator.GetAvatarMemory(), 1);
    const AvatarPlayback::Frame* frame = playback.PlayFrame(playback.GetStopTime());
    if (frame == nullptr || playback.GetFrameCount() != 64)
        state.SkipWithError("the frames were not recorded");
    else
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame->size));
}
BENCHMARK(BM_RecordFrame_Locomotion);

void BM_MemcpyOfRecordedFrame_Locomotion(benchmark::State& state)
{
    Animator& animator = LocomotionAnimator();
    AvatarPlayback playback(kMemAnimation);
    playback.Init(1);
    playback.RecordFrame(0.0f, *animator.GetAvatarMemory(), 1);
    const AvatarPlayback::Frame* frame = playback.PlayFrame(0.0f);
    if (frame == nullptr)
    {
        state.SkipWithError("the frame was not recorded");
        return;
    }
    std::vector<unsigned char> target(frame->size);
    for (auto _ : state)
    {
        std::memcpy(target.data(), frame->snapshot, frame->size);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame->size));
    state.counters["bytes"] = double(frame->size);
}
BENCHMARK(BM_MemcpyOfRecordedFrame_Locomotion);

// A frame's update (both halves) of 500 generic animators and 100 locomotion humanoids, inline
// (argument 0: no scheduler) or on the job scheduler with that many workers.
std::vector<Animator*>& FrameAnimators()
{
    static std::vector<Animator*> animators;
    if (animators.empty())
    {
        const RigAssets generic(false), humanoid(true);
        for (int i = 0; i < 500; ++i)
            animators.push_back(&generic.MakeAnimator("Generic" + std::to_string(i)));
        for (int i = 0; i < 100; ++i)
            animators.push_back(&humanoid.MakeAnimator("Human" + std::to_string(i)));
    }
    return animators;
}

void BM_AnimatorFrame_500Generic100Human(benchmark::State& state)
{
    std::vector<Animator*>& animators = FrameAnimators();
    const int workers = int(state.range(0));
    if (workers > 0)
        CreateJobScheduler(workers);
    for (auto _ : state)
        Animator::UpdateAvatars(animators.data(), int(animators.size()), 1.0f / 60.0f, true, true);
    if (workers > 0)
        DestroyJobScheduler();
    state.counters["us_per_animator"] =
        benchmark::Counter(double(state.iterations()) * double(animators.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorFrame_500Generic100Human)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's jobs alone through TBB's parallel_for in an arena of that many threads: the state
// machines and layers of all 600, then retargeting, IK with the final pose and the write of the
// humans, then the write of the generic ones, each pass with the flags the frame sets before it
// (the frame's other serial parts, root motion, the script passes, the change notices and the
// Transform lookups, left out).
void BM_TbbParallelForFrameJobs_500Generic100Human(benchmark::State& state)
{
    std::vector<Animator*>& animators = FrameAnimators();
    // Bound Transforms resolved, as the frame leaves them.
    Animator::UpdateAvatars(animators.data(), int(animators.size()), 1.0f / 60.0f, true, true);
    const size_t humans = 100, generic = animators.size() - humans;
    tbb::task_arena arena(int(state.range(0)));
    auto each = [&](size_t first, size_t end, int (*job)(void*)) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(first, end), [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i != r.end(); ++i)
                    job(animators[i]);
            });
        });
    };
    for (auto _ : state)
    {
        // The frame clears the flags as it ends: without them the IK and write jobs would return at once.
        Animator::PrepareSecondHalfJobs(animators.data(), int(animators.size()));
        each(0, animators.size(), &Animator::FKAndStateMachineJob);
        each(generic, animators.size(), &Animator::RetargetJob);
        each(generic, animators.size(), &Animator::IKAndFinalPoseJob);
        each(generic, animators.size(), &Animator::WriteJob);
        each(0, generic, &Animator::WriteJob);
    }
    state.counters["us_per_animator"] =
        benchmark::Counter(double(state.iterations()) * double(animators.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TbbParallelForFrameJobs_500Generic100Human)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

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
