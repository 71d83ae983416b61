#pragma once
// The fixture of the Animator's binding and update tests: an avatar built by the data-folder
// tool's filler, clips with linear muscle constants whose curves name transform components of the
// avatar's nodes, a controller of a description with one clip entry per leaf, and a game object
// with a Transform for every node path of the avatar carrying an animator.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/kinemo/AvatarRuntime.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tools/DataFolderBuilder/AnimatorControllerFiller.h"
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Tools/KinemoBuilders/BoundAnimator.h"

namespace AnimatorRigTests
{
// A transform curve of a clip: the attribute's name and the avatar node's path ("" the root).
struct TransformCurve
{
    const char* attribute;
    const char* path;
};

// Passes allocations to the heap, refusing the one numbered refuse (from 0; -1 none), and counts
// the blocks still out.
class RefusingAllocator : public KinemoAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        if (count++ == refuse)
            return nullptr;
        void* block = heap.Allocate(size, alignment);
        outstanding += block != nullptr;
        return block;
    }
    void Deallocate(void* pointer) override
    {
        outstanding -= pointer != nullptr;
        heap.Deallocate(pointer);
    }
    void Track(size_t, size_t, size_t, const char* typeName, const char* file, int line) override
    {
        if (count == refuse)
            refusedAt = std::string(typeName != nullptr ? typeName : "?") + " " + (file != nullptr ? file : "?") + ":" + std::to_string(line);
    }
    std::string refusedAt;

    KinemoMemoryAdapter heap{kMemAnimation};
    int refuse = -1;
    int count = 0;
    int outstanding = 0;
};

class AnimatorRigTest : public testing::Test
{
protected:
    void TearDown() override { DestroyAll(); }
    void DestroyAll()
    {
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
        m_Roots.clear();
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        if (m_Controller != nullptr)
            DestroySingleObject(m_Controller);
        if (m_Avatar != nullptr)
            DestroySingleObject(m_Avatar);
        m_Controller = nullptr;
        m_Avatar = nullptr;
    }

    Avatar& MakeAvatar(bool humanoid)
    {
        m_Avatar = CreateObjectFromCode<Avatar>();
        std::string error;
        EXPECT_TRUE(BuildAvatarInto(*m_Avatar, humanoid, error)) << error;
        return *m_Avatar;
    }
    const AvatarConstant& AvatarData() const { return *m_Avatar->GetAvatarConstant(); }
    UInt32 NodeID(const char* path) const
    {
        if (*path == '\0')
            return 0;
        for (const auto& entry : m_Avatar->GetTOS())
            if (std::strcmp(entry.second.c_str(), path) == 0)
                return entry.first;
        ADD_FAILURE() << "no node " << path;
        return 0;
    }

    // A clip with a linear muscle constant: one curve per transform curve (rising 0 to 1).
    // driven: float parameters the clip drives through additional curves (rising 0 to 1).
    AnimationClip* MakeClip(const char* name, const std::vector<TransformCurve>& curves, bool humanClip = false,
                            const std::vector<const char*>& driven = {})
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        m_Clips.push_back(clip);
        if (humanClip)
            clip->SetAnimationType(AnimationClip::kHumanoid);
        LinearClipDesc desc;
        for (size_t i = 0; i < curves.size(); ++i)
            desc.curves.push_back(NodeCurve(0, 0, 0.0f, 1.0f));
        for (const char* parameter : driven)
            desc.curves.push_back(ValueCurve(parameter, 0.0f, 1.0f));
        ClipMuscleConstant* built = BuildLinearClip(clip->GetMuscleArena(), desc);
        ClipMuscleConstant* constant = built != nullptr ? clip->GetOrCreateMuscleConstant() : nullptr;
        EXPECT_NE(constant, nullptr);
        if (constant == nullptr)
            return clip;
        *constant = *built;
        ValueConstant* values = constant->m_Clip->m_Binding->m_ValueArray.Get();
        for (size_t i = 0; i < curves.size(); ++i)
        {
            values[i].m_TypeID = CRC32OfCString(curves[i].attribute);
            values[i].m_ID = NodeID(curves[i].path);
        }
        return clip;
    }

    // A clip without a muscle constant.
    AnimationClip* MakeEmptyClip(const char* name)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        m_Clips.push_back(clip);
        return clip;
    }

    // The controller of the description with one clip entry per leaf (null: the leaf's entry is null).
    AnimatorController& MakeController(const ControllerDesc& desc, const std::map<std::string, AnimationClip*>& clips)
    {
        m_Controller = CreateObjectFromCode<AnimatorController>();
        std::string error;
        EXPECT_TRUE(BuildControllerInto(*m_Controller, desc, error)) << error;
        KinemoBlockArenaAdapter arena(1 << 16);
        BuiltController order;
        EXPECT_TRUE(BuildControllerConstant(desc, arena, order, error)) << error;
        for (const std::string& leaf : order.clips)
        {
            const auto found = clips.find(leaf);
            m_Controller->GetAnimationClips().push_back(PPtr<AnimationClip>(found != clips.end() ? found->second : nullptr));
        }
        return *m_Controller;
    }

    // A game object with a Transform for every node path of the avatar, and a disabled animator.
    Animator& MakeRig(const char* name)
    {
        Vorna::GameObject* root = MakeGameObject(name);
        m_Roots.push_back(root);
        Transform& rootTransform = *root->QueryComponentExactType<Transform>();
        for (const auto& entry : m_Avatar->GetTOS())
        {
            Transform* at = &rootTransform;
            std::string path = entry.second.c_str();
            size_t start = 0;
            while (start <= path.size() && !path.empty())
            {
                const size_t slash = path.find('/', start);
                const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                Transform* child = nullptr;
                for (int c = 0; c < at->GetChildrenCount(); ++c)
                    if (segment == at->GetChild(c).GetGameObject().GetName())
                        child = &at->GetChild(c);
                if (child == nullptr)
                    child = MakeGameObject(segment.c_str(), at)->QueryComponentExactType<Transform>();
                at = child;
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
        }
        Animator* animator = static_cast<Animator*>(Object::Produce(CLASS_Animator));
        animator->Reset();
        root->AddComponentInternal(animator);
        return *animator;
    }

    // MakeRig's animator never culled, given the avatar and the controller made last; bound.
    Animator& BindRig(const char* name)
    {
        Animator& animator = MakeRig(name);
        animator.SetCullingMode(Animator::kCullAlwaysAnimate);
        animator.SetAvatar(m_Avatar);
        animator.SetRuntimeAnimatorController(m_Controller);
        EXPECT_TRUE(animator.IsBound());
        return animator;
    }

    static void ExpectUnbound(const Animator& animator)
    {
        EXPECT_FALSE(animator.IsBound());
        EXPECT_EQ(animator.GetAvatarMemory(), nullptr);
        EXPECT_EQ(animator.GetControllerMemory(), nullptr);
        EXPECT_EQ(animator.GetAvatarInput(), nullptr);
        EXPECT_EQ(animator.GetAvatarOutput(), nullptr);
        EXPECT_EQ(animator.GetAvatarWorkspace(), nullptr);
        EXPECT_EQ(animator.GetClipTable(), nullptr);
        EXPECT_EQ(animator.GetClipBindingTable(), nullptr);
        EXPECT_EQ(animator.GetLeafSlotsPerLayer(), nullptr);
        EXPECT_FALSE(animator.IsLinkedToAvatar());
        EXPECT_FALSE(animator.IsLinkedToController());
    }

    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimationClip*> m_Clips;
    std::vector<Vorna::GameObject*> m_Roots;
};

// Two layers on one machine of two states; layer 1 additive with a skeleton mask.
inline ControllerDesc TwoLayerDesc(std::vector<SkeletonMaskElement> mask)
{
    ControllerDesc desc;
    ControllerParameterDesc go;
    go.name = "Go";
    go.type = kKinemoBoolType;
    desc.parameters.push_back(go);
    ControllerStateMachineDesc machine;
    machine.states.push_back(ClipState("Idle", "Idle"));
    machine.states.push_back(ClipState("Move", "Move"));
    machine.states[0].motions.push_back(machine.states[0].motions[0]);
    machine.states[0].motions[1].leaves[0].clip = "Wave";
    machine.states[1].motions.push_back(machine.states[1].motions[0]);
    machine.states[1].motions[1].leaves[0].clip = "Nod";
    desc.stateMachines.push_back(machine);
    ControllerLayerDesc base;
    base.name = "Base";
    desc.layers.push_back(base);
    ControllerLayerDesc upper;
    upper.name = "Upper";
    upper.motionSet = 1;
    upper.blendingMode = kLayerBlendingModeAdditive;
    upper.skeletonMask = mask;
    desc.layers.push_back(upper);
    return desc;
}
}  // namespace AnimatorRigTests
