#pragma once
// One animator's Kinemo records for the evaluation tests: a builder-made controller on the
// generic rig or the humanoid, dense test clips bound to its leaf slots by clip name, and a frame
// step that runs the state machines, the layer blend, the avatar root motion and retargeting in
// the animator's order.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/kinemo/AvatarRetargeting.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/LayerEvaluation.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include "Runtime/kinemo/ValueArrayOperations.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace KinemoAnimatorTestSupport
{
// A curve of a test clip: linear from start to stop over the clip's second. It feeds a humanoid
// slot (slot >= 0), a generic transform component (node >= 0) and/or, named, a float value.
struct TestCurve
{
    SInt32 slot = -1;
    SInt32 node = -1;
    SInt32 component = -1;
    std::string value;  // the value's name; "" gives the curve an ID of its own
    bool additional = false;
    float start = 0.0f, stop = 0.0f;
};

struct TestClip
{
    std::vector<TestCurve> curves;
    bool loop = false;
    bool mirror = false;
};

inline TestCurve SlotCurve(SInt32 slot, float start, float stop)
{
    TestCurve c;
    c.slot = slot;
    c.start = start;
    c.stop = stop;
    return c;
}

inline TestCurve NodeCurve(SInt32 node, SInt32 component, float start, float stop)
{
    TestCurve c;
    c.node = node;
    c.component = component;
    c.start = start;
    c.stop = stop;
    return c;
}

inline TestCurve ValueCurve(const char* name, float start, float stop)
{
    TestCurve c;
    c.value = name;
    c.additional = true;
    c.start = start;
    c.stop = stop;
    return c;
}

// A dense clip of 11 rows over 0..1 s with one curve per TestCurve (value IDs: the name's hash,
// else 1000 + the curve's index).
inline ClipMuscleConstant* MakeTestClip(KinemoAllocator& arena, const TestClip& desc)
{
    ClipMuscleConstant* clip = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
    Clip* data = KinemoNewRecords<Clip>(&arena, 1);
    ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    const UInt32 n = UInt32(desc.curves.size()), rows = 11;
    EXPECT_TRUE(OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(n));
    DenseClip& dense = data->m_DenseClip;
    dense.m_FrameCount = int(rows);
    dense.m_CurveCount = n;
    dense.m_SampleRate = 10.0f;
    EXPECT_TRUE(OffsetPtrArray<float>(dense.m_SampleArraySize, dense.m_SampleArray, &arena).Resize(rows * n));
    std::vector<SInt32> additional;
    for (UInt32 i = 0; i < n; ++i)
    {
        const TestCurve& c = desc.curves[i];
        binding->m_ValueArray[i] = {c.value.empty() ? 1000 + i : CRC32OfCString(c.value.c_str()), 0, kKinemoFloatType, i};
        for (UInt32 r = 0; r < rows; ++r)
            dense.m_SampleArray[r * n + i] = c.start + (c.stop - c.start) * (0.1f * float(r));
        if (c.slot >= 0)
            clip->m_IndexArray[c.slot] = SInt32(i);
        if (c.additional)
            additional.push_back(SInt32(i));
    }
    EXPECT_TRUE(OffsetPtrArray<SInt32>(clip->m_AdditionalCurveIndexCount, clip->m_AdditionalCurveIndexArray, &arena)
                    .Resize(UInt32(additional.size())));
    for (size_t k = 0; k < additional.size(); ++k)
        clip->m_AdditionalCurveIndexArray[k] = additional[k];
    data->m_Binding.Set(binding);
    clip->m_Clip.Set(data);
    clip->m_LoopBlend = desc.loop;
    clip->m_Mirror = desc.mirror;
    return clip;
}

inline ControllerStateDesc ClipState(const char* name, const char* clip)
{
    ControllerStateDesc state;
    state.name = name;
    ControllerMotionDesc motion;
    motion.kind = ControllerMotionDesc::kClip;
    ControllerLeafDesc leaf;
    leaf.clip = clip;
    motion.leaves.push_back(leaf);
    state.motions.push_back(motion);
    return state;
}

// One animator bound to a controller and the named clips.
class AnimatorRig
{
public:
    AnimatorRig(const ControllerDesc& desc, bool humanoid, const std::map<std::string, TestClip>& clipDescs)
        : m_Desc(desc), m_ClipDescs(clipDescs)
    {
        EXPECT_TRUE(humanoid ? BuildHumanoidAvatar(arena, false, avatar) : BuildGenericAvatar(arena, avatar));
        std::string error;
        EXPECT_TRUE(BuildControllerConstant(desc, arena, controller, error)) << error;
        for (const auto& c : clipDescs)
            m_Clips[CRC32OfCString(c.first.c_str())] = MakeTestClip(arena, c.second);
        Bind();
    }
    ~AnimatorRig() { Unbind(); }

    const ControllerConstant& Constant() const { return *controller.constant; }
    ControllerMemory& Controller() { return *memory->m_ControllerMemory; }
    ClipMuscleConstant* ClipNamed(const char* name) { return m_Clips[CRC32OfCString(name)]; }

    // The parameter of that name (it must exist with that type).
    float& Float(const char* name) { return Controller().m_Values->m_FloatValues[Parameter(name).m_Index]; }
    bool& Bool(const char* name) { return Controller().m_Values->m_BoolValues[Parameter(name).m_Index]; }
    SInt32& Int(const char* name) { return Controller().m_Values->m_IntValues[Parameter(name).m_Index]; }
    void SetLayerSkeletonMask(UInt32 layer, std::vector<SkeletonMaskElement> elements)
    {
        DestroySkeletonMask(Controller().m_LayerSkeletonMask[layer].Get(), heap);
        Controller().m_LayerSkeletonMask[layer].Set(CreateSkeletonMask(UInt32(elements.size()), elements.data(), heap));
    }

    // The first half's evaluation (state machines, layers, root motion), then retargeting; the
    // first evaluation ends with the first non-zero delta time.
    void Step(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        ControllerStateMachineStep(controller.constant, *input, *memory, *workspace);
        EvaluateAvatarSM(*avatar.constant, *input, *output, *memory, *workspace, Constant(), *clips, *bindings);
        EvaluateAvatarFK(*avatar.constant, *input, *output, *memory, *workspace);
        EvaluateAvatarRetarget(*avatar.constant, *input, *output, *memory, *workspace, controller.constant);
        if (deltaTime != 0.0f)
            memory->m_FirstEval = false;
    }

    KinemoBlockArenaAdapter arena{1 << 16};
    KinemoMemoryAdapter heap{kMemAnimation};
    BuiltAvatar avatar;
    BuiltController controller;
    AvatarMemory* memory = nullptr;
    AvatarInput* input = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    LayerClipTable* clips = nullptr;
    LayerClipBindingTable* bindings = nullptr;

private:
    const ValueConstant& Parameter(const char* name) const
    {
        const int index = FindValueIndex(Constant().m_Values.Get(), CRC32OfCString(name));
        EXPECT_GE(index, 0) << name;
        return Constant().m_Values->m_ValueArray[index < 0 ? 0 : index];
    }

    // Calls f(layer, slot, clip ID) for every leaf slot of every layer.
    template<class F>
    void ForEachSlot(F f) const
    {
        const ControllerConstant& c = Constant();
        for (UInt32 l = 0; l < c.m_LayerCount; ++l)
        {
            const HumanLayerConstant& layer = *c.m_HumanLayerArray[l];
            const StateMachineConstant& machine = *c.m_StateMachineArray[layer.m_StateMachineIndex];
            for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
            {
                const LeafInfoConstant& info = machine.m_StateConstantArray[s]->m_LeafInfoArray[layer.m_StateMachineMotionSetIndex];
                for (UInt32 p = 0; p < info.m_Count; ++p)
                    f(l, info.m_IndexOffset + p, info.m_IDArray[p]);
            }
        }
    }

    void Bind()
    {
        const AvatarConstant& a = *avatar.constant;
        memory = CreateAvatarMemory(a, heap);
        input = CreateAvatarInput(a, heap);
        workspace = CreateAvatarWorkspace(a, heap);
        output = CreateAvatarOutput(a, heap);
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(Constant(), a, heap);
        clips = CreateLayerClipTable(Constant(), heap);
        bindings = CreateLayerClipBindingTable(Constant(), heap);
        memory->m_ControllerMemory.Set(CreateControllerMemory(Constant(), a, heap));
        ASSERT_TRUE(memory != nullptr && input != nullptr && workspace != nullptr && output != nullptr && clips != nullptr &&
                    bindings != nullptr && workspace->m_ControllerWorkspace != nullptr && !memory->m_ControllerMemory.IsNull());
        Controller().m_LayerWeights[0] = 1.0f;
        ForEachSlot([&](UInt32 l, UInt32 slot, UInt32 id) {
            ClipMuscleConstant* clip = m_Clips.count(id) ? m_Clips.at(id) : nullptr;
            if (clip == nullptr)
                return;
            const bool additive = Constant().m_HumanLayerArray[l]->m_LayerBlendingMode == kLayerBlendingModeAdditive;
            clips->m_Layers[l][slot].m_Clip = clip;
            ClipMemory* clipMemory = CreateClipMemory(*clip, heap);
            ClipBindings* clipBindings = CreateClipBindings(*clip, additive, a, heap);
            workspace->m_ControllerWorkspace->m_LayerClipMemory[l][slot] = clipMemory;
            bindings->m_Layers[l][slot] = clipBindings;
            const TestClip& desc = ClipDesc(id);
            const ValueArrayConstant& binding = *clip->m_Clip->m_Binding;
            for (UInt32 j = 0; j < desc.curves.size(); ++j)
            {
                const TestCurve& curve = desc.curves[j];
                if (curve.node >= 0)
                    clipBindings->m_CurveBinding->m_Targets[j] = {curve.node, curve.component};
                const int value = curve.additional ? FindValueIndex(Constant().m_Values.Get(), binding.m_ValueArray[j].m_ID) : -1;
                if (value >= 0)
                    Controller().m_IsAdditionalArray[value] = true;
            }
            if (additive)
                ComputeAdditiveReference(a, *workspace, *clip, *clipMemory, *clipBindings);
        });
    }

    const TestClip& ClipDesc(UInt32 id) const
    {
        for (const auto& c : m_ClipDescs)
            if (CRC32OfCString(c.first.c_str()) == id)
                return c.second;
        static const TestClip kNone;
        return kNone;
    }

    void Unbind()
    {
        if (workspace != nullptr && workspace->m_ControllerWorkspace != nullptr && bindings != nullptr)
            ForEachSlot([&](UInt32 l, UInt32 slot, UInt32) {
                DestroyClipMemory(workspace->m_ControllerWorkspace->m_LayerClipMemory[l][slot], heap);
                DestroyClipBindings(bindings->m_Layers[l][slot], heap);
                workspace->m_ControllerWorkspace->m_LayerClipMemory[l][slot] = nullptr;
                bindings->m_Layers[l][slot] = nullptr;
            });
        DestroyLayerClipTable(clips, heap);
        DestroyLayerClipBindingTable(bindings, heap);
        if (memory != nullptr)
            DestroyControllerMemory(memory->m_ControllerMemory.Get(), heap);
        if (workspace != nullptr)
            DestroyControllerWorkspace(workspace->m_ControllerWorkspace, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarWorkspace(workspace, heap);
        FreeKinemoBlock(input, heap);
        FreeKinemoBlock(memory, heap);
    }

    ControllerDesc m_Desc;
    std::map<std::string, TestClip> m_ClipDescs;
    std::map<UInt32, ClipMuscleConstant*> m_Clips;
};
}  // namespace KinemoAnimatorTestSupport
