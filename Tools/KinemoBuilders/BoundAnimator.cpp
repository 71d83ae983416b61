// Linear test clips and one animator's records bound to a controller and its clips.
#include "Tools/KinemoBuilders/BoundAnimator.h"
#include "Runtime/kinemo/AvatarRetargeting.h"
#include "Runtime/kinemo/ClipEvaluation.h"
#include "Runtime/kinemo/LayerEvaluation.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Runtime/kinemo/StateMachineEvaluation.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

// Describes clips whose curves run in straight lines, compiles them into dense clip constants, and
// binds them together with a controller and an avatar into a set of runtime records that can be
// stepped. Descriptions become clips in an arena, keyed by the hash of their name, and the
// controller's leaf slots look their clips up by that same hash. Binding creates the records on
// the heap and fills one clip memory and one binding per known slot; a step then runs the
// evaluation stages over these shared records. A curve's position in its description is its index
// everywhere: in the samples, the value binding and the node targets.
LinearCurveDesc SlotCurve(SInt32 slot, float start, float stop)
{
    LinearCurveDesc c;
    c.slot = slot;
    c.start = start;
    c.stop = stop;
    return c;
}

// Building the clip ignores the node and component; they take effect in BoundAnimator::Bind, which
// writes them into the clip's bindings as the target of this curve.
LinearCurveDesc NodeCurve(SInt32 node, SInt32 component, float start, float stop)
{
    LinearCurveDesc c;
    c.node = node;
    c.component = component;
    c.start = start;
    c.stop = stop;
    return c;
}

// The name is hashed the same way as a controller parameter's, which is what lets the curve find
// the parameter when the clip is bound.
LinearCurveDesc ValueCurve(const char* name, float start, float stop)
{
    LinearCurveDesc c;
    c.value = name;
    c.additional = true;
    c.start = start;
    c.stop = stop;
    return c;
}

ClipMuscleConstant* BuildLinearClip(KinemoAllocator& arena, const LinearClipDesc& desc)
{
    BuildCrc32Table();
    ClipMuscleConstant* clip = KinemoNewRecords<ClipMuscleConstant>(&arena, 1);
    Clip* data = KinemoNewRecords<Clip>(&arena, 1);
    ValueArrayConstant* binding = KinemoNewRecords<ValueArrayConstant>(&arena, 1);
    // Eleven rows at 10 samples a second span ten steps of 0.1 s, so the first row holds the start
    // value and the last the stop value.
    const UInt32 n = UInt32(desc.curves.size()), rows = 11;
    if (clip == nullptr || data == nullptr || binding == nullptr ||
        !OffsetPtrArray<ValueConstant>(binding->m_Count, binding->m_ValueArray, &arena).Resize(n))
        return nullptr;
    DenseClip& dense = data->m_DenseClip;
    dense.m_FrameCount = int(rows);
    dense.m_CurveCount = n;
    dense.m_SampleRate = 10.0f;
    if (!OffsetPtrArray<float>(dense.m_SampleArraySize, dense.m_SampleArray, &arena).Resize(rows * n))
        return nullptr;
    // Collected first because the index array is sized once, when the number of additional curves
    // is known.
    std::vector<SInt32> additional;
    for (UInt32 i = 0; i < n; ++i)
    {
        const LinearCurveDesc& c = desc.curves[i];
        // A named curve takes the name's hash, so it can match a parameter; an unnamed one gets
        // 1000 + i, which keeps the unnamed curves of a clip apart from each other.
        binding->m_ValueArray[i] = {c.value.empty() ? 1000 + i : CRC32OfCString(c.value.c_str()), 0, kKinemoFloatType, i};
        // Samples are stored row by row with all curves of a frame side by side. With 14 curves,
        // curve 2 at row 5 is sample 5 * 14 + 2 = 72 and holds the midpoint of start and stop.
        for (UInt32 r = 0; r < rows; ++r)
            dense.m_SampleArray[r * n + i] = c.start + (c.stop - c.start) * (0.1f * float(r));
        // Slots outside the index array are ignored, which covers the -1 of curves without a slot.
        // If two curves name the same slot, the later one wins.
        if (c.slot >= 0 && c.slot < ClipMuscleConstant::kIndexArraySize)
            clip->m_IndexArray[c.slot] = SInt32(i);
        if (c.additional)
            additional.push_back(SInt32(i));
    }
    if (!OffsetPtrArray<SInt32>(clip->m_AdditionalCurveIndexCount, clip->m_AdditionalCurveIndexArray, &arena)
             .Resize(UInt32(additional.size())))
        return nullptr;
    for (size_t k = 0; k < additional.size(); ++k)
        clip->m_AdditionalCurveIndexArray[k] = additional[k];
    data->m_Binding.Set(binding);
    clip->m_Clip.Set(data);
    clip->m_LoopBlend = desc.loop;
    clip->m_Mirror = desc.mirror;
    return clip;
}

// Every clip gets the same 14 curves, with amounts that depend on its place in
// LocomotionClipNames. Reordering those names therefore changes the motion of the clips, not just
// their order.
std::map<std::string, LinearClipDesc> LocomotionLinearClips()
{
    std::map<std::string, LinearClipDesc> clips;
    const std::vector<std::string> names = LocomotionClipNames();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const float k = float(i);
        LinearClipDesc& c = clips[names[i]];
        // The slot formula gives each clip a different one: clip 0 uses slot 42, clip 1 slot 47
        // and clip 6 slot 72. All of them lie above the fixed slots, which end at 21, so no curve
        // displaces another.
        c.curves = {SlotCurve(0, 0.0f, 1.0f + 0.1f * k), SlotCurve(4, 0.0f, 0.2f),          SlotCurve(6, 1.0f, 1.0f),
                    SlotCurve(7, 0.0f, 0.5f + 0.1f * k), SlotCurve(8, 1.0f, 0.9f),          SlotCurve(11, 0.0f, 0.1f * float(i % 3)),
                    SlotCurve(13, 1.0f, 1.0f),           SlotCurve(14, -0.1f, 0.3f),        SlotCurve(15, 0.0f, 0.05f * k),
                    SlotCurve(21, 0.1f, -0.2f),          SlotCurve(42 + int(5 * i) % 52, -0.5f, 0.5f),
                    NodeCurve(2, 1, 0.1f, 0.2f),         ValueCurve("GravityWeight", 0.0f, 1.0f), ValueCurve("Direction", -1.0f, 1.0f)};
        c.loop = i % 2 == 0;
        c.mirror = i % 3 == 0;
    }
    return clips;
}

// The single motion pushed here is the one for motion set 0; a layer that plays a higher set finds
// no motion in this state.
ControllerStateDesc ClipState(const char* name, const char* clip)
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

ControllerDesc OneClipStateDesc(const char* layer, const char* state, const char* clip, bool loop)
{
    ControllerDesc desc;
    ControllerStateMachineDesc machine;
    machine.states.push_back(ClipState(state, clip));
    machine.states[0].loop = loop;
    desc.stateMachines.push_back(machine);
    ControllerLayerDesc base;
    base.name = layer;
    desc.layers.push_back(base);
    return desc;
}

// The steps depend on each other, so each runs only while m_Error is empty: avatar, controller,
// clips, then the records. The avatar is the humanoid without hands or human root, or the
// three-node generic rig. The descriptions are copied because Bind reads the curves' nodes again
// later.
BoundAnimator::BoundAnimator(const ControllerDesc& desc, bool humanoid, const std::map<std::string, LinearClipDesc>& clipDescs)
    : m_ClipDescs(clipDescs)
{
    if (!(humanoid ? BuildHumanoidAvatar(arena, false, avatar) : BuildGenericAvatar(arena, avatar)))
        m_Error = "the avatar could not be built";
    else if (!BuildControllerConstant(desc, arena, controller, m_Error))
        m_Error = "the controller could not be built: " + m_Error;
    // Hashing the names here relies on the builders above, which have already filled the hash
    // table.
    for (const auto& c : clipDescs)
        if (m_Error.empty() && (m_Clips[CRC32OfCString(c.first.c_str())] = BuildLinearClip(arena, c.second)) == nullptr)
            m_Error = "the clip " + c.first + " could not be built";
    if (m_Error.empty() && !Bind())
        m_Error = "the records could not be created";
}

BoundAnimator::~BoundAnimator() { Unbind(); }

ClipMuscleConstant* BoundAnimator::ClipNamed(const char* name)
{
    const auto found = m_Clips.find(CRC32OfCString(name));
    return found != m_Clips.end() ? found->second : nullptr;
}

// Gives the parameter's type and its index within the storage of that type, not its position in
// the parameter list.
const ValueConstant& BoundAnimator::Parameter(const char* name) const
{
    const int index = FindValueIndex(Constant().m_Values.Get(), CRC32OfCString(name));
    return Constant().m_Values->m_ValueArray[index < 0 ? 0 : index];
}

// The accessor must fit the parameter's type, since m_Index counts within one type only. In the
// locomotion controller "Speed" and "Jump" both have index 0, one among the floats and the other
// among the bools.
float& BoundAnimator::Float(const char* name) { return Controller().m_Values->m_FloatValues[Parameter(name).m_Index]; }
bool& BoundAnimator::Bool(const char* name) { return Controller().m_Values->m_BoolValues[Parameter(name).m_Index]; }
SInt32& BoundAnimator::Int(const char* name) { return Controller().m_Values->m_IntValues[Parameter(name).m_Index]; }

// The old mask is freed before the new one takes its place, and both use the heap. The layer must
// be below the controller's layer count.
void BoundAnimator::SetLayerSkeletonMask(UInt32 layer, std::vector<SkeletonMaskElement> elements)
{
    DestroySkeletonMask(Controller().m_LayerSkeletonMask[layer].Get(), heap);
    Controller().m_LayerSkeletonMask[layer].Set(CreateSkeletonMask(UInt32(elements.size()), elements.data(), heap));
}

void BoundAnimator::Step(float deltaTime)
{
    // The stages read the time from the shared input, so it is written before the first one runs.
    // The state machines come first, because the layer evaluation works on the state they leave in
    // the memory and workspace.
    input->m_DeltaTime = deltaTime;
    ControllerStateMachineStep(controller.constant, *input, *memory, *workspace);
    EvaluateAvatarSM(*avatar.constant, *input, *output, *memory, *workspace, Constant(), *clips, *bindings);
    EvaluateAvatarFK(*avatar.constant, *input, *output, *memory, *workspace);
    EvaluateAvatarRetarget(*avatar.constant, *input, *output, *memory, *workspace, controller.constant);
    // A Step(0) evaluates without ending the first evaluation: after Step(0) and Step(0.1), both
    // have run with the flag as it was, and only the next step sees it cleared.
    if (deltaTime != 0.0f)
        memory->m_FirstEval = false;
}

// Calls f(layer, slot, clip ID) for every leaf slot of every layer.
template<class F>
void BoundAnimator::ForEachSlot(F f) const
{
    const ControllerConstant& c = Constant();
    for (UInt32 l = 0; l < c.m_LayerCount; ++l)
    {
        const HumanLayerConstant& layer = *c.m_HumanLayerArray[l];
        const StateMachineConstant& machine = *c.m_StateMachineArray[layer.m_StateMachineIndex];
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            // Layers can share a machine, so the leaves come from the layer's own motion set. The
            // slot is the state's offset plus the leaf's place: a state at offset 4 with five
            // leaves covers slots 4 to 8.
            const LeafInfoConstant& info = machine.m_StateConstantArray[s]->m_LeafInfoArray[layer.m_StateMachineMotionSetIndex];
            for (UInt32 p = 0; p < info.m_Count; ++p)
                f(l, info.m_IndexOffset + p, info.m_IDArray[p]);
        }
    }
}

// Finds the description by hashing the names again, as m_Clips is keyed. An unknown ID yields a
// static empty description, so the returned reference stays valid and a loop over its curves does
// nothing.
const LinearClipDesc& BoundAnimator::ClipDesc(UInt32 id) const
{
    for (const auto& c : m_ClipDescs)
        if (CRC32OfCString(c.first.c_str()) == id)
            return c.second;
    static const LinearClipDesc kNone;
    return kNone;
}

// In the Animator's binding order; each leaf slot whose clip is known gets its memory, bindings
// and, on an additive layer, its reference; clip-driven parameters are flagged.
bool BoundAnimator::Bind()
{
    const AvatarConstant& a = *avatar.constant;
    memory = CreateAvatarMemory(a, heap);
    input = CreateAvatarInput(a, heap);
    workspace = CreateAvatarWorkspace(a, heap);
    output = CreateAvatarOutput(a, heap);
    if (memory == nullptr || input == nullptr || workspace == nullptr || output == nullptr)
        return false;
    // The controller's workspace and memory hang off the avatar's, so those must exist first.
    workspace->m_ControllerWorkspace = CreateControllerWorkspace(Constant(), a, heap);
    clips = CreateLayerClipTable(Constant(), heap);
    bindings = CreateLayerClipBindingTable(Constant(), heap);
    memory->m_ControllerMemory.Set(CreateControllerMemory(Constant(), a, heap));
    if (clips == nullptr || bindings == nullptr || workspace->m_ControllerWorkspace == nullptr || memory->m_ControllerMemory.IsNull())
        return false;
    // The base layer gets its full weight here; the weights of further layers are left as the
    // controller memory was created.
    if (Constant().m_LayerCount > 0)
        Controller().m_LayerWeights[0] = 1.0f;
    bool ok = true;
    ForEachSlot([&](UInt32 l, UInt32 slot, UInt32 id) {
        // ForEachSlot cannot be stopped early, so after a failure the remaining calls return at
        // once. A slot whose clip is not among the built ones, such as a leaf without a name (ID
        // 0), is passed over and is no failure.
        const auto found = m_Clips.find(id);
        if (!ok || found == m_Clips.end())
            return;
        const ClipMuscleConstant& clip = *found->second;
        const bool additive = Constant().m_HumanLayerArray[l]->m_LayerBlendingMode == kLayerBlendingModeAdditive;
        ClipMemory* clipMemory = CreateClipMemory(clip, heap);
        ClipBindings* clipBindings = CreateClipBindings(clip, additive, a, heap);
        // Both pointers are stored before they are tested, so that if only one was created, Unbind
        // can still reach and free it.
        workspace->m_ControllerWorkspace->m_LayerClipMemory[l][slot] = clipMemory;
        bindings->m_Layers[l][slot] = clipBindings;
        if (clipMemory == nullptr || clipBindings == nullptr)
        {
            ok = false;
            return;
        }
        clips->m_Layers[l][slot].m_Clip = &clip;
        const LinearClipDesc& desc = ClipDesc(id);
        // BuildLinearClip gave curve j the value index j, so the same j addresses its target.
        // Curves without a node keep the target the bindings were created with. This precedes the
        // additive reference, which is computed from these bindings.
        for (UInt32 j = 0; j < desc.curves.size(); ++j)
            if (desc.curves[j].node >= 0)
                clipBindings->m_CurveBinding->m_Targets[j] = {desc.curves[j].node, desc.curves[j].component};
        FlagCurveDrivenParameters(clip, Constant().m_Values.Get(), Controller());
        if (additive)
            ComputeAdditiveReference(a, *workspace, clip, *clipMemory, *clipBindings);
    });
    return ok;
}

// Also runs after a Bind that stopped halfway, which is why records are tested before anything is
// reached through them.
void BoundAnimator::Unbind()
{
    // The per-slot records go first: the tables and the controller workspace hold the pointers to
    // them, and walking the slots needs all of these still alive. For the same reason the
    // controller's memory and workspace are freed before the avatar records that contain them.
    if (workspace != nullptr && workspace->m_ControllerWorkspace != nullptr && bindings != nullptr && controller.constant != nullptr)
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
