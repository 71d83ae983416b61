// Creation and destruction of the controller's per-animator records and clip tables.
#include "Runtime/kinemo/ControllerRuntime.h"
#include <algorithm>
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinemo/GraphConstantNames.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

namespace
{
// n default elements (null for 0); false only when an allocation of n > 0 fails.
template<class T>
bool RuntimeNewArray(KinemoAllocator& allocator, size_t n, T*& out)
{
    // Callers chain these calls with &&, so the first failure stops the rest. Members not reached
    // keep their default values, which is what the destroy functions test for.
    out = KinemoNewRecords<T>(&allocator, n);
    return n == 0 || out != nullptr;
}
// The same for members stored as OffsetPtr. Overload resolution picks the version, so creation
// code reads alike for both kinds of member.
template<class T>
bool RuntimeNewArray(KinemoAllocator& allocator, size_t n, OffsetPtr<T>& out)
{
    T* elements = KinemoNewRecords<T>(&allocator, n);
    out.Set(elements);
    return n == 0 || elements != nullptr;
}

// Number of parameters over all types; a controller without a value record has 0.
UInt32 ControllerValueCount(const ControllerConstant& controller)
{
    return controller.m_Values.IsNull() ? 0 : controller.m_Values->m_Count;
}

// Lets the sizing code treat a missing skeleton as one with no nodes.
UInt32 RuntimeNodeCount(const Skeleton* skeleton) { return skeleton != nullptr ? skeleton->m_Count : 0; }

const Skeleton* RuntimeAvatarSkeleton(const AvatarConstant& avatar) { return avatar.m_Skeleton.Get(); }

// Upper count of the leaves that the subtree at index can need at once. It recurses through
// m_ChildIndices and ends because IsValidControllerConstant admits only children with a higher
// index than their node.
UInt32 CountNodeLeaves(const BlendTreeConstant& tree, UInt32 index)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[index];
    UInt32 count = node.m_ClipID != 0xFFFFFFFFu ? 1 : 0;
    // A 1D node counts only its widest pair of neighbouring children. With child counts 1, 3 and 2
    // the loop sees 1, 4 and 5 and returns 5, not the sum of 6. A single child is covered because
    // previous starts at 0.
    if (node.m_BlendType == kBlendTreeSimple1D)
    {
        UInt32 previous = 0, widest = 0;
        for (UInt32 c = 0; c < node.m_ChildCount; ++c)
        {
            const UInt32 child = CountNodeLeaves(tree, node.m_ChildIndices[c]);
            widest = std::max(widest, previous + child);
            previous = child;
        }
        return std::max(count, widest);
    }
    // For the other blend types all children are added, together with the node's own clip if it
    // has one.
    for (UInt32 c = 0; c < node.m_ChildCount; ++c)
        count += CountNodeLeaves(tree, node.m_ChildIndices[c]);
    return count;
}

// Gives each parallel array of one motion set the same capacity, so one leaf index is valid in all
// of them. On failure the arrays already made stay in leaves for DestroyMotionSetLeaves.
bool CreateMotionSetLeaves(MotionSetLeaves& leaves, UInt32 capacity, KinemoAllocator& allocator)
{
    return RuntimeNewArray(allocator, capacity, leaves.m_ClipIndex) && RuntimeNewArray(allocator, capacity, leaves.m_Weight) &&
           RuntimeNewArray(allocator, capacity, leaves.m_Reverse) && RuntimeNewArray(allocator, capacity, leaves.m_Mirror) &&
           RuntimeNewArray(allocator, capacity, leaves.m_CycleOffset);
}

void DestroyMotionSetLeaves(MotionSetLeaves& leaves, KinemoAllocator& allocator)
{
    allocator.Deallocate(leaves.m_ClipIndex);
    allocator.Deallocate(leaves.m_Weight);
    allocator.Deallocate(leaves.m_Reverse);
    allocator.Deallocate(leaves.m_Mirror);
    allocator.Deallocate(leaves.m_CycleOffset);
}

// Builds the leaf arrays of a state for every motion set. Nothing is undone here on failure;
// CreateStateMachineOutput destroys the whole output.
bool CreateStateOutput(StateOutput& output, UInt32 motionSets, UInt32 capacity, KinemoAllocator& allocator)
{
    if (!RuntimeNewArray(allocator, motionSets, output.m_MotionSetLeaves))
        return false;
    for (UInt32 m = 0; m < motionSets; ++m)
        if (!CreateMotionSetLeaves(output.m_MotionSetLeaves[m], capacity, allocator))
            return false;
    return true;
}

void DestroyStateOutput(StateOutput& output, UInt32 motionSets, KinemoAllocator& allocator)
{
    // The array is null when it was never allocated or when there are no motion sets, while
    // motionSets may still be above 0 after a failed creation.
    if (output.m_MotionSetLeaves == nullptr)
        return;
    for (UInt32 m = 0; m < motionSets; ++m)
        DestroyMotionSetLeaves(output.m_MotionSetLeaves[m], allocator);
    allocator.Deallocate(output.m_MotionSetLeaves);
}

// Makes one workspace per transition and stores its condition count. It serves both a state's own
// transitions and a machine's any-state transitions.
bool CreateTransitionWorkspaces(UInt32 count, const OffsetPtr<OffsetPtr<TransitionConstant> >& transitions,
                                TransitionWorkspace*& out, KinemoAllocator& allocator)
{
    if (!RuntimeNewArray(allocator, count, out))
        return false;
    for (UInt32 t = 0; t < count; ++t)
        out[t].m_ConditionCount = transitions[t].IsNull() ? 0 : transitions[t]->m_ConditionConstantCount;
    return true;
}

// Fills one layer's blending record: a human pose, a skeleton pose with one mask entry per node,
// and a copy of the parameter layout with one index per parameter.
bool CreateBlendingState(BlendingState& state, const ControllerConstant& controller, const Skeleton* skeleton,
                         KinemoAllocator& allocator)
{
    const UInt32 values = ControllerValueCount(controller);
    state.m_Pose.Set(KinemoNewRecords<HumanPose>(&allocator, 1));
    state.m_SkeletonPose.Set(CreateSkeletonPose(skeleton, allocator));
    state.m_SkeletonPoseMaskCount = RuntimeNodeCount(skeleton);
    state.m_AdditionalValueCount = values;
    state.m_AdditionalValue.Set(CreateValueArray(controller.m_Values.Get(), allocator));
    // The earlier allocations are tested together here. A partly built record stays in its array,
    // and CreateControllerMemory releases it through DestroyControllerMemory.
    return !state.m_Pose.IsNull() && !state.m_SkeletonPose.IsNull() &&
           RuntimeNewArray(allocator, state.m_SkeletonPoseMaskCount, state.m_SkeletonPoseMask) &&
           !state.m_AdditionalValue.IsNull() && RuntimeNewArray(allocator, values, state.m_AdditionalValueIndexArray);
}

// Releases what the record points to but not the record itself, which is an element of the
// controller memory's array.
void DestroyBlendingState(BlendingState& state, KinemoAllocator& allocator)
{
    allocator.Deallocate(state.m_Pose.Get());
    DestroySkeletonPose(state.m_SkeletonPose.Get(), allocator);
    allocator.Deallocate(state.m_SkeletonPoseMask.Get());
    DestroyValueArray(state.m_AdditionalValue.Get(), allocator);
    allocator.Deallocate(state.m_AdditionalValueIndexArray.Get());
}

// The table's layer arrays, one slot per leaf of each layer.
template<class Slot>
bool CreateLayerSlots(const ControllerConstant& controller, Slot**& layers, UInt32& layerCount, KinemoAllocator& allocator)
{
    // The count is set together with the array, so DestroyLayerSlots walks exactly the layers that
    // were allocated. If a later layer fails, the entries after it are still null.
    layerCount = controller.m_LayerCount;
    if (!RuntimeNewArray(allocator, layerCount, layers))
    {
        layerCount = 0;
        return false;
    }
    for (UInt32 l = 0; l < layerCount; ++l)
        if (!RuntimeNewArray(allocator, LayerLeafSlotCount(controller, l), layers[l]))
            return false;
    return true;
}

// Frees each layer's slot array and then the outer array. Objects that the slots may point to are
// not released here.
template<class Slot>
void DestroyLayerSlots(Slot** layers, UInt32 layerCount, KinemoAllocator& allocator)
{
    if (layers == nullptr)
        return;
    for (UInt32 l = 0; l < layerCount; ++l)
        allocator.Deallocate(layers[l]);
    allocator.Deallocate(layers);
}
}  // namespace

// True only if the human part has a skeleton with at least one node. The tests run from the
// outside in, since each one makes the next dereference possible.
bool AvatarConstantHasHuman(const AvatarConstant& avatar)
{
    return !avatar.m_Human.IsNull() && !avatar.m_Human->m_Skeleton.IsNull() && avatar.m_Human->m_Skeleton->m_Count > 0;
}

// ------------------------------------------------------------ sizes
UInt32 CountBlendTreeLeaves(const BlendTreeConstant& tree)
{
    // Node 0 is the root. An empty tree has no node to start from and therefore no leaves.
    return tree.m_NodeCount == 0 ? 0 : CountNodeLeaves(tree, 0);
}

// Number of clip slots of a layer: the leaves of all states of its machine for the layer's motion
// set. States with 3 and 2 leaves give 5 slots. A state's m_IndexOffset plus its leaf count stays
// within this number in a constant that passed IsValidControllerConstant.
UInt32 LayerLeafSlotCount(const ControllerConstant& controller, UInt32 layer)
{
    // A layer outside the controller, or a controller without machines, has no slots. Testing this
    // first keeps the lookups below inside their arrays.
    if (controller.m_StateMachineCount == 0 || layer >= controller.m_LayerCount)
        return 0;
    const HumanLayerConstant& l = *controller.m_HumanLayerArray[layer];
    const StateMachineConstant& machine = *controller.m_StateMachineArray[l.m_StateMachineIndex];
    UInt32 slots = 0;
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        if (l.m_StateMachineMotionSetIndex < state.m_MotionSetCount)
            slots += state.m_LeafInfoArray[l.m_StateMachineMotionSetIndex].m_Count;
    }
    return slots;
}

// One leaf capacity for the whole controller, taken from its largest blend tree.
// CreateControllerWorkspace passes the same number to the leaf blending arrays, the state outputs
// and the blend tree leaf lists.
UInt32 ControllerLeafCapacity(const ControllerConstant& controller)
{
    UInt32 largest = 0;
    for (UInt32 m = 0; m < controller.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *controller.m_StateMachineArray[m];
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
                largest = std::max(largest, CountBlendTreeLeaves(*state.m_BlendTreeConstantArray[t]));
        }
    }
    // Twice the largest tree, but at least 2. A largest tree of 3 leaves gives 6; with 1 or 0
    // leaves, or no trees at all, the result is 2.
    return largest > 1 ? 2 * largest : 2;
}

// ------------------------------------------------------------ memory
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, KinemoAllocator& allocator)
{
    // A failed creation is unwound by the matching destroy function, so the record itself has to
    // exist before anything else is allocated.
    StateMachineMemory* memory = KinemoNewRecords<StateMachineMemory>(&allocator, 1);
    if (memory == nullptr)
        return nullptr;
    // The counts are stored before the arrays are allocated, because DestroyStateMachineMemory
    // uses them to walk whatever was built. The machine starts in its default state.
    memory->m_MotionSetCount = machine.m_MotionSetCount;
    memory->m_StateMemoryCount = machine.m_StateConstantCount;
    memory->m_CurrentStateIndex = machine.m_DefaultState;
    bool ok = RuntimeNewArray(allocator, memory->m_MotionSetCount, memory->m_MotionSetAutoWeightArray) &&
              RuntimeNewArray(allocator, memory->m_StateMemoryCount, memory->m_StateMemoryArray);
    // Each state has its own record. The loop stops at the first failure and leaves the later
    // entries null.
    for (UInt32 s = 0; ok && s < memory->m_StateMemoryCount; ++s)
    {
        memory->m_StateMemoryArray[s].Set(KinemoNewRecords<StateMemory>(&allocator, 1));
        ok = !memory->m_StateMemoryArray[s].IsNull();
    }
    if (!ok)
    {
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Accepts null and partly built memory. The state records are freed before the array that holds
// the pointers to them.
void DestroyStateMachineMemory(StateMachineMemory* memory, KinemoAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // After a failed allocation the count can be above 0 while the array is null, so the array is
    // tested before the loop.
    if (!memory->m_StateMemoryArray.IsNull())
        for (UInt32 s = 0; s < memory->m_StateMemoryCount; ++s)
            allocator.Deallocate(memory->m_StateMemoryArray[s].Get());
    allocator.Deallocate(memory->m_StateMemoryArray.Get());
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Builds the memory of a controller for one animator: parameter values, layer weights, one
// blending state per layer and one memory per state machine. Returns null if any allocation fails,
// with nothing left allocated. The avatar only supplies the skeleton that sizes the poses.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         KinemoAllocator& allocator)
{
    ControllerMemory* memory = KinemoNewRecords<ControllerMemory>(&allocator, 1);
    if (memory == nullptr)
        return nullptr;
    const UInt32 layers = controller.m_LayerCount, values = ControllerValueCount(controller);
    // Stored first, since DestroyControllerMemory relies on these counts when creation stops
    // halfway.
    memory->m_StateMachineCount = controller.m_StateMachineCount;
    memory->m_HumanLayerCount = layers;
    memory->m_AdditionalCount = values;
    bool ok = RuntimeNewArray(allocator, memory->m_StateMachineCount, memory->m_StateMachineMemory) &&
              RuntimeNewArray(allocator, layers, memory->m_InteruptedTransitionsBlendingStateArray) &&
              RuntimeNewArray(allocator, layers, memory->m_LayerWeights) && RuntimeNewArray(allocator, layers, memory->m_LayerSkeletonMask) &&
              RuntimeNewArray(allocator, values, memory->m_IsAdditionalArray);
    if (ok)
    {
        // The array takes its layout from the parameter constant. A null result counts as failure
        // even for a controller without parameters.
        memory->m_Values.Set(CreateValueArray(controller.m_Values.Get(), allocator));
        ok = !memory->m_Values.IsNull();
    }
    // Starts the parameters at their stored defaults. The copy needs both arrays to have the same
    // counts per type, which IsValidControllerConstant establishes.
    if (ok && !controller.m_DefaultValues.IsNull())
        CopyValueArray(*controller.m_DefaultValues, *memory->m_Values);
    for (UInt32 l = 0; ok && l < layers; ++l)
        ok = CreateBlendingState(memory->m_InteruptedTransitionsBlendingStateArray[l], controller, RuntimeAvatarSkeleton(avatar),
                                 allocator);
    for (UInt32 m = 0; ok && m < memory->m_StateMachineCount; ++m)
    {
        memory->m_StateMachineMemory[m].Set(CreateStateMachineMemory(*controller.m_StateMachineArray[m], allocator));
        ok = !memory->m_StateMachineMemory[m].IsNull();
    }
    if (!ok)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Releases the memory with everything it owns, including the layer masks. Contents go before the
// arrays that point to them, and the record goes last because its counts drive the loops.
void DestroyControllerMemory(ControllerMemory* memory, KinemoAllocator& allocator)
{
    if (memory == nullptr)
        return;
    if (BlendingState* states = memory->m_InteruptedTransitionsBlendingStateArray.Get())
        for (UInt32 l = 0; l < memory->m_HumanLayerCount; ++l)
            DestroyBlendingState(states[l], allocator);
    allocator.Deallocate(memory->m_InteruptedTransitionsBlendingStateArray.Get());
    if (!memory->m_StateMachineMemory.IsNull())
        for (UInt32 m = 0; m < memory->m_StateMachineCount; ++m)
            DestroyStateMachineMemory(memory->m_StateMachineMemory[m].Get(), allocator);
    allocator.Deallocate(memory->m_StateMachineMemory.Get());
    // The layers' runtime masks were handed to the memory by the binding.
    if (!memory->m_LayerSkeletonMask.IsNull())
        for (UInt32 l = 0; l < memory->m_HumanLayerCount; ++l)
            DestroySkeletonMask(memory->m_LayerSkeletonMask[l].Get(), allocator);
    allocator.Deallocate(memory->m_LayerSkeletonMask.Get());
    allocator.Deallocate(memory->m_LayerWeights.Get());
    allocator.Deallocate(memory->m_IsAdditionalArray.Get());
    DestroyValueArray(memory->m_Values.Get(), allocator);
    allocator.Deallocate(memory);
}

// ------------------------------------------------------------ workspace
StateWorkspace* CreateStateWorkspace(const StateConstant& state, UInt32 leafCapacity, KinemoAllocator& allocator)
{
    // The workspace of one state holds its transition workspaces and, for each motion set, the
    // blend tree's parameter values, leaf list and node weights.
    StateWorkspace* workspace = KinemoNewRecords<StateWorkspace>(&allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_TransitionCount = state.m_TransitionConstantCount;
    workspace->m_MotionSetCount = state.m_MotionSetCount;
    const UInt32 sets = state.m_MotionSetCount;
    // The three arrays per motion set run in parallel and are indexed by the same motion set.
    bool ok = CreateTransitionWorkspaces(state.m_TransitionConstantCount, state.m_TransitionConstantArray,
                                         workspace->m_TransitionWorkspace, allocator) &&
              RuntimeNewArray(allocator, sets, workspace->m_BlendTreeValues) && RuntimeNewArray(allocator, sets, workspace->m_LeafLists) &&
              RuntimeNewArray(allocator, sets, workspace->m_NodeWeights);
    for (UInt32 m = 0; ok && m < sets; ++m)
    {
        const SInt32 index = state.m_BlendTreeConstantIndexArray[m];
        // -1 means that this motion set has no blend tree. Its three entries stay null, and
        // DestroyStateWorkspace skips them.
        if (index == -1)
            continue;
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[index];
        BlendTreeValues* values = workspace->m_BlendTreeValues[m] = KinemoNewRecords<BlendTreeValues>(&allocator, 1);
        BlendTreeLeafList* leaves = workspace->m_LeafLists[m] = KinemoNewRecords<BlendTreeLeafList>(&allocator, 1);
        BlendTreeNodeWeights* weights = workspace->m_NodeWeights[m] = KinemoNewRecords<BlendTreeNodeWeights>(&allocator, 1);
        // All three are requested before the test, so some may exist when another failed.
        // Destruction therefore tests each one on its own.
        ok = values != nullptr && leaves != nullptr && weights != nullptr;
        if (!ok)
            break;
        // A tree without parameters keeps a null value array, and this is not an error.
        // IsValidControllerConstant permits it when no node has children.
        if (!tree.m_BlendEventArrayConstant.IsNull())
        {
            values->m_Values = CreateValueArray(tree.m_BlendEventArrayConstant.Get(), allocator);
            ok = values->m_Values != nullptr;
        }
        leaves->m_Capacity = leafCapacity;
        weights->m_NodeCount = tree.m_NodeCount;
        // The leading ok carries over a failure to create the parameter values, in which case none
        // of these arrays is allocated. The leaf list uses the capacity of the whole controller,
        // while the weight arrays follow this tree's node count.
        ok = ok && RuntimeNewArray(allocator, leafCapacity, leaves->m_Leaves) &&
             RuntimeNewArray(allocator, tree.m_NodeCount, weights->m_NodeWeights) &&
             RuntimeNewArray(allocator, tree.m_NodeCount, weights->m_ChildWeights) &&
             RuntimeNewArray(allocator, tree.m_NodeCount, weights->m_Scratch) &&
             RuntimeNewArray(allocator, size_t(tree.m_NodeCount) * 2, weights->m_Pairs);
    }
    if (!ok)
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Releases a complete or partly built workspace. Each of the three arrays is tested before it is
// indexed, as the motion set count is stored before they are allocated.
void DestroyStateWorkspace(StateWorkspace* workspace, KinemoAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (UInt32 m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        if (workspace->m_BlendTreeValues != nullptr && workspace->m_BlendTreeValues[m] != nullptr)
        {
            // What an entry owns is released before the entry, because its pointers are read from
            // it.
            DestroyValueArray(workspace->m_BlendTreeValues[m]->m_Values, allocator);
            allocator.Deallocate(workspace->m_BlendTreeValues[m]);
        }
        if (workspace->m_LeafLists != nullptr && workspace->m_LeafLists[m] != nullptr)
        {
            allocator.Deallocate(workspace->m_LeafLists[m]->m_Leaves);
            allocator.Deallocate(workspace->m_LeafLists[m]);
        }
        if (workspace->m_NodeWeights != nullptr && workspace->m_NodeWeights[m] != nullptr)
        {
            BlendTreeNodeWeights* weights = workspace->m_NodeWeights[m];
            allocator.Deallocate(weights->m_NodeWeights);
            allocator.Deallocate(weights->m_ChildWeights);
            allocator.Deallocate(weights->m_Scratch);
            allocator.Deallocate(weights->m_Pairs);
            allocator.Deallocate(weights);
        }
    }
    allocator.Deallocate(workspace->m_BlendTreeValues);
    allocator.Deallocate(workspace->m_LeafLists);
    allocator.Deallocate(workspace->m_NodeWeights);
    allocator.Deallocate(workspace->m_TransitionWorkspace);
    allocator.Deallocate(workspace);
}

// Builds one workspace per state plus the transition workspaces of the any-state list. The
// any-state workspaces belong to the machine, so DestroyStateMachineWorkspace frees them itself.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity,
                                                   KinemoAllocator& allocator)
{
    StateMachineWorkspace* workspace = KinemoNewRecords<StateMachineWorkspace>(&allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_StateCount = machine.m_StateConstantCount;
    workspace->m_AnyStateTransitionCount = machine.m_AnyStateTransitionConstantCount;
    bool ok = RuntimeNewArray(allocator, workspace->m_StateCount, workspace->m_StateWorkspace) &&
              CreateTransitionWorkspaces(machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray,
                                         workspace->m_AnyStateTransitionWorkspace, allocator);
    for (UInt32 s = 0; ok && s < workspace->m_StateCount; ++s)
    {
        // The entry is stored before it is tested. CreateStateWorkspace cleans up after its own
        // failure and returns null, so only the states finished earlier remain to be destroyed.
        workspace->m_StateWorkspace[s] = CreateStateWorkspace(*machine.m_StateConstantArray[s], leafCapacity, allocator);
        ok = workspace->m_StateWorkspace[s] != nullptr;
    }
    if (!ok)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Destroys the state workspaces through their array, then the array, the any-state workspaces and
// the record.
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, KinemoAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    if (workspace->m_StateWorkspace != nullptr)
        for (UInt32 s = 0; s < workspace->m_StateCount; ++s)
            DestroyStateWorkspace(workspace->m_StateWorkspace[s], allocator);
    allocator.Deallocate(workspace->m_StateWorkspace);
    allocator.Deallocate(workspace->m_AnyStateTransitionWorkspace);
    allocator.Deallocate(workspace);
}

// Holds leaf arrays for two states, m_Current and m_Next, each with every motion set of the
// machine at full leaf capacity.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, UInt32 leafCapacity,
                                             KinemoAllocator& allocator)
{
    StateMachineOutput* output = KinemoNewRecords<StateMachineOutput>(&allocator, 1);
    if (output == nullptr)
        return nullptr;
    output->m_MotionSetCount = machine.m_MotionSetCount;
    // If m_Current fails, m_Next is not touched and its leaf array is still null, which
    // DestroyStateOutput accepts.
    if (!CreateStateOutput(output->m_Current, output->m_MotionSetCount, leafCapacity, allocator) ||
        !CreateStateOutput(output->m_Next, output->m_MotionSetCount, leafCapacity, allocator))
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Uses the stored motion set count for both outputs, the same number with which they were created.
void DestroyStateMachineOutput(StateMachineOutput* output, KinemoAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyStateOutput(output->m_Current, output->m_MotionSetCount, allocator);
    DestroyStateOutput(output->m_Next, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

// Builds parallel arrays with one entry per leaf, up to leafCapacity. Each entry also gets its own
// skeleton pose and node flags, sized by the avatar's skeleton.
LeafBlendingWorkspace* CreateLeafBlendingWorkspace(UInt32 leafCapacity, const Skeleton* avatarSkeleton,
                                                   KinemoAllocator& allocator)
{
    LeafBlendingWorkspace* workspace = KinemoNewRecords<LeafBlendingWorkspace>(&allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const UInt32 n = leafCapacity;
    // Stored before the arrays exist, so DestroyLeafBlendingWorkspace can loop over the entries
    // after a failure at any point.
    workspace->m_Count = n;
    bool ok = RuntimeNewArray(allocator, n, workspace->m_HumanPoses) && RuntimeNewArray(allocator, n, workspace->m_SkeletonPoses) &&
              RuntimeNewArray(allocator, n, workspace->m_NodeFlags) && RuntimeNewArray(allocator, n, workspace->m_DX) &&
              RuntimeNewArray(allocator, n, workspace->m_TargetX) && RuntimeNewArray(allocator, n, workspace->m_PrevLeftFootX) &&
              RuntimeNewArray(allocator, n, workspace->m_PrevRightFootX) && RuntimeNewArray(allocator, n, workspace->m_GravityWeight) &&
              RuntimeNewArray(allocator, n, workspace->m_Weight) && RuntimeNewArray(allocator, n, workspace->m_AdditionalCount) &&
              RuntimeNewArray(allocator, n, workspace->m_Binding) && RuntimeNewArray(allocator, n, workspace->m_Values) &&
              RuntimeNewArray(allocator, n, workspace->m_AdditionalIndices);
    for (UInt32 i = 0; ok && i < n; ++i)
    {
        workspace->m_SkeletonPoses[i] = CreateSkeletonPose(avatarSkeleton, allocator);
        // With a missing or empty skeleton the flags have length 0 and stay null, which counts as
        // success. The pose record must exist even then.
        ok = workspace->m_SkeletonPoses[i] != nullptr && RuntimeNewArray(allocator, RuntimeNodeCount(avatarSkeleton), workspace->m_NodeFlags[i]);
    }
    if (!ok)
    {
        DestroyLeafBlendingWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Frees the skeleton pose and node flags of every entry, then the arrays as whole blocks. The
// order matters because the entry pointers are stored in two of those arrays.
void DestroyLeafBlendingWorkspace(LeafBlendingWorkspace* workspace, KinemoAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (UInt32 i = 0; i < workspace->m_Count; ++i)
    {
        // Tested inside the loop because either array may be missing after a partial creation
        // while m_Count is already set.
        if (workspace->m_SkeletonPoses != nullptr)
            DestroySkeletonPose(workspace->m_SkeletonPoses[i], allocator);
        if (workspace->m_NodeFlags != nullptr)
            allocator.Deallocate(workspace->m_NodeFlags[i]);
    }
    // The casts give the list one element type, as the arrays have different ones. An array added
    // to the workspace must be listed here as well, or it is never freed.
    for (void* array : {static_cast<void*>(workspace->m_HumanPoses), static_cast<void*>(workspace->m_SkeletonPoses),
                        static_cast<void*>(workspace->m_NodeFlags), static_cast<void*>(workspace->m_DX),
                        static_cast<void*>(workspace->m_TargetX), static_cast<void*>(workspace->m_PrevLeftFootX),
                        static_cast<void*>(workspace->m_PrevRightFootX), static_cast<void*>(workspace->m_GravityWeight),
                        static_cast<void*>(workspace->m_Weight), static_cast<void*>(workspace->m_AdditionalCount),
                        static_cast<void*>(workspace->m_Binding), static_cast<void*>(workspace->m_Values),
                        static_cast<void*>(workspace->m_AdditionalIndices)})
        allocator.Deallocate(array);
    allocator.Deallocate(workspace);
}

// Builds the scratch data of a controller: parameter values and weights, clip slots per layer, the
// leaf blending arrays, and an output and a workspace for each state machine. Returns null on any
// failure after releasing what was built.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               KinemoAllocator& allocator)
{
    ControllerWorkspace* workspace = KinemoNewRecords<ControllerWorkspace>(&allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const UInt32 machines = controller.m_StateMachineCount;
    // Set before the first allocation that can fail, for the loop in DestroyControllerWorkspace.
    workspace->m_StateMachineCount = machines;
    workspace->m_Values = CreateValueArray(controller.m_Values.Get(), allocator);
    bool ok = workspace->m_Values != nullptr && RuntimeNewArray(allocator, machines, workspace->m_StateMachineWorkspace) &&
              RuntimeNewArray(allocator, machines, workspace->m_StateMachineOutput) &&
              RuntimeNewArray(allocator, ControllerValueCount(controller), workspace->m_ValueWeights) &&
              CreateLayerSlots(controller, workspace->m_LayerClipMemory, workspace->m_LayerCount, allocator);
    // A single capacity sizes every leaf buffer made below, so a leaf index valid in one of them
    // is valid in the others.
    const UInt32 capacity = ControllerLeafCapacity(controller);
    if (ok)
    {
        workspace->m_LeafBlending = CreateLeafBlendingWorkspace(capacity, RuntimeAvatarSkeleton(avatar), allocator);
        ok = workspace->m_LeafBlending != nullptr;
    }
    for (UInt32 m = 0; ok && m < machines; ++m)
    {
        const StateMachineConstant& machine = *controller.m_StateMachineArray[m];
        // Both records are created before either is tested. If one is null, the other is already
        // stored in its array and is released by the cleanup below.
        workspace->m_StateMachineOutput[m] = CreateStateMachineOutput(machine, capacity, allocator);
        workspace->m_StateMachineWorkspace[m] = CreateStateMachineWorkspace(machine, capacity, allocator);
        ok = workspace->m_StateMachineOutput[m] != nullptr && workspace->m_StateMachineWorkspace[m] != nullptr;
    }
    if (!ok)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Releases a complete or partly built workspace. The machine arrays are tested separately, because
// one of them can exist without the other.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, KinemoAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyLayerSlots(workspace->m_LayerClipMemory, workspace->m_LayerCount, allocator);
    for (UInt32 m = 0; m < workspace->m_StateMachineCount; ++m)
    {
        if (workspace->m_StateMachineWorkspace != nullptr)
            DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[m], allocator);
        if (workspace->m_StateMachineOutput != nullptr)
            DestroyStateMachineOutput(workspace->m_StateMachineOutput[m], allocator);
    }
    allocator.Deallocate(workspace->m_StateMachineWorkspace);
    allocator.Deallocate(workspace->m_StateMachineOutput);
    DestroyLeafBlendingWorkspace(workspace->m_LeafBlending, allocator);
    DestroyValueArray(workspace->m_Values, allocator);
    allocator.Deallocate(workspace->m_ValueWeights);
    allocator.Deallocate(workspace);
}

// ------------------------------------------------------------ clip tables
namespace
{
// Shared by the two table types, which both have m_Layers and m_LayerCount. It frees the slot
// arrays and the table, not the objects the slots refer to.
template<class Table>
void DestroyLayerTable(Table* table, KinemoAllocator& allocator)
{
    if (table == nullptr)
        return;
    DestroyLayerSlots(table->m_Layers, table->m_LayerCount, allocator);
    allocator.Deallocate(table);
}

// Makes a table with one slot array per layer, each sized by LayerLeafSlotCount. A failed table
// allocation falls through to the last return, which then gives null.
template<class Table>
Table* CreateLayerTable(const ControllerConstant& controller, KinemoAllocator& allocator)
{
    Table* table = KinemoNewRecords<Table>(&allocator, 1);
    if (table != nullptr && !CreateLayerSlots(controller, table->m_Layers, table->m_LayerCount, allocator))
    {
        DestroyLayerTable(table, allocator);
        return nullptr;
    }
    return table;
}
}  // namespace

// One slot per leaf of each layer. Its layout equals that of the table made by
// CreateLayerClipBindingTable for the same controller, so the same layer and slot numbers apply to
// both.
LayerClipTable* CreateLayerClipTable(const ControllerConstant& controller, KinemoAllocator& allocator)
{
    return CreateLayerTable<LayerClipTable>(controller, allocator);
}

void DestroyLayerClipTable(LayerClipTable* table, KinemoAllocator& allocator) { DestroyLayerTable(table, allocator); }

LayerClipBindingTable* CreateLayerClipBindingTable(const ControllerConstant& controller, KinemoAllocator& allocator)
{
    return CreateLayerTable<LayerClipBindingTable>(controller, allocator);
}

void DestroyLayerClipBindingTable(LayerClipBindingTable* table, KinemoAllocator& allocator) { DestroyLayerTable(table, allocator); }

namespace
{
// Makes one evaluation memory whose values follow the clip's binding. m_SecondEvaluation is left
// at its default, and CreateClipMemory fills it for the outer record only.
ClipMemory* CreateOneClipMemory(const ClipMuscleConstant& clip, KinemoAllocator& allocator)
{
    ClipMemory* memory = KinemoNewRecords<ClipMemory>(&allocator, 1);
    if (memory == nullptr)
        return nullptr;
    memory->m_Values = KinemoNewRecords<ClipValues>(&allocator, 1);
    // A clip without data passes a null layout, but the resulting value array must still exist:
    // null is treated as failure by the next test.
    if (memory->m_Values != nullptr)
        memory->m_Values->m_Values = CreateValueArray(clip.m_Clip.IsNull() ? nullptr : clip.m_Clip->m_Binding.Get(), allocator);
    if (memory->m_Values == nullptr || memory->m_Values->m_Values == nullptr)
    {
        DestroyClipMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}
}  // namespace

// Pairs two memories of the same shape, the second hanging off the first. The caller owns only the
// outer one, since DestroyClipMemory releases both.
ClipMemory* CreateClipMemory(const ClipMuscleConstant& clip, KinemoAllocator& allocator)
{
    ClipMemory* memory = CreateOneClipMemory(clip, allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_SecondEvaluation = CreateOneClipMemory(clip, allocator);
    if (memory->m_SecondEvaluation == nullptr)
    {
        DestroyClipMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, KinemoAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The recursion goes one level deep for memory made by CreateClipMemory: the second record has
    // no second evaluation of its own, and the call on null returns at once.
    DestroyClipMemory(memory->m_SecondEvaluation, allocator);
    if (memory->m_Values != nullptr)
        DestroyValueArray(memory->m_Values->m_Values, allocator);
    allocator.Deallocate(memory->m_Values);
    allocator.Deallocate(memory);
}

// Builds the binding data of one clip: a target per curve, the streamed clip's cache and, for an
// additive clip, reference poses. The targets start at their defaults and are filled by
// BindClipTransformCurves.
ClipBindings* CreateClipBindings(const ClipMuscleConstant& clip, bool additive, const AvatarConstant& avatar,
                                 KinemoAllocator& allocator)
{
    ClipBindings* bindings = KinemoNewRecords<ClipBindings>(&allocator, 1);
    if (bindings == nullptr)
        return nullptr;
    GenericCurveBinding* curves = bindings->m_CurveBinding = KinemoNewRecords<GenericCurveBinding>(&allocator, 1);
    bool ok = curves != nullptr;
    // A clip without data is accepted and ends up with a curve record that has no targets.
    if (ok && !clip.m_Clip.IsNull())
    {
        const Clip& data = *clip.m_Clip;
        // Streamed curves and dense curves share one target array. With 4 streamed and 2 dense
        // curves it has 6 entries.
        curves->m_Count = data.m_StreamedClip.curveCount + data.m_DenseClip.m_CurveCount;
        ok = RuntimeNewArray(allocator, curves->m_Count, curves->m_Targets) &&
             CreateStreamedClipMemory(data.m_StreamedClip, curves->m_StreamedCache, allocator);
        if (!ok)
            curves->m_Count = 0;
    }
    if (ok && additive)
    {
        bindings->m_AdditiveSkeletonPose = CreateSkeletonPose(RuntimeAvatarSkeleton(avatar), allocator);
        ok = bindings->m_AdditiveSkeletonPose != nullptr;
        // The human pose is made only for an avatar with a human skeleton. For other avatars it
        // stays null without being an error.
        if (ok && AvatarConstantHasHuman(avatar))
        {
            bindings->m_AdditiveHumanPose = KinemoNewRecords<HumanPose>(&allocator, 1);
            ok = bindings->m_AdditiveHumanPose != nullptr;
        }
    }
    if (!ok)
    {
        DestroyClipBindings(bindings, allocator);
        return nullptr;
    }
    return bindings;
}

// Releases the poses, then the curve record with its targets and cache, then the bindings. The
// curve record is tested because its members are read before it is freed.
void DestroyClipBindings(ClipBindings* bindings, KinemoAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    DestroySkeletonPose(bindings->m_AdditiveSkeletonPose, allocator);
    allocator.Deallocate(bindings->m_AdditiveHumanPose);
    if (GenericCurveBinding* curves = bindings->m_CurveBinding)
    {
        allocator.Deallocate(curves->m_Targets);
        DestroyStreamedClipMemory(curves->m_StreamedCache, allocator);
        allocator.Deallocate(curves);
    }
    allocator.Deallocate(bindings);
}

// ------------------------------------------------------------ poses and masks
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, KinemoAllocator& allocator)
{
    // A null or empty skeleton gives a valid pose with a count of 0. Null is returned only when an
    // allocation fails, so callers can treat null as an error.
    SkeletonPose* pose = KinemoNewRecords<SkeletonPose>(&allocator, 1);
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = RuntimeNodeCount(skeleton);
    if (!RuntimeNewArray(allocator, pose->m_Count, pose->m_X))
    {
        allocator.Deallocate(pose);
        return nullptr;
    }
    return pose;
}

// Makes a mask that owns a copy of the elements, so the source may be temporary. The source must
// hold at least count elements; with count 0 it is never read.
SkeletonMask* CreateSkeletonMask(UInt32 count, const SkeletonMaskElement* elements, KinemoAllocator& allocator)
{
    SkeletonMask* mask = KinemoNewRecords<SkeletonMask>(&allocator, 1);
    if (mask == nullptr)
        return nullptr;
    mask->m_Count = count;
    if (!RuntimeNewArray(allocator, count, mask->m_Data))
    {
        allocator.Deallocate(mask);
        return nullptr;
    }
    for (UInt32 i = 0; i < count; ++i)
        mask->m_Data[i] = elements[i];
    return mask;
}

// Frees a mask whose elements are a separate allocation, as CreateSkeletonMask makes them. A mask
// inside a constant's arena does not belong here.
void DestroySkeletonMask(SkeletonMask* mask, KinemoAllocator& allocator)
{
    if (mask == nullptr)
        return;
    allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

// Connects the clip's transform curves to skeleton nodes and returns whether any of them drives a
// node listed in the avatar's human index array. False is also returned when there is nothing to
// bind. Needs bindings made by CreateClipBindings, whose m_Targets it writes.
bool BindClipTransformCurves(const ClipMuscleConstant& clip, const AvatarConstant& avatar, ClipBindings& bindings)
{
    GenericCurveBinding* curves = bindings.m_CurveBinding;
    if (clip.m_Clip.IsNull() || clip.m_Clip->m_Binding.IsNull() || curves == nullptr || curves->m_Targets == nullptr)
        return false;
    const ValueArrayConstant& values = *clip.m_Clip->m_Binding;
    const Skeleton* skeleton = avatar.m_Skeleton.Get();
    const SInt32* human = avatar.m_HumanSkeletonIndexArray.Get();
    const UInt32 humanCount = human != nullptr ? avatar.m_HumanSkeletonIndexCount : 0;
    // Curve c is described by value c, so the loop is limited to the shorter of the two arrays.
    const UInt32 count = std::min(curves->m_Count, values.m_ValueArray.IsNull() ? 0u : values.m_Count);
    bool drivesHuman = false;
    for (UInt32 c = 0; c < count; ++c)
    {
        const ValueConstant& value = values.m_ValueArray[c];
        const int component = GraphConstantTransformComponent(value.m_TypeID);
        // Values that are not transform components, and those whose node is not found, leave the
        // target at its default. The curve keeps its position, so later targets do not shift.
        if (component < 0)
            continue;
        // An ID of 0 means node 0 and is not searched for. Other IDs are looked up in the
        // skeleton.
        const int node = value.m_ID == 0 ? 0 : FindSkeletonNodeIndex(skeleton, value.m_ID);
        if (node < 0)
            continue;
        curves->m_Targets[c] = CurveTargetBinding{node, component};
        // Once true the flag stays true, and the search is skipped for the remaining curves.
        // Without a human array the range is empty and find returns its end, so the flag stays
        // false.
        drivesHuman = drivesHuman || std::find(human, human + humanCount, node) != human + humanCount;
    }
    return drivesHuman;
}

// Marks the controller parameters that the clip's additional curves match by ID. Flags are only
// ever set here, so calls for several clips accumulate in the same memory.
void FlagCurveDrivenParameters(const ClipMuscleConstant& clip, const ValueArrayConstant* controllerValues, ControllerMemory& memory)
{
    if (clip.m_Clip.IsNull() || clip.m_Clip->m_Binding.IsNull() || clip.m_AdditionalCurveIndexArray.IsNull() || memory.m_IsAdditionalArray.IsNull())
        return;
    const ValueArrayConstant& binding = *clip.m_Clip->m_Binding;
    const UInt32 bindingCount = binding.m_ValueArray.IsNull() ? 0 : binding.m_Count;
    for (UInt32 k = 0; k < clip.m_AdditionalCurveIndexCount; ++k)
    {
        // The entry is an index into the clip's binding. Negative and too large indices are
        // skipped before they are used.
        const SInt32 curve = clip.m_AdditionalCurveIndexArray[k];
        if (curve < 0 || UInt32(curve) >= bindingCount)
            continue;
        const int i = FindValueIndex(controllerValues, binding.m_ValueArray[curve].m_ID);
        // The found index refers to the controller's values, while the flag array belongs to the
        // memory, so it is checked against the memory's own count too.
        if (i >= 0 && UInt32(i) < memory.m_AdditionalCount)
            memory.m_IsAdditionalArray[i] = true;
    }
}

// Turns a layer's stored mask, whose elements name nodes by ID, into one that uses node indices of
// this skeleton. The result belongs to the caller, and once stored in m_LayerSkeletonMask it is
// freed by DestroyControllerMemory.
SkeletonMask* CreateLayerSkeletonMask(const Skeleton* skeleton, const SkeletonMask& mask, KinemoAllocator& allocator)
{
    const UInt32 count = mask.m_Data.IsNull() ? 0 : mask.m_Count;
    if (count == 0)
        return nullptr;
    dynamic_array<SkeletonMaskElement> collected(kMemAnimationTemp);
    // Sized for the case that every element matches. The contents are not initialised, which is
    // fine because only the first n entries, all written below, are read.
    if (!collected.resize_uninitialized(count))
        return nullptr;
    UInt32 n = 0;
    bool allFull = true;
    for (UInt32 i = 0; i < count; ++i)
    {
        const SkeletonMaskElement& element = mask.m_Data[i];
        // As in BindClipTransformCurves, 0 stands for node 0 without a search.
        const int node = element.m_Index == 0 ? 0 : FindSkeletonNodeIndex(skeleton, element.m_Index);
        if (node < 0)
            continue;
        // Elements without a matching node are dropped and the rest move up, so the result can be
        // shorter than the stored mask. The meaning of m_Index changes here from ID to node index.
        collected[n++] = SkeletonMaskElement{UInt32(node), element.m_Weight};
        allFull = allFull && element.m_Weight >= 1.0f;
    }
    const UInt32 nodes = skeleton != nullptr ? skeleton->m_Count : 0;
    // No mask is made when nothing matched or when all nodes are at full weight. On a skeleton of
    // 3 nodes, three matches of weight 1 give null, the same with one weight of 0.5 give a mask of
    // 3, and two matches give a mask of 2.
    return n == 0 || (n == nodes && allFull) ? nullptr : CreateSkeletonMask(n, collected.data(), allocator);
}

void FreeKinemoBlock(void* block, KinemoAllocator& allocator) { allocator.Deallocate(block); }
