// The legacy particle renderer: texture-sheet frames, the corners of each mode, the size limit,
// the depth sort, bounds, and drawing through the recording device.
#include <cmath>
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/Filters/Particles/LegacyParticleTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace ParticleRendererTestsLegacyLocal
{
namespace
{
// Checks the renderer at two levels. The geometry tests call the static BuildVertices through the
// fixture's Build, without a device, and compare the corners with hand-worked ones; the last two
// tests run Render against a recording device and read the written vertices back. Each particle
// becomes four vertices, and for a billboard they run clockwise from the top left. Energy starts
// equal to start energy, so a particle counts as newly born unless a test lowers it. The camera
// looks along -z, so a more negative z is farther away.
EmitterParticle Particle(const Vector3f& position, float size, const Vector3f& velocity = Vector3f::zero)
{
    EmitterParticle p = {};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = 1.0f;
    p.color = PackedColor32(10, 20, 30, 40);
    return p;
}

class ParticleRendererTest : public LegacyParticleTest
{
protected:
    // The renderer sits on the same GameObject as an ellipsoid emitter, the source of its
    // particles; tests get back to that emitter through the renderer's GameObject.
    ParticleRenderer& MakeRenderer() { return *MakeEmitter({"ParticleRenderer"}).GetGameObject().QueryComponent<ParticleRenderer>(); }
    // The builder writes through a bare pointer, so the output is sized beforehand; particle i
    // fills vertices 4i to 4i + 3. The 2.0 is the length scale of the stretched modes.
    std::vector<LegacyParticleVertex> Build(const ParticleArray& particles, int mode,
                                           const LegacyParticleDrawParameters& parameters = LegacyParticleDrawParameters())
    {
        std::vector<LegacyParticleVertex> out(4 * particles.size());
        ParticleRenderer::BuildVertices(particles, mode, 2.0f, 0.0f, 1.0f, parameters, out.data());
        return out;
    }
};

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
}  // namespace

// Four by two tiles give 8 frames of 0.25 x 0.5, numbered left to right and then down, while v
// grows upwards. Frame 0 therefore starts at v = 0.5, and frame 5 is column 1 of the lower row, at
// (0.25, 0).
TEST_F(ParticleRendererTest, TileFramesRunFromTheTopLeftAndLifePicksTheFrame)
{
    ParticleRenderer& renderer = MakeRenderer();
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(8, renderer.GetUVFrameCount());
    ExpectRect(Rectf(0, 0.5f, 0.25f, 0.5f), renderer.GetUVFrames()[0]);
    ExpectRect(Rectf(0.25f, 0, 0.25f, 0.5f), renderer.GetUVFrames()[5]);

    LegacyParticleDrawParameters parameters;
    parameters.frames = renderer.GetUVFrames();
    parameters.frameCount = 8;
    parameters.animatedFrames = 8;  // one cycle
    EmitterParticle half = Particle(Vector3f(0, 0, -5), 1.0f);
    // Half of the start energy of 1 is left, so half the life is over: 0.5 x 8 gives frame 4, the
    // first of the lower row.
    half.energy = 0.5f;
    const std::vector<LegacyParticleVertex> v = Build({half}, kParticleBillboard, parameters);
    // Frame 4 is (0, 0, 0.25, 0.5): q0 takes its top-left corner, q2 its bottom-right.
    EXPECT_FLOAT_EQ(0.0f, v[0].u);
    EXPECT_FLOAT_EQ(0.5f, v[0].v);
    EXPECT_FLOAT_EQ(0.25f, v[2].u);
    EXPECT_FLOAT_EQ(0.0f, v[2].v);

    renderer.SetUVAnimationXTile(1);
    renderer.SetUVAnimationYTile(0);  // raised to 1
    // A single tile is no animation, so the frame list is empty, and a build without frames maps
    // the whole texture onto the quad.
    EXPECT_EQ(0, renderer.GetUVFrameCount());
    const std::vector<LegacyParticleVertex> whole = Build({half}, kParticleBillboard);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(uv[k][0], whole[size_t(k)].u);
        EXPECT_EQ(uv[k][1], whole[size_t(k)].v);
    }
}

TEST_F(ParticleRendererTest, CornersOfTheModes)
{
    // Billboard of size 1 at view (0, 0, -5), colour and normal as stored.
    std::vector<LegacyParticleVertex> v = Build({Particle(Vector3f(0, 0, -5), 1.0f)}, kParticleSortedBillboard);
    // Size is the full edge length, so the corners lie half a unit from the centre in x and y.
    const Vector3f billboard[4] = {Vector3f(-0.5f, 0.5f, -5), Vector3f(0.5f, 0.5f, -5), Vector3f(0.5f, -0.5f, -5),
                                   Vector3f(-0.5f, -0.5f, -5)};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(billboard[k], v[size_t(k)].position) << k;
        EXPECT_EQ(Vector3f(0, 0, 1), v[size_t(k)].normal);
        EXPECT_EQ(PackedColor32(10, 20, 30, 40), v[size_t(k)].color);
    }

    // Mode 3 with the velocity of the scaled camera collapses to one point.
    LegacyParticleDrawParameters moving;
    // The stretch follows the velocity relative to the camera. Here the difference is zero and has
    // no direction to normalise, so the quad has to shrink to a point rather than fill with NaN.
    moving.cameraVelocity = Vector3f(0, 3, 0);
    v = Build({Particle(Vector3f(1, 2, -5), 1.0f, Vector3f(0, 3, 0))}, kParticleStretchTrail, moving);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Vector3f(1, 2, -5), v[size_t(k)].position) << k;

    // Mode 1: from the particle forward by lengthScale x size along the velocity, width across it.
    v = Build({Particle(Vector3f(0, 0, -5), 1.0f, Vector3f(4, 0, 0))}, kParticleStretchForward);
    // The streak is 2.0 x size 1 = 2 long; the speed of 4 adds nothing to it. It starts at the
    // particle and is not centred on it.
    EXPECT_EQ(Vector3f(0, 0.5f, -5), v[0].position);
    EXPECT_EQ(Vector3f(2, 0.5f, -5), v[1].position);
    EXPECT_EQ(Vector3f(2, -0.5f, -5), v[2].position);
    EXPECT_EQ(Vector3f(0, -0.5f, -5), v[3].position);

    // Mode 4 lies in the particles' x-z plane whatever the camera (here the view turned 90
    // degrees about x); rotation 0 in the rotating form gives the same quad.
    LegacyParticleDrawParameters turned;
    turned.matrix.SetIdentity();
    turned.matrix.Get(1, 1) = 0;
    turned.matrix.Get(1, 2) = -1;
    turned.matrix.Get(2, 1) = 1;
    turned.matrix.Get(2, 2) = 0;
    EmitterParticle flat = Particle(Vector3f(1, 2, 3), 2.0f);
    v = Build({flat}, kParticleHorizontalBillboard);
    // Centre (1, 2, 3) and size 2: x runs from 0 to 2, z from 2 to 4, and y stays 2.
    const Vector3f plane[4] = {Vector3f(0, 2, 4), Vector3f(2, 2, 4), Vector3f(2, 2, 2), Vector3f(0, 2, 2)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(plane[k], v[size_t(k)].position) << k;
    v = Build({flat}, kParticleVerticalBillboard, turned);
    // The expected corners are the flat ones put through the matrix, so the quad keeps its plane
    // among the particles and turns with the view.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(turned.matrix.MultiplyPoint3(plane[k]), v[size_t(k)].position) << k;
    EmitterParticle spun = flat;
    // A quarter turn takes the offset of q0 in x and z from (-1, +1) to (+1, +1), so it lands at x
    // = 1 + 1 = 2 and z = 3 + 1 = 4. The turn is about y, which stays 2.
    spun.rotation = 1.5707964f;
    v = Build({spun}, kParticleHorizontalBillboard);
    EXPECT_NEAR(2.0f, v[0].position.x, 1e-5f);  // q0 turns to (+1, +1) of the plane
    EXPECT_NEAR(4.0f, v[0].position.z, 1e-5f);
    EXPECT_NEAR(2.0f, v[0].position.y, 1e-6f);
}

TEST_F(ParticleRendererTest, TheSizeLimitIsAFractionOfTheViewWidthAtTheParticlesDepth)
{
    // A perspective camera whose far plane (100) is 20 wide: at depth 10 the view is 2 wide.
    const float farLength = 20.0f, farClip = 100.0f, maxSize = 0.25f;
    LegacyParticleDrawParameters perspective;
    // The limit is slope x z + offset. The slope is -20 x 0.25 / 100 = -0.05, negative because z
    // is negative in front of the camera. At z = -10 the limit is 0.5, which cuts the size of 10
    // and lets 0.1 pass.
    perspective.sizeLimitSlope = -farLength * maxSize / farClip;
    perspective.sizeLimitOffset = 0.0f;
    std::vector<LegacyParticleVertex> v = Build({Particle(Vector3f(0, 0, -10), 10.0f)}, kParticleBillboard, perspective);
    EXPECT_FLOAT_EQ(0.25f * 2.0f, v[1].position.x - v[0].position.x);
    // Small particles are drawn at their own size.
    v = Build({Particle(Vector3f(0, 0, -10), 0.1f)}, kParticleBillboard, perspective);
    EXPECT_FLOAT_EQ(0.1f, v[1].position.x - v[0].position.x);
}

// x carries the starting index, so the order can be read back afterwards. Ascending z is -10, -10,
// -7, -5, -2, 0, which gives 1, 3, 5, 2, 0, 4. Particles 1 and 3 tie and keep their order; if ties
// could swap between frames, overlapping particles would flicker.
TEST_F(ParticleRendererTest, TheDepthSortLeavesTheArrayFarthestFirstAndKeepsEqualDepthsInOrder)
{
    ParticleArray particles;
    const float depths[] = {-2, -10, -5, -10, 0, -7};
    for (int i = 0; i < 6; ++i)
        particles.push_back(Particle(Vector3f(float(i), 0, depths[i]), 1.0f));
    // Key i belongs to particle i, so both lists need the same length and order on entry.
    std::vector<float> keys(depths, depths + 6);
    ParticleRenderer::SortParticlesByDepth(particles, keys.data());
    const float order[] = {1, 3, 5, 2, 0, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(order[i], particles[size_t(i)].position.x) << i;
}

TEST_F(ParticleRendererTest, BoundsAreTheEmittersGrownByTheLargestParticle)
{
    ParticleRenderer& renderer = MakeRenderer();
    EllipsoidParticleEmitter& emitter = *renderer.GetGameObject().QueryComponent<EllipsoidParticleEmitter>();
    renderer.UpdateLocalAABB();
    EXPECT_EQ(Vector3f::zero, renderer.GetTransformInfo().worldAABB.GetExtent());
    emitter.EmitParticle(Vector3f(1, 0, 0), Vector3f(0, -2, 0), 1.0f, 1.0f, PackedColor32(), 0.0f, 0.0f);
    emitter.EmitParticle(Vector3f(3, 0, 0), Vector3f::zero, 1.0f, 1.0f, PackedColor32(), 0.0f, 0.0f);
    // Set after the emits, so this is the value the bounds use. Half the diagonal of a square of
    // size 2 is 2 x 0.7071 = 1.414, the farthest a corner reaches at any rotation, so x runs from
    // 1 - 1.414 to 3 + 1.414.
    emitter.GetPrivateInfo().maxParticleSize = 2.0f;
    renderer.UpdateLocalAABB();
    const float grow = 2.0f * 0.70710677f;
    EXPECT_FLOAT_EQ(1.0f - grow, renderer.GetTransformInfo().worldAABB.GetMin().x);
    EXPECT_FLOAT_EQ(3.0f + grow, renderer.GetTransformInfo().worldAABB.GetMax().x);
    EXPECT_FLOAT_EQ(-grow, renderer.GetTransformInfo().worldAABB.GetMin().y);
    // Mode 3 reaches back along the velocity: lengthScale 2 x size 1 / speed 2 = 1 second of it.
    renderer.m_StretchParticles = kParticleStretchTrail;
    renderer.UpdateLocalAABB();
    EXPECT_FLOAT_EQ(2.0f + grow, renderer.GetTransformInfo().worldAABB.GetMax().y);
}
TEST_F(ParticleRendererTest, RenderWritesViewSpaceQuadsSortedFarthestFirstWithTheIdentityView)
{
    // Declared first because the scope and the buffer are given its address; locals are destroyed
    // in reverse order, so the device goes last.
    RecordingGfxDevice device;
    ScopedGfxDevice scope{&device};
    RecordingDynamicVBO vbo{&device};
    device.dynamicVBOOverride = &vbo;
    ShaderChannelBindings channels;
    // A camera 1 unit along +x: the view moves everything by -1 in x.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, 0, 0));
    device.SetViewMatrix(view.GetPtr());

    ParticleRenderer& renderer = MakeRenderer();
    renderer.m_StretchParticles = kParticleSortedBillboard;
    EllipsoidParticleEmitter& emitter = *renderer.GetGameObject().QueryComponent<EllipsoidParticleEmitter>();
    renderer.Render(0, channels);
    EXPECT_TRUE(vbo.calls.empty()) << "no particles, no chunk";
    // Emitted out of depth order, so the sort has something to move.
    for (float z : {-2.0f, -9.0f, -5.0f})
        emitter.EmitParticle(Vector3f(0, 0, z), Vector3f::zero, 1.0f, 1.0f, PackedColor32(1, 2, 3, 4), 0.0f, 0.0f);
    renderer.Render(0, channels);
    // The 12 is three particles x 4 vertices.
    EXPECT_NE(vbo.calls.end(), std::find(vbo.calls.begin(), vbo.calls.end(), "GetChunk(15, 12, 0, 2)"));
    EXPECT_NE(vbo.calls.end(), std::find(vbo.calls.begin(), vbo.calls.end(), "DrawChunk()"));
    // An ASSERT, because the copy below takes its length from the recorded bytes and has room for
    // 12 vertices.
    ASSERT_EQ(12u * sizeof(LegacyParticleVertex), vbo.vertices.size());
    std::vector<LegacyParticleVertex> v(12);
    std::memcpy(static_cast<void*>(v.data()), vbo.vertices.data(), vbo.vertices.size());
    const float order[] = {-9, -5, -2};
    for (int i = 0; i < 3; ++i)
    {
        // Sorting rearranges the emitter's own array, not just the vertices. In x the view takes 0
        // to -1 and half the size takes q0 on to -1.5.
        EXPECT_EQ(order[i], emitter.GetParticles()[size_t(i)].position.z) << i;
        EXPECT_EQ(Vector3f(-1.5f, 0.5f, order[i]), v[size_t(4 * i)].position) << i;
    }
    // The vertices are already in view space, so the view must not be applied a second time while
    // drawing. Afterwards all 16 floats have to be back, or whatever is drawn next would be
    // displaced.
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16));

    // A refused chunk draws nothing.
    vbo.grant = false;
    // Without this the DrawChunk of the earlier call would still be found.
    vbo.calls.clear();
    renderer.Render(0, channels);
    EXPECT_EQ(vbo.calls.end(), std::find(vbo.calls.begin(), vbo.calls.end(), "DrawChunk()"));
}

TEST_F(ParticleRendererTest, RenderLimitsTheSizeToAQuarterOfTheCurrentCamerasViewWidthAtTheParticle)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope{&device};
    RecordingDynamicVBO vbo{&device};
    device.dynamicVBOOverride = &vbo;
    RenderManager* manager = static_cast<RenderManager*>(Object::Produce(RenderManager::GetClassIDStatic()));
    // Registered in the context before drawing, since the size limit depends on the manager's
    // current camera. The square window makes the view as wide as it is high.
    SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0, 0, 64, 64));
    Vorna::GameObject& cameraObject = MakeObject({});
    Camera* camera = static_cast<Camera*>(Object::Produce(Camera::GetClassIDStatic()));
    camera->Reset();
    cameraObject.AddComponentInternal(camera);
    manager->SetCurrentCamera(camera);

    // The view is the identity: a particle 10 in front of the camera at the origin. A square view
    // of 60 degrees is 2 x 10 x tan 30 wide there; orthographic of size 5 it is 10 wide.
    const float perspectiveQuarter = float(0.25 * 2.0 * 10.0 * std::tan(3.14159265358979 / 6.0));
    // Perspective cuts 10 to 0.25 x 2 x 10 x 0.5774 = 2.887, and orthographic cuts it to 10 / 4 =
    // 2.5. A size of 1 is under the limit and stays.
    const struct { bool orthographic; float size, width; } cases[] = {
        {false, 10.0f, perspectiveQuarter},
        {false, 1.0f, 1.0f},
        {true, 10.0f, 2.5f},
    };
    ParticleRenderer& renderer = MakeRenderer();
    EllipsoidParticleEmitter& emitter = *renderer.GetGameObject().QueryComponent<EllipsoidParticleEmitter>();
    ShaderChannelBindings channels;
    for (const auto& c : cases)
    {
        // Each pass sets the values of both projections, so a case does not depend on the one
        // before.
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(5.0f);
        camera->SetFov(60.0f);
        camera->SetFar(100.0f);
        // The particles and the recorded bytes are both cleared, so each case yields exactly four
        // vertices.
        emitter.ClearParticles();
        emitter.EmitParticle(Vector3f(0, 0, -10), Vector3f::zero, c.size, 1.0f, PackedColor32(), 0.0f, 0.0f);
        vbo.vertices.clear();
        renderer.Render(0, channels);
        ASSERT_EQ(4u * sizeof(LegacyParticleVertex), vbo.vertices.size()) << c.orthographic;
        std::vector<LegacyParticleVertex> v(4);
        std::memcpy(static_cast<void*>(v.data()), vbo.vertices.data(), vbo.vertices.size());
        EXPECT_NEAR(c.width, v[1].position.x - v[0].position.x, 1e-4f) << c.orthographic << " " << c.size;
    }
    // The order matters: the manager lets go of the camera, the context lets go of the manager,
    // and then the manager is destroyed, so the context keeps no dangling pointer for later tests.
    manager->SetCurrentCamera(nullptr);
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(manager);
}
}  // namespace ParticleRendererTestsLegacyLocal
