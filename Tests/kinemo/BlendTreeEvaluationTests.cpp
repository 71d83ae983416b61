// Blend trees: the four weighting algorithms on hand-chosen children and pair data with
// hand-computed weights, the leaf list (reverse leaves, durations, an empty blend, its capacity)
// and parameters read through the tree's value constant.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/kinemo/BlendTreeEvaluation.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ValueArrayOperations.h"

namespace BlendTreeEvaluationTests
{
// One record serves all blend types: threshold for the 1D blend, position for the 2D ones,
// magnitude for the blend by direction. A negative duration stands for a clip played in reverse.
struct ChildSpec
{
    float threshold;
    Vector2f position;
    float magnitude;
    float duration;
};

// A root of the given type over leaf children 1..n (clip IDs 100 + i), parameters "x" (ID 1) and
// "y" (ID 2) in the tree's value constant, with its scratch, values and leaf list.
class BlendTreeFixture
{
public:
    BlendTreeFixture(UInt32 type, const std::vector<ChildSpec>& children, UInt32 capacity = 8)
    {
        const UInt32 n = UInt32(children.size());
        tree = New<BlendTreeConstant>();
        Resize(tree->m_NodeCount, tree->m_NodeArray, n + 1);
        BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>();
        root->m_BlendType = type;
        root->m_BlendEventID = 1;
        root->m_BlendEventYID = 2;
        Resize(root->m_ChildCount, root->m_ChildIndices, n);
        // The 1D and the 2D data are both filled whatever the type is, so one constructor serves
        // every test. Neighbour lists and pair data stay unset here; freeform tests add them with
        // AllNeighbours and SetPair before they evaluate.
        Blend1dDataConstant* data1 = New<Blend1dDataConstant>();
        Resize(data1->m_ChildCount, data1->m_ChildThresholdArray, n);
        data2 = New<Blend2dDataConstant>();
        Resize(data2->m_ChildCount, data2->m_ChildPositionArray, n);
        Resize(data2->m_ChildMagnitudeCount, data2->m_ChildMagnitudeArray, n);
        // A full n x n table, one entry for each ordered pair, because the vector from i to j
        // differs from the one from j to i.
        Resize(data2->m_ChildPairVectorCount, data2->m_ChildPairVectorArray, n * n);
        Resize(data2->m_ChildPairAvgMagInvCount, data2->m_ChildPairAvgMagInvArray, n * n);
        Resize(data2->m_ChildNeighborListCount, data2->m_ChildNeighborListArray, n);
        root->m_Blend1dData.Set(data1);
        root->m_Blend2dData.Set(data2);
        tree->m_NodeArray[0].Set(root);
        for (UInt32 i = 0; i < n; ++i)
        {
            // Child indices count nodes of the tree, and node 0 is the root, so child i is node i
            // + 1.
            root->m_ChildIndices[i] = i + 1;
            data1->m_ChildThresholdArray[i] = children[i].threshold;
            data2->m_ChildPositionArray[i] = children[i].position;
            data2->m_ChildMagnitudeArray[i] = children[i].magnitude;
            BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>();
            leaf->m_ClipID = 100 + i;
            leaf->m_Duration = children[i].duration;
            // Offset and mirror differ between the leaves, so a list entry filled from the wrong
            // node is noticed: child 1 has 0.125 and is the only mirrored one.
            leaf->m_CycleOffset = 0.125f * float(i);
            leaf->m_Mirror = i == 1;
            tree->m_NodeArray[i + 1].Set(leaf);
        }
        ValueArrayConstant* parameters = New<ValueArrayConstant>();
        Resize(parameters->m_Count, parameters->m_ValueArray, 2);
        // The first number is the ID that the root's event IDs refer to, the last the index among
        // the values of that type. "x" is therefore float 0 and "y" float 1, the slots Evaluate
        // writes.
        parameters->m_ValueArray[0] = {1, 0, kKinemoFloatType, 0};
        parameters->m_ValueArray[1] = {2, 0, kKinemoFloatType, 1};
        tree->m_BlendEventArrayConstant.Set(parameters);
        // The value array is laid out from the parameter list, so the list has to be complete
        // before this call.
        values.m_Values = CreateValueArray(parameters, arena);
        leafStorage.resize(capacity);
        // The list and the scratch hold raw pointers into the vectors. They stay valid because
        // each vector gets its final size before its data() is taken and is not resized later.
        list.m_Leaves = leafStorage.data();
        list.m_Capacity = capacity;
        nodeWeights.resize(n + 1);
        childWeights.resize(n + 1);
        pairs.resize(2 * (n + 1));
        scratch.m_NodeCount = n + 1;
        scratch.m_NodeWeights = nodeWeights.data();
        scratch.m_ChildWeights = childWeights.data();
        scratch.m_Pairs = pairs.data();
    }
    ~BlendTreeFixture() { DestroyValueArray(values.m_Values, arena); }

    // Every child its neighbour list of all other children.
    void AllNeighbours()
    {
        const UInt32 n = data2->m_ChildCount;
        for (UInt32 i = 0; i < n; ++i)
        {
            MotionNeighborList& list = data2->m_ChildNeighborListArray[i];
            // A child is not its own neighbour, so the list has n - 1 entries; k advances only
            // when j is taken, which leaves no gap at i.
            Resize(list.m_Count, list.m_NeighborArray, n - 1);
            for (UInt32 j = 0, k = 0; j < n; ++j)
                if (j != i)
                    list.m_NeighborArray[k++] = j;
        }
    }
    // v leads from child i to child j. The index is i + j * n: with two children the pair (0, 1)
    // is entry 2 and the pair (1, 0) entry 1.
    void SetPair(UInt32 i, UInt32 j, Vector2f v, float a)
    {
        const UInt32 n = data2->m_ChildCount;
        data2->m_ChildPairVectorArray[i + j * n] = v;
        data2->m_ChildPairAvgMagInvArray[i + j * n] = a;
    }

    // The weights of the leaves 100.. after evaluating at (x, y), 0 for unlisted leaves.
    std::vector<float> Evaluate(float x, float y)
    {
        values.m_Values->m_FloatValues[0] = x;
        values.m_Values->m_FloatValues[1] = y;
        EvaluateBlendTree(*tree, values, list, scratch);
        std::vector<float> weights(data2->m_ChildCount, 0.0f);
        // Walks the whole capacity and sorts the weights by clip ID, so the order of the list does
        // not matter. Unused entries have the ID -1 and are passed over by the test for 100.
        for (UInt32 i = 0; i < list.m_Capacity; ++i)
            if (list.m_Leaves[i].m_ClipID >= 100)
                weights[size_t(list.m_Leaves[i].m_ClipID - 100)] = list.m_Leaves[i].m_Weight;
        return weights;
    }

    template<class T>
    T* New()
    {
        return KinemoNewRecords<T>(&arena, 1);
    }
    template<class T>
    void Resize(UInt32& count, OffsetPtr<T>& data, UInt32 n)
    {
        // ASSERT_TRUE returns from the function it stands in, which therefore has to return void.
        // A failure ends Resize and not its caller.
        ASSERT_TRUE(OffsetPtrArray<T>(count, data, &arena).Resize(n));
    }

    KinemoBlockArenaAdapter arena{4096};
    BlendTreeConstant* tree = nullptr;
    Blend2dDataConstant* data2 = nullptr;
    BlendTreeValues values;
    BlendTreeLeafList list;
    BlendTreeNodeWeights scratch;
    std::vector<BlendTreeLeaf> leafStorage;
    std::vector<float> nodeWeights, childWeights, pairs;
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // Fatal, because the loop below indexes expected by the size of actual.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", child " << i;
}

ChildSpec Threshold(float t, float duration = 1.0f) { return {t, Vector2f(0.0f, 0.0f), 0.0f, duration}; }
ChildSpec At(float x, float y, float magnitude = 0.0f) { return {0.0f, Vector2f(x, y), magnitude, 1.0f}; }

TEST(BlendTreeEvaluation, OneDimensionalThresholdsWeighTheTwoChildrenAroundTheParameter)
{
    const struct
    {
        std::vector<float> thresholds;
        float x;
        // At 1.5, halfway between the thresholds 1 and 2, both neighbours get 0.5. Below the first
        // and above the last threshold the end child takes the full weight, with no extrapolation.
        std::vector<float> expected;
    } cases[] = {
        {{0.0f, 1.0f, 2.0f}, 1.5f, {0.0f, 0.5f, 0.5f}},
        {{0.0f, 1.0f, 2.0f}, -3.0f, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0f, 2.0f}, 7.0f, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 2.0f}, 1.0f, {0.0f, 1.0f, 0.0f}},
        // Equal thresholds at the parameter: the later child takes the weight.
        {{0.0f, 1.0f, 1.0f, 2.0f}, 1.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        std::vector<ChildSpec> children;
        for (float t : c.thresholds)
            children.push_back(Threshold(t));
        BlendTreeFixture fixture(kBlendTreeSimple1D, children);
        ExpectWeights(fixture.Evaluate(c.x, 0.0f), c.expected, "1D");
    }
}

TEST(BlendTreeEvaluation, DirectionalBlendsSolveBetweenTheTwoNearestChildrenAndShareTheRest)
{
    const std::vector<ChildSpec> withCentre = {At(1, 0), At(0, 1), At(-1, 0), At(0, -1), At(0, 0)};
    const std::vector<ChildSpec> ring = {At(1, 0), At(0, 1), At(-1, 0), At(0, -1)};
    const struct
    {
        const std::vector<ChildSpec>* children;
        float x, y;
        // The input is written as a sum of its two nearest children. (0.25, 0.25) on the ring is
        // 0.25 of each, which leaves 0.5; without a centre child all four share that, 0.125 each,
        // so the near ones reach 0.375. With a centre child the rest goes there: (0.25, 0) leaves
        // it 0.75.
        std::vector<float> expected;
    } cases[] = {
        {&withCentre, 0.5f, 0.5f, {0.5f, 0.5f, 0.0f, 0.0f, 0.0f}},
        {&withCentre, 0.25f, 0.0f, {0.25f, 0.0f, 0.0f, 0.0f, 0.75f}},
        {&withCentre, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
        {&ring, 0.25f, 0.25f, {0.375f, 0.375f, 0.125f, 0.125f}},
        {&ring, 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}},
        // Beyond the ring the two weights are scaled to sum 1.
        {&ring, 2.0f, 2.0f, {0.5f, 0.5f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        BlendTreeFixture fixture(kBlendTreeSimpleDirectional2D, *c.children);
        ExpectWeights(fixture.Evaluate(c.x, c.y), c.expected, "directional");
    }
    // With more than one child at the origin no single centre can take the rest, and the result is
    // no weight at all, even though the input lies on the way to child 0.
    BlendTreeFixture twoCentres(kBlendTreeSimpleDirectional2D, {At(1, 0), At(0, 0), At(0, 0)});
    ExpectWeights(twoCentres.Evaluate(0.5f, 0.0f), {0.0f, 0.0f, 0.0f}, "two children at the origin");
    // An empty blend reports duration 1 and not the weighted sum, which would be 0.
    EXPECT_EQ(twoCentres.list.m_Duration, 1.0f);
}

TEST(BlendTreeEvaluation, FreeformBlendsFollowTheirPairBandsAndAnAllZeroBlendListsNothing)
{
    // By position: children at 0 and 1 on x, each the other's neighbour, bands along x.
    BlendTreeFixture cartesian(kBlendTreeFreeformCartesian2D, {At(0, 0), At(1, 0)});
    cartesian.AllNeighbours();
    // A child's weight is 1 less how far the input has moved along the vector to its neighbour. At
    // x = 0.25 child 0 gets 1 - 0.25 = 0.75, and child 1, seen from x = 1, gets 1 - 0.75 = 0.25.
    cartesian.SetPair(0, 1, Vector2f(1, 0), 1.0f);
    cartesian.SetPair(1, 0, Vector2f(-1, 0), 1.0f);
    ExpectWeights(cartesian.Evaluate(0.25f, 0.0f), {0.75f, 0.25f}, "by position");
    // Bands that every child's weight falls below: no leaf and duration 1.
    cartesian.SetPair(1, 0, Vector2f(1, 0), 1.0f);
    // Both vectors now point along +x. From child 0 the input is 5 along it and from child 1 it is
    // 4, so 1 - 5 and 1 - 4 both fall below zero.
    ExpectWeights(cartesian.Evaluate(5.0f, 5.0f), {0.0f, 0.0f}, "no weight");
    EXPECT_EQ(cartesian.list.m_Duration, 1.0f);
    // The evaluation before this one listed a leaf here, so -1 also shows that each evaluation
    // clears the old entries.
    EXPECT_EQ(cartesian.list.m_Leaves[0].m_ClipID, -1);

    // By direction and magnitude: unit children at 0 and 90 degrees, the input at 30 degrees.
    BlendTreeFixture polar(kBlendTreeFreeformDirectional2D, {At(1, 0, 1.0f), At(0, 1, 1.0f)});
    polar.AllNeighbours();
    // For this type the pair vector holds an angle and a magnitude difference, here 90 degrees in
    // radians and 0. The input has length 1 like both children, so only its angle counts: 30 of 90
    // degrees gives child 1 a third.
    polar.SetPair(0, 1, Vector2f(1.5707964f, 0.0f), 1.0f);
    polar.SetPair(1, 0, Vector2f(-1.5707964f, 0.0f), 1.0f);
    ExpectWeights(polar.Evaluate(std::cos(0.5235988f), std::sin(0.5235988f)), {2.0f / 3.0f, 1.0f / 3.0f}, "by direction");
}

TEST(BlendTreeEvaluation, TheLeafListCarriesReverseLeavesAndDurationsAndNeverPassesItsCapacity)
{
    BlendTreeFixture fixture(kBlendTreeSimple1D, {Threshold(0.0f, 3.0f), Threshold(1.0f, -2.0f)});
    fixture.Evaluate(0.75f, 0.0f);
    const BlendTreeLeaf& first = fixture.list.m_Leaves[0];
    const BlendTreeLeaf& second = fixture.list.m_Leaves[1];
    EXPECT_EQ(first.m_ClipID, 100);
    EXPECT_FALSE(first.m_Reverse);
    EXPECT_EQ(second.m_ClipID, 101);
    EXPECT_TRUE(second.m_Reverse) << "a negative duration plays reversed";
    EXPECT_TRUE(second.m_Mirror);
    EXPECT_EQ(second.m_CycleOffset, 0.125f);
    // The weights at 0.75 are 0.25 and 0.75, and the reversed clip counts with its length 2: 0.75
    // + 1.5 = 2.25. Taking the signed -2 would give -0.75.
    EXPECT_FLOAT_EQ(fixture.list.m_Duration, 0.25f * 3.0f + 0.75f * 2.0f);
    EXPECT_EQ(fixture.list.m_Leaves[2].m_ClipID, -1);

    // Both children have weight 0.5 here, but the list and the storage behind it have room for one
    // leaf, so a second write would run past the vector's end.
    BlendTreeFixture narrow(kBlendTreeSimple1D, {Threshold(0.0f), Threshold(1.0f)}, 1);
    narrow.Evaluate(0.5f, 0.0f);
    EXPECT_EQ(narrow.list.m_Leaves[0].m_ClipID, 100) << "only the first leaf fits";
}

TEST(BlendTreeEvaluation, AParameterMissingFromTheTreeOrNotAFloatReadsZero)
{
    BlendTreeFixture fixture(kBlendTreeSimple1D, {Threshold(0.0f), Threshold(1.0f)});
    // No parameter has ID 77. The input is 1, which would give all weight to the second child if
    // it were read; a zero gives it to the first, so the two cases cannot be confused.
    fixture.tree->m_NodeArray[0]->m_BlendEventID = 77;
    ExpectWeights(fixture.Evaluate(1.0f, 0.0f), {1.0f, 0.0f}, "missing");
    // The ID is put back first, so that the next check depends on the parameter's type alone.
    fixture.tree->m_NodeArray[0]->m_BlendEventID = 1;
    fixture.tree->m_BlendEventArrayConstant->m_ValueArray[0].m_Type = kKinemoIntType;
    // The tree has only two float values, so index 40 lies outside them. The type has to be tested
    // before the index is used.
    fixture.tree->m_BlendEventArrayConstant->m_ValueArray[0].m_Index = 40;
    ExpectWeights(fixture.Evaluate(1.0f, 0.0f), {1.0f, 0.0f}, "an int parameter");
}
}  // namespace BlendTreeEvaluationTests
