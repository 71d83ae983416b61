// The particle geometry writers and ParticleSystemRenderer against the recording device: corner
// placement, texture-sheet tiles, stretched and oriented quads, mesh chunks, batching, sorting,
// renderer-less children and the stored settings.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace ParticleSystemRendererTestsLocal
{
ParticleSystemScriptParticle Particle(const Vector3f& p, float size = 1.0f, const Vector3f& velocity = Vector3f(0, 0, 0))
{
    ParticleSystemScriptParticle r = {};
    r.position = p;
    r.velocity = velocity;
    r.size = size;
    r.lifetime = 1.0f;
    r.startLifetime = 1.0f;
    r.color = PackedColor32(10, 20, 30, 40);
    r.axisOfRotation = Vector3f(0, 1, 0);
    return r;
}

// Particles and their render data, filled as the renderer does before writing geometry.
struct Prepared
{
    ParticleSystemParticles ps;
    std::vector<PackedColor32> colors;
    std::vector<float> sizes;
    std::vector<float> frames;
    ParticleSystemRenderData data;

    explicit Prepared(std::initializer_list<ParticleSystemScriptParticle> particles)
    {
        for (const ParticleSystemScriptParticle& p : particles)
            ps.AddParticle(p);
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            colors.push_back(ps.color[i]);
            sizes.push_back(ps.size[i]);
        }
        frames.assign(ps.array_size(), 0.0f);
        data.color = colors.data();
        data.size = sizes.data();
    }
    std::vector<ParticleSystemVertex> Write(const ParticleSystemGeometryParams& params, int mode) const
    {
        std::vector<ParticleSystemVertex> v(4 * ps.array_size());
        Matrix4x4f inverseView;
        InvertMatrix4x4Full(params.view.GetPtr(), inverseView.GetPtr());
        GenerateParticleGeometry(params, mode, params.view, inverseView, ps, data, 0, ps.array_size(), v.data());
        return v;
    }
};

ParticleSystemGeometryParams NoLimitParams(int mode, int tilesX = 1, int tilesY = 1)
{
    ParticleSystemGeometryParams params;
    params.sizeOffset = 1e9f;
    SetupParticleGeometryParams(params, mode, 1.0f, tilesX, tilesY);
    return params;
}

void ExpectVertex(const ParticleSystemVertex& v, const Vector3f& p, const Vector2f& uv, int i)
{
    EXPECT_NEAR(p.x, v.position.x, 1e-6f) << i;
    EXPECT_NEAR(p.y, v.position.y, 1e-6f) << i;
    EXPECT_NEAR(p.z, v.position.z, 1e-6f) << i;
    EXPECT_NEAR(uv.x, v.uv.x, 1e-6f) << i;
    EXPECT_NEAR(uv.y, v.uv.y, 1e-6f) << i;
}
}  // namespace ParticleSystemRendererTestsLocal

using namespace ParticleSystemRendererTestsLocal;

TEST(ParticleGeometry, ABillboardOfSizeOneHasItsCornersAndTextureCornersInOrder)
{
    const Prepared p({ Particle(Vector3f(0, 0, -5)) });
    const std::vector<ParticleSystemVertex> v = p.Write(NoLimitParams(kParticleRenderBillboard), kParticleRenderBillboard);
    const Vector3f corners[4] = { Vector3f(-0.5f, 0.5f, -5), Vector3f(0.5f, 0.5f, -5), Vector3f(0.5f, -0.5f, -5),
                                  Vector3f(-0.5f, -0.5f, -5) };
    const Vector2f uvs[4] = { Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0) };
    for (int i = 0; i < 4; ++i)
    {
        ExpectVertex(v[i], corners[i], uvs[i], i);
        EXPECT_EQ(PackedColor32(10, 20, 30, 40), v[i].color);
        // Without frames the tangent repeats the corner with blend 0.
        EXPECT_EQ(uvs[i].x, v[i].tangent[0]);
        EXPECT_EQ(uvs[i].y, v[i].tangent[1]);
        EXPECT_EQ(0.0f, v[i].tangent[2]);
        // Normal direction 1: every normal faces the camera side.
        EXPECT_NEAR(1.0f, v[i].normal.z, 1e-5f);
        EXPECT_NEAR(0.0f, v[i].normal.x, 1e-5f);
    }
    // Positive rotation turns the square clockwise on screen: the top-left corner moves right.
    Prepared turned({ Particle(Vector3f(0, 0, -5)) });
    turned.ps.rotation[0] = 0.5f;
    const std::vector<ParticleSystemVertex> r = turned.Write(NoLimitParams(kParticleRenderBillboard), kParticleRenderBillboard);
    EXPECT_GT(r[0].position.x, -0.5f);
    EXPECT_GT(r[0].position.y, 0.5f);
}

TEST(ParticleGeometry, TilesAndFramesPickTheTileAndTheNextOne)
{
    struct Case
    {
        int tilesX, tilesY;
        float frame;
        float left, bottom, nextLeft, nextBottom, blend;
    };
    const Case cases[] = {
        // 4 x 2 at frame 0.5: f = 4, column 0 of row 1; the next tile is column 1 of row 1.
        { 4, 2, 0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f },
        // frame 0: the top-left tile, blending towards its right neighbour.
        { 4, 2, 0.0f, 0.0f, 0.5f, 0.25f, 0.5f, 0.0f },
        // 2 x 2 at 0.375: f = 1.5, column 1 of row 0, half way to tile 2 (column 0 of row 1).
        { 2, 2, 0.375f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f },
    };
    for (const Case& c : cases)
    {
        Prepared p({ Particle(Vector3f(0, 0, -5)) });
        p.frames[0] = c.frame;
        p.data.frames = p.frames.data();
        ParticleSystemGeometryParams params = NoLimitParams(kParticleRenderBillboard, c.tilesX, c.tilesY);
        params.hasFrames = true;
        const std::vector<ParticleSystemVertex> v = p.Write(params, kParticleRenderBillboard);
        const float w = 1.0f / c.tilesX, h = 1.0f / c.tilesY;
        ExpectVertex(v[0], v[0].position, Vector2f(c.left, c.bottom + h), 0);
        ExpectVertex(v[2], v[2].position, Vector2f(c.left + w, c.bottom), 2);
        EXPECT_NEAR(c.nextLeft, v[3].tangent[0], 1e-6f) << c.frame;
        EXPECT_NEAR(c.nextBottom, v[3].tangent[1], 1e-6f) << c.frame;
        EXPECT_NEAR(c.blend, v[0].tangent[2], 1e-6f) << c.frame;
    }
    // A frame from a script far out of range stays a finite tile index (no overflow).
    Prepared wild({ Particle(Vector3f(0, 0, -5)) });
    wild.frames[0] = 1e30f;
    wild.data.frames = wild.frames.data();
    ParticleSystemGeometryParams params = NoLimitParams(kParticleRenderBillboard, 4, 2);
    params.hasFrames = true;
    const std::vector<ParticleSystemVertex> v = wild.Write(params, kParticleRenderBillboard);
    EXPECT_TRUE(std::isfinite(v[0].uv.x) && std::isfinite(v[0].uv.y));
}

TEST(ParticleGeometry, StretchedAndOrientedQuads)
{
    // A still stretched particle has head = tail and a side of (1, 0): zero area.
    const Prepared still({ Particle(Vector3f(1, 2, -5)) });
    const std::vector<ParticleSystemVertex> s = still.Write(NoLimitParams(kParticleRenderStretch), kParticleRenderStretch);
    EXPECT_EQ(s[0].position, s[1].position);
    EXPECT_EQ(s[2].position, s[3].position);
    EXPECT_NEAR(1.5f, s[0].position.x, 1e-6f);
    EXPECT_NEAR(0.5f, s[3].position.x, 1e-6f);

    // Moving along +x at speed 2 with length scale 2: the tail lies w x (size x 2 / |w|) = 2 behind.
    const Prepared moving({ Particle(Vector3f(0, 0, -5), 1.0f, Vector3f(2, 0, 0)) });
    const std::vector<ParticleSystemVertex> m = moving.Write(NoLimitParams(kParticleRenderStretch), kParticleRenderStretch);
    EXPECT_NEAR(0.0f, (m[0].position.x + m[3].position.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(-2.0f, (m[1].position.x + m[2].position.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(m[0].position.y - m[3].position.y), 1e-5f);
    EXPECT_EQ(0.0f, m[0].uv.x);
    EXPECT_EQ(1.0f, m[1].uv.x);

    // Horizontal billboards lie in the world's xz plane (identity view): corners on the two axes.
    const Prepared flat({ Particle(Vector3f(0, 0, -5), 2.0f) });
    const std::vector<ParticleSystemVertex> h =
        flat.Write(NoLimitParams(kParticleRenderHorizontalBillboard), kParticleRenderHorizontalBillboard);
    const Vector3f corners[4] = { Vector3f(-1, 0, -5), Vector3f(0, 0, -4), Vector3f(1, 0, -5), Vector3f(0, 0, -6) };
    for (int i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(corners[i][a], h[i].position[a], 1e-6f) << i << " axis " << a;
}

namespace ParticleSystemRendererTestsLocal
{
// A camera turned about both y and x and moved away from the origin.
Matrix4x4f TurnedView()
{
    Matrix4x4f view;
    view.SetTRS(Vector3f(0.5f, -1.0f, -3.0f), EulerToQuaternion(Vector3f(0.35f, 0.6f, 0.0f)), Vector3f(1, 1, 1));
    return view;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what, int i)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(expected[a], actual[a], 1e-5f) << what << " " << i << " axis " << a;
}
}  // namespace ParticleSystemRendererTestsLocal

// Under a turned view, with a rotation and a normal direction of one half (45 degrees): each
// corner and normal as the placement rules give them, worked out here from the view's own axes.
TEST(ParticleGeometry, CornersAndNormalsUnderATurnedView)
{
    const Matrix4x4f view = TurnedView();
    Matrix4x4f inverseView;
    InvertMatrix4x4Full(view.GetPtr(), inverseView.GetPtr());
    const Vector3f position(0.3f, 0.8f, -2.0f);
    const float size = 1.5f, rotation = 0.4f, h = size * 0.5f;
    const float s = std::sin(rotation), c = std::cos(rotation);
    const float angle = 0.5f * 90.0f * 0.017453292f;
    const Vector3f p = view.MultiplyPoint3(position);

    Prepared particles({ Particle(position, size) });
    particles.ps.rotation[0] = rotation;
    for (int mode : {kParticleRenderBillboard, kParticleRenderVerticalBillboard, kParticleRenderHorizontalBillboard})
    {
        ParticleSystemGeometryParams params;
        params.sizeOffset = 1e9f;
        params.view = view;
        SetupParticleGeometryParams(params, mode, 0.5f, 1, 1);
        const std::vector<ParticleSystemVertex> v = particles.Write(params, mode);
        SCOPED_TRACE(mode);

        Vector3f offsets[4], facing(0, 0, 1);
        float k = std::cos(angle);
        if (mode == kParticleRenderBillboard)
        {
            // In the view plane, turned by the rotation.
            offsets[0] = Vector3f(s - c, c + s, 0);
            offsets[1] = Vector3f(c + s, c - s, 0);
            k *= 0.70710677f;
        }
        else
        {
            // Vertical: up is the world's y, across is the view direction's horizontal normal;
            // horizontal: the world's -x and z. Both axes are then turned into view space.
            const Vector3f forward = view.MultiplyVector3(Vector3f(0, 0, 1));
            const Vector3f axisX = view.MultiplyVector3(
                mode == kParticleRenderVerticalBillboard ? NormalizeSafe(Vector3f(forward.z, 0, -forward.x)) : Vector3f(-1, 0, 0));
            const Vector3f axisY =
                view.MultiplyVector3(mode == kParticleRenderVerticalBillboard ? Vector3f(0, 1, 0) : Vector3f(0, 0, 1));
            offsets[0] = axisX * c + axisY * s;
            offsets[1] = axisY * c - axisX * s;
            facing = NormalizeSafe(Cross(axisX, axisY));
        }
        offsets[2] = -offsets[0];
        offsets[3] = -offsets[1];
        const Vector3f base = inverseView.MultiplyVector3(facing * std::sin(angle));
        for (int i = 0; i < 4; ++i)
        {
            ExpectNear(p + offsets[i] * h, v[i].position, "corner", i);
            // The corner's own direction, scaled by the spread factor, turned back into the world.
            ExpectNear(base + inverseView.MultiplyVector3(offsets[i] * k), v[i].normal, "normal", i);
        }
    }
}

TEST(ParticleGeometry, TheSizeLimitAppliesToBillboards)
{
    // A perspective limit: drawn size = min(size, z x factor) with factor -0.1 at z = -5 gives 0.5.
    const Prepared p({ Particle(Vector3f(0, 0, -5), 3.0f) });
    ParticleSystemGeometryParams params = NoLimitParams(kParticleRenderBillboard);
    params.sizeFactor = -0.1f;
    params.sizeOffset = 0.0f;
    const std::vector<ParticleSystemVertex> v = p.Write(params, kParticleRenderBillboard);
    EXPECT_NEAR(0.5f, v[1].position.x - v[0].position.x, 1e-6f);
}

namespace ParticleSystemRendererTestsLocal
{
class ParticleSystemRendererTest : public testing::Test
{
protected:
    ParticleSystemRendererTest()
    {
        device.dynamicVBOOverride = &vbo;
        const Matrix4x4f identity;
        device.SetViewMatrix(identity.GetPtr());
        device.SetWorldMatrix(identity.GetPtr());
        m_TimeManager = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_TimeManager);
    }
    ~ParticleSystemRendererTest() override
    {
        ParticleSystem::SyncJobs();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_TimeManager);
    }
    // A system (with a renderer unless asked) holding n particles at z = -5 (x = 0 .. n - 1).
    ParticleSystem& Make(size_t n, bool withRenderer = true, Transform* parent = nullptr)
    {
        // Adding the system gives the GameObject its renderer.
        Vorna::GameObject& go = CreateGameObjectWithHideFlags("PS", true, 0, { "Transform", "ParticleSystem" });
        objects.push_back(&go);
        EXPECT_NE(nullptr, go.QueryComponent<ParticleSystemRenderer>());
        if (!withRenderer)
            DestroyObjectImmediate(go.QueryComponent<ParticleSystemRenderer>());
        if (parent != nullptr)
            go.QueryComponent<Transform>()->SetParent(parent);
        ParticleSystem& ps = *go.QueryComponent<ParticleSystem>();
        std::vector<ParticleSystemScriptParticle> records;
        for (size_t i = 0; i < n; ++i)
            records.push_back(Particle(Vector3f(float(i), 0, -5)));
        if (n > 0)
            ps.SetParticles(records.data(), int(records.size()));
        return ps;
    }
    static ParticleSystemRenderer& RendererOf(ParticleSystem& ps) { return *ps.GetRenderer(); }
    std::vector<std::string> Chunks() const
    {
        std::vector<std::string> out;
        for (const std::string& call : vbo.calls)
            if (call.compare(0, 8, "GetChunk") == 0)
                out.push_back(call);
        return out;
    }
    void DrawBatch(std::initializer_list<ParticleSystem*> systems)
    {
        std::vector<BatchInstanceData> entries;
        for (ParticleSystem* ps : systems)
            entries.push_back(BatchInstanceData{ Matrix4x4f(), ps->GetRenderer(), 0, 0 });
        ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), channels);
    }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    RecordingDynamicVBO vbo{ &device };
    ShaderChannelBindings channels;
    TimeManager* m_TimeManager = nullptr;
    std::vector<Vorna::GameObject*> objects;
};
}  // namespace ParticleSystemRendererTestsLocal

TEST_F(ParticleSystemRendererTest, RunsOfRenderersShareChunksOfAtMost5333Particles)
{
    const struct
    {
        std::vector<size_t> counts;
        std::vector<std::string> chunks;
    } cases[] = {
        { { 3000, 3000 }, { "GetChunk(47, 12000, 0, 2)", "GetChunk(47, 12000, 0, 2)" } },
        { { 1000, 1000, 1000 }, { "GetChunk(47, 12000, 0, 2)" } },
        // Alone and too large for one chunk: its own chunks of 5333 and 2667.
        { { 8000 }, { "GetChunk(47, 21332, 0, 2)", "GetChunk(47, 10668, 0, 2)" } },
        // A large one between small ones: the small group is drawn, then the large one alone.
        { { 100, 8000, 200 }, { "GetChunk(47, 400, 0, 2)", "GetChunk(47, 21332, 0, 2)", "GetChunk(47, 10668, 0, 2)",
                                "GetChunk(47, 800, 0, 2)" } },
    };
    for (const auto& c : cases)
    {
        std::vector<ParticleSystem*> systems;
        for (size_t n : c.counts)
            systems.push_back(&Make(n));
        vbo.calls.clear();
        std::vector<BatchInstanceData> entries;
        for (ParticleSystem* ps : systems)
            entries.push_back(BatchInstanceData{ Matrix4x4f(), ps->GetRenderer(), 0, 0 });
        ParticleSystemRenderer::RenderMultiple(entries.data(), entries.size(), channels);
        EXPECT_EQ(c.chunks, Chunks()) << c.counts.size();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        objects.clear();
    }
}

// The chunk goes to the device with the pass's own bindings: a pass that feeds texture coordinate
// 0 to unit 1 has the device read the chunk's coordinates there, singly and batched.
TEST_F(ParticleSystemRendererTest, ChunksAreDrawnWithThePassesBindings)
{
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    channels.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + 1);
    ParticleSystem& a = Make(2);
    ParticleSystem& b = Make(3);
    for (bool batched : {false, true})
    {
        vbo.channelsAtDraw = ShaderChannelBindings();
        if (batched)
            DrawBatch({&a, &b});
        else
            RendererOf(a).Render(0, channels);
        EXPECT_EQ(kShaderChannelTexCoord0,
                  vbo.channelsAtDraw.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord + 1))
            << (batched ? "batched" : "single");
        EXPECT_EQ(-1, vbo.channelsAtDraw.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord));
        EXPECT_EQ(channels.GetTargetMask(), vbo.channelsAtDraw.GetTargetMask());
    }
}

TEST_F(ParticleSystemRendererTest, ABatchWritesEachRendererBehindThePreviousOneInViewSpace)
{
    ParticleSystem& a = Make(2);
    ParticleSystem& b = Make(1);
    b.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    // A camera 1 unit along +x: the view moves everything by -1 in x.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, 0, 0));
    device.SetViewMatrix(view.GetPtr());
    DrawBatch({ &a, &b });
    ASSERT_EQ(12u * sizeof(ParticleSystemVertex), vbo.vertices.size());
    std::vector<ParticleSystemVertex> v(12);
    std::memcpy(static_cast<void*>(v.data()), vbo.vertices.data(), vbo.vertices.size());
    // Particle 1 of a at x = 1 (local space, a at the origin) and b's particle 10 units up.
    EXPECT_NEAR(-0.5f, v[4].position.x, 1e-5f);
    EXPECT_NEAR(10.5f, v[8].position.y, 1e-5f);
    // Drawn with the identity view, then the view restored.
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16));
}

TEST_F(ParticleSystemRendererTest, NoChunkDrawsNothingAndASystemWithoutParticlesAsksForNone)
{
    ParticleSystem& ps = Make(10);
    vbo.grant = false;
    RendererOf(ps).Render(0, channels);
    EXPECT_EQ(1u, Chunks().size());
    EXPECT_EQ(vbo.calls.end(), std::find(vbo.calls.begin(), vbo.calls.end(), "DrawChunk()"));
    vbo.grant = true;
    vbo.calls.clear();
    ParticleSystem& empty = Make(0);
    RendererOf(empty).Render(0, channels);
    EXPECT_TRUE(vbo.calls.empty());
}

TEST_F(ParticleSystemRendererTest, SortModesOrderByDepthAndAge)
{
    ParticleSystemParticles ps;
    ps.AddParticle(Particle(Vector3f(0, 0, -2)));
    ps.AddParticle(Particle(Vector3f(1, 0, -10)));
    // Far behind the camera: beyond the int range of depth x 40000, clamped instead of wrapping.
    ps.AddParticle(Particle(Vector3f(2, 0, 1e6f)));
    ps.AddParticle(Particle(Vector3f(3, 0, -5)));
    ParticleSystemRenderer::SortParticles(Matrix4x4f(), ps, kParticleSortByDistance, nullptr, false);
    const float order[4] = { 1, 3, 0, 2 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[i], ps.position[i].x) << i;

    // Ages 0.1, 0.7, 0.4: youngest first (2) and oldest first (3), render data moving along.
    for (int mode : { kParticleSortYoungestFirst, kParticleSortOldestFirst })
    {
        ParticleSystemParticles aged;
        const float ages[3] = { 0.1f, 0.7f, 0.4f };
        std::vector<float> sizes, frames;
        std::vector<PackedColor32> colors;
        for (int i = 0; i < 3; ++i)
        {
            ParticleSystemScriptParticle r = Particle(Vector3f(float(i), 0, 0));
            r.lifetime = 1.0f - ages[i];
            aged.AddParticle(r);
            sizes.push_back(float(i));
            frames.push_back(float(i));
            colors.push_back(PackedColor32(UInt8(i), 0, 0, 0));
        }
        ParticleSystemRenderData data;
        data.size = sizes.data();
        data.frames = frames.data();
        data.color = colors.data();
        ParticleSystemRenderer::SortParticles(Matrix4x4f(), aged, mode, &data, true);
        const int expected[2][3] = { { 0, 2, 1 }, { 1, 2, 0 } };
        for (int i = 0; i < 3; ++i)
        {
            const int want = expected[mode == kParticleSortYoungestFirst ? 0 : 1][i];
            EXPECT_EQ(float(want), aged.position[i].x) << mode << " " << i;
            EXPECT_EQ(float(want), sizes[i]);
            EXPECT_EQ(float(want), frames[i]);
            EXPECT_EQ(want, colors[i].r);
        }
    }
}

TEST_F(ParticleSystemRendererTest, ARendererlessChildIsDrawnByItsParentAndJoinsItsBounds)
{
    ParticleSystem& parent = Make(2);
    Transform* parentTransform = parent.GetGameObject().QueryComponent<Transform>();
    ParticleSystem& child = Make(3, false, parentTransform);
    child.GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 4, 0));
    // A grandchild with its own renderer draws itself; its own renderer-less child goes with it.
    ParticleSystem& drawsItself = Make(5, true, child.GetGameObject().QueryComponent<Transform>());
    Make(7, false, drawsItself.GetGameObject().QueryComponent<Transform>());
    EXPECT_EQ(5u, ParticleSystemRenderer::CalculateTotalParticleCount(parent, true));
    EXPECT_EQ(12u, ParticleSystemRenderer::CalculateTotalParticleCount(drawsItself, true));

    vbo.calls.clear();
    RendererOf(parent).Render(0, channels);
    ASSERT_EQ(std::vector<std::string>{ "GetChunk(47, 20, 0, 2)" }, Chunks());
    std::vector<ParticleSystemVertex> v(20);
    std::memcpy(static_cast<void*>(v.data()), vbo.vertices.data(), vbo.vertices.size());
    // The child's particles in world space, 4 units up.
    EXPECT_NEAR(4.5f, v[8].position.y, 1e-5f);

    // Bounds: the child's local box moves by its Transform into the parent's space and joins
    // the parent's; the grandchild with a renderer stays out.
    parent.GetState().minMaxAABB = MinMaxBounds(Vector3f(0, -1, -1), Vector3f(2, 1, 1));
    child.GetState().minMaxAABB = MinMaxBounds(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    drawsItself.GetState().minMaxAABB = MinMaxBounds(Vector3f(-100, -100, -100), Vector3f(100, 100, 100));
    ParticleSystem::FinishUpdate(parent);
    const AABB& box = RendererOf(parent).GetLocalAABB();
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_NEAR((Vector3f(-1, -1, -1))[a], box.GetMin()[a], 1e-5f) << a;
        EXPECT_NEAR((Vector3f(2, 5, 1))[a], box.GetMax()[a], 1e-5f) << a;
    }
    // A world-space root is moved into its renderer's space by the inverse of its placement.
    parentTransform->SetPosition(Vector3f(10, 0, 0));
    parent.GetReadOnlyState().moveWithTransform = false;
    parent.GetState().minMaxAABB = MinMaxBounds(Vector3f(10, -1, -1), Vector3f(12, 1, 1));
    ParticleSystem::FinishUpdate(parent);
    // (world 10..12 in x gives 0..2; the child, moving with the parent, still spans -1..1.)
    EXPECT_NEAR(2.0f, RendererOf(parent).GetLocalAABB().GetMax().x, 1e-5f);
    EXPECT_NEAR(-1.0f, RendererOf(parent).GetLocalAABB().GetMin().x, 1e-5f);
    EXPECT_NEAR(5.0f, RendererOf(parent).GetLocalAABB().GetMax().y, 1e-5f);
}

TEST_F(ParticleSystemRendererTest, ChildrenAddedWhileTheUpdateIsOutAreCountedAndDrawnTogether)
{
    ParticleSystem& parent = Make(2);
    parent.Play(true);
    Transform* parentTransform = parent.GetGameObject().QueryComponent<Transform>();
    m_TimeManager->SetCaptureFramerate(30);
    m_TimeManager->Update();
    ParticleSystem::BeginUpdateAll();
    // Two renderer-less children join (and get particles) while the frame's update is out.
    Make(3, false, parentTransform);
    Make(4, false, parentTransform);
    vbo.calls.clear();
    RendererOf(parent).Render(0, channels);
    const size_t total = ParticleSystemRenderer::CalculateTotalParticleCount(parent, true);
    EXPECT_EQ(parent.GetParticleCount() + 7, total);
    ASSERT_EQ(std::vector<std::string>{ "GetChunk(47, " + std::to_string(4 * total) + ", 0, 2)" }, Chunks());
    EXPECT_EQ(4 * total * sizeof(ParticleSystemVertex), vbo.vertices.size());
    ParticleSystem::EndUpdateAll();
}

TEST_F(ParticleSystemRendererTest, StoredSettingsAreClampedAndTheStretchedModeIsNotProcedural)
{
    ParticleSystem& ps = Make(0);
    ParticleSystemRenderer& r = RendererOf(ps);
    const struct { float maxSize, normal, storedMax, storedNormal; } cases[] = {
        { -1.0f, 2.0f, 0.0f, 1.0f }, { 0.25f, -3.0f, 0.25f, 0.0f }, { std::nanf(""), 0.5f, 0.0f, 0.5f } };
    for (const auto& c : cases)
    {
        r.SetMaxParticleSize(c.maxSize);
        r.SetNormalDirection(c.normal);
        r.CheckConsistency();
        EXPECT_EQ(c.storedMax, r.GetMaxParticleSize());
        EXPECT_EQ(c.storedNormal, r.GetNormalDirection());
    }
    EXPECT_TRUE(ps.IsProcedural());
    r.SetRenderMode(kParticleRenderStretch);
    EXPECT_FALSE(ps.IsProcedural());
    EXPECT_EQ(kRendererTypeParticleSystem, int(r.GetRendererType()));
}

TEST_F(ParticleSystemRendererTest, MeshModeDrawsFromTheFirstSlotsAndKeepsChunksWithin16BitIndices)
{
    // 30000 vertices, one triangle: two particles fill 60000 vertices, a third would pass 65535.
    Mesh* big = CreateObjectFromCode<Mesh>();
    std::vector<Vector3f> positions(30000, Vector3f(0, 0, 0));
    positions[1] = Vector3f(1, 0, 0);
    positions[2] = Vector3f(0, 1, 0);
    big->SetVertices(positions.data(), UInt32(positions.size()));
    const UInt32 triangle[3] = { 0, 1, 2 };
    big->SetIndices(triangle, 3, 0, kTopologyTriangles);

    ParticleSystem& ps = Make(3);
    ParticleSystemRenderer& r = RendererOf(ps);
    r.SetRenderMode(kParticleRenderMesh);
    // Only m_Mesh1: the first slot ends the list, nothing is drawn.
    r.SetMesh(PPtr<Mesh>(big), 1);
    vbo.calls.clear();
    r.Render(0, channels);
    EXPECT_TRUE(Chunks().empty());

    r.SetMesh(PPtr<Mesh>(big), 0);
    EXPECT_EQ(3u, r.GetCachedMeshIndices(0).size());
    vbo.calls.clear();
    r.Render(0, channels);
    const std::vector<std::string> chunks = Chunks();
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ("GetChunk(13, 60000, 6, 0)", chunks[0]);
    EXPECT_EQ("GetChunk(13, 30000, 3, 0)", chunks[1]);
    // The second particle's triangle indexes the second copy.
    // (The recording buffer holds the last chunk: one copy at base 0.)
    EXPECT_EQ(0, vbo.indices[0]);
    EXPECT_EQ(2, vbo.indices[2]);
    DestroySingleObject(big);
}

TEST_F(ParticleSystemRendererTest, CachedMeshesTakeOneSubmeshOfTrianglesOrAStripAndDropWhatTheyCannotDraw)
{
    struct Case
    {
        const char* what;
        std::vector<UInt32> indices;
        int topology;
        int subMeshes;
        bool cached;
        std::vector<UInt16> list;
    };
    const Case cases[] = {
        { "triangles", { 0, 1, 2, 2, 1, 3 }, kTopologyTriangles, 1, true, { 0, 1, 2, 2, 1, 3 } },
        // Every odd triangle of a strip flipped, the degenerate ones (2, 2, 3 and 2, 3, 3) dropped.
        { "strip", { 0, 1, 2, 3, 3, 2 }, kTopologyTriangleStrip, 1, true, { 0, 1, 2, 1, 3, 2 } },
        { "lines", { 0, 1, 2, 3 }, kTopologyLines, 1, true, {} },
        { "two submeshes", { 0, 1, 2 }, kTopologyTriangles, 2, false, {} },
    };
    ParticleSystem& ps = Make(1);
    ParticleSystemRenderer& r = RendererOf(ps);
    r.SetRenderMode(kParticleRenderMesh);
    for (const Case& c : cases)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(UInt32(c.subMeshes));
        for (int s = 0; s < c.subMeshes; ++s)
            mesh->SetIndices(c.indices.data(), UInt32(c.indices.size()), UInt32(s), c.topology);
        r.SetMesh(PPtr<Mesh>(mesh), 0);
        EXPECT_EQ(c.cached, r.GetCachedMesh(0) == mesh) << c.what;
        const ParticleSystemRenderer::IndexList& list = r.GetCachedMeshIndices(0);
        EXPECT_EQ(c.list, std::vector<UInt16>(list.begin(), list.end())) << c.what;
        // Nothing to draw from an empty list or no mesh: no chunk is asked for.
        vbo.calls.clear();
        r.Render(0, channels);
        EXPECT_EQ(c.list.empty() ? 0u : 1u, Chunks().size()) << c.what;
        r.SetMesh(PPtr<Mesh>(), 0);
        DestroySingleObject(mesh);
    }
}

TEST_F(ParticleSystemRendererTest, InMeshModeTheFirstUpdateAlreadySpawnsParticlesWithTheirShapesAxes)
{
    // A fresh system (default cone) and its renderer-less child, never drawn yet.
    ParticleSystem& ps = Make(0);
    ParticleSystem& child = Make(0, false, ps.GetGameObject().QueryComponent<Transform>());
    RendererOf(ps).SetRenderMode(kParticleRenderMesh);
    ps.GetEmissionModule().GetRate().SetScalar(100.0f);
    ps.GetEmissionModule().GetRate().Rebuild();
    ps.Play(true);
    ParticleSystem::PrepareUpdate(ps, 0.1f, false);
    EXPECT_TRUE(child.GetParticles().usesAxisOfRotation);
    ParticleSystem::Update(ps, ps.GetParticles(), 0.1f, false, false, 0);
    const ParticleSystemParticles& particles = ps.GetParticles();
    ASSERT_TRUE(particles.usesAxisOfRotation);
    ASSERT_GE(particles.array_size(), 5u);
    // The shape's axes are unit and across its +z axis (the start values' default is +z itself).
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        const Vector3f& axis = particles.axisOfRotation[i];
        EXPECT_NEAR(1.0f, Magnitude(axis), 1e-4f) << i;
        EXPECT_NEAR(0.0f, axis.z, 1e-5f) << i;
    }
}

TEST_F(ParticleSystemRendererTest, RenderTimeModulesShapeTheDrawnParticlesAndStepModulesMoveThem)
{
    ParticleSystem& ps = Make(1);
    SizeModule& size = ps.GetSizeModule();
    size.SetEnabled(true);
    size.GetCurve().SetScalar(2.0f);
    size.GetCurve().Rebuild();
    ColorModule& color = ps.GetColorModule();
    color.SetEnabled(true);
    color.GetGradient().maxColor = PackedColor32(255, 0, 255, 255);
    vbo.calls.clear();
    RendererOf(ps).Render(0, channels);
    std::vector<ParticleSystemVertex> v(4);
    std::memcpy(static_cast<void*>(v.data()), vbo.vertices.data(), 4 * sizeof(ParticleSystemVertex));
    EXPECT_NEAR(2.0f, v[1].position.x - v[0].position.x, 1e-5f);
    EXPECT_EQ(PackedColor32(10, 0, 30, 40), v[0].color);
    // The stored particle keeps its start size and colour.
    EXPECT_EQ(1.0f, ps.GetParticles().size[0]);
    EXPECT_EQ(PackedColor32(10, 20, 30, 40), ps.GetParticles().color[0]);

    // A velocity of (0, 3, 0) over lifetime moves a playing particle by 3 units a second.
    VelocityModule& velocity = ps.GetVelocityModule();
    velocity.SetEnabled(true);
    for (int axis = 0; axis < 3; ++axis)
    {
        velocity.GetCurve(axis).SetScalar(axis == 1 ? 3.0f : 0.0f);
        velocity.GetCurve(axis).Rebuild();
    }
    ps.GetEmissionModule().SetEnabled(false);
    ps.Play(false);
    ParticleSystem::Update(ps, ps.GetParticles(), 0.02f, false, false, 0);
    ASSERT_EQ(1u, ps.GetParticleCount());
    EXPECT_NEAR(0.06f, ps.GetParticles().position[0].y, 1e-5f);
}
