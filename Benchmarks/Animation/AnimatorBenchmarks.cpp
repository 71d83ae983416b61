// Animator::Prepare of a humanoid rig (its 24 Transforms found by path) playing the 3-layer,
// 40-state locomotion controller with its seven clips, each iteration unbinding and binding again,
// against freeing and creating the same Kinemo records alone (the builders' bound animator, no
// Transforms, no assets). Compare times within the pair.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/kinemo/ClipMuscleConstant.h"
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

Animator& LocomotionAnimator()
{
    static Animator* animator = nullptr;
    if (animator != nullptr)
        return *animator;
    std::string error;
    Avatar* avatar = CreateObjectFromCode<Avatar>();
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    if (!BuildAvatarInto(*avatar, true, error) || !BuildControllerInto(*controller, MakeLocomotionControllerDesc(), error))
        std::abort();
    // One clip asset per leaf entry, in the order the controller names them.
    KinemoBlockArenaAdapter arena(1 << 16);
    BuiltController order;
    if (!BuildControllerConstant(MakeLocomotionControllerDesc(), arena, order, error))
        std::abort();
    const std::map<std::string, LinearClipDesc> descs = LocomotionLinearClips();
    std::map<std::string, AnimationClip*> clips;
    for (const auto& desc : descs)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(desc.first.c_str());
        clip->SetAnimationType(AnimationClip::kHumanoid);
        ClipMuscleConstant* built = BuildLinearClip(clip->GetMuscleArena(), desc.second);
        ClipMuscleConstant* constant = built != nullptr ? clip->GetOrCreateMuscleConstant() : nullptr;
        if (constant == nullptr)
            std::abort();
        *constant = *built;
        clips[desc.first] = clip;
    }
    for (const std::string& leaf : order.clips)
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clips.count(leaf) != 0 ? clips[leaf] : nullptr));
    Vorna::GameObject* root = MakeRigObject("Locomotion", nullptr);
    MakeRigTransforms(*avatar, *root->QueryComponentExactType<Transform>());
    animator = static_cast<Animator*>(Object::Produce(CLASS_Animator));
    animator->Reset();
    root->AddComponentInternal(animator);
    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(controller);
    if (!animator->IsBound())
        std::abort();
    return *animator;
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
