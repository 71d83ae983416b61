// The legacy emitters: emission counts and capacity, the global update, script particles, local
// and world space, ellipsoid placement and mesh placement (systematic, unusable meshes).
#include <cmath>
#include <limits>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Filters/Particles/LegacyParticleTestSupport.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace ParticleEmitterTestsLocal
{
namespace
{
// Steps the emitters with explicit times and compares particle counts, fields and bounds with
// worked values. The ellipsoid tests start from the fixture's MakeEmitter, which emits 50
// particles a second with up to 3 s of energy, so expected counts are rate times step.
// UpdateParticleSystem is the timed path; EmitResetEmitterPos, EmitParticle and WriteParticles
// work without a clock. The mesh tests hand a small mesh to an emitter on its own GameObject, and
// a scoped helper destroys that mesh. Global mesh services are shared state, which the test that
// installs them puts back.
EmitterScriptParticle MakeScriptParticle(const Vector3f& position, float energy)
{
    EmitterScriptParticle p = {};
    p.position = position;
    p.size = 1.0f;
    p.energy = energy;
    p.startEnergy = energy;
    return p;
}

class ParticleEmitterTest : public LegacyParticleTest
{
};
}  // namespace

// One frame is due 50 x 0.0625 = 3.125 particles: three are emitted and 0.125 is carried. Eight
// carries make one whole particle, so 25 = 7 x 3 + 4. The step is a power of two, so nothing
// rounds and the extra particle falls exactly on the eighth frame.
TEST_F(ParticleEmitterTest, TimedEmissionCarriesItsFractionAndReservesEnergyTimesRate)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 8; ++frame)
    {
        const size_t before = emitter.GetParticleCount();
        emitter.UpdateParticleSystem(0.0625f);
        perFrame.push_back(emitter.GetParticleCount() - before);
    }
    EXPECT_EQ(std::vector<size_t>({3, 3, 3, 3, 3, 3, 3, 4}), perFrame);
    // Room for all particles that can be alive at once, 3 s x 50 a second, though just 25 exist
    // here.
    EXPECT_EQ(150u, emitter.GetParticles().capacity());
}

// The carried fraction outlives an update, so a NaN or a huge debt stored in it would stop later
// emission. The two normal frames after the bad step are what show that the carry is still usable.
TEST_F(ParticleEmitterTest, AScriptStepThatIsNegativeNaNOrHugeLeavesNoDebtOrSurplus)
{
    // 50 a second for 3 s reserves 150; after the bad step a cleared emitter emits 3 in a frame
    // of 0.0625 s again (0.125 carried), neither stalled nor emitting a full array every frame.
    const struct { float step; size_t emitted; } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-1.0f, 0},
        {-1e30f, 0},
        {1e30f, 150},
        {std::numeric_limits<float>::infinity(), 150},
    };
    for (const auto& c : cases)
    {
        // A new emitter for each case, so no carry passes from one bad step to the next.
        EllipsoidParticleEmitter& emitter = MakeEmitter();
        emitter.UpdateParticleSystem(c.step);
        EXPECT_EQ(c.emitted, emitter.GetParticleCount()) << c.step;
        // Makes room again: an emitter still holding 150 particles could not show whether the next
        // frames emit normally.
        emitter.ClearParticles();
        std::vector<size_t> perFrame;
        for (int frame = 0; frame < 2; ++frame)
        {
            const size_t before = emitter.GetParticleCount();
            emitter.UpdateParticleSystem(0.0625f);
            perFrame.push_back(emitter.GetParticleCount() - before);
        }
        EXPECT_EQ(std::vector<size_t>({3, 3}), perFrame) << c.step;
    }
}

// For a one-shot the emission value is a number of particles, not a rate: 10 at a step of 0.1 s
// gives 10, where a timed emitter would give 1. An empty array is what allows a burst, so the
// second update adds nothing and the third, after ClearParticles, emits ten again.
TEST_F(ParticleEmitterTest, AOneShotEmitsIntoAnEmptyArrayOnly)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.SetOneShot(true);
    emitter.minEmission = emitter.maxEmission = 10.0f;
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(10u, emitter.GetParticleCount());
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(10u, emitter.GetParticleCount());
    emitter.ClearParticles();
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(10u, emitter.GetParticleCount());
}

// The static update finds its emitters through the active list, so both are awakened first. A step
// of 0.1 s adds 50 x 0.1 = 5 to each. Deactivating b takes it off the list but leaves its 5
// particles in place, so a goes on to 10 alone.
TEST_F(ParticleEmitterTest, TheGlobalUpdateSkipsTinyFramesAndWalksActiveEmittersOnly)
{
    EllipsoidParticleEmitter& a = MakeEmitter();
    EllipsoidParticleEmitter& b = MakeEmitter();
    a.AwakeFromLoad(kDefaultAwakeFromLoad);
    b.AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_TRUE(a.IsInActiveList());
    ParticleEmitter::UpdateAllParticleSystems(0.00005f);
    EXPECT_EQ(0u, a.GetParticleCount());
    ParticleEmitter::UpdateAllParticleSystems(0.1f);
    EXPECT_EQ(5u, a.GetParticleCount());
    EXPECT_EQ(5u, b.GetParticleCount());
    b.GetGameObject().Deactivate(Vorna::kNormalDeactivate);
    EXPECT_FALSE(b.IsInActiveList());
    ParticleEmitter::UpdateAllParticleSystems(0.1f);
    EXPECT_EQ(10u, a.GetParticleCount());
    EXPECT_EQ(5u, b.GetParticleCount());
}

// Converting NaN, or a value of -1 or less, to an unsigned size is undefined in C++, so a bad
// energy x rate has to become zero before it sizes the array.
TEST_F(ParticleEmitterTest, EnergiesAndCapacitiesFromBadFieldsAreClamped)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.minEnergy = -5.0f;
    emitter.maxEnergy = -1.0f;
    emitter.UpdateParticleSystem(0.5f);
    EXPECT_EQ(0.0f, emitter.GetPrivateInfo().maxEnergy);
    // A negative energy x rate reserves nothing and emits nothing.
    EXPECT_EQ(0u, emitter.GetParticles().capacity());
    EXPECT_EQ(0u, emitter.GetParticleCount());
    // An explicit count bypasses the rate: four particles appear although the timed path gave
    // none, each with the clamped energy 0 instead of a value from -5 to -1.
    emitter.EmitResetEmitterPos(4);
    ASSERT_EQ(4u, emitter.GetParticleCount());
    for (const EmitterParticle& p : emitter.GetParticles())
        EXPECT_EQ(0.0f, p.startEnergy);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs rows of its own because every ordering comparison with it is false, so a plain
    // test for less than zero lets it through. The one-shot rows take the emission as a count,
    // without the step.
    const struct { float maxEnergy, maxEmission; bool oneShot; } cases[] = {
        {nan, 50.0f, false}, {3.0f, nan, false}, {3.0f, -50.0f, false}, {3.0f, nan, true}, {3.0f, -5.0f, true}};
    for (const auto& c : cases)
    {
        EllipsoidParticleEmitter& bad = MakeEmitter();
        bad.maxEnergy = c.maxEnergy;
        bad.minEmission = bad.maxEmission = c.maxEmission;
        bad.SetOneShot(c.oneShot);
        bad.UpdateParticleSystem(1.0f);
        EXPECT_EQ(0u, bad.GetParticles().capacity()) << c.maxEnergy << " " << c.maxEmission;
        EXPECT_EQ(0u, bad.GetParticleCount()) << c.maxEnergy << " " << c.maxEmission;
    }
}

// The steps share one emitter and depend on their order. WriteParticles replaces the whole array,
// so the full array of the first step is gone in the second, and the last write leaves it empty
// for the single emit that is read back.
TEST_F(ParticleEmitterTest, ScriptParticlesAreCheckedAndConverted)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    {
        LogCapture log;
        std::vector<EmitterScriptParticle> many(20000, MakeScriptParticle(Vector3f(1, 2, 3), 1.0f));
        emitter.WriteParticles(many.data(), int(many.size()));
        EXPECT_EQ(size_t(kMaxNumParticles), emitter.GetParticleCount());
        EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
        // Full: neither a script emit nor a timed emission adds any.
        emitter.EmitParticle(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, PackedColor32(), 0.0f, 0.0f);
        emitter.EmitResetEmitterPos(3);
        EXPECT_EQ(size_t(kMaxNumParticles), emitter.GetParticleCount());
    }
    // Dead records are dropped, order kept, and still widen the bounds.
    const EmitterScriptParticle in[] = {MakeScriptParticle(Vector3f(-4, 0, 0), 0.0f), MakeScriptParticle(Vector3f(1, 0, 0), 2.0f),
                                 MakeScriptParticle(Vector3f(0, 7, 0), -1.0f), MakeScriptParticle(Vector3f(2, 0, 0), 3.0f)};
    // Energies 0, 2, -1 and 3: the records at x = 1 and x = 2 stay. The bounds cover all four, so
    // x = -4 comes from the first dead record and y = 7 from the third.
    emitter.WriteParticles(in, 4);
    ASSERT_EQ(2u, emitter.GetParticleCount());
    EXPECT_EQ(1.0f, emitter.GetParticles()[0].position.x);
    EXPECT_EQ(2.0f, emitter.GetParticles()[1].position.x);
    EXPECT_EQ(Vector3f(-4, 0, 0), emitter.GetPrivateInfo().aabb.GetMin());
    EXPECT_EQ(Vector3f(2, 7, 0), emitter.GetPrivateInfo().aabb.GetMax());
    const EmitterScriptParticle zero[] = {MakeScriptParticle(Vector3f(-1, 0, 0), 0.0f), MakeScriptParticle(Vector3f(1, 1, 1), 0.0f)};
    emitter.WriteParticles(zero, 2);
    EXPECT_EQ(0u, emitter.GetParticleCount());
    EXPECT_EQ(Vector3f(-1, 0, 0), emitter.GetPrivateInfo().aabb.GetMin());

    // Degrees and 0..1 colours towards scripts.
    emitter.EmitParticle(Vector3f::zero, Vector3f::zero, 1.0f, 2.0f, PackedColor32(255, 0, 51, 255), 90.0f, 180.0f);
    // The array was empty before this emit, so index 0 is the new particle. 90 degrees are stored
    // as pi / 2 radians.
    EXPECT_FLOAT_EQ(1.5707964f, emitter.GetParticles()[0].rotation);
    EmitterScriptParticle out = {};
    emitter.ReadParticles(&out, 0, 1);
    EXPECT_FLOAT_EQ(90.0f, out.rotation);
    EXPECT_FLOAT_EQ(180.0f, out.angularVelocity);
    // Blue 51 of 255 is 0.2.
    EXPECT_FLOAT_EQ(0.2f, out.color[2]);
    LogCapture log;
    EmitterScriptParticle untouched = MakeScriptParticle(Vector3f(9, 9, 9), 5.0f);
    // One particle exists, so two from index 0 run past the end, and -1 lies before the start. The
    // request must be refused before the first copy: the destination is a single record, and a
    // partial read would overwrite its 9.
    emitter.ReadParticles(&untouched, 0, 2);
    emitter.ReadParticles(&untouched, -1, 1);
    EXPECT_TRUE(log.Contains("Reading out of bounds particles"));
    EXPECT_EQ(9.0f, untouched.position.x);
}

// A local emitter stores velocities in its own space, so the world velocity goes through the
// inverse rotation: (1, 0, 0) becomes (0, 0, 1). With the local (0, 1, 0) the sum is (0, 1, 1).
TEST_F(ParticleEmitterTest, ALocalEmitterTurnsTheWorldVelocityAndNeverInheritsItsMotion)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.SetUseWorldSpace(false);
    emitter.localVelocity = Vector3f(0, 1, 0);
    emitter.worldVelocity = Vector3f(1, 0, 0);
    // Asks for full inheritance: 5 units in 0.1 s is 50 units a second, which would stand out in
    // the velocities if it were applied.
    emitter.emitterVelocityScale = 1.0f;
    Transform& transform = TransformOf(emitter);
    // 90 degrees about y: the world x axis is the emitter's z axis.
    transform.SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    for (int frame = 0; frame < 3; ++frame)
    {
        transform.SetPosition(Vector3f(5.0f * float(frame), 0, 0));
        emitter.UpdateParticleSystem(0.1f);
    }
    ASSERT_GT(emitter.GetParticleCount(), 0u);
    for (const EmitterParticle& p : emitter.GetParticles())
    {
        EXPECT_NEAR(0.0f, p.velocity.x, 1e-6f);
        EXPECT_NEAR(1.0f, p.velocity.y, 1e-6f);
        EXPECT_NEAR(1.0f, p.velocity.z, 1e-6f);
        // Born at the emitter's own origin (at most one frame's step along their velocity away),
        // never along the 5 units a frame it moved.
        EXPECT_NEAR(0.0f, p.position.x, 1e-6f);
        // At a speed of about 1.41 even the full 0.3 s covers just 0.42, so the bound allows
        // travel but not a 5 unit step of the emitter.
        EXPECT_LT(Magnitude(p.position), 0.5f);
    }
}

TEST_F(ParticleEmitterTest, EllipsoidPlacement)
{
    // Minimum range 1: on the surface of an ellipsoid of half-extents (2, 1, 0.5).
    EllipsoidParticleEmitter& shell = MakeEmitter();
    shell.m_Ellipsoid = Vector3f(2, 1, 0.5f);
    shell.m_MinEmitterRange = 1.0f;
    shell.EmitResetEmitterPos(50);
    ASSERT_EQ(50u, shell.GetParticleCount());
    for (const EmitterParticle& p : shell.GetParticles())
    {
        // Dividing each coordinate by its half-extent turns the ellipsoid into a unit sphere, so a
        // surface point such as (2, 0, 0) gives 1 + 0 + 0 = 1.
        const float r = (p.position.x / 2) * (p.position.x / 2) + p.position.y * p.position.y +
                        (p.position.z / 0.5f) * (p.position.z / 0.5f);
        EXPECT_NEAR(1.0f, r, 1e-4f);
    }

    // A still point emitter that moves from (0, 0, 0) to (4, 0, 0) spreads a frame's particles
    // over that path.
    EllipsoidParticleEmitter& moving = MakeEmitter();
    moving.minEmission = moving.maxEmission = 500.0f;
    // Keeps the motion out of the particles' velocity, so their positions show placement along the
    // path.
    moving.emitterVelocityScale = 0.0f;
    moving.UpdateParticleSystem(0.01f);  // the first emission resets the path to the emitter
    TransformOf(moving).SetPosition(Vector3f(4, 0, 0));
    // Particles of the first frame stay at the front of the array, so this count is also the index
    // of the first one emitted during the move.
    const size_t before = moving.GetParticleCount();
    moving.UpdateParticleSystem(0.1f);
    ASSERT_EQ(before + 50, moving.GetParticleCount());
    int quarters[4] = {0, 0, 0, 0};
    for (size_t i = before; i < moving.GetParticleCount(); ++i)
    {
        const Vector3f& p = moving.GetParticles()[i].position;
        EXPECT_EQ(0.0f, p.y);
        EXPECT_EQ(0.0f, p.z);
        ASSERT_GE(p.x, 0.0f);
        ASSERT_LE(p.x, 4.0f);
        // The path is 4 long, so the whole part of x is its quarter; min puts x = 4 into the last
        // quarter instead of index 4, past the array.
        ++quarters[std::min(3, int(p.x))];
    }
    // An even spread gives 12 or 13 a quarter. The floor of 5 leaves room for uneven placement but
    // fails when the particles bunch at one end.
    for (int q : quarters)
        EXPECT_GE(q, 5) << "a quarter of the path got too few of 50 particles";
}

namespace
{
// Owns a mesh for the length of a scope, so emitting from it has to happen inside that scope.
// Vertices go in before the normals and indices that refer to them. An empty normals list leaves
// the normals unset, which the velocity test relies on.
struct TestMesh
{
    Mesh* mesh;
    TestMesh(const std::vector<Vector3f>& positions, const std::vector<UInt32>& indices, int topology,
             const std::vector<Vector3f>& normals = {})
    {
        mesh = CreateObjectFromCode<Mesh>();
        mesh->SetVertices(positions.data(), UInt32(positions.size()));
        if (!normals.empty())
            mesh->SetNormals(normals.data(), UInt32(normals.size()));
        mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, topology);
    }
    ~TestMesh() { DestroySingleObject(mesh); }
};

// Unit square in the z = 0 plane. Its diagonal from corner 0 to corner 2 leaves y <= x in triangle
// (0, 1, 2) and y >= x in (0, 2, 3).
const std::vector<Vector3f> kSquare = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
}  // namespace

// The walk follows the vertex array, not the index list: the fourth index is 0, yet the fourth
// particle lands on corner 3. Six particles end on corner 1 and the next call goes on at 2, so the
// emitter keeps its place between calls.
TEST_F(ParticleEmitterTest, SystematicMeshEmissionWalksTheVerticesAcrossFrames)
{
    TestMesh square(kSquare, {0, 1, 2, 0, 2, 3}, kTopologyTriangles);
    Vorna::GameObject& go = MakeObject({"MeshParticleEmitter"});
    MeshParticleEmitter& emitter = *go.QueryComponent<MeshParticleEmitter>();
    emitter.SetMesh(square.mesh);
    emitter.m_Systematic = true;
    emitter.EmitResetEmitterPos(6);
    emitter.EmitResetEmitterPos(1);
    const int expected[] = {0, 1, 2, 3, 0, 1, 2};
    ASSERT_EQ(7u, emitter.GetParticleCount());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(kSquare[size_t(expected[i])], emitter.GetParticles()[i].position) << i;
}

// The velocity is the local velocity plus the normal times the normal velocity: (0, 2, 0) + 5 x
// (0, 0, 1) = (0, 2, 5). Without normals the second term drops out. An added tangent velocity
// would move x off zero.
TEST_F(ParticleEmitterTest, MeshVelocitiesFollowTheNormalsAndIgnoreTheTangentVelocity)
{
    TestMesh plain(kSquare, {0, 1, 2, 0, 2, 3}, kTopologyTriangles);
    const std::vector<Vector3f> up(4, Vector3f(0, 0, 1));
    TestMesh withNormals(kSquare, {0, 1, 2, 0, 2, 3}, kTopologyTriangles, up);
    const struct { Mesh* mesh; bool interpolate; Vector3f expected; } cases[] = {
        {plain.mesh, false, Vector3f(0, 2, 0)},
        {plain.mesh, true, Vector3f(0, 2, 0)},
        {withNormals.mesh, false, Vector3f(0, 2, 5)},
        {withNormals.mesh, true, Vector3f(0, 2, 5)},
    };
    for (const auto& c : cases)
    {
        Vorna::GameObject& go = MakeObject({"MeshParticleEmitter"});
        MeshParticleEmitter& emitter = *go.QueryComponent<MeshParticleEmitter>();
        emitter.SetMesh(c.mesh);
        emitter.m_InterpolateTriangles = c.interpolate;
        emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 5.0f;
        emitter.localVelocity = Vector3f(0, 2, 0);
        emitter.tangentVelocity = Vector3f(3, 3, 3);
        emitter.EmitResetEmitterPos(10);
        ASSERT_EQ(10u, emitter.GetParticleCount());
        for (const EmitterParticle& p : emitter.GetParticles())
        {
            EXPECT_NEAR(c.expected.x, p.velocity.x, 1e-6f) << c.interpolate;
            EXPECT_NEAR(c.expected.y, p.velocity.y, 1e-6f) << c.interpolate;
            EXPECT_NEAR(c.expected.z, p.velocity.z, 1e-6f) << c.interpolate;
            EXPECT_GE(p.position.x, 0.0f);
            EXPECT_LE(p.position.x, 1.0f);
        }
    }
}

// A strip of n indices holds n - 2 triangles, so the short cases have none. The strip 0, 0, 1, 1,
// 2, 2 gives (0, 0, 1), (0, 1, 1), (1, 1, 2) and (1, 2, 2), each with a repeated corner and no
// area. The requested particles are still created, alive, at the origin.
TEST_F(ParticleEmitterTest, MeshesTooShortOrAllDegenerateStartParticlesOnTheEmitter)
{
    const struct { const char* what; std::vector<UInt32> indices; int topology; } cases[] = {
        {"a strip of two indices", {0, 1}, kTopologyTriangleStrip},
        {"a strip of one index", {2}, kTopologyTriangleStrip},
        {"an all-degenerate strip", {0, 0, 1, 1, 2, 2}, kTopologyTriangleStrip},
        {"a triangle list of two indices", {0, 1}, kTopologyTriangles},
    };
    for (const auto& c : cases)
    {
        TestMesh mesh(kSquare, c.indices, c.topology);
        Vorna::GameObject& go = MakeObject({"MeshParticleEmitter"});
        MeshParticleEmitter& emitter = *go.QueryComponent<MeshParticleEmitter>();
        emitter.SetMesh(mesh.mesh);
        emitter.m_InterpolateTriangles = true;
        emitter.EmitResetEmitterPos(8);
        ASSERT_EQ(8u, emitter.GetParticleCount()) << c.what;
        for (const EmitterParticle& p : emitter.GetParticles())
        {
            EXPECT_EQ(Vector3f::zero, p.position) << c.what;
            EXPECT_GT(p.energy, 0.0f) << c.what;
        }
    }
    // A strip with degenerate triangles around one whole one emits only on that one.
    TestMesh mixed(kSquare, {0, 0, 1, 2, 2, 2}, kTopologyTriangleStrip);
    Vorna::GameObject& go = MakeObject({"MeshParticleEmitter"});
    MeshParticleEmitter& emitter = *go.QueryComponent<MeshParticleEmitter>();
    emitter.SetMesh(mixed.mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.EmitResetEmitterPos(20);
    // The strip gives (0, 0, 1), (0, 1, 2), (1, 2, 2) and (2, 2, 2), and just the second has area.
    // It is the half of the square under the diagonal, so y may pass x by rounding alone.
    for (const EmitterParticle& p : emitter.GetParticles())
        EXPECT_LE(p.position.y, p.position.x + 1e-5f) << "outside triangle (0, 1, 2)";
}
TEST_F(ParticleEmitterTest, AMeshFilterHandsItsMeshToTheMeshEmitterWhicheverComesFirst)
{
    // Global services, set before the components are created.
    InstallMeshParticleEmitterServices();
    TestMesh square(kSquare, {0, 1, 2, 0, 2, 3}, kTopologyTriangles);
    TestMesh other(kSquare, {0, 2, 3}, kTopologyTriangles);
    // The filter first: adding the emitter takes the filter's mesh.
    Vorna::GameObject& filterFirst = MakeObject({"MeshFilter"});
    filterFirst.QueryComponent<MeshFilter>()->SetSharedMesh(square.mesh);
    AddComponentsByNameOrLog(filterFirst, {"MeshParticleEmitter"});
    MeshParticleEmitter& emitter = *filterFirst.QueryComponent<MeshParticleEmitter>();
    EXPECT_EQ(PPtr<Mesh>(square.mesh), emitter.GetMesh());
    // A new shared mesh reaches it too.
    filterFirst.QueryComponent<MeshFilter>()->SetSharedMesh(other.mesh);
    EXPECT_EQ(PPtr<Mesh>(other.mesh), emitter.GetMesh());
    // The emitter first.
    Vorna::GameObject& emitterFirst = MakeObject({"MeshParticleEmitter", "MeshFilter"});
    // Both components exist before the filter has a mesh, so here the mesh reaches the emitter
    // through SetSharedMesh.
    emitterFirst.QueryComponent<MeshFilter>()->SetSharedMesh(square.mesh);
    EXPECT_EQ(PPtr<Mesh>(square.mesh), emitterFirst.QueryComponent<MeshParticleEmitter>()->GetMesh());
    // Puts a default-constructed set back for later tests. The checks above are EXPECTs, which do
    // not leave the function on failure, so this line is still reached.
    SetMeshEmitterServices(MeshEmitterServices());
}

// The same bytes are read twice: with the current layout, where 4.0 stays 4.0, and through a type
// tree marked as version 1, where it becomes 0.1, a fortieth. The emission of 7 comes through both
// reads unscaled.
TEST_F(ParticleEmitterTest, StoredFieldsRoundTripAndVersionOneDataScalesTheEmitterVelocity)
{
    EllipsoidParticleEmitter& source = MakeEmitter();
    source.minEmission = 7.0f;
    source.maxEnergy = 4.5f;
    source.emitterVelocityScale = 4.0f;
    source.m_Ellipsoid = Vector3f(1, 2, 3);
    source.SetUseWorldSpace(false);
    const ByteArray bytes = WriteValue<false>(source, kSceneTransferCopyObject);
    EllipsoidParticleEmitter& target = MakeEmitter();
    ReadValue<false>(target, bytes, kSceneTransferCopyObject);
    EXPECT_EQ(7.0f, target.minEmission);
    EXPECT_EQ(4.5f, target.maxEnergy);
    EXPECT_EQ(4.0f, target.emitterVelocityScale);
    EXPECT_EQ(Vector3f(1, 2, 3), target.m_Ellipsoid);
    EXPECT_FALSE(target.GetUseWorldSpace());

    TypeTree stored;
    BuildTree(source, stored, kSceneTransferCopyObject);
    // Just the version number changes; the tree still describes the fields in the bytes, so the
    // different result comes from the version.
    stored.m_Version = 1;
    EllipsoidParticleEmitter& old = MakeEmitter();
    SafeReadValue(old, stored, bytes, kSceneTransferCopyObject);
    EXPECT_FLOAT_EQ(0.1f, old.emitterVelocityScale);
    EXPECT_EQ(7.0f, old.minEmission);
}
}  // namespace ParticleEmitterTestsLocal
