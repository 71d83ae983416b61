// Light probes: weights inside a cell against volume ratios, the walk out of the hull into outer
// cells (cubic and quadratic, against a root of the plane condition found by bisection), the
// step back from an outer cell's inner side, the refusals of bad cell data and of the step limit,
// the coefficient replacement, the stored form, and the probes added to a forward light block.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Tests/Camera/LightProbeTestSupport.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

using namespace probetest;

namespace
{
// Result of one lookup. The index goes in as the starting cell and comes back as the cell found,
// or -1 when nothing was found.
struct Lookup
{
    float sh[27];
    int index;
    float weights[4];
    float hull;
};

Lookup Find(const LightProbes& probes, const Vector3f& p, int start = -1, Renderer* renderer = nullptr)
{
    Lookup l;
    // Fill the outputs with a huge float pattern first, so an output the lookup forgets to write
    // cannot pass for the zeros that ExpectNothingFound checks.
    std::memset(&l, 0x7F, sizeof(l));
    // Set after the fill, because the index is also an input. With -1 and a renderer, the walk
    // starts at the cell the renderer remembers.
    l.index = start;
    probes.GetInterpolatedLightProbe(p, renderer, l.sh, l.index, l.weights, l.hull);
    return l;
}

// Barycentric weights of p in the tetrahedron by volume ratios.
std::array<double, 4> VolumeWeights(const LightProbes& probes, const Tetrahedron& cell, const D3& p)
{
    D3 c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = ToD(probes.GetPositions()[size_t(cell.indices[k])]);
    // Signed volume (times six) of the cell. The quotients below have the same sign convention
    // above and below the line, so the winding of the corners does not matter.
    const double total = Det(Sub(c[1], c[0]), Sub(c[2], c[0]), Sub(c[3], c[0]));
    std::array<double, 4> w;
    for (int k = 0; k < 4; ++k)
    {
        D3 d[4] = {c[0], c[1], c[2], c[3]};
        // Putting p in place of corner k gives the volume of the part opposite that corner. The
        // ratio is 1 when p is the corner itself, 0 on the opposite face and negative beyond it.
        d[k] = p;
        w[size_t(k)] = Det(Sub(d[1], d[0]), Sub(d[2], d[0]), Sub(d[3], d[0])) / total;
    }
    return w;
}

// Recomputes the blend from the weights the lookup returned, so it checks only the blending; the
// callers compare the weights themselves with independent values. Pass 4 corners for an inner cell
// and 3 for an outer one, whose indices[3] is a negative marker and must not be used as a probe
// index. The lookup must have found a cell.
void ExpectBlend(const LightProbes& probes, const Lookup& l, int corners, double tolerance)
{
    const Tetrahedron& cell = probes.GetTetrahedra()[size_t(l.index)];
    for (int j = 0; j < 27; ++j)
    {
        double expected = 0;
        for (int k = 0; k < corners; ++k)
            expected += double(l.weights[k]) * probes.GetCoefficients()[size_t(cell.indices[k])].sh[j];
        EXPECT_NEAR(expected, l.sh[j], tolerance) << j;
    }
}

// A failed lookup must overwrite the coefficients and weights with zeros and not just return -1.
// The hull value is left out of the check.
void ExpectNothingFound(const Lookup& l)
{
    EXPECT_EQ(-1, l.index);
    for (float v : l.sh)
        EXPECT_EQ(0.0f, v);
    for (float w : l.weights)
        EXPECT_EQ(0.0f, w);
}
}  // namespace

// Owns one LightProbes object that the tests fill through Baked::ApplyTo. Further objects a test
// creates go into the objects list, which the destructor destroys.
class LightProbesTest : public RendererTest
{
protected:
    LightProbesTest() { probes = NewTestObject<LightProbes>(); }
    ~LightProbesTest() override
    {
        // Detach the settings from the context before the loop destroys them: ForwardProbesTest
        // puts its LightmapSettings into the objects list, and the context would otherwise keep a
        // pointer to a destroyed object.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        for (Object* o : objects)
            DestroySingleObject(o);
        DestroySingleObject(probes);
    }
    LightProbes* probes = nullptr;
    std::vector<Object*> objects;
};

TEST_F(LightProbesTest, WeightsInsideACellAreTheBarycentricsAndBlendFourProbes)
{
    MakeSingleTetrahedronWithHull(false).ApplyTo(*probes);
    const Tetrahedron& cell = probes->GetTetrahedra()[0];
    // Points inside the tetrahedron, so no walk leaves cell 0. For (0.7, 0.6, 0.5): weight 3 is
    // 0.5 / 2 = 0.25, weight 2 is (0.6 - 0.6 x 0.25) / 2 = 0.225, weight 1 is 0.20625 and weight 0
    // is the remaining 0.31875.
    const D3 points[] = {{0.7, 0.6, 0.5}, {0.3, 0.2, 0.1}, {1.2, 0.4, 0.3}, {0.8, 1.1, 0.6}};
    for (const D3& p : points)
    {
        const Lookup l = Find(*probes, Vector3f(float(p.x), float(p.y), float(p.z)));
        ASSERT_EQ(0, l.index);
        const std::array<double, 4> w = VolumeWeights(*probes, cell, p);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(w[size_t(k)], l.weights[k], 1e-5) << k;
            EXPECT_GE(l.weights[k], 0.0f);
        }
        ExpectBlend(*probes, l, 4, 1e-3);
    }
    // A corner of the cell blends that probe's coefficients alone.
    const Lookup corner = Find(*probes, probes->GetPositions()[2]);
    // At corner 2 the blend reduces to 100 x 2 + j, so coefficient 5 must be 205.
    EXPECT_NEAR(1.0f, corner.weights[2], 1e-6);
    EXPECT_NEAR(100 * 2 + 5, corner.sh[5], 1e-3);
}

TEST_F(LightProbesTest, LatticeWalkFindsTheCellFromAnywhereAndStoresItOnTheRenderer)
{
    // 4 x 4 x 4 probes and 27 x 6 = 162 cells. There are no outer cells, so the lookup positions
    // have to stay inside the lattice.
    MakeLattice(3).ApplyTo(*probes);
    TestRenderer* renderer = MakeRenderer("Probed", Vector3f(0, 0, 0), false);
    // Lies in the cube at (2, 0, 1) with fractions (0.3, 0.6, 0.45). The cell is the one whose
    // path steps along y, then z, then x, with probes 18, 22, 38 and 39 and weights 0.4, 0.15,
    // 0.15 and 0.3. Their blend is 27.9, the same as 2.3 + 4 x 0.6 + 16 x 1.45. No two fractions
    // are equal, so the point is on no shared face and the cell is unique.
    const Vector3f p(2.3f, 0.6f, 1.45f);
    const Lookup fromZero = Find(*probes, p, 0);
    // A fatal check, since the index is used to address the cell array right after it.
    ASSERT_GE(fromZero.index, 0);
    const std::array<double, 4> w = VolumeWeights(*probes, probes->GetTetrahedra()[size_t(fromZero.index)], ToD(p));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(w[size_t(k)], fromZero.weights[k], 1e-5);
    // Probe coefficient 0 is 100 x the probe index, and probe index is linear in x, y, z
    // (x + 4y + 16z on this lattice): the blend reproduces that linear function exactly.
    EXPECT_NEAR(100.0 * (2.3 + 4 * 0.6 + 16 * 1.45), fromZero.sh[0], 2e-2);

    // -1 with a renderer starts at its remembered cell and stores the found one.
    renderer->SetLastLightProbeTetIndex(int(probes->GetTetrahedraSize()) - 1);
    // The walk now starts at cell 161, the opposite end of the array from the first lookup, and
    // still has to end in the same cell.
    const Lookup viaRenderer = Find(*probes, p, -1, renderer);
    EXPECT_EQ(fromZero.index, viaRenderer.index);
    EXPECT_EQ(fromZero.index, renderer->GetLastLightProbeTetIndex());
    // A remembered index out of range falls back to cell 0.
    renderer->SetLastLightProbeTetIndex(100000);
    EXPECT_EQ(fromZero.index, Find(*probes, p, -1, renderer).index);
}

TEST_F(LightProbesTest, OutsideTheHullTheOuterCellBlendsItsThreeHullProbes)
{
    // Beyond the face of corners 0, 1, 2 (below z = 0), inside the region swept by its rays.
    const D3 points[] = {{0.8, 0.6, -0.7}, {0.7, 0.5, -0.3}, {0.9, 0.7, -0.45}};
    for (bool quadratic : {false, true})
        for (const D3& p : points)
        {
            SCOPED_TRACE(testing::Message() << (quadratic ? "quadratic " : "cubic ") << p.x << " " << p.y << " " << p.z);
            // Baked again for each point, because the sign of a quadratic cell's rows is chosen
            // from the roots at the reference point. A cubic cell ignores that point.
            MakeSingleTetrahedronWithHull(quadratic, p).ApplyTo(*probes);
            const Tetrahedron& outer = probes->GetTetrahedra()[1];
            ASSERT_EQ(quadratic ? -2 : -1, outer.indices[3]);
            // The push-out s by bisection of the plane condition over [0, 20].
            D3 q[3], r[3];
            // Take the corners in the order the cell stores them. MakeSingleTetrahedronWithHull
            // may swap two corners to turn a face outward, and the returned weights follow the
            // stored order.
            for (int k = 0; k < 3; ++k)
            {
                q[k] = ToD(probes->GetPositions()[size_t(outer.indices[k])]);
                r[k] = ToD(probes->GetHullRays()[size_t(outer.indices[k])]);
            }
            double lo = 0, hi = 20;
            // Bisection needs a sign change between the ends of the interval; without one the loop
            // would close in on a value that is no root.
            ASSERT_LT(PushedPlane(q, r, p, lo) * PushedPlane(q, r, p, hi), 0.0);
            // 200 halvings of an interval of length 20 go far past double precision, so the error
            // left in s is negligible against the 1e-3 tolerance below.
            for (int i = 0; i < 200; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (PushedPlane(q, r, p, lo) * PushedPlane(q, r, p, mid) <= 0 ? hi : lo) = mid;
            }
            const double s = 0.5 * (lo + hi);
            // Barycentrics of p in the pushed triangle by area ratios in 3D.
            const D3 a = Add(q[0], Mul(r[0], s)), b = Add(q[1], Mul(r[1], s)), c = Add(q[2], Mul(r[2], s));
            const D3 n = Cross(Sub(b, a), Sub(c, a));
            // The triangle p, b, c has its cross product along n, as p lies in the plane of a, b,
            // c at this s. Projecting on n and dividing by its squared length gives the signed
            // area ratio, negative when p is beyond edge bc.
            const double w0 = Dot(Cross(Sub(b, p), Sub(c, p)), n) / Dot(n, n);
            const double w1 = Dot(Cross(Sub(c, p), Sub(a, p)), n) / Dot(n, n);
            ASSERT_TRUE(w0 >= 0 && w1 >= 0 && w0 + w1 <= 1) << "the fixture's point lies in the outer cell";

            const Lookup l = Find(*probes, Vector3f(float(p.x), float(p.y), float(p.z)), 0);
            // Starting from cell 0, the weight of corner 3 is negative for these points below z =
            // 0, so the step goes through neighbors[3] of the inner cell, which is cell 1.
            ASSERT_EQ(1, l.index) << "stepped from the inner cell across the hull face";
            // The hull output is the push-out distance s at which the moved triangle passes
            // through the point.
            EXPECT_NEAR(s, l.hull, 1e-3);
            EXPECT_NEAR(w0, l.weights[0], 1e-4);
            EXPECT_NEAR(w1, l.weights[1], 1e-4);
            EXPECT_NEAR(1.0 - w0 - w1, l.weights[2], 1e-4);
            EXPECT_EQ(0.0f, l.weights[3]);
            ExpectBlend(*probes, l, 3, 0.05);
            // Probe 3 (not on the face) takes no part: coefficient 0 (100 x the probe index) is
            // the blend of the three face probes' indices.
            const double faceOnly = 100.0 * (w0 * outer.indices[0] + w1 * outer.indices[1] + (1 - w0 - w1) * outer.indices[2]);
            EXPECT_NEAR(faceOnly, l.sh[0], 0.05);
        }
}

TEST_F(LightProbesTest, TheInnerSideOfAnOuterCellStepsToItsNeighborBehind)
{
    MakeSingleTetrahedronWithHull(false).ApplyTo(*probes);
    const Vector3f inside(0.7f, 0.6f, 0.5f);
    // Cells 1 to 4 are the outer cells over the four faces, and the same inner cell 0 lies behind
    // each of them.
    for (int outer = 1; outer <= 4; ++outer)
    {
        // Started in each outer cell: weights (0, 0, 0, -1) take the walk to neighbors[3].
        const Lookup l = Find(*probes, inside, outer);
        EXPECT_EQ(0, l.index) << outer;
        EXPECT_NEAR(VolumeWeights(*probes, probes->GetTetrahedra()[0], ToD(inside))[0], l.weights[0], 1e-5);
    }
    // Only the outer cell's neighbors[3] is followed: point it at a second copy of the inner cell.
    Baked baked = MakeSingleTetrahedronWithHull(false);
    // The bake has five cells, so the copy becomes cell 5. It contains the same point, so the walk
    // ends there if neighbors[3] of cell 1 was followed, whereas another route would end in cell
    // 0.
    baked.tetrahedra.push_back(baked.tetrahedra[0]);
    baked.tetrahedra[1].neighbors[3] = 5;
    baked.ApplyTo(*probes);
    EXPECT_EQ(5, Find(*probes, inside, 1).index);
}

TEST_F(LightProbesTest, BadCellDataAndTheStepLimitFindNothing)
{
    // In cell 0 this point has weights of about 0.524, 0.421, 0.405 and -0.35. Only corner 3 is
    // negative, so the walk leaves through neighbors[3] and reaches cell 1, which is why the cases
    // below spoil exactly those entries.
    const Vector3f outside(0.8f, 0.6f, -0.7f);
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must stay without captures.
        void (*spoil)(Baked&);
        Vector3f position;
    };
    // The position of each case decides whether the spoiled data is reached: the inside point
    // needs all four probes of cell 0, the outside point needs the link to cell 1 or that cell's
    // corners and rays. Index 4 is the first one past the four probes, and two rays leave corner 2
    // without one.
    const Case cases[] = {
        {"neighbour past the cells", [](Baked& b) { b.tetrahedra[0].neighbors[3] = 99; }, outside},
        {"negative neighbour", [](Baked& b) { b.tetrahedra[0].neighbors[3] = -7; }, outside},
        {"probe index past the probes", [](Baked& b) { b.tetrahedra[0].indices[1] = 4; }, Vector3f(0.7f, 0.6f, 0.5f)},
        {"hull corner past the probes", [](Baked& b) { b.tetrahedra[1].indices[2] = 40; }, outside},
        {"a hull ray missing", [](Baked& b) { b.hullRays.resize_uninitialized(2); }, outside},
        {"one coefficient set short", [](Baked& b) { b.coefficients.resize_uninitialized(3); }, Vector3f(0.7f, 0.6f, 0.5f)},
        // Cells 0 and 1 send the walk to each other: the limit of two steps is reached.
        {"a cycle", [](Baked& b) {
             b.tetrahedra.resize_uninitialized(2);
             // Cell 1 becomes an inner cell with the same corners, so the outside point gets the
             // same negative weight 3 in both cells and is sent back and forth.
             b.tetrahedra[1] = b.tetrahedra[0];
             b.tetrahedra[0].neighbors[3] = 1;
             b.tetrahedra[1].neighbors[3] = 0;
         }, outside},
    };
    for (const Case& c : cases)
    {
        // A fresh bake for each case keeps one spoiled field from hiding the effect of the next.
        Baked baked = MakeSingleTetrahedronWithHull(false);
        c.spoil(baked);
        baked.ApplyTo(*probes);
        SCOPED_TRACE(c.what);
        ExpectNothingFound(Find(*probes, c.position, 0));
    }

    // An asset without cells: zeros, index -1, and the renderer's cell untouched.
    LightProbes* empty = NewTestObject<LightProbes>();
    objects.push_back(empty);
    TestRenderer* renderer = MakeRenderer("Probed", Vector3f(0, 0, 0), false);
    // Any value the lookup would not produce here will do; it only has to come back unchanged.
    renderer->SetLastLightProbeTetIndex(3);
    ExpectNothingFound(Find(*empty, Vector3f(1, 2, 3), -1, renderer));
    EXPECT_EQ(3, renderer->GetLastLightProbeTetIndex());
}

TEST_F(LightProbesTest, SetBakedCoefficientsNeedsOneSetPerProbe)
{
    Baked baked;
    baked.positions.push_back(Vector3f(0, 0, 0));
    FillDistinctCoefficients(baked);
    baked.ApplyTo(*probes);
    std::vector<float> values(27 * 2, 0.5f);
    // 26 is one float short of a set and rounds down to 0 sets, 54 makes 2 sets, and 0 makes none.
    // Each differs from the single probe, so the old coefficients must stay.
    for (int count : {26, 54, 0})
    {
        LogCapture log;
        probes->SetBakedCoefficients(values.data(), count);
        const std::string expected = "Number of coefficient sets (" + std::to_string(count / 27) +
                                     ") has to be equal to current light probe count (1).";
        EXPECT_TRUE(log.Contains(expected.c_str())) << count;
        EXPECT_EQ(1u, probes->GetCoefficients().size());
        // Still the value of FillDistinctCoefficients for probe 0: 100 x 0 + 26.
        EXPECT_EQ(26.0f, probes->GetCoefficients()[0].sh[26]);
    }
    {
        LogCapture log;
        // Null data is refused even with a matching count, and the message is the same one, which
        // is why it reads 1 against 1.
        probes->SetBakedCoefficients(nullptr, 27);
        EXPECT_TRUE(log.Contains("Number of coefficient sets (1) has to be equal to current light probe count (1)."));
    }
    probes->SetBakedCoefficients(values.data(), 27);
    EXPECT_EQ(0.5f, probes->GetCoefficients()[0].sh[26]);
}

TEST_F(LightProbesTest, StoredFormRoundTripsAndReadsArraysFromAResourceImage)
{
    Baked baked = MakeSingleTetrahedronWithHull(true);
    baked.ApplyTo(*probes);
    probes->SetName("Probes");
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = WriteObject(*probes, bigEndian);
        // Name (4 + 8 aligned), four counts, 5 x 12 + 4 x 108 + 5 x 80 + 4 x 12 array bytes.
        EXPECT_EQ(12u + 16u + 48u + 432u + 400u + 48u, bytes.size());
        LightProbes* loaded = NewTestObject<LightProbes>();
        objects.push_back(loaded);
        // The reader must consume exactly what was written; a smaller number would mean that a
        // field was skipped.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes, bigEndian));
        ASSERT_EQ(5, loaded->GetTetrahedraSize());
        // Comparing raw bytes is valid because the 80 bytes of a cell are all ints and floats with
        // no padding, and it requires bit-exact floats.
        EXPECT_EQ(0, std::memcmp(baked.tetrahedra.data(), loaded->GetTetrahedra().data(), 5 * sizeof(Tetrahedron)));
        EXPECT_EQ(0, std::memcmp(baked.coefficients.data(), loaded->GetCoefficients().data(), 4 * 108));
        EXPECT_EQ(0, std::memcmp(baked.hullRays.data(), loaded->GetHullRays().data(), 4 * 12));
        EXPECT_EQ(probes->GetPositions()[3], loaded->GetPositions()[3]);
    }
    // The matrix is stored row by row: the second stored float of a cell's matrix is e01.
    const ByteArray bytes = WriteObject(*probes);
    // Name, position count and positions, coefficient count and coefficients, cell count, then the
    // 32 bytes of the first cell's indices and neighbours: 536 in total. Four bytes further is
    // e01; with column-by-column storage e10 would be there.
    const size_t firstMatrix = 12 + 4 + 48 + 4 + 432 + 4 + 32;
    float e01;
    std::memcpy(&e01, bytes.data() + firstMatrix + 4, 4);
    EXPECT_EQ(probes->GetTetrahedra()[0].matrix.Get(0, 1), e01);

    TypeTree tree;
    BuildObjectTree(*probes, tree);
    const struct { const char* path; const char* type; int flags; } fields[] = {
        {"bakedPositions", "vector", 1},
        {"bakedPositions.Array.data", "Vector3f", 0},
        {"bakedCoefficients", "vector", 0},
        {"bakedCoefficients.Array.data", "LightmapData", 0},
        {"bakedCoefficients.Array.data.sh[26]", "float", 0},
        {"tetrahedra", "vector", 1},
        {"tetrahedra.Array.data", "Tetrahedron", 0},
        {"tetrahedra.Array.data.indices[3]", "int", 0},
        {"tetrahedra.Array.data.neighbors[0]", "int", 0},
        {"tetrahedra.Array.data.matrix", "Matrix3x4f", 0},
        {"tetrahedra.Array.data.matrix.e23", "float", 0},
        {"hullRays", "vector", 1},
    };
    for (const auto& f : fields)
    {
        TypeTree& node = FindField(tree, f.path);
        EXPECT_EQ(f.type, node.m_Type) << f.path;
        // Flags are compared only for the top-level fields, whose path has no dot. The zeros given
        // for nested entries are placeholders and are not checked.
        if (std::strchr(f.path, '.') == nullptr)
        {
            EXPECT_EQ(f.flags, node.m_MetaFlag & 1) << f.path;
        }
    }
    std::vector<std::string> matrixFields;
    for (const TypeTree& child : FindField(tree, "tetrahedra.Array.data.matrix").m_Children)
        matrixFields.push_back(child.m_Name.c_str());
    // The order matters as well as the names, since it is the order in which the floats are
    // stored.
    EXPECT_EQ((std::vector<std::string>{"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"}),
              matrixFields);
    LightProbes* safe = NewTestObject<LightProbes>();
    objects.push_back(safe);
    SafeReadObject(*safe, tree, WriteObject(*probes));
    EXPECT_EQ(0, std::memcmp(baked.tetrahedra.data(), safe->GetTetrahedra().data(), 5 * sizeof(Tetrahedron)));

    // With a resource image pending, the positions are a (count, offset) view into the image,
    // not owned; replacing the coefficients afterwards copies them and leaves the image alone.
    TempFolder folder;
    const EngineString path = folder.Sub("probes.resS");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        // Eight bytes in front of the positions make the offset nonzero, so a reader that ignored
        // it would return shifted data.
        const float pad[2] = {0, 0};
        std::fwrite(pad, 4, 2, f);
        std::fwrite(baked.positions.data(), sizeof(Vector3f), 4, f);
        // Closed before the image is created from the path, so the buffered bytes have reached the
        // file.
        std::fclose(f);
    }
    // Must outlive the positions array below, which points into it. Being declared first, it is
    // destroyed last.
    ResourceImage image(path, true);
    ResourceImageGroup group;
    group.resourceImages[kResourceImage] = &image;
    ByteArray data;
    data.resize(8);
    // With an image pending, the stream holds only these two ints in place of the elements: 4
    // positions starting at byte 8.
    const int countAndOffset[2] = {4, 8};
    std::memcpy(data.data(), countAndOffset, 8);
    LightProbes::Positions positions;
    {
        ByteArrayCacheReader source(data);
        StreamedBinaryRead<false> read;
        CachedReader& cache = read.Init(0);
        cache.InitRead(source, 0, data.size());
        cache.InitResourceImages(group);
        // Has to come before the transfer: this is what makes the array read its count and offset
        // from the stream instead of inline elements.
        read.BeginResourceImage(kResourceImage);
        read.Transfer(positions, "bakedPositions");
        EXPECT_EQ(8u, cache.End());
    }
    ASSERT_EQ(4u, positions.size());
    EXPECT_FALSE(positions.owns_data());
    EXPECT_EQ(baked.positions[3], positions[3]);
}

TEST_F(LightProbesTest, SolveQuadraticCases)
{
    // The first root is (sqrt(b b - 4 a c) - b) / (2 a). For 1, -3, 2 that is (1 + 3) / 2 = 2; for
    // the negated coefficients it is (1 - 3) / -2 = 1. This order is what MakeOuterCell relies on
    // when it picks the sign of a quadratic cell. With a near zero the single root is given in
    // both outputs.
    const struct { float a, b, c; int roots; float r1, r2; } cases[] = {
        {1, -3, 2, 2, 2, 1},          // (s - 1)(s - 2)
        {-1, 3, -2, 2, 1, 2},         // the same, negated: the roots swap
        {0.000001f, 2, -4, 1, 2, 2},  // linear
        {0, 0.000001f, 1, 0, 0, 0},   // nothing
        {1, 0, 1, 0, 0, 0},           // complex
    };
    for (const auto& c : cases)
    {
        float r1 = 0, r2 = 0;
        EXPECT_EQ(c.roots, SolveQuadratic(c.a, c.b, c.c, r1, r2)) << c.a << " " << c.b;
        if (c.roots > 0)
        {
            EXPECT_FLOAT_EQ(c.r1, r1);
            EXPECT_FLOAT_EQ(c.r2, r2);
        }
    }
    // One real root (s^3 - 1) and three real roots ((s - 1)(s - 2)(s - 3): the largest).
    EXPECT_NEAR(1.0f, SolveCubic(0, 0, -1), 1e-6);
    // The leading coefficient is taken as 1 and the arguments are those of s squared, s and the
    // constant, which is why cubic cells store their rows divided by the cubic coefficient.
    EXPECT_NEAR(3.0f, SolveCubic(-6, 11, -6), 1e-5);
    EXPECT_NEAR(-2.0f, SolveCubic(0, 0, 8), 1e-6);
}

// ---------------------------------------------------------------- the forward block

class ForwardProbesTest : public LightProbesTest
{
protected:
    ForwardProbesTest() : scope(&device)
    {
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        settings = NewTestObject<LightmapSettings>();
        // Left to the base destructor, which clears the context pointer first. The render manager
        // is not in the list and is destroyed by this class.
        objects.push_back(settings);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        object = MakeRenderer("Object", Vector3f(0.7f, 0.6f, 0.5f));
        node.renderer = object;
        node.placement.worldMatrix.SetTranslate(Vector3f(0.7f, 0.6f, 0.5f));
        node.placement.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f));
        node.placement.worldAABB = AABB(Vector3f(0.7f, 0.6f, 0.5f), Vector3f(0.1f, 0.1f, 0.1f));
        node.placement.invScale = 1.0f;
        // The light manager is shared between tests, so lights culled earlier must be dropped
        // before culling starts for this camera.
        GetLightManager().ClearCulledLights();
        ShadowCullData cullData;
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        SetupShadowCullData(*camera, camera->GetPosition(), cullData);
        GetLightManager().StartLightCulling(cullData, false);
    }
    ~ForwardProbesTest() override
    {
        GetLightManager().ClearCulledLights();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    ForwardLightsBlock Forward()
    {
        // Emptied first, because the block is read from the start of the buffer below. Returning
        // it by value keeps an earlier block usable after the next call refills the buffer.
        blocks.resize_uninitialized(0);
        GetLightManager().FindForwardLightsForObject(node, false, false, false, 4, false, ColorRGBAf(0.2f, 0.4f, 0.6f, 1),
                                                     blocks, scratch);
        return *reinterpret_cast<const ForwardLightsBlock*>(blocks.data());
    }
    // Must stay declared before scope, whose constructor takes its address; members are built in
    // this order and destroyed in reverse.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    RenderManager* manager = nullptr;
    LightmapSettings* settings = nullptr;
    Camera* camera = nullptr;
    TestRenderer* object = nullptr;
    VisibleRendererRecord node;
    ForwardLightBlockBytes blocks, scratch;
};

TEST_F(ForwardProbesTest, TheProbeAtTheObjectIsAddedToTheAmbientSHAndReachesTheDevice)
{
    MakeSingleTetrahedronWithHull(false).ApplyTo(*probes);
    settings->SetLightProbesReference(PPtr<LightProbesReference>(probes->GetInstanceID()));
    const ForwardLightsBlock unprobed = Forward();
    EXPECT_FLOAT_EQ(0.2f * 3.5449078f, unprobed.sh[0]) << "m_UseLightProbes off: ambient only";
    EXPECT_EQ(0.0f, unprobed.sh[26]);

    object->SetUseLightProbes(true);
    const ForwardLightsBlock probed = Forward();
    // Looked up without a renderer, so this call cannot set the remembered cell checked below.
    // Coefficient 0 here is 100 x (0.20625 + 2 x 0.225 + 3 x 0.25) = 140.625, which goes on top of
    // the ambient term.
    const Lookup expected = Find(*probes, Vector3f(0.7f, 0.6f, 0.5f));
    for (int j = 0; j < 27; ++j)
        EXPECT_FLOAT_EQ(unprobed.sh[j] + expected.sh[j], probed.sh[j]) << j;
    EXPECT_EQ(0, object->GetLastLightProbeTetIndex());

    // The device's SH constants carry the probe: "vorna_SHAr" differs from the unprobed block's.
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("vorna_SHAr", &index));
    SetupForwardBaseLights(unprobed);
    // Copied out, since the second setup writes the same device constant again.
    std::vector<float> plain(device.GetBuiltinParamValues().GetVectorParam(index),
                             device.GetBuiltinParamValues().GetVectorParam(index) + 4);
    SetupForwardBaseLights(probed);
    std::vector<float> lit(device.GetBuiltinParamValues().GetVectorParam(index),
                           device.GetBuiltinParamValues().GetVectorParam(index) + 4);
    EXPECT_NE(plain, lit);
    EXPECT_GT(lit[3] - plain[3], 1.0f) << "the probes' constant red term is large and positive";

    // The anchor moves the lookup; an asset without cells adds nothing.
    Vorna::GameObject* anchor = MakeGameObject("Anchor");
    made.push_back(anchor);
    anchor->QueryComponent<Transform>()->SetPosition(Vector3f(0.3f, 0.2f, 0.1f));
    object->SetLightProbeAnchor(PPtr<Transform>(anchor->QueryComponent<Transform>()->GetInstanceID()));
    const Lookup atAnchor = Find(*probes, Vector3f(0.3f, 0.2f, 0.1f));
    // Coefficient 4 is about 47.1 at the anchor against 144.6 at the object, so a lookup that
    // ignored the anchor would fail clearly.
    EXPECT_FLOAT_EQ(unprobed.sh[4] + atAnchor.sh[4], Forward().sh[4]);
    LightProbes* empty = NewTestObject<LightProbes>();
    objects.push_back(empty);
    settings->SetLightProbesReference(PPtr<LightProbesReference>(empty->GetInstanceID()));
    // The ambient part leaves this coefficient at zero, as checked above, so a nonzero value could
    // only come from the probes.
    EXPECT_EQ(0.0f, Forward().sh[26]);
}
