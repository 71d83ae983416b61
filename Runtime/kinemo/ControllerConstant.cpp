// The check of a read controller constant: every index the evaluation follows without a test is
// bounded here once, so that workers and setters can trust the constant.
#include "Runtime/kinemo/ControllerConstant.h"

namespace
{
// Totals are 64-bit although the counts in the records are 32-bit, so counting cannot wrap and
// every comparison with a stored count is done at full width.
struct ControllerTypeCounts
{
    UInt64 vector = 0, floats = 0, ints = 0, bools = 0;
};

// Counts per storage type, and whether every m_Index is below its type's count.
bool ControllerCountValues(const ValueArrayConstant* values, ControllerTypeCounts& counts)
{
    // A null record is valid and leaves the counts untouched, so a caller that passes fresh counts
    // reads it as zero values of every type.
    if (values == nullptr)
        return true;
    // Tested before the loops, because both of them index the array without a further check.
    if (values->m_Count != 0 && values->m_ValueArray.IsNull())
        return false;
    // The totals must be complete before any index is judged, since a value may come before others
    // of its type. With types float, int, float and indices 0, 0, 1 the totals are two floats and
    // one int and all pass; a float index of 2 would fail.
    for (UInt32 i = 0; i < values->m_Count; ++i)
    {
        switch (values->m_ValueArray[i].m_Type)
        {
        case kKinemoVectorType: ++counts.vector; break;
        case kKinemoFloatType: ++counts.floats; break;
        case kKinemoIntType: ++counts.ints; break;
        case kKinemoBoolType: ++counts.bools; break;
        default: break;
        }
    }
    for (UInt32 i = 0; i < values->m_Count; ++i)
    {
        const ValueConstant& v = values->m_ValueArray[i];
        // The limit is the total for the value's own type. A type outside the four is not counted
        // and gets the largest 64-bit number as its limit.
        const UInt64 limit = v.m_Type == kKinemoVectorType ? counts.vector
                             : v.m_Type == kKinemoFloatType ? counts.floats
                             : v.m_Type == kKinemoIntType   ? counts.ints
                             : v.m_Type == kKinemoBoolType  ? counts.bools
                                                            : ~UInt64(0);
        if (UInt64(v.m_Index) >= limit)
            return false;
    }
    return true;
}

// An empty array may have a null pointer; a non-empty one may not. Only the pointer is tested, not
// the elements behind it.
template<class T>
bool ControllerArrayPresent(UInt32 count, const OffsetPtr<T>& data)
{
    return count == 0 || !data.IsNull();
}

// Every element of an array of offset pointers points at a record.
template<class T>
bool ControllerRecordsPresent(UInt32 count, const OffsetPtr<OffsetPtr<T> >& data)
{
    // The array itself has to be present before its elements can be read. After this helper
    // returns true, callers dereference the entries without testing them again.
    if (!ControllerArrayPresent(count, data))
        return false;
    for (UInt32 i = 0; i < count; ++i)
        if (data[i].IsNull())
            return false;
    return true;
}

// Checks one transition of a state or of a machine's any-state list. stateCount is the number of
// states in the machine that owns it, so the destination is a plain index into that machine. The
// reason is written only on failure.
bool ControllerTransitionValid(const TransitionConstant& t, UInt32 stateCount, const char** why)
{
    if (!ControllerRecordsPresent(t.m_ConditionConstantCount, t.m_ConditionConstantArray))
        *why = "a transition lacks a condition";
    else if (t.m_DestinationState >= stateCount)
        *why = "a transition leads to a state that does not exist";
    else
        return true;
    return false;
}

// Checks that the blend data a node's type selects fits its n children. Only the selected record
// is examined: a 1D node may carry any 2D data, and the reverse.
bool ControllerBlendDataValid(const BlendTreeNodeConstant& node, UInt32 n)
{
    if (node.m_BlendType == kBlendTreeSimple1D)
    {
        const Blend1dDataConstant* d = node.m_Blend1dData.Get();
        return d != nullptr && d->m_ChildCount == n && ControllerArrayPresent(n, d->m_ChildThresholdArray);
    }
    if (node.m_BlendType > kBlendTreeFreeformCartesian2D)
        return true;  // an unknown blend leaves its children's weights alone
    const Blend2dDataConstant* d = node.m_Blend2dData.Get();
    // The product is widened first. With n = 65536 it is 4294967296, which 32 bits would wrap to
    // 0, and an empty pair array would then match.
    const UInt64 pairs = UInt64(n) * UInt64(n);
    // Each 2D array carries its own stored count, so each is compared with the size the node
    // implies. With 3 children the pair arrays need 9 entries and the others 3. The null test of
    // the record comes first because the rest read through it.
    if (d == nullptr || d->m_ChildCount != n || d->m_ChildMagnitudeCount != n || d->m_ChildPairVectorCount != pairs ||
        d->m_ChildPairAvgMagInvCount != pairs || d->m_ChildNeighborListCount != n ||
        !ControllerArrayPresent(n, d->m_ChildPositionArray) || !ControllerArrayPresent(n, d->m_ChildMagnitudeArray) ||
        !ControllerArrayPresent(d->m_ChildPairVectorCount, d->m_ChildPairVectorArray) ||
        !ControllerArrayPresent(d->m_ChildPairAvgMagInvCount, d->m_ChildPairAvgMagInvArray) ||
        !ControllerArrayPresent(n, d->m_ChildNeighborListArray))
        return false;
    for (UInt32 i = 0; i < n; ++i)
    {
        const MotionNeighborList& list = d->m_ChildNeighborListArray[i];
        if (!ControllerArrayPresent(list.m_Count, list.m_NeighborArray))
            return false;
        // Neighbours are child positions within this node, from 0 to n - 1, and not node indices
        // of the tree.
        for (UInt32 k = 0; k < list.m_Count; ++k)
            if (list.m_NeighborArray[k] >= n)
                return false;
    }
    return true;
}

// Checks the tree's records first, then its parameters, then each node. The node loop dereferences
// every entry of m_NodeArray, so it depends on the first test.
bool ControllerBlendTreeValid(const BlendTreeConstant& tree, const char** why)
{
    if (!ControllerRecordsPresent(tree.m_NodeCount, tree.m_NodeArray))
    {
        *why = "a blend tree lacks a node";
        return false;
    }
    ControllerTypeCounts counts;
    if (!ControllerCountValues(tree.m_BlendEventArrayConstant.Get(), counts))
    {
        *why = "a blend parameter index is out of range";
        return false;
    }
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const UInt32 n = node.m_ChildCount;
        // A node without children needs no child indices, parameters or blend data, so the
        // remaining tests do not apply to it.
        if (n == 0)
            continue;
        if (node.m_ChildIndices.IsNull())
        {
            *why = "a blend tree node lacks its children";
            return false;
        }
        // Requiring each child to have a higher index than its parent rules out cycles, so a
        // recursive walk such as CountNodeLeaves ends. In a tree of 5 nodes, node 2 may have
        // children 3 and 4, while 1, 2 and 5 are rejected.
        for (UInt32 c = 0; c < n; ++c)
            if (node.m_ChildIndices[c] <= i || node.m_ChildIndices[c] >= tree.m_NodeCount)
            {
                *why = "a blend tree child does not come after its node inside the tree";
                return false;
            }
        // Parameters are required only once some node has children to blend; a tree of childless
        // nodes passes without them.
        if (tree.m_BlendEventArrayConstant.IsNull())
        {
            *why = "a blend tree lacks its parameters";
            return false;
        }
        if (!ControllerBlendDataValid(node, n))
        {
            *why = "blend data does not match the node's children";
            return false;
        }
    }
    return true;
}

// Checks a state with everything it owns: transitions, the two arrays with one entry per motion
// set, and the blend trees. ControllerLayerValid later reads m_LeafInfoArray relying on this
// check.
bool ControllerStateValid(const StateConstant& state, UInt32 stateCount, const char** why)
{
    // Keeps a state's own transition indices below the range that names any-state transitions. The
    // largest accepted count is 19999, which gives indices 0 to 19998, while any-state numbering
    // starts at 20000.
    if (state.m_TransitionConstantCount >= kAnyStateTransitionIdBase)
    {
        *why = "a state has too many transitions";
        return false;
    }
    if (!ControllerRecordsPresent(state.m_TransitionConstantCount, state.m_TransitionConstantArray) ||
        !ControllerRecordsPresent(state.m_BlendTreeCount, state.m_BlendTreeConstantArray) ||
        !ControllerArrayPresent(state.m_MotionSetCount, state.m_BlendTreeConstantIndexArray) ||
        !ControllerArrayPresent(state.m_MotionSetCount, state.m_LeafInfoArray))
    {
        *why = "a state lacks a record";
        return false;
    }
    for (UInt32 t = 0; t < state.m_TransitionConstantCount; ++t)
        if (!ControllerTransitionValid(*state.m_TransitionConstantArray[t], stateCount, why))
            return false;
    for (UInt32 m = 0; m < state.m_MotionSetCount; ++m)
    {
        // The index is signed because -1 marks a motion set without a blend tree. The test for
        // tree >= 0 must precede the cast, which would turn -1 into a huge unsigned number and
        // reject it.
        const SInt32 tree = state.m_BlendTreeConstantIndexArray[m];
        if (tree < -1 || (tree >= 0 && UInt32(tree) >= state.m_BlendTreeCount))
        {
            *why = "a blend tree index is out of range";
            return false;
        }
        const LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
        if (!ControllerArrayPresent(leaves.m_Count, leaves.m_IDArray))
        {
            *why = "a state lacks its leaf IDs";
            return false;
        }
    }
    for (UInt32 b = 0; b < state.m_BlendTreeCount; ++b)
        if (!ControllerBlendTreeValid(*state.m_BlendTreeConstantArray[b], why))
            return false;
    return true;
}

// Checks one machine: its records, default state and any-state transitions, then each state. All
// destinations are measured against this machine's own state count.
bool ControllerStateMachineValid(const StateMachineConstant& machine, const char** why)
{
    if (!ControllerRecordsPresent(machine.m_StateConstantCount, machine.m_StateConstantArray) ||
        !ControllerRecordsPresent(machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray))
    {
        *why = "a state machine lacks a record";
        return false;
    }
    const UInt32 states = machine.m_StateConstantCount;
    // A machine without states has no valid default, so the value is not tested. Any transition in
    // such a machine still fails, as no destination is below 0.
    if (states != 0 && machine.m_DefaultState >= states)
    {
        *why = "the default state does not exist";
        return false;
    }
    // Leaves room to add the base to any any-state transition index without wrapping 32 bits.
    if (machine.m_AnyStateTransitionConstantCount > ~UInt32(0) - kAnyStateTransitionIdBase)
    {
        *why = "a state machine has too many transitions";
        return false;
    }
    for (UInt32 t = 0; t < machine.m_AnyStateTransitionConstantCount; ++t)
        if (!ControllerTransitionValid(*machine.m_AnyStateTransitionConstantArray[t], states, why))
            return false;
    for (UInt32 s = 0; s < states; ++s)
        if (!ControllerStateValid(*machine.m_StateConstantArray[s], states, why))
            return false;
    return true;
}

// Checks a layer against the machine it plays. It follows the machine's states and their leaf
// arrays without null tests, so it must run after ControllerStateMachineValid has passed for every
// machine.
bool ControllerLayerValid(const HumanLayerConstant& layer, const ControllerConstant& constant, const char** why)
{
    if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        *why = "a layer names a state machine that does not exist";
        return false;
    }
    if (const SkeletonMask* mask = layer.m_SkeletonMask.Get())
        if (!ControllerArrayPresent(mask->m_Count, mask->m_Data))
        {
            *why = "a skeleton mask lacks its elements";
            return false;
        }
    const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
    const UInt32 set = layer.m_StateMachineMotionSetIndex;
    UInt64 layerLeaves = 0;
    // The first pass proves that every state has the layer's motion set and adds up the leaves.
    // The sum is the number of clip slots in the layer, the same one LayerLeafSlotCount forms.
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        if (set >= state.m_MotionSetCount)
        {
            *why = "a layer plays a motion set that a state lacks";
            return false;
        }
        layerLeaves += state.m_LeafInfoArray[set].m_Count;
    }
    // A second pass is needed because the total is known only after the first. With states of 3
    // and 2 leaves the layer has 5 slots: offset 3 with 2 leaves ends at 5 and passes, offset 4
    // ends at 6 and fails.
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const LeafInfoConstant& leaves = machine.m_StateConstantArray[s]->m_LeafInfoArray[set];
        if (UInt64(leaves.m_IndexOffset) + leaves.m_Count > layerLeaves)
        {
            *why = "a state's clip slots lie outside its layer";
            return false;
        }
    }
    return true;
}
}  // namespace

bool IsValidControllerConstant(const ControllerConstant& constant, const char** why)
{
    const char* reason = nullptr;
    // The helpers write through their pointer without testing it, so a caller that passes null
    // gets a local variable as the target. On success nothing is written, and the caller's
    // variable keeps its earlier value.
    const char** out = why != nullptr ? why : &reason;
    if (!ControllerRecordsPresent(constant.m_LayerCount, constant.m_HumanLayerArray) ||
        !ControllerRecordsPresent(constant.m_StateMachineCount, constant.m_StateMachineArray))
    {
        *out = "a layer or state machine is missing";
        return false;
    }
    // Machines go before layers, because the layer check reads the states and leaf arrays that are
    // checked here.
    for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
        if (!ControllerStateMachineValid(*constant.m_StateMachineArray[m], out))
            return false;
    for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
        if (!ControllerLayerValid(*constant.m_HumanLayerArray[l], constant, out))
            return false;
    ControllerTypeCounts counts;
    if (!ControllerCountValues(constant.m_Values.Get(), counts))
    {
        *out = "a parameter index is out of range";
        return false;
    }
    const ValueArray* defaults = constant.m_DefaultValues.Get();
    const bool noParameters = counts.vector == 0 && counts.floats == 0 && counts.ints == 0 && counts.bools == 0;
    // Missing defaults are accepted only when no parameters were counted. Otherwise the counts
    // must agree type by type: two floats and one bool need defaults with 0 vectors, 2 floats, 0
    // ints and 1 bool. CreateControllerMemory later copies these defaults into an array shaped by
    // m_Values.
    if (defaults == nullptr ? !noParameters
                            : (defaults->m_VectorCount != counts.vector || defaults->m_FloatCount != counts.floats ||
                               defaults->m_IntCount != counts.ints || defaults->m_BoolCount != counts.bools ||
                               !ControllerArrayPresent(defaults->m_VectorCount, defaults->m_VectorValues) ||
                               !ControllerArrayPresent(defaults->m_FloatCount, defaults->m_FloatValues) ||
                               !ControllerArrayPresent(defaults->m_IntCount, defaults->m_IntValues) ||
                               !ControllerArrayPresent(defaults->m_BoolCount, defaults->m_BoolValues)))
    {
        *out = "the default values do not match the parameters";
        return false;
    }
    return true;
}
