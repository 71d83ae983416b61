// The controller constant records: fields an older stored layout lacks keep the records' initial
// values, the type tree's names, marks and versions, the full records written for null pointers,
// agreement of the three readers on a builder-made controller, and the check that refuses stored
// indices the evaluation could not follow.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ControllerConstant.h"
#include "Runtime/kinemo/NameHashing.h"
#include "Tests/kinemo/KinemoRecordTestSupport.h"
#include "Tools/KinemoBuilders/ControllerBuilder.h"

namespace ControllerConstantTests
{
// Older stored layouts: the running records without the fields named in their names.
struct ConditionWithoutMode
{
    // The values 7 and 2.5 are written from this record and looked for again in the running one,
    // so they must differ from what the running record starts with.
    UInt32 m_EventID = 7;
    float m_EventThreshold = 2.5f;
    float m_ExitTime = 0.0f;
    // The older layout answers with the running record's type name, so the stored tree and the
    // reader differ in their field list and not in the name of the record.
    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// Two fields are left out at once, one a float and one a bool, so the test covers both kinds in a
// single read.
struct StateWithoutSpeedAndFootIK
{
    UInt32 m_ID = 99;
    bool m_Loop = true;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Loop, "m_Loop");
        // The bool takes one byte; the alignment after it pads the stream to the next word and is
        // marked in the tree as well, so tree and bytes have to be made from the same Transfer.
        transfer.Align();
    }
};

// Besides lacking the clip ID, this layout states version 1, while the running node states 2, so
// its read also crosses a version step.
struct NodeWithoutClipID
{
    UInt32 m_BlendType = 0;
    float m_Duration = 3.0f;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_Duration, "m_Duration");
    }
};

// Writes the older record with its own layout and safe-reads it into a new running record.
template<class Old, class New>
New* ReadFromOlder(Old& old, KinemoBlockArenaAdapter& arena)
{
    // The tree and the bytes both come from the old record and so describe each other; only the
    // record that is filled has the running layout.
    TypeTree tree;
    KinemoBuildRecordTree(old, tree, arena);
    const ByteArray bytes = KinemoWriteRecord<false>(old, arena);
    // The new record lies in the caller's arena, so the returned pointer is good for as long as
    // that arena lives. It has its initial values before the read, and a field the tree lacks is
    // expected to stay that way.
    New* record = KinemoNewRecords<New>(&arena, 1);
    EXPECT_TRUE(KinemoSafeReadRecord(*record, tree, bytes, arena));
    return record;
}

// Looks only at the direct children and returns the first match. If none matches it records a
// failure and returns the node itself, so that nested calls such as ChildNamed(ChildNamed(...))
// still have a node to work on.
const TypeTree& ChildNamed(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return child;
    ADD_FAILURE() << "no child " << name;
    return node;
}

// A failed build is recorded but does not stop the test, and the pointer is returned whatever it
// is. Callers therefore check it for null before they use it. The records belong to the given
// allocator and must not outlive it.
ControllerConstant* BuildLocomotion(KinemoAllocator& allocator, BuiltController& built)
{
    std::string error;
    EXPECT_TRUE(BuildControllerConstant(MakeLocomotionControllerDesc(), allocator, built, error)) << error;
    return built.constant;
}

// An arena that refuses every allocation after the first `budget`.
class RationedArena : public KinemoAllocator
{
public:
    // The budget counts calls, not bytes, so a large array costs as much as a single small record.
    explicit RationedArena(int budget) : m_Budget(budget) {}
    virtual ~RationedArena() = default;
    void* Allocate(size_t size, size_t alignment) override
    {
        // The budget is compared before it is lowered: with 2, the calls see 2, 1 and 0, so two
        // succeed and the third gets null. It goes on falling below zero, so a later call is
        // refused too.
        return m_Budget-- > 0 ? m_Arena.Allocate(size, alignment) : nullptr;
    }
    // Single blocks are not given back and do not restore the budget; their memory goes with
    // m_Arena when this object is destroyed.
    void Deallocate(void*) override {}
    void Track(size_t, size_t, size_t, const char*, const char*, int) override {}

private:
    KinemoBlockArenaAdapter m_Arena{4096};
    int m_Budget;
};

// Neither helper checks its index or the pointers it follows, so they are for controllers whose
// build or read has been checked first.
StateMachineConstant& Machine(ControllerConstant& c, UInt32 m) { return *c.m_StateMachineArray[m]; }
StateConstant& State(ControllerConstant& c, UInt32 m, UInt32 s) { return *Machine(c, m).m_StateConstantArray[s]; }
}  // namespace ControllerConstantTests

using namespace ControllerConstantTests;

TEST(ControllerConstant, FieldsMissingFromAnOlderLayoutKeepTheInitialValues)
{
    KinemoBlockArenaAdapter arena(4096);
    ConditionWithoutMode oldCondition;
    const ConditionConstant* condition = ReadFromOlder<ConditionWithoutMode, ConditionConstant>(oldCondition, arena);
    // The mode has no bytes in the old stream, so this value can only come from the initial value
    // of the running record; the next two show that the stored fields were still found.
    EXPECT_EQ(UInt32(kConditionModeIf), condition->m_ConditionMode);
    EXPECT_EQ(7u, condition->m_EventID);
    EXPECT_EQ(2.5f, condition->m_EventThreshold);

    StateWithoutSpeedAndFootIK oldState;
    const StateConstant* state = ReadFromOlder<StateWithoutSpeedAndFootIK, StateConstant>(oldState, arena);
    // Speed 1 and foot IK on are both non-zero, so a reader that cleared absent fields would be
    // noticed here: such a state would stand still at speed 0.
    EXPECT_EQ(1.0f, state->m_Speed);
    EXPECT_TRUE(state->m_IKOnFeet);
    EXPECT_EQ(99u, state->m_ID);
    EXPECT_TRUE(state->m_Loop);

    NodeWithoutClipID oldNode;
    const BlendTreeNodeConstant* node = ReadFromOlder<NodeWithoutClipID, BlendTreeNodeConstant>(oldNode, arena);
    // All bits set is the clip ID of a node that plays no clip. Zero in its place could be taken
    // for the ID of a clip.
    EXPECT_EQ(0xFFFFFFFFu, node->m_ClipID);
    EXPECT_EQ(3.0f, node->m_Duration);
}

TEST(ControllerConstant, TypeTreeCarriesTheStoredNamesMarksAndVersions)
{
    KinemoBlockArenaAdapter arena(4096);
    BlendTreeNodeConstant node;
    TypeTree nodeTree;
    KinemoBuildRecordTree(node, nodeTree, arena);
    // The version is part of the stored tree. A change of the node's SetVersion shows up here and
    // has to be matched by what the readers do with older versions.
    EXPECT_EQ(2, nodeTree.m_Version);
    const TypeTree& blend1d = ChildNamed(nodeTree, "m_Blend1dData");
    EXPECT_EQ("OffsetPtr", blend1d.m_Type);
    // An offset pointer is stored as a node with one child named "data", which carries the type of
    // the record pointed to.
    ASSERT_EQ(1u, blend1d.m_Children.size());
    const TypeTree& data = blend1d.m_Children.front();
    EXPECT_EQ("data", data.m_Name);
    EXPECT_EQ("Blend2dDataConstant", data.m_Type);
    // The 1D data stands under the type name of the 2D record although it has one array where the
    // 2D data has five. The name is part of the stored layout, so correcting it in the record
    // would change the tree.
    ASSERT_EQ(1u, data.m_Children.size());
    EXPECT_EQ("m_ChildThresholdArray", data.m_Children.front().m_Name);
    EXPECT_EQ(5u, ChildNamed(ChildNamed(nodeTree, "m_Blend2dData"), "data").m_Children.size());
    EXPECT_NE(0, nodeTree.m_Children.back().m_MetaFlag & kMetaAlignAfter) << "m_Mirror aligns";

    HumanLayerConstant layer;
    TypeTree layerTree;
    KinemoBuildRecordTree(layer, layerTree, arena);
    // The cast is part of the stored field name, character for character; the enumeration is
    // stored as a plain int.
    EXPECT_EQ("int", ChildNamed(layerTree, "(int&)m_LayerBlendingMode").m_Type);
    const TypeTree& mask = ChildNamed(layerTree, "m_BodyMask");
    EXPECT_EQ("HumanPoseMask", mask.m_Type);
    ASSERT_EQ(2u, mask.m_Children.size());
    EXPECT_EQ("word0", mask.m_Children.front().m_Name);
    EXPECT_EQ("word1", mask.m_Children.back().m_Name);
    EXPECT_EQ(1, layerTree.m_Version);

    // An array of offset pointers: vector / Array / data (OffsetPtr) / data (the record).
    ControllerConstant constant;
    TypeTree rootTree;
    KinemoBuildRecordTree(constant, rootTree, arena);
    // The first child of the vector is its Array node, and the last child of that node describes
    // an element, so front() and back() step past whatever the Array lists before it.
    const TypeTree& layers = ChildNamed(rootTree, "m_HumanLayerArray");
    EXPECT_EQ("vector", layers.m_Type);
    const TypeTree& element = layers.m_Children.front().m_Children.back();
    EXPECT_EQ("OffsetPtr", element.m_Type);
    EXPECT_EQ("HumanLayerConstant", element.m_Children.front().m_Type);
    // A dotted path has to name the "data" child of the offset pointer too;
    // "m_DefaultValues.m_BoolValues" would leave out one level of the tree.
    const TypeTree* bools = FindNodeByFieldPath(rootTree, "m_DefaultValues.data.m_BoolValues");
    ASSERT_NE(nullptr, bools);
    EXPECT_NE(0, bools->m_MetaFlag & kMetaAlignAfter);
}

TEST(ControllerConstant, WritingNullRecordsWritesAndKeepsEmptyOnes)
{
    KinemoBlockArenaAdapter arena(4096);
    ControllerConstant* constant = KinemoNewRecords<ControllerConstant>(&arena, 1);
    // Writing takes the arena because it changes the record: where a pointer is null it creates an
    // empty record and leaves it attached. The result is 2 + 1 + 4 = 7 counts of four bytes each,
    // 28 bytes, all zero.
    const ByteArray bytes = KinemoWriteRecord<false>(*constant, arena);
    // Two empty record arrays, an empty ValueArrayConstant and four empty value arrays.
    ASSERT_EQ(28u, bytes.size());
    for (unsigned char b : bytes)
        EXPECT_EQ(0, b);
    // The pointers were null before the write, so these checks show its side effect: code that
    // tests them for null gets another answer afterwards.
    ASSERT_FALSE(constant->m_DefaultValues.IsNull());
    ASSERT_FALSE(constant->m_Values.IsNull());
    EXPECT_EQ(0u, constant->m_DefaultValues->m_BoolCount);

    BlendTreeNodeConstant* node = KinemoNewRecords<BlendTreeNodeConstant>(&arena, 1);
    // The sum is 3 + 1 + 1 + 5 = 10 words up to the 2D arrays and 4 more from clip ID to mirror,
    // where the mirror flag is padded to a whole word: 14 words, or 56 bytes. A new field in the
    // node changes this number.
    const ByteArray nodeBytes = KinemoWriteRecord<false>(*node, arena);
    ASSERT_FALSE(node->m_Blend2dData.IsNull());
    ASSERT_FALSE(node->m_Blend1dData.IsNull());
    // 3 words, children, one threshold array, five 2D arrays, clip ID, duration, offset, mirror.
    EXPECT_EQ(56u, nodeBytes.size());
}

TEST(ControllerConstant, TheThreeReadersAgreeOnABuiltController)
{
    KinemoBlockArenaAdapter source(4096);
    BuiltController built;
    ControllerConstant* constant = BuildLocomotion(source, built);
    ASSERT_NE(nullptr, constant);
    const char* why = nullptr;
    EXPECT_TRUE(IsValidControllerConstant(*constant, &why)) << why;
    ASSERT_EQ(3u, constant->m_LayerCount);
    // Three layers run on two state machines, so one machine serves two layers, each through its
    // own motion set. Code that counts machines by layers would go wrong with this controller.
    EXPECT_EQ(40u, Machine(*constant, 0).m_StateConstantCount + Machine(*constant, 1).m_StateConstantCount);
    const ByteArray native = KinemoWriteRecord<false>(*constant, source);
    // The same record is written in the other byte order. Swapping moves bytes within a value and
    // adds none, so the sizes must agree.
    const ByteArray swapped = KinemoWriteRecord<true>(*constant, source);
    ASSERT_EQ(native.size(), swapped.size());
    // If both streams were equal, the swapping reader would be tested on unswapped data and its
    // result would prove nothing.
    EXPECT_NE(0, std::memcmp(native.data(), swapped.data(), native.size()));
    TypeTree tree;
    KinemoBuildRecordTree(*constant, tree, source);

    // Each reader starts from an empty root in an arena of its own, so none can find records that
    // an earlier one left behind.
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader == 0 ? "native" : reader == 1 ? "swapped" : "safe");
        KinemoBlockArenaAdapter arena(4096);
        ControllerConstant* back = KinemoNewRecords<ControllerConstant>(&arena, 1);
        // The third reader takes the native bytes together with the tree and looks the fields up
        // by it; the other two follow the running record's own layout and need no tree.
        const bool ok = reader == 0   ? KinemoReadRecord<false>(*back, native, arena)
                        : reader == 1 ? KinemoReadRecord<true>(*back, swapped, arena)
                                      : KinemoSafeReadRecord(*back, tree, native, arena);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(IsValidControllerConstant(*back, &why)) << why;
        // The record tree written again gives the same bytes, so every field came back.
        const ByteArray again = KinemoWriteRecord<false>(*back, arena);
        // The sizes are compared first and end the test if they differ, since memcmp over the
        // native size would otherwise read past a shorter stream.
        ASSERT_EQ(native.size(), again.size());
        EXPECT_EQ(0, std::memcmp(native.data(), again.data(), native.size()));
        // Spot checks against the description: state 2 blends 5 children in 2D (n x n pairs),
        // state 7 plays reversed, the upper-body set of state 3 plays "Wave" as the 2nd leaf of
        // its layer (states 0 and 3 play it), the additive layer's default state is 3.
        const BlendTreeNodeConstant& root = *State(*back, 0, 2).m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(UInt32(kBlendTreeSimpleDirectional2D), root.m_BlendType);
        // Five children give 5 x 5 = 25 pair vectors. This one is an ASSERT because the next line
        // indexes into the 2D data.
        ASSERT_EQ(25u, root.m_Blend2dData->m_ChildPairVectorCount);
        EXPECT_EQ(Vector2f(-1.0f, 0.0f), root.m_Blend2dData->m_ChildPositionArray[2]);
        EXPECT_EQ(-1.0f, State(*back, 0, 7).m_Speed);
        const LeafInfoConstant& wave = State(*back, 0, 3).m_LeafInfoArray[1];
        // The offset counts leaves within the layer: state 0 takes slot 0, states 1 and 2 add none
        // in this motion set, so state 3 starts at slot 1.
        EXPECT_EQ(1u, wave.m_IndexOffset);
        EXPECT_EQ(CRC32OfCString("Wave"), wave.m_IDArray[0]);
        // An index of -1 marks a motion set without a blend tree in this state, so it has to be
        // tested before it is used as an array index.
        EXPECT_EQ(-1, State(*back, 0, 4).m_BlendTreeConstantIndexArray[0]) << "plays nothing";
        EXPECT_EQ(3u, Machine(*back, 1).m_DefaultState);
        EXPECT_EQ(UInt32(kLayerBlendingModeAdditive), UInt32(back->m_HumanLayerArray[2]->m_LayerBlendingMode));
        EXPECT_EQ(2, back->m_DefaultValues->m_IntValues[0]);
        EXPECT_EQ(0.5f, back->m_DefaultValues->m_VectorValues[0].w);
    }
}

TEST(ControllerConstant, LeafOrderAndSlotOffsetsFollowLayersAndStates)
{
    KinemoBlockArenaAdapter arena(4096);
    BuiltController built;
    ControllerConstant* c = BuildLocomotion(arena, built);
    ASSERT_NE(nullptr, c);
    // Walk layer by layer: each state's leaves sit at its offset within the layer's run.
    size_t layerStart = 0;
    // layerStart is where the layer's run begins in the builder's clip list, while the stored
    // offsets start again at 0 in each layer. States with 1, 0 and 3 leaves would have the offsets
    // 0, 1 and 1, and the next state 4.
    for (UInt32 l = 0; l < c->m_LayerCount; ++l)
    {
        const HumanLayerConstant& layer = *c->m_HumanLayerArray[l];
        StateMachineConstant& machine = Machine(*c, layer.m_StateMachineIndex);
        UInt32 expectedOffset = 0;
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            // Layers that share a machine visit the same states but read different leaf infos,
            // chosen by the layer's motion set index.
            const LeafInfoConstant& leaves = machine.m_StateConstantArray[s]->m_LeafInfoArray[layer.m_StateMachineMotionSetIndex];
            EXPECT_EQ(expectedOffset, leaves.m_IndexOffset) << l << " " << s;
            for (UInt32 k = 0; k < leaves.m_Count; ++k)
            {
                const std::string& clip = built.clips[layerStart + leaves.m_IndexOffset + k];
                EXPECT_EQ(CRC32OfCString(clip.c_str()), leaves.m_IDArray[k]);
                EXPECT_EQ(clip, built.tos[leaves.m_IDArray[k]]);
            }
            expectedOffset += leaves.m_Count;
        }
        layerStart += expectedOffset;
    }
    // The runs of the layers together fill the clip list exactly, so no clip is left without a
    // slot or counted in two layers.
    EXPECT_EQ(built.clips.size(), layerStart);
    EXPECT_EQ("Base Layer", built.tos[c->m_HumanLayerArray[0]->m_Binding]);
}

TEST(ControllerConstant, TheCheckRefusesIndicesTheEvaluationCannotFollow)
{
    // Each case pairs one change to a good controller with a piece of the text that the check must
    // report, so a refusal for another reason does not pass.
    struct Case
    {
        const char* what;
        std::function<void(ControllerConstant&)> damage;
    };
    // Many values lie just outside their range: machine 2 of two, state 20 of twenty, neighbour 5
    // of five children. A blend tree index of -2 is refused because only -1 stands for "none", and
    // a child index of 0 would lead back to the root and make a walk of the tree endless.
    const Case cases[] = {
        {"machine", [](ControllerConstant& c) { c.m_HumanLayerArray[0]->m_StateMachineIndex = 2; }},
        {"motion set", [](ControllerConstant& c) { c.m_HumanLayerArray[2]->m_StateMachineMotionSetIndex = 1; }},
        {"does not exist", [](ControllerConstant& c) { State(c, 0, 5).m_TransitionConstantArray[0]->m_DestinationState = 20; }},
        {"does not exist", [](ControllerConstant& c) { Machine(c, 0).m_AnyStateTransitionConstantArray[0]->m_DestinationState = 40; }},
        {"default state", [](ControllerConstant& c) { Machine(c, 1).m_DefaultState = 20; }},
        {"blend tree index", [](ControllerConstant& c) { State(c, 0, 0).m_BlendTreeConstantIndexArray[0] = 2; }},
        {"blend tree index", [](ControllerConstant& c) { State(c, 0, 0).m_BlendTreeConstantIndexArray[1] = -2; }},
        {"clip slots", [](ControllerConstant& c) { State(c, 1, 19).m_LeafInfoArray[0].m_IndexOffset = 19; }},
        {"after its node", [](ControllerConstant& c) { State(c, 0, 1).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 0; }},
        {"after its node", [](ControllerConstant& c) { State(c, 0, 1).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[2] = 4; }},
        {"blend data", [](ControllerConstant& c) { State(c, 0, 1).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend1dData->m_ChildCount = 2; }},
        {"blend data", [](ControllerConstant& c) { State(c, 0, 2).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData->m_ChildPairAvgMagInvCount = 5; }},
        {"blend data", [](ControllerConstant& c) { State(c, 0, 2).m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_Blend2dData->m_ChildNeighborListArray[4].m_NeighborArray[0] = 5; }},
        {"parameter index", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 3; }},
        {"blend parameter", [](ControllerConstant& c) { State(c, 0, 1).m_BlendTreeConstantArray[0]->m_BlendEventArrayConstant->m_ValueArray[0].m_Index = 1; }},
        {"default values", [](ControllerConstant& c) { c.m_DefaultValues->m_FloatCount = 2; }},
        {"missing", [](ControllerConstant& c) { c.m_StateMachineArray[1].Set(nullptr); }},
        {"lacks a condition", [](ControllerConstant& c) { State(c, 1, 0).m_TransitionConstantArray[0]->m_ConditionConstantArray[0].Set(nullptr); }},
        {"too many transitions", [](ControllerConstant& c) { State(c, 1, 0).m_TransitionConstantCount = kAnyStateTransitionIdBase; }},
    };
    for (const Case& test : cases)
    {
        // The damage stays in the records, so each case builds a controller of its own; in a
        // shared one an earlier fault could be reported in place of the one meant.
        KinemoBlockArenaAdapter arena(4096);
        BuiltController built;
        ControllerConstant* c = BuildLocomotion(arena, built);
        ASSERT_NE(nullptr, c);
        test.damage(*c);
        const char* why = nullptr;
        EXPECT_FALSE(IsValidControllerConstant(*c, &why)) << test.what;
        // The reason has to be set before it is turned into a std::string, which must not be made
        // from a null pointer.
        ASSERT_NE(nullptr, why);
        EXPECT_NE(std::string::npos, std::string(why).find(test.what)) << why;
    }
}

TEST(ControllerConstant, AStateWhosePerMotionSetArraysDifferInCountFailsItsRead)
{
    KinemoBlockArenaAdapter arena(4096);
    // No transitions; two blend-tree indices but one leaf info; no blend trees; the scalars.
    const ByteArray bytes = KinemoWordBytes({0, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, 0, 5, 6, 0x3F800000u, 0, 0x00000101u});
    // The motion set count of 2 from the indices meets a leaf info count of 1. Accepting either
    // would leave one array shorter than the count by which it is indexed.
    StateConstant* state = KinemoNewRecords<StateConstant>(&arena, 1);
    EXPECT_FALSE(KinemoReadRecord<false>(*state, bytes, arena));
    // The same layout with equal counts reads.
    const ByteArray equal = KinemoWordBytes({0, 1, 0xFFFFFFFFu, 1, 0, 0, 0, 5, 6, 0x3F800000u, 0, 0x00000101u});
    StateConstant* fine = KinemoNewRecords<StateConstant>(&arena, 1);
    EXPECT_TRUE(KinemoReadRecord<false>(*fine, equal, arena));
    // Both arrays give the length 1, and that is the motion set count. In the last word 0x00000101
    // the two lowest bytes are 1 and the third is 0, which gives foot IK and loop on and mirror
    // off; 0x3F800000 is the float 1.
    EXPECT_EQ(1u, fine->m_MotionSetCount);
    EXPECT_EQ(5u, fine->m_ID);
    EXPECT_TRUE(fine->m_IKOnFeet && fine->m_Loop && !fine->m_Mirror);
}

TEST(ControllerConstant, AFailedAllocationFailsTheRead)
{
    KinemoBlockArenaAdapter source(4096);
    BuiltController built;
    ControllerConstant* constant = BuildLocomotion(source, built);
    ASSERT_NE(nullptr, constant);
    const ByteArray native = KinemoWriteRecord<false>(*constant, source);
    TypeTree tree;
    KinemoBuildRecordTree(*constant, tree, source);
    // Budgets from none to more than the read needs: every short one fails the read.
    int needed = -1;
    // The steps of 37 keep the number of reads small. The loop ends at the first multiple that
    // suffices, so `needed` is an upper bound of the allocations and not their exact number.
    for (int budget = 0; budget < 4000 && needed < 0; budget += 37)
    {
        // Each reader spends a budget of its own; from a shared one the second reader would get
        // only what the first had left.
        RationedArena streamed(budget), safe(budget);
        ControllerConstant a, b;
        const bool readStreamed = KinemoReadRecord<false>(a, native, streamed);
        const bool readSafe = KinemoSafeReadRecord(b, tree, native, safe);
        // Both readers must fail or succeed together at each budget tried, so a failed allocation
        // that only one of them overlooks is caught here.
        EXPECT_EQ(readStreamed, readSafe) << budget;
        if (readStreamed)
        {
            needed = budget;
            const char* why = nullptr;
            EXPECT_TRUE(IsValidControllerConstant(a, &why)) << why;
        }
    }
    // A value of -1 means that no budget tried was enough, and 0 would mean that a read succeeded
    // without any memory; both fail the test.
    EXPECT_GT(needed, 0) << "some budget suffices";
}
