// Damaged stored controllers: the filled controller's stored form, damaged, is fed through both
// readers; every kept constant passed the check, and every index of it is followed here as the
// evaluation would, so AddressSanitizer runs catch a constant that leads off its data. Each
// rejected constant is logged once.
#include "Tests/Animation/ControllerTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace StoredControllerFuzzTests
{
// Returns the total since the capture began, not the number for one copy, so the caller subtracts
// what it had already seen.
int CountControllerRejections(const LogCapture& log)
{
    int n = 0;
    for (const CapturedLine& line : log.Lines())
        n += line.text.find("has a damaged controller constant") != std::string::npos;
    return n;
}

// Touches every record and index the evaluation follows; returns a sum so nothing is skipped.
UInt64 WalkConstant(const ControllerConstant& c)
{
    // The value itself has no meaning, and unsigned wraparound is harmless here. It only makes
    // each read count towards a result.
    UInt64 sum = 0;
    for (UInt32 l = 0; l < c.m_LayerCount; ++l)
    {
        const HumanLayerConstant& layer = *c.m_HumanLayerArray[l];
        // Indices are followed without a bounds test. The walk may therefore only be given a
        // constant that passed the check, and an index the check let through wrongly shows up as a
        // bad read.
        const StateMachineConstant& machine = *c.m_StateMachineArray[layer.m_StateMachineIndex];
        // A machine without states has no default state to follow, whatever its index says.
        if (machine.m_StateConstantCount != 0)
            sum += machine.m_StateConstantArray[machine.m_DefaultState]->m_ID;
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            // The layer's motion set picks the entry used in each state of the machine, for the
            // leaf infos and for the blend tree index alike.
            const UInt32 set = layer.m_StateMachineMotionSetIndex;
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[set];
            for (UInt32 k = 0; k < leaves.m_Count; ++k)
                sum += leaves.m_IDArray[k] + leaves.m_IndexOffset;
            const SInt32 treeIndex = state.m_BlendTreeConstantIndexArray[set];
            // A negative index means that the state has no blend tree for this motion set.
            if (treeIndex >= 0)
            {
                const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[treeIndex];
                for (UInt32 n = 0; n < tree.m_NodeCount; ++n)
                {
                    const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
                    // Child indices point into the same tree's node array. Each is followed one
                    // level only, while the outer loop visits all nodes, so a cycle among the
                    // nodes cannot keep the walk from ending.
                    for (UInt32 ch = 0; ch < node.m_ChildCount; ++ch)
                        sum += tree.m_NodeArray[node.m_ChildIndices[ch]]->m_ClipID;
                    if (node.m_ChildCount != 0 && node.m_BlendType == kBlendTreeSimple1D)
                        sum += UInt64(node.m_Blend1dData->m_ChildThresholdArray[node.m_ChildCount - 1]);
                    if (node.m_ChildCount != 0 && node.m_BlendType >= 1 && node.m_BlendType <= 3)
                    {
                        const Blend2dDataConstant& d = *node.m_Blend2dData;
                        const UInt32 last = node.m_ChildCount - 1;
                        // Touches the final entry of the square table: with 3 children last is 2,
                        // and 2 + 2 * 3 = 8 is the last of 9 entries. An array stored too short is
                        // caught here.
                        sum += UInt64(d.m_ChildPairAvgMagInvArray[last + last * node.m_ChildCount] != 0.0f);
                        sum += UInt64(d.m_ChildPairVectorArray[last * node.m_ChildCount].x != 0.0f);
                        // A neighbour entry is itself a child number, so it is followed on into
                        // the position array.
                        for (UInt32 ch = 0; ch < node.m_ChildCount; ++ch)
                            for (UInt32 k = 0; k < d.m_ChildNeighborListArray[ch].m_Count; ++k)
                                sum += UInt64(d.m_ChildPositionArray[d.m_ChildNeighborListArray[ch].m_NeighborArray[k]].x != 0.0f);
                    }
                }
            }
            for (UInt32 t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const TransitionConstant& transition = *state.m_TransitionConstantArray[t];
                // The destination is an index into the states of the machine that holds the
                // transition, not a state ID.
                sum += machine.m_StateConstantArray[transition.m_DestinationState]->m_ID;
                for (UInt32 k = 0; k < transition.m_ConditionConstantCount; ++k)
                    sum += transition.m_ConditionConstantArray[k]->m_ConditionMode;
            }
        }
    }
    const ValueArrayConstant* values = c.m_Values.Get();
    const ValueArray* defaults = c.m_DefaultValues.Get();
    for (UInt32 v = 0; values != nullptr && v < values->m_Count; ++v)
    {
        // The index counts within the array of the value's own type, so a float and an int value
        // can both have index 0. Other types add nothing.
        const ValueConstant& value = values->m_ValueArray[v];
        if (value.m_Type == kKinemoFloatType)
            sum += UInt64(defaults->m_FloatValues[value.m_Index] != 0.0f);
        else if (value.m_Type == kKinemoIntType)
            sum += UInt64(defaults->m_IntValues[value.m_Index]);
        else if (value.m_Type == kKinemoBoolType)
            sum += defaults->m_BoolValues[value.m_Index];
        else if (value.m_Type == kKinemoVectorType)
            sum += UInt64(defaults->m_VectorValues[value.m_Index].x != 0.0f);
    }
    return sum;
}
}  // namespace StoredControllerFuzzTests

using namespace StoredControllerFuzzTests;

TEST(StoredControllerFuzz, DamagedControllersLoadWithConstantsThatStayInsideTheirData)
{
    // One capture spans all the probes, because the rejection counts are running totals.
    LogCapture log;  // damaged inputs log by design
    int rejectionsSeen = 0, kept = 0;
    AnimatorController* controller = MakeFilledController();
    UInt64 walked = 0;
    ProbeStoredObject(
        *controller,
        [&](Object& o) {
            const int rejections = CountControllerRejections(log);
            // With 5 rejections seen before, a total of 6 passes and 7 fails. The seen total must
            // be updated on each call, or later copies would be charged with earlier rejections.
            EXPECT_LE(rejections - rejectionsSeen, 1) << "a rejected constant is logged once";
            rejectionsSeen = rejections;
            RuntimeAnimatorController& copy = static_cast<RuntimeAnimatorController&>(o);
            copy.StringFromID(0);
            // A copy whose constant was rejected holds none, so there is nothing to walk and it is
            // not counted as kept.
            if (const ControllerConstant* constant = copy.GetConstant())
            {
                const char* why = nullptr;
                // The check is repeated on the loaded constant before the walk, which depends on
                // its result.
                EXPECT_TRUE(IsValidControllerConstant(*constant, &why)) << why;
                walked += WalkConstant(*constant);
                ++kept;
            }
        },
        300, 117);
    // Both outcomes must occur: with no kept copy the walk would never have run, and with no
    // rejection the damage would never have reached the check.
    EXPECT_GT(kept, 0);
    EXPECT_GT(rejectionsSeen, 0);
    EXPECT_NE(0u, walked);
    DestroySingleObject(controller);
}
