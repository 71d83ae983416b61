// Start positions and directions of every shape, the mesh tables and their sampling, and the
// bounds of procedural systems.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"

namespace ShapeModuleTestsLocal
{
// Shaped emits 600 particles with an InitialModule and lets a ShapeModule rewrite them in Start;
// the tests then compare positions, velocities, axes and colours with the geometry of the shape.
// Mesh shapes first pass through MeshShape, which leaves the module with the tables that the tests
// read and Start samples. Bounds are asked for directly and checked against fixed numbers or, for
// the cone volume, against the emitted starts. The seeds are fixed, so statistical limits such as
// the share per triangle repeat on each run.
const size_t kCount = 600;

// kCount particles from a default initial module (position 0, velocity +z of length 1) with
// the shape applied.
ParticleSystemParticles Shaped(ShapeModule& shape, UInt32 seed = 11, bool axes = false,
                               const PackedColor32& startColor = PackedColor32(255, 255, 255, 255))
{
    // The states and the initial module are built anew here, so only the shape lasts from one call
    // to the next. Its seed is reset as well, or a second call would go on where the first one's
    // random sequence ended.
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = seed;
    ParticleSystemState state;
    InitialModule initial;
    initial.GetColor().maxColor = startColor;
    initial.ResetSeed(roState);
    shape.ResetSeed(roState);
    ParticleSystemParticles ps;
    if (axes)
        ps.SetUsesAxisOfRotation();
    // The particles have to exist before Start, which changes them in place. A shape that cannot
    // emit leaves them at position 0 and velocity (0, 0, 1), and the tests of absent meshes
    // recognise it by that.
    EmitInitialParticles(initial, roState, state, ps, kCount);
    shape.Start(roState, state, ps, Matrix4x4f(), 0);
    return ps;
}

// Owns its mesh until it goes out of scope; a copy would destroy the same object twice. Tests
// declare it before the shape, so the shape is destroyed first.
struct TestMesh
{
    Mesh* mesh;
    TestMesh(const std::vector<Vector3f>& positions, const std::vector<UInt32>& indices, int topology,
             const std::vector<PackedColor32>& colors = {})
    {
        mesh = CreateObjectFromCode<Mesh>();
        mesh->SetVertices(positions.data(), UInt32(positions.size()));
        if (!colors.empty())
            mesh->SetColors(colors.data(), UInt32(colors.size()));
        mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, topology);
    }
    ~TestMesh() { DestroySingleObject(mesh); }
};

// Triangles of areas 3 (x in 0..3) and 1 (x in 10..12), listed small one first.
TestMesh TwoTriangles(int topology = kTopologyTriangles, const std::vector<PackedColor32>& colors = {})
{
    // The areas are 2 * 1 / 2 = 1 and 3 * 2 / 2 = 3. The gap between x = 3 and x = 10 lets the
    // tests tell by p.x < 5 which triangle a point came from.
    return TestMesh({Vector3f(10, 0, 0), Vector3f(12, 0, 0), Vector3f(10, 1, 0), Vector3f(0, 0, 0), Vector3f(3, 0, 0),
                     Vector3f(0, 2, 0)},
                    {0, 1, 2, 3, 4, 5}, topology, colors);
}

// The tests read the cached mesh and the tables directly after this call, so type, placement and
// mesh have to be set before the two closing calls.
void MeshShape(ShapeModule& shape, Mesh* mesh, int placement)
{
    shape.SetType(kShapeMesh);
    shape.SetPlacementMode(placement);
    shape.SetMesh(PPtr<Mesh>(mesh));
    shape.CheckConsistency();
    shape.AwakeFromLoad(nullptr, ParticleSystemReadOnlyState());
}

float DegreesFromZ(const Vector3f& v)
{
    // 57.29578 is 180 / pi. The vector needs a length above 0, or the division gives NaN; (0, 1,
    // 1) gives acos(0.7071), which is 45 degrees.
    return std::acos(v.z / Magnitude(v)) * 57.29578f;
}
}

using namespace ShapeModuleTestsLocal;

TEST(ShapeModule, TheDefaultConeStartsOnTheUnitDiscWithinItsAngle)
{
    ShapeModule shape;
    shape.CheckConsistency();
    const ParticleSystemParticles ps = Shaped(shape);
    float widest = 0;
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(0.0f, ps.position[i].z);
        EXPECT_LE(Magnitude(ps.position[i]), 1.0f + 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(ps.velocity[i]), 1e-5f);
        widest = std::max(widest, DegreesFromZ(ps.velocity[i]));
    }
    EXPECT_LE(widest, 25.0f + 1e-3f);
    // The upper limit alone would also hold if every particle flew straight up, so the widest of
    // the 600 has to come near 25 degrees.
    EXPECT_GT(widest, 20.0f);

    // A fixed seed repeats the same shapes after each reset.
    const ParticleSystemParticles again = Shaped(shape);
    EXPECT_EQ(ps.position[kCount - 1], again.position[kCount - 1]);
}

TEST(ShapeModule, ConsistencyLimitsTheStoredValues)
{
    ShapeModule shape;
    shape.SetRadius(0);
    shape.SetAngle(120);
    shape.SetType(40);
    shape.SetPlacementMode(-2);
    shape.SetLength(-1);
    shape.SetBox(Vector3f(-1, 2, -3));
    // A radius of 0 is raised to 0.01 instead of being kept, and the box is limited per component:
    // in (-1, 2, -3) only the negative ones become 0.
    shape.CheckConsistency();
    EXPECT_EQ(0.01f, shape.GetRadius());
    EXPECT_EQ(90.0f, shape.GetAngle());
    EXPECT_EQ(kShapeConeVolumeShell, shape.GetType());
    EXPECT_EQ(Vector3f(0, 2, 0), shape.GetBox());

    // At 90° the cone's directions lie in the z = 0 plane.
    shape.SetType(kShapeCone);
    const ParticleSystemParticles ps = Shaped(shape);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(0.0f, ps.velocity[i].z, 1e-6f);
}

TEST(ShapeModule, SpheresHemispheresBoxesAndConeVolumesStayInTheirShapes)
{
    const struct { int type; bool shell; } kinds[] = {
        {kShapeSphere, false}, {kShapeSphereShell, true}, {kShapeHemisphere, false}, {kShapeHemisphereShell, true}};
    for (const auto& k : kinds)
    {
        ShapeModule shape;
        shape.SetType(k.type);
        shape.SetRadius(2.0f);
        const ParticleSystemParticles ps = Shaped(shape);
        for (size_t i = 0; i < kCount; ++i)
        {
            const float r = Magnitude(ps.position[i]);
            EXPECT_LE(r, 2.0f + 1e-5f) << k.type;
            if (k.shell)
            {
                EXPECT_NEAR(2.0f, r, 1e-5f) << k.type;
            }
            if (k.type == kShapeHemisphere || k.type == kShapeHemisphereShell)
            {
                EXPECT_GE(ps.position[i].z, 0.0f);
                EXPECT_GE(ps.velocity[i].z, 0.0f);
            }
            // Directions point away from the centre.
            if (r > 1e-3f)
            {
                // With both vectors of length 1 the dot product is 1 only if they are parallel.
                // Starts within 0.001 of the centre are left out, as r may be 0 there.
                EXPECT_NEAR(1.0f, Dot(ps.position[i] / r, ps.velocity[i]), 1e-4f) << k.type;
            }
        }
    }

    ShapeModule box;
    box.SetType(kShapeBox);
    box.SetBox(Vector3f(2, 4, 6));
    ParticleSystemParticles ps = Shaped(box);
    for (size_t i = 0; i < kCount; ++i)
    {
        // SetBox takes full edge lengths around the centre, so (2, 4, 6) allows 1, 2 and 3 to
        // either side.
        EXPECT_LE(std::fabs(ps.position[i].x), 1.0f);
        EXPECT_LE(std::fabs(ps.position[i].y), 2.0f);
        EXPECT_LE(std::fabs(ps.position[i].z), 3.0f);
        EXPECT_EQ(Vector3f(0, 0, 1), ps.velocity[i]);
    }
    box.SetRandomDirection(true);
    ps = Shaped(box);
    EXPECT_NE(Vector3f(0, 0, 1), ps.velocity[0]);
    EXPECT_NEAR(1.0f, Magnitude(ps.velocity[0]), 1e-5f);

    // Cone volumes reach up to their length along the axis (a start at the disc's centre flies
    // straight up) and the procedural bounds hold every start.
    ShapeModule volume;
    volume.SetType(kShapeConeVolume);
    volume.SetLength(3.0f);
    ps = Shaped(volume);
    MinMaxBounds bounds;
    // The two zeros ask for no travel, so the bounds only have to hold the starts themselves.
    volume.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), 0.0f, 0.0f);
    float highest = 0.0f;
    for (size_t i = 0; i < kCount; ++i)
    {
        const Vector3f& p = ps.position[i];
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, 3.0f + 1e-5f);
        highest = std::max(highest, p.z);
        EXPECT_LE(DegreesFromZ(ps.velocity[i]), 25.0f + 1e-3f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(p[k], bounds.GetMin()[k] - 1e-5f) << i;
            EXPECT_LE(p[k], bounds.GetMax()[k] + 1e-5f) << i;
        }
    }
    // 3 * cos 25° is about 2.72, the height of a full-length path at the widest angle. A higher
    // start shows that steeper paths get up towards the full 3.
    EXPECT_GT(highest, 3.0f * std::cos(25.0f / 57.29578f));
}

TEST(ShapeModule, AxesOfRotationAreUnitAndAcrossTheDirection)
{
    ShapeModule shape;
    shape.SetType(kShapeSphereShell);
    const ParticleSystemParticles ps = Shaped(shape, 5, true);
    for (size_t i = 0; i < 50; ++i)
    {
        EXPECT_NEAR(1.0f, Magnitude(ps.axisOfRotation[i]), 1e-5f);
        EXPECT_NEAR(0.0f, ps.axisOfRotation[i].z, 1e-5f);
    }
}

TEST(ShapeModule, TrianglesAreChosenByAreaAndPointsLieOnThem)
{
    TestMesh m = TwoTriangles();
    ShapeModule shape;
    MeshShape(shape, m.mesh, kPlacementTriangle);
    ASSERT_EQ(2u, shape.GetTriangles().size());
    EXPECT_FLOAT_EQ(3.0f, shape.GetTriangles()[0].area);  // largest first
    EXPECT_FLOAT_EQ(4.0f, shape.GetTotalArea());
    const PackedColor32 start(10, 20, 30, 40);
    const ParticleSystemParticles ps = Shaped(shape, 11, false, start);
    size_t large = 0;
    for (size_t i = 0; i < kCount; ++i)
    {
        const Vector3f p = ps.position[i];
        EXPECT_EQ(0.0f, p.z);
        if (p.x < 5)
        {
            ++large;
            // Inside the triangle (0, 0), (3, 0), (0, 2) the scaled coordinates add up to at most
            // 1: (1.5, 1) gives 0.5 + 0.5, a point on the slanted edge.
            EXPECT_LE(p.x / 3 + p.y / 2, 1.0f + 1e-5f);
        }
        else
            EXPECT_LE((p.x - 10) / 2 + p.y, 1.0f + 1e-5f);
        // No normals: the direction is zero and so is the velocity.
        EXPECT_EQ(Vector3f(0, 0, 0), ps.velocity[i]);
        // No colours: white times the start colour leaves it unchanged.
        EXPECT_EQ(start, ps.color[i]);
    }
    // The large triangle has 3 of the total area of 4, so about 450 of the 600 points belong on
    // it. Chance moves the share by about 0.018, well within 0.06, while choosing both triangles
    // equally often would give 0.5 and fail.
    EXPECT_NEAR(0.75, double(large) / kCount, 0.06);
}

TEST(ShapeModule, EdgesVerticesAndMeshColours)
{
    const std::vector<PackedColor32> colors(6, PackedColor32(255, 0, 128, 255));
    TestMesh m = TwoTriangles(kTopologyTriangles, colors);
    ShapeModule edges;
    MeshShape(edges, m.mesh, kPlacementEdge);
    // The expected colour follows from this start colour and the mesh's (255, 0, 128, 255): 200 *
    // 256 >> 8 = 200, 100 * 1 >> 8 = 0, 50 * 129 >> 8 = 25 and 255 * 256 >> 8 = 255.
    ParticleSystemParticles ps = Shaped(edges, 11, false, PackedColor32(200, 100, 50, 255));
    for (size_t i = 0; i < kCount; ++i)
    {
        const Vector3f p = ps.position[i];
        const bool onLarge = p.x < 5;
        // Scales either triangle to the one with corners (0, 0), (1, 0) and (0, 1), whose edges
        // are x = 0, y = 0 and x + y = 1.
        const float x = onLarge ? p.x / 3 : (p.x - 10) / 2, y = onLarge ? p.y / 2 : p.y;
        const bool onEdge = std::fabs(x) < 1e-5f || std::fabs(y) < 1e-5f || std::fabs(x + y - 1) < 1e-5f;
        EXPECT_TRUE(onEdge) << p.x << " " << p.y;
        // Each channel of the start colour times (mesh channel + 1) >> 8.
        EXPECT_EQ(PackedColor32(200, 0, 25, 255), ps.color[i]);
    }

    ShapeModule vertices;
    MeshShape(vertices, m.mesh, kPlacementVertex);
    ps = Shaped(vertices);
    for (size_t i = 0; i < kCount; ++i)
    {
        bool isVertex = false;
        // Vertex placement has to return the stored positions exactly, so they are compared
        // without a tolerance.
        for (const ShapeMeshVertex& v : vertices.GetVertices())
            isVertex = isVertex || v.position == ps.position[i];
        EXPECT_TRUE(isVertex);
    }
}

TEST(ShapeModule, MeshesThatCannotEmitAreTreatedAsAbsent)
{
    // Lines are no surface; the particles keep the initial module's values.
    TestMesh lines({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {0, 1}, kTopologyLines);
    ShapeModule fromLines;
    MeshShape(fromLines, lines.mesh, kPlacementTriangle);
    EXPECT_EQ(nullptr, fromLines.GetCachedMesh());
    EXPECT_TRUE(fromLines.GetTriangles().empty());
    ParticleSystemParticles ps = Shaped(fromLines);
    EXPECT_EQ(Vector3f(0, 0, 0), ps.position[0]);
    EXPECT_EQ(Vector3f(0, 0, 1), ps.velocity[0]);

    // A mesh without vertices or triangles counts as absent.
    TestMesh empty({}, {}, kTopologyTriangles);
    ShapeModule fromEmpty;
    MeshShape(fromEmpty, empty.mesh, kPlacementVertex);
    EXPECT_EQ(nullptr, fromEmpty.GetCachedMesh());
    EXPECT_EQ(Vector3f(0, 0, 1), Shaped(fromEmpty).velocity[0]);

    // A strip is turned into triangles first.
    TestMesh strip({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)}, {0, 1, 2, 3},
                   kTopologyTriangleStrip);
    ShapeModule fromStrip;
    MeshShape(fromStrip, strip.mesh, kPlacementTriangle);
    // Four strip indices give 4 - 2 = 2 triangles, each half of the unit square.
    EXPECT_EQ(2u, fromStrip.GetTriangles().size());
    EXPECT_FLOAT_EQ(1.0f, fromStrip.GetTotalArea());

    // A deleted mesh keeps its tables but no longer emits.
    fromStrip.OnMeshDeleted();
    ps = Shaped(fromStrip);
    // This mesh has no normals, so if it still emitted, the velocity would be zero; +z shows that
    // Start left the particles alone.
    EXPECT_EQ(Vector3f(0, 0, 1), ps.velocity[0]);
}

TEST(ShapeModule, ProceduralBoundsHoldTheShapeAndItsTravel)
{
    const struct { int type; bool randomDirection; Vector3f lo, hi; } cases[] = {
        {kShapeSphere, false, Vector3f(-3, -3, -3), Vector3f(3, 3, 3)},
        {kShapeHemisphere, false, Vector3f(-3, -3, 0), Vector3f(3, 3, 3)},
        {kShapeBox, false, Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 2.5f)},
        {kShapeBox, true, Vector3f(-2.5f, -2.5f, -2.5f), Vector3f(2.5f, 2.5f, 2.5f)},
    };
    for (const auto& c : cases)
    {
        ShapeModule shape;
        shape.SetType(c.type);
        shape.SetRadius(1.0f);
        shape.SetRandomDirection(c.randomDirection);
        MinMaxBounds bounds;
        // Radius 1 plus a travel of 2.0 gives the sphere's 3. The box reaches 0.5 + 2.0 = 2.5 only
        // along +z unless directions are random. The 0.5 passed before the travel adds to none of
        // these limits.
        shape.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), 0.5f, 2.0f);
        EXPECT_EQ(c.lo, bounds.GetMin()) << c.type;
        EXPECT_EQ(c.hi, bounds.GetMax()) << c.type;
    }
    // The default cone: radius 1 at z = 0 widened by sin 25° per unit of travel.
    ShapeModule cone;
    MinMaxBounds bounds;
    // The scale of 2 doubles the radius but not the travel: the x limit is -(2 + 0.4226) =
    // -2.4226, and z ends at 1, the height of a straight path of length 1.
    cone.CalculateProceduralBounds(bounds, Vector3f(2, 2, 2), 0.0f, 1.0f);
    EXPECT_NEAR(-(2.0f + std::sin(25.0f / 57.29578f)), bounds.GetMin().x, 1e-5f);
    EXPECT_NEAR(1.0f, bounds.GetMax().z, 1e-6f);
}
