// Compiles controller descriptions into constants: records from the allocator, IDs from names,
// leaves in layer order with their slot offsets, 2D pair data by the project's derivation.
#include "Tools/KinemoBuilders/ControllerBuilder.h"
#include <algorithm>
#include <cmath>
#include "Runtime/kinemo/NameHashing.h"

namespace
{
// Compiles a controller description, which refers to things by name and index, into linked
// constant records. Compile first works out how many motion sets each machine needs, then builds
// machines, states and transitions, and after that walks the layers to fill in the motions,
// because leaf slot offsets are counted per layer. Parameters and their defaults come last. Names
// turn into hashed IDs through one helper that also records them in the output. Each step reports
// failure by returning false, and the first reason given is the one the caller sees.
class ControllerCompiler
{
public:
    ControllerCompiler(const ControllerDesc& desc, KinemoAllocator& allocator, BuiltController& out, std::string& error)
        : m_Desc(desc), m_Allocator(allocator), m_Out(out), m_Error(error) {}

    bool Compile();

private:
    template<class T>
    T* New(size_t n = 1)
    {
        // The reason for a failure is recorded here, so callers only test for null and return.
        T* p = KinemoNewRecords<T>(&m_Allocator, n);
        if (p == nullptr)
            Fail("an allocation failed");
        return p;
    }
    template<class T>
    bool Resize(UInt32& count, OffsetPtr<T>& data, size_t n)
    {
        // A false result counts as a failure only when elements were asked for, so empty lists
        // such as a state without transitions pass.
        if (!OffsetPtrArray<T>(count, data, &m_Allocator).Resize(UInt32(n)) && n != 0)
            return Fail("an allocation failed");
        return true;
    }
    // An array of n offset pointers, each to a new record.
    template<class T>
    bool NewRecordArray(UInt32& count, OffsetPtr<OffsetPtr<T> >& data, size_t n)
    {
        if (!Resize(count, data, n))
            return false;
        // The array is sized before it is filled, and each entry then gets a record of its own.
        // Callers may dereference all n entries once this has returned true.
        for (size_t i = 0; i < n; ++i)
            if (!data[i].Set(New<T>()) || data[i].IsNull())
                return false;
        return true;
    }
    // Returns false so that a caller can fail and leave in one statement. A reason already present
    // is kept, so the string handed to the build should start out empty.
    bool Fail(const char* why)
    {
        if (m_Error.empty())
            m_Error = why;
        return false;
    }
    UInt32 ID(const std::string& name)
    {
        const UInt32 id = CRC32OfCString(name.c_str());
        // If two names share an ID, the first one stays in the map.
        m_Out.tos.emplace(id, name);
        return id;
    }
    bool BuildValues(ValueArrayConstant& values, ValueArray* defaults);
    bool BuildTransition(const ControllerTransitionDesc& desc, TransitionConstant& t, size_t stateCount);
    bool BuildMotion(const ControllerMotionDesc& desc, StateConstant& state, UInt32 motionSet);
    bool BuildBlend2dData(const ControllerMotionDesc& desc, Blend2dDataConstant& data, UInt32 blendType);
    bool BuildState(const ControllerStateDesc& desc, StateConstant& state, UInt32 motionSets, size_t stateCount);
    bool BuildMachine(const ControllerStateMachineDesc& desc, StateMachineConstant& machine, UInt32 motionSets);

    const ControllerDesc& m_Desc;
    KinemoAllocator& m_Allocator;
    BuiltController& m_Out;
    std::string& m_Error;
};

// Gives each parameter an index within its type, then stores the defaults in the array of that
// type at that index. For the locomotion controller Speed, Direction and Forward become floats 0,
// 1 and 2, Jump and Grounded bools 0 and 1, and Stance and Aim are each number 0 of their own
// type.
bool ControllerCompiler::BuildValues(ValueArrayConstant& values, ValueArray* defaults)
{
    const std::vector<ControllerParameterDesc>& params = m_Desc.parameters;
    if (!Resize(values.m_Count, values.m_ValueArray, params.size()))
        return false;
    UInt32 counts[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < params.size(); ++i)
    {
        ValueConstant& v = values.m_ValueArray[i];
        v.m_ID = ID(params[i].name);
        v.m_Type = UInt32(params[i].type);
        v.m_TypeID = v.m_Type;
        // This check also protects counts, which has five entries and is indexed by the type on
        // the next line.
        if (v.m_Type > 4 || v.m_Type == 2)
            return Fail("a parameter has no storage type");
        v.m_Index = counts[v.m_Type]++;
    }
    if (defaults == nullptr)
        return true;
    // The counters are final only after the whole first loop, so the default arrays are sized here
    // and filled in a second pass.
    if (!Resize(defaults->m_VectorCount, defaults->m_VectorValues, counts[kKinemoVectorType]) ||
        !Resize(defaults->m_FloatCount, defaults->m_FloatValues, counts[kKinemoFloatType]) ||
        !Resize(defaults->m_IntCount, defaults->m_IntValues, counts[kKinemoIntType]) ||
        !Resize(defaults->m_BoolCount, defaults->m_BoolValues, counts[kKinemoBoolType]))
        return false;
    for (size_t i = 0; i < params.size(); ++i)
    {
        const ValueConstant& v = values.m_ValueArray[i];
        // One float describes the default of any type: a vector repeats it in all four components,
        // an int drops the fraction, and a bool is true for anything but zero.
        const float d = params[i].defaultValue;
        switch (v.m_Type)
        {
        case kKinemoVectorType: defaults->m_VectorValues[v.m_Index] = float4(d, d, d, d); break;
        case kKinemoFloatType: defaults->m_FloatValues[v.m_Index] = d; break;
        case kKinemoIntType: defaults->m_IntValues[v.m_Index] = SInt32(d); break;
        default: defaults->m_BoolValues[v.m_Index] = d != 0.0f; break;
        }
    }
    return true;
}

bool ControllerCompiler::BuildTransition(const ControllerTransitionDesc& desc, TransitionConstant& t, size_t stateCount)
{
    // The destination is an index into the states of the same machine, so a machine with 20 states
    // accepts 0 to 19. States and any-state transitions both come through this check.
    if (desc.destination >= stateCount)
        return Fail("a transition leads outside its machine");
    t.m_DestinationState = desc.destination;
    t.m_ID = ID(desc.name);
    t.m_UserID = ID(desc.name + " (user)");
    t.m_TransitionDuration = desc.duration;
    t.m_TransitionOffset = desc.offset;
    t.m_Atomic = desc.atomic;
    if (!NewRecordArray(t.m_ConditionConstantCount, t.m_ConditionConstantArray, desc.conditions.size()))
        return false;
    for (size_t i = 0; i < desc.conditions.size(); ++i)
    {
        const ControllerConditionDesc& c = desc.conditions[i];
        ConditionConstant& out = *t.m_ConditionConstantArray[i];
        out.m_ConditionMode = UInt32(c.mode);
        // A condition without a parameter gets event ID 0 instead of the hash of an empty name,
        // and so adds no entry to the name map.
        out.m_EventID = c.parameter.empty() ? 0 : ID(c.parameter);
        out.m_EventThreshold = c.threshold;
        out.m_ExitTime = c.exitTime;
    }
    return true;
}

// Precomputes per-child magnitudes and, for each ordered pair of children, a vector and a scale.
// The pair arrays are n by n, with the pair from i to j at i + j * n: for five children, from 1 to
// 2 is entry 11. The magnitudes are filled first because the pair loop reads them.
bool ControllerCompiler::BuildBlend2dData(const ControllerMotionDesc& desc, Blend2dDataConstant& data, UInt32 blendType)
{
    const size_t n = desc.leaves.size();
    if (!Resize(data.m_ChildCount, data.m_ChildPositionArray, n) ||
        !Resize(data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, n) ||
        !Resize(data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, n * n) ||
        !Resize(data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, n * n) ||
        !Resize(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, n))
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& p = desc.leaves[i].position;
        data.m_ChildPositionArray[i] = p;
        data.m_ChildMagnitudeArray[i] = std::sqrt(p.x * p.x + p.y * p.y);
    }
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i)
        {
            Vector2f v;
            float a = 0.0f;
            const Vector2f& pi = desc.leaves[i].position;
            const Vector2f& pj = desc.leaves[j].position;
            const float mi = data.m_ChildMagnitudeArray[i], mj = data.m_ChildMagnitudeArray[j];
            if (i == j)
            {
            }
            else if (blendType == kBlendTreeFreeformCartesian2D)
            {
                v = pj - pi;
                const float d = Dot(v, v);
                a = d > 0.0f ? 1.0f / d : 0.0f;
            }
            else
            {
                // The scale is the inverse of the pair's average magnitude, or 0 when both
                // children sit at the origin, which avoids dividing by zero. From the origin to
                // (0, 1) it is 2 / (0 + 1) = 2.
                a = mi + mj > 0.0f ? 2.0f / (mi + mj) : 0.0f;
                // The signed angle that turns pi towards pj, counterclockwise positive; a child at
                // the origin has no direction, so the angle is 0. From (0, 1) to (-1, 0) the cross
                // product is 1 and the dot product 0, giving a quarter turn. The second component
                // is the difference in magnitude scaled by the average, here 0.
                const float angle = mi > 0.0f && mj > 0.0f ? std::atan2(pi.x * pj.y - pi.y * pj.x, Dot(pi, pj)) : 0.0f;
                v = Vector2f(angle, (mj - mi) * a);
            }
            data.m_ChildPairVectorArray[i + j * n] = v;
            data.m_ChildPairAvgMagInvArray[i + j * n] = a;
        }
    // Each child lists all the others as neighbours: with five children, child 2 lists 0, 1, 3 and
    // 4. The size n - 1 cannot wrap, since BuildMotion turns away motions without leaves.
    for (size_t i = 0; i < n; ++i)
    {
        MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        if (!Resize(list.m_Count, list.m_NeighborArray, n - 1))
            return false;
        UInt32 k = 0;
        for (size_t j = 0; j < n; ++j)
            if (j != i)
                list.m_NeighborArray[k++] = UInt32(j);
    }
    return true;
}

// Fills what one state plays in one motion set: the blend tree, the leaf clip IDs and the output's
// clip list. The state's arrays must already exist with motionSet in range, which BuildState sees
// to. Compile sets the slot offset afterwards, since only it knows the leaves that came before.
bool ControllerCompiler::BuildMotion(const ControllerMotionDesc& desc, StateConstant& state, UInt32 motionSet)
{
    LeafInfoConstant& leafInfo = state.m_LeafInfoArray[motionSet];
    if (desc.kind == ControllerMotionDesc::kNone)
    {
        // The index -1 marks the set as having no tree.
        state.m_BlendTreeConstantIndexArray[motionSet] = -1;
        return true;
    }
    const bool blend = desc.kind != ControllerMotionDesc::kClip;
    // A clip motion must have exactly one leaf, while a blend may have any number from one up.
    if (desc.leaves.empty() || (!blend && desc.leaves.size() != 1))
        return Fail("a motion has the wrong number of leaves");
    BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[motionSet];
    state.m_BlendTreeConstantIndexArray[motionSet] = SInt32(motionSet);
    const size_t leaves = desc.leaves.size();
    // A blend has its root at node 0 and leaf k at node k + 1, so three leaves make four nodes. A
    // single clip is node 0 itself, without a root above it.
    const size_t nodes = blend ? leaves + 1 : 1;
    tree.m_BlendEventArrayConstant.Set(New<ValueArrayConstant>());
    if (tree.m_BlendEventArrayConstant.IsNull() || !NewRecordArray(tree.m_NodeCount, tree.m_NodeArray, nodes) ||
        !Resize(leafInfo.m_Count, leafInfo.m_IDArray, leaves))
        return false;
    for (size_t k = 0; k < nodes; ++k)
    {
        BlendTreeNodeConstant& node = *tree.m_NodeArray[k];
        // Leaves get both blend data records as well as the root; only the root's are filled in
        // further down.
        node.m_Blend1dData.Set(New<Blend1dDataConstant>());
        node.m_Blend2dData.Set(New<Blend2dDataConstant>());
        if (node.m_Blend1dData.IsNull() || node.m_Blend2dData.IsNull())
            return false;
        // The root plays no clip of its own, so the leaf data starts at node 1.
        if (blend && k == 0)
            continue;
        const ControllerLeafDesc& leaf = desc.leaves[blend ? k - 1 : 0];
        const UInt32 clipID = leaf.clip.empty() ? 0u : ID(leaf.clip);
        node.m_ClipID = clipID;
        node.m_Duration = leaf.duration;
        leafInfo.m_IDArray[blend ? k - 1 : 0] = clipID;
        // Names are added in the order the leaves are built, layer by layer and state by state. An
        // unnamed leaf is added too, keeping the list in step with the slots.
        m_Out.clips.push_back(leaf.clip);
    }
    if (!blend)
        return true;
    BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
    if (!Resize(root.m_ChildCount, root.m_ChildIndices, leaves))
        return false;
    // Children are node indices, not leaf indices, hence the shift past the root.
    for (size_t c = 0; c < leaves; ++c)
        root.m_ChildIndices[c] = UInt32(c + 1);
    const bool twoD = desc.kind == ControllerMotionDesc::kBlendDirectional2d;
    root.m_BlendType = twoD ? kBlendTreeSimpleDirectional2D : kBlendTreeSimple1D;
    root.m_BlendEventID = ID(desc.parameterX);
    if (twoD)
        root.m_BlendEventYID = ID(desc.parameterY);
    // The tree carries its own short list of the parameters it reads: X at index 0 and, for a 2D
    // blend, Y at index 1, both floats.
    ValueArrayConstant& events = *tree.m_BlendEventArrayConstant;
    if (!Resize(events.m_Count, events.m_ValueArray, twoD ? 2 : 1))
        return false;
    events.m_ValueArray[0].m_ID = root.m_BlendEventID;
    if (twoD)
        events.m_ValueArray[1].m_ID = root.m_BlendEventYID;
    for (UInt32 e = 0; e < events.m_Count; ++e)
    {
        events.m_ValueArray[e].m_Type = events.m_ValueArray[e].m_TypeID = kKinemoFloatType;
        events.m_ValueArray[e].m_Index = e;
    }
    if (twoD)
        return BuildBlend2dData(desc, *root.m_Blend2dData, root.m_BlendType);
    Blend1dDataConstant& thresholds = *root.m_Blend1dData;
    if (!Resize(thresholds.m_ChildCount, thresholds.m_ChildThresholdArray, leaves))
        return false;
    // Thresholds keep the order of the leaves; nothing sorts them here.
    for (size_t c = 0; c < leaves; ++c)
        thresholds.m_ChildThresholdArray[c] = desc.leaves[c].threshold;
    return true;
}

// Builds everything about a state except its motions. The trees and leaf infos are created for
// each motion set but stay unfilled until Compile reaches a layer that plays the set.
bool ControllerCompiler::BuildState(const ControllerStateDesc& desc, StateConstant& state, UInt32 motionSets, size_t stateCount)
{
    state.m_ID = ID(desc.name);
    state.m_TagID = desc.tag.empty() ? 0 : ID(desc.tag);
    state.m_Speed = desc.speed;
    state.m_CycleOffset = desc.cycleOffset;
    state.m_IKOnFeet = desc.ikOnFeet;
    state.m_Loop = desc.loop;
    state.m_Mirror = desc.mirror;
    // The number of sets comes from the layers. A machine that no layer plays has none, so a state
    // with a motion in such a machine fails here.
    if (desc.motions.size() > motionSets)
        return Fail("a state has more motions than its machine has motion sets");
    // One blend tree per motion set (set m plays tree m), so the trees' order is the sets'.
    UInt32 indexCount = 0;
    if (!NewRecordArray(state.m_TransitionConstantCount, state.m_TransitionConstantArray, desc.transitions.size()) ||
        !Resize(indexCount, state.m_BlendTreeConstantIndexArray, motionSets) ||
        !Resize(state.m_MotionSetCount, state.m_LeafInfoArray, motionSets) ||
        !NewRecordArray(state.m_BlendTreeCount, state.m_BlendTreeConstantArray, motionSets))
        return false;
    // BuildMotion only visits the sets that some layer plays. With layers on sets 0 and 2, set 1
    // would otherwise point at tree 0 although nothing was built for it.
    for (UInt32 m = 0; m < motionSets; ++m)
        state.m_BlendTreeConstantIndexArray[m] = -1;
    for (size_t t = 0; t < desc.transitions.size(); ++t)
        if (!BuildTransition(desc.transitions[t], *state.m_TransitionConstantArray[t], stateCount))
            return false;
    return true;
}

bool ControllerCompiler::BuildMachine(const ControllerStateMachineDesc& desc, StateMachineConstant& machine, UInt32 motionSets)
{
    // A machine without states passes whatever its default state is, as there is nothing to index.
    if (!desc.states.empty() && desc.defaultState >= desc.states.size())
        return Fail("a machine starts in a state it lacks");
    machine.m_DefaultState = desc.defaultState;
    machine.m_MotionSetCount = motionSets;
    // The state records exist before any of them is built, and transitions refer to states by
    // index, so a state can lead to one that comes later in the list.
    if (!NewRecordArray(machine.m_StateConstantCount, machine.m_StateConstantArray, desc.states.size()) ||
        !NewRecordArray(machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray,
                        desc.anyStateTransitions.size()))
        return false;
    for (size_t s = 0; s < desc.states.size(); ++s)
        if (!BuildState(desc.states[s], *machine.m_StateConstantArray[s], motionSets, desc.states.size()))
            return false;
    for (size_t t = 0; t < desc.anyStateTransitions.size(); ++t)
        if (!BuildTransition(desc.anyStateTransitions[t], *machine.m_AnyStateTransitionConstantArray[t], desc.states.size()))
            return false;
    return true;
}

bool ControllerCompiler::Compile()
{
    ControllerConstant* constant = New<ControllerConstant>();
    if (constant == nullptr)
        return false;
    const size_t machines = m_Desc.stateMachines.size();
    std::vector<UInt32> motionSets(machines, 0);
    for (const ControllerLayerDesc& layer : m_Desc.layers)
    {
        if (layer.stateMachine >= machines)
            return Fail("a layer plays a machine the description lacks");
        // A machine needs one set more than the highest set its layers play. In the locomotion
        // controller, layers on sets 0 and 1 give machine 0 two sets, and the additive layer gives
        // machine 1 one.
        motionSets[layer.stateMachine] = std::max(motionSets[layer.stateMachine], layer.motionSet + 1);
    }
    if (!NewRecordArray(constant->m_StateMachineCount, constant->m_StateMachineArray, machines))
        return false;
    // The machines must be complete before the layer loop below, which writes motions and offsets
    // into their states.
    for (size_t m = 0; m < machines; ++m)
        if (!BuildMachine(m_Desc.stateMachines[m], *constant->m_StateMachineArray[m], motionSets[m]))
            return false;
    if (!NewRecordArray(constant->m_LayerCount, constant->m_HumanLayerArray, m_Desc.layers.size()))
        return false;
    // Leaves in layer order: the layer's states in order, each with its leaves of the layer's set.
    for (size_t l = 0; l < m_Desc.layers.size(); ++l)
    {
        const ControllerLayerDesc& desc = m_Desc.layers[l];
        HumanLayerConstant& layer = *constant->m_HumanLayerArray[l];
        layer.m_StateMachineIndex = desc.stateMachine;
        layer.m_StateMachineMotionSetIndex = desc.motionSet;
        layer.m_BodyMask = desc.bodyMask;
        layer.m_Binding = ID(desc.name);
        layer.m_LayerBlendingMode = desc.blendingMode;
        layer.m_IKPass = desc.ikPass;
        if (!desc.skeletonMask.empty())
        {
            SkeletonMask* mask = New<SkeletonMask>();
            if (mask == nullptr || !Resize(mask->m_Count, mask->m_Data, desc.skeletonMask.size()))
                return false;
            for (size_t e = 0; e < desc.skeletonMask.size(); ++e)
                mask->m_Data[e] = desc.skeletonMask[e];
            layer.m_SkeletonMask.Set(mask);
        }
        const ControllerStateMachineDesc& machineDesc = m_Desc.stateMachines[desc.stateMachine];
        StateMachineConstant& machine = *constant->m_StateMachineArray[desc.stateMachine];
        // Slots are numbered from 0 again for each layer. The locomotion base layer's first states
        // have 1, 3, 5, 1 and 0 leaves, so their offsets are 0, 1, 4, 9 and 10, and state 5 starts
        // at 10 too.
        UInt32 offset = 0;
        for (size_t s = 0; s < machineDesc.states.size(); ++s)
        {
            const ControllerStateDesc& stateDesc = machineDesc.states[s];
            StateConstant& state = *machine.m_StateConstantArray[s];
            const ControllerMotionDesc none;
            // A state may list fewer motions than the layer's set asks for; it is then built from
            // a default description, which must stay alive until BuildMotion has returned.
            const ControllerMotionDesc& motion = desc.motionSet < stateDesc.motions.size() ? stateDesc.motions[desc.motionSet] : none;
            if (!BuildMotion(motion, state, desc.motionSet))
                return false;
            state.m_LeafInfoArray[desc.motionSet].m_IndexOffset = offset;
            offset += state.m_LeafInfoArray[desc.motionSet].m_Count;
        }
    }
    ValueArrayConstant* values = New<ValueArrayConstant>();
    ValueArray* defaults = New<ValueArray>();
    if (values == nullptr || defaults == nullptr || !BuildValues(*values, defaults))
        return false;
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(defaults);
    // Set only once everything has been built, so a half-made constant never reaches the caller.
    m_Out.constant = constant;
    return true;
}

ControllerMotionDesc LocomotionClip(const std::string& clip, float duration)
{
    ControllerMotionDesc m;
    m.kind = ControllerMotionDesc::kClip;
    m.leaves.resize(1);
    m.leaves[0].clip = clip;
    m.leaves[0].duration = duration;
    return m;
}

ControllerConditionDesc LocomotionCondition(ConditionMode mode, const char* parameter, float threshold, float exitTime = 0.0f)
{
    ControllerConditionDesc c;
    c.mode = mode;
    c.parameter = parameter;
    c.threshold = threshold;
    c.exitTime = exitTime;
    return c;
}
}  // namespace

// Starts from a cleared output and a filled hash table, which the compiler's ID helper needs. On
// failure the constant is null, while the name map and the clip list may hold what was gathered up
// to then. Records made before a failure are not released here; they stay with the allocator.
bool BuildControllerConstant(const ControllerDesc& desc, KinemoAllocator& allocator, BuiltController& out, std::string& error)
{
    BuildCrc32Table();
    out = BuiltController();
    ControllerCompiler compiler(desc, allocator, out, error);
    if (compiler.Compile())
        return true;
    out.constant = nullptr;
    return false;
}

// The order matters as well as the names: the demo controller picks clips by index, and the linear
// clips take their amounts from it.
std::vector<std::string> LocomotionClipNames() { return {"Idle", "Walk", "Run", "WalkLeft", "WalkRight", "WalkBack", "Wave"}; }

ControllerDesc MakeLocomotionControllerDesc()
{
    const std::vector<std::string> clips = LocomotionClipNames();
    ControllerDesc d;
    // The order sets each parameter's index within its type, so inserting one in the middle shifts
    // those of the same type that follow.
    d.parameters = {{"Speed", kKinemoFloatType, 0.0f}, {"Direction", kKinemoFloatType, 0.0f},
                    {"Forward", kKinemoFloatType, 1.0f}, {"Jump", kKinemoBoolType, 0.0f},
                    {"Grounded", kKinemoBoolType, 1.0f}, {"Stance", kKinemoIntType, 2.0f},
                    {"Aim", kKinemoVectorType, 0.5f}};
    d.stateMachines.resize(2);
    // Machine 0: 20 states, motion set 0 for the base layer and 1 for the upper-body layer.
    ControllerStateMachineDesc& base = d.stateMachines[0];
    base.defaultState = 0;
    // The remainders of s spread the features over the states: every fourth has a tag, every
    // second loops, and single states carry the odd settings, such as 7 running backwards, 9
    // mirrored and 5 starting a quarter cycle in.
    for (int s = 0; s < 20; ++s)
    {
        ControllerStateDesc state;
        state.name = "Base.State" + std::to_string(s);
        state.tag = s % 4 == 0 ? "Ground" : "";
        state.speed = s == 7 ? -1.0f : 1.0f;
        state.loop = s % 2 == 0;
        state.mirror = s == 9;
        state.ikOnFeet = s != 3;
        state.cycleOffset = s == 5 ? 0.25f : 0.0f;
        ControllerMotionDesc motion;
        // Within each group of five states, the second blends in 1D, the third in 2D and the fifth
        // plays nothing, while the other two play single clips. That makes ten leaf slots a group
        // and 40 for the base layer.
        if (s % 5 == 1)
        {
            motion.kind = ControllerMotionDesc::kBlend1d;
            motion.parameterX = "Speed";
            for (int c = 0; c < 3; ++c)
            {
                ControllerLeafDesc leaf;
                // Idle, Walk and Run sit at thresholds 0, 1 and 2 with durations of 1, 1.5 and 2.
                leaf.clip = clips[size_t(c)];
                leaf.threshold = float(c);
                leaf.duration = 1.0f + 0.5f * float(c);
                motion.leaves.push_back(leaf);
            }
        }
        else if (s % 5 == 2)
        {
            motion.kind = ControllerMotionDesc::kBlendDirectional2d;
            motion.parameterX = "Direction";
            motion.parameterY = "Forward";
            const Vector2f positions[5] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(1, 0), Vector2f(0, -1)};
            const char* names[5] = {"Idle", "Walk", "WalkLeft", "WalkRight", "WalkBack"};
            for (int c = 0; c < 5; ++c)
            {
                ControllerLeafDesc leaf;
                leaf.clip = names[c];
                leaf.position = positions[c];
                motion.leaves.push_back(leaf);
            }
        }
        else if (s % 5 == 4)
            motion.kind = ControllerMotionDesc::kNone;
        else
            motion = LocomotionClip(clips[size_t(s) % clips.size()], 1.0f);
        // The position in motions is the motion set, so the base motion has to be pushed before
        // the upper-body one.
        state.motions.push_back(motion);
        // The upper-body set plays "Wave" in every third state, nothing elsewhere.
        state.motions.push_back(s % 3 == 0 ? LocomotionClip("Wave", 2.0f) : ControllerMotionDesc());
        ControllerTransitionDesc next;
        next.name = state.name + " -> next";
        // The last state leads back to the first, 19 to 0, which keeps the destination within the
        // machine.
        next.destination = UInt32((s + 1) % 20);
        // The mode runs through the values 1 to 7 as s grows. Where s % 7 is 4, as in states 4, 11
        // and 18, the condition names no parameter and its event ID becomes 0.
        next.conditions.push_back(LocomotionCondition(ConditionMode((s % 7) + 1), s % 7 < 2 ? "Jump" : s % 7 < 4 ? "Speed" : s % 7 == 4 ? "" : "Stance",
                                                      0.5f + float(s), 0.75f));
        if (s % 3 == 0)
            next.conditions.push_back(LocomotionCondition(kConditionModeIf, "Grounded", 0.0f));
        next.atomic = s % 2 == 1;
        state.transitions.push_back(next);
        // State 0 is the destination of these transitions, so it gets none itself.
        if (s > 0)
        {
            ControllerTransitionDesc back;
            back.name = state.name + " -> start";
            back.destination = 0;
            back.duration = 0.1f;
            back.offset = 0.2f;
            back.conditions.push_back(LocomotionCondition(kConditionModeLess, "Speed", 0.1f));
            state.transitions.push_back(back);
        }
        base.states.push_back(state);
    }
    ControllerTransitionDesc jump;
    jump.name = "Any -> jump";
    jump.destination = 10;
    jump.conditions.push_back(LocomotionCondition(kConditionModeIf, "Jump", 0.0f));
    base.anyStateTransitions.push_back(jump);
    // Machine 1: 20 states of single clips in a ring, for the additive layer.
    ControllerStateMachineDesc& extra = d.stateMachines[1];
    extra.defaultState = 3;
    for (int s = 0; s < 20; ++s)
    {
        ControllerStateDesc state;
        state.name = "Extra.State" + std::to_string(s);
        // Three steps ahead in the clip list, wrapping at seven: the default state 3 plays "Wave"
        // and state 4 is back at "Idle". State 6 stays without a motion, so the layer has 19 leaf
        // slots for its 20 states.
        state.motions.push_back(s == 6 ? ControllerMotionDesc() : LocomotionClip(clips[size_t(s + 3) % clips.size()], 0.5f));
        ControllerTransitionDesc next;
        next.name = state.name + " -> next";
        // Steps of 7 share no factor with 20, so the ring 3, 10, 17, 4 and so on passes through
        // all the states before it closes.
        next.destination = UInt32((s + 7) % 20);
        next.conditions.push_back(LocomotionCondition(kConditionModeEquals, "Stance", float(s % 4)));
        state.transitions.push_back(next);
        extra.states.push_back(state);
    }
    ControllerTransitionDesc reset;
    reset.name = "Any -> reset";
    reset.destination = 0;
    // Stance defaults to 2, so this condition does not hold until the parameter is changed.
    reset.conditions.push_back(LocomotionCondition(kConditionModeNotEqual, "Stance", 2.0f));
    extra.anyStateTransitions.push_back(reset);
    // One description is reused for all three layers, so a field keeps its value until it is set
    // again. The additive layer thus inherits the upper body's body mask and its switched-off IK
    // pass, and has to reset the motion set and clear the skeleton mask itself.
    ControllerLayerDesc layer;
    layer.name = "Base Layer";
    layer.bodyMask.word0 = 0xFFFFFFFFu;
    layer.bodyMask.word1 = 0x1Fu;
    d.layers.push_back(layer);
    layer.name = "Upper Body";
    layer.motionSet = 1;
    layer.ikPass = false;
    layer.bodyMask.word0 = 0x0000FF00u;
    layer.bodyMask.word1 = 0;
    layer.skeletonMask = {{3, 1.0f}, {7, 0.5f}};
    d.layers.push_back(layer);
    layer.name = "Additive";
    layer.stateMachine = 1;
    layer.motionSet = 0;
    layer.blendingMode = kLayerBlendingModeAdditive;
    layer.skeletonMask.clear();
    d.layers.push_back(layer);
    return d;
}
