// LineRenderer and TrailRenderer against the recording device's dynamic buffer: the ribbon's
// vertices, widths and colours, the script setters' checks, trail points with their expiry, and the
// stored forms.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/TrailRenderer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Laid over the raw bytes of the dynamic buffer and also handed to BuildLineStrip as its output,
// so the field order and sizes must match what the builder writes. A new member or padding would
// shift every vertex read after it.
struct RibbonVertex
{
    Vector3f position;
    UInt8 color[4];
    Vector2f uv;
};

class LineRendererTest : public RendererTest
{
protected:
    LineRendererTest()
    {
        // The renderers ask the device for its dynamic buffer, so the override has to be in place
        // before anything is rendered.
        device.dynamicVBOOverride = &dynamicVBO;
        // No current camera: the ribbon is built with the device's view (identity: camera = world).
        const Matrix4x4f identity;
        device.SetViewMatrix(identity.GetPtr());
    }
    // Game objects are destroyed while the time manager is still in the context. Its pointer is
    // then cleared before the manager itself is destroyed, so nothing can reach a dead one.
    ~LineRendererTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        if (time != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
            DestroySingleObject(time);
        }
    }
    // Reset runs after the component is attached. The trail cases depend on this, since their
    // first update then sees a changed transform and records a point. Only the game object is
    // listed for destruction.
    template<class T>
    T* Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        T* r = NewTestObject<T>();
        go->AddComponentInternal(r);
        r->Reset();
        return r;
    }
    // Copies the latest vertices out, so the result stays valid when a later Render refills the
    // buffer. The vertex count follows from the byte count divided by the vertex size.
    std::vector<RibbonVertex> Ribbon() const
    {
        std::vector<RibbonVertex> v(dynamicVBO.vertices.size() / sizeof(RibbonVertex));
        std::memcpy(v.data(), dynamicVBO.vertices.data(), v.size() * sizeof(RibbonVertex));
        return v;
    }
    // Advances the game time to seconds (a multiple of 0.25, not before the current time).
    void SetTime(double seconds)
    {
        // The manager is made on first use, so cases that never call SetTime run without one.
        if (time == nullptr)
        {
            time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
            ASSERT_NE(nullptr, time);
            SetManagerPtrInContext(ManagerContext::kTimeManager, time);
            // Captured frames of 0.25 s: the game time steps exactly.
            time->SetCaptureFramerate(4);
        }
        // Each update moves the clock by a quarter second. Multiples of 0.25 are exact in binary,
        // which is why the equality check below can hold without a tolerance.
        while (time->GetCurTime() < seconds)
            time->Update();
        ASSERT_EQ(seconds, time->GetCurTime());
    }

    // Must come before scope and dynamicVBO, which both take its address while being constructed.
    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    RecordingDynamicVBO dynamicVBO{ &device };
    ShaderChannelBindings channels;
    TimeManager* time = nullptr;
};
}  // namespace

TEST_F(LineRendererTest, TwoOrMorePointsDrawAStripOfTwoVerticesPerPoint)
{
    LineRenderer* line = Make<LineRenderer>("Line");
    // Fewer than two points make no ribbon, so the buffer is not even asked for a chunk. From two
    // points on there are three calls, whatever the count.
    const struct { int points; size_t calls; } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 3 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        dynamicVBO.calls.clear();
        line->SetVertexCount(c.points);
        EXPECT_EQ(c.points > 1, line->GetVisible()) << c.points;
        line->Render(0, channels);
        ASSERT_EQ(c.calls, dynamicVBO.calls.size()) << c.points;
        if (c.calls == 0)
            continue;
        // Two vertices for each point: three points ask for a chunk of 6.
        const UInt32 n = UInt32(c.points) * 2;
        EXPECT_EQ("GetChunk(13, " + std::to_string(n) + ", 0, 1)", dynamicVBO.calls[0]);
        // The release names the vertices actually written, here all that were requested, and no
        // indices.
        EXPECT_EQ("ReleaseChunk(" + std::to_string(n) + ", 0)", dynamicVBO.calls[1]);
    }
    // A refused chunk draws nothing.
    dynamicVBO.grant = false;
    dynamicVBO.calls.clear();
    line->Render(0, channels);
    // The one call is the refused request itself; neither a release nor a draw may follow it.
    EXPECT_EQ(1u, dynamicVBO.calls.size());
}

TEST_F(LineRendererTest, ScriptSettersRefuseBadCountsAndIndices)
{
    LineRenderer* line = Make<LineRenderer>("Line");
    LogCapture log;
    // A negative count is reported and treated as zero, which also hides the line.
    line->SetVertexCount(-1);
    EXPECT_TRUE(log.Contains("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    EXPECT_EQ(0, line->GetVertexCount());
    EXPECT_FALSE(line->GetVisible());

    line->SetVertexCount(2);
    // Cleared so that the dirty bounds seen below can come only from SetPosition.
    line->ClearDirtyFlags();
    // With two points the valid indices are 0 and 1, so 2 is the first one refused. The bounds are
    // marked dirty even then.
    line->SetPosition(2, Vector3f(9, 9, 9));
    EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!"));
    EXPECT_TRUE(line->IsBoundsDirty());
    // The last valid point still has the origin it was created with, so the refused write did not
    // spill over.
    EXPECT_TRUE(line->GetPositions()[1] == Vector3f(0, 0, 0));
}

TEST_F(LineRendererTest, WidthsRunFromStartToEndAndVanishAlongTheViewDirection)
{
    LineRenderer* line = Make<LineRenderer>("Line");
    // Half of each width goes to either side: 0.5 at the start and 1.5 at the end.
    line->SetWidth(1, 3);
    line->SetVertexCount(2);
    line->SetPosition(0, Vector3f(0, 0, 5));
    line->SetPosition(1, Vector3f(4, 0, 5));
    line->Render(0, channels);
    std::vector<RibbonVertex> v = Ribbon();
    ASSERT_EQ(4u, v.size());
    // The absolute value leaves open which vertex lies above the line; the next check only
    // requires the two to mirror each other.
    EXPECT_NEAR(0.5f, std::fabs(v[0].position.y), 1e-6f);
    EXPECT_NEAR(-v[0].position.y, v[1].position.y, 1e-6f);
    EXPECT_NEAR(1.5f, std::fabs(v[2].position.y), 1e-6f);
    // The v coordinate is 1 on the first vertex of a point and 0 on the second, while u runs from
    // 0 to 1 along the line.
    EXPECT_EQ(1.0f, v[0].uv.y);
    EXPECT_EQ(0.0f, v[1].uv.y);
    EXPECT_EQ(1.0f, v[2].uv.x);

    // Along the view direction both vertices of a point coincide.
    line->SetPosition(0, Vector3f(0, 0, 1));
    // Both points now lie on the z axis through the camera, so the segment has no direction across
    // the view from which a sideways offset could be taken.
    line->SetPosition(1, Vector3f(0, 0, 5));
    line->Render(0, channels);
    v = Ribbon();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(v[size_t(2 * i)].position == v[size_t(2 * i + 1)].position) << i;
}

TEST_F(LineRendererTest, ColoursLerpPerChannelAndLocalPointsFollowTheTransform)
{
    LineRenderer* line = Make<LineRenderer>("Line", Vector3f(10, 0, 0));
    line->SetColors(PackedColor32(255, 255, 255, 255), PackedColor32(0, 0, 0, 0));
    line->SetVertexCount(3);
    line->SetPosition(0, Vector3f(0, 0, 5));
    line->SetPosition(1, Vector3f(1, 0, 5));
    line->SetPosition(2, Vector3f(2, 0, 5));
    line->Render(0, channels);
    std::vector<RibbonVertex> v = Ribbon();
    ASSERT_EQ(6u, v.size());
    // The middle of three points sits at one half, and 127.5 comes out as 128 in each channel.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(128, v[2].color[c]) << c;
    EXPECT_NEAR(0.0f, v[0].position.x, 1e-6f);  // world space: the transform is not applied

    // From here on the points are local, so x = 0 is drawn at the object's x = 10.
    line->SetUseWorldSpace(false);
    line->Render(0, channels);
    v = Ribbon();
    EXPECT_NEAR(10.0f, v[0].position.x, 1e-5f);
    line->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-3, 0, 0));
    // No line setter is called after the move, so Render must read the transform anew each time.
    // The last point ends up at 2 - 3 = -1.
    line->Render(0, channels);
    EXPECT_NEAR(-1.0f, Ribbon()[4].position.x, 1e-5f);
}

TEST_F(LineRendererTest, TheOldWorldSpaceFieldIsRead)
{
    // Free-standing renderers: the read must not take over a game object.
    LineRenderer* line = NewTestObject<LineRenderer>();
    line->Reset();
    line->SetUseWorldSpace(false);
    line->SetWidth(2, 7);
    TypeTree tree;
    BuildObjectTree(*line, tree);
    // Only the name in the tree changes and the bytes stay the same. The read therefore meets the
    // data under the old field name.
    FindField(tree, "m_UseWorldSpace").m_Name = "m_WorldSpace";
    const ByteArray bytes = WriteObject(*line);
    LineRenderer* read = NewTestObject<LineRenderer>();
    read->Reset();
    // Reset leaves world space on, so the false expected below can only have come from the stored
    // data.
    ASSERT_TRUE(read->GetUseWorldSpace());
    SafeReadObject(*read, tree, bytes);
    EXPECT_FALSE(read->GetUseWorldSpace());
    // Another field is checked to show that the old name did not disturb the rest of the read.
    EXPECT_EQ(7.0f, read->GetParameters().endWidth);
    // These two have no game object, so the fixture does not know them and they are destroyed
    // here.
    DestroySingleObject(read);
    DestroySingleObject(line);
}

TEST_F(LineRendererTest, GradientKeysSitAtQuartersAndStepsAreTruncated)
{
    Gradient g;
    // Red rises by 60 a key and green falls by 60, so both signs of the step are covered. Green
    // runs 255, 195, 135, 75, 15.
    for (int i = 0; i < 5; ++i)
        g.m_Color[i] = PackedColor32(UInt8(i * 60), UInt8(255 - i * 60), 7, 255);
    // t = 0.5: k = 131071 (131071.5 truncated) is key 1 with fraction 255 of 256, one step short
    // of key 2 (60 + floor(60 x 255 / 256) = 119; green 195 - 60 x 255 / 256 rounds down to 136).
    const PackedColor32 middle = g.Evaluate(0.5f);
    EXPECT_EQ(119, middle.r);
    // The floor works on the signed step: -60 x 255 / 256 = -59.8 goes down to -60, and 195 - 60 =
    // 135. A falling channel thus reaches the next key while a rising one stops one short.
    EXPECT_EQ(135, middle.g);
    // t = 1 gives key 3 with fraction 255 of 256: one step short of the last key.
    EXPECT_EQ(180 + 60 * 255 / 256, g.Evaluate(1.0f).r);
    EXPECT_EQ(0, g.Evaluate(0.0f).r);
    // t = 0.125: k = 32767 (32767.875 truncated), fraction 127: floor(60 x 127 / 256) = 29.
    EXPECT_EQ(29, g.Evaluate(0.125f).r);
    // A key reached exactly: t = 0.25 is k = 65535.75 -> 65535, still key 0 at fraction 255.
    EXPECT_EQ(60 * 255 / 256, g.Evaluate(0.25f).r);
    // Outside [0, 1] and NaN take the nearer end.
    EXPECT_EQ(0, g.Evaluate(-3.0f).r);
    // NaN fails every comparison, so the range check has to be written in a way that sends it to
    // the start.
    EXPECT_EQ(0, g.Evaluate(std::nanf("")).r);
    EXPECT_EQ(180 + 60 * 255 / 256, g.Evaluate(7.0f).r);
}

// The blend of every byte against a per-byte reference in double: a + floor((b - a) x f / 256).
TEST_F(LineRendererTest, GradientBlendsEveryByteWithTheFlooredFraction)
{
    // Every ordered pair is blended, so each byte rises in one pair and falls in the other. Equal
    // pairs check that a flat gradient stays flat.
    const UInt32 colours[] = { 0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0xFEDCBA98u, 0x80FF0180u, 0x01FF00FEu };
    for (UInt32 a : colours)
        for (UInt32 b : colours)
            for (int step = 0; step <= 64; ++step)
            {
                Gradient g;
                g.m_Color[0] = PackedColor32::FromUInt32(a);
                // All later keys share one colour, so only the first segment changes. The steps
                // stay inside it, running from t = 0 to t = 0.25.
                for (int i = 1; i < 5; ++i)
                    g.m_Color[i] = PackedColor32::FromUInt32(b);
                const float t = step / 256.0f;
                // Repeats the truncation of the gradient itself: for step 32, t = 0.125 gives k =
                // 32767 and a fraction of 127.
                const int k = int(double(t) * 262143.0);
                const int f = (k >> 8) & 255;
                const PackedColor32 got = g.Evaluate(t);
                const PackedColor32 ca = PackedColor32::FromUInt32(a), cb = PackedColor32::FromUInt32(b);
                // Each channel is checked alone, since a borrow or carry between neighbouring
                // bytes would show up as an error of one in the next channel.
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(int(ca[ch]) + int(std::floor((int(cb[ch]) - int(ca[ch])) * f / 256.0)), int(got[ch]))
                        << std::hex << a << " " << b << std::dec << " f " << f << " channel " << ch;
            }
}

TEST_F(LineRendererTest, TrailPointsAreAddedByDistanceAndExpireAfterTheirTime)
{
    TrailRenderer* trail = Make<TrailRenderer>("Trail");
    trail->SetTime(1.0f);
    trail->SetMinVertexDistance(0.5f);
    Transform* t = trail->GetGameObject().QueryComponent<Transform>();
    SetTime(0);
    // One call both records a new point when the object has moved far enough and removes points
    // that have grown too old.
    trail->UpdateSceneRegistration();
    ASSERT_EQ(1u, trail->GetPoints().size());  // Reset marks the transform changed

    // A move of exactly the minimum distance adds none, a larger one adds one.
    t->SetPosition(Vector3f(0.5f, 0, 0));
    trail->UpdateSceneRegistration();
    EXPECT_EQ(1u, trail->GetPoints().size());
    SetTime(1.0);
    // Distance is measured from the last recorded point, still at x = 0, because the move to 0.5
    // was not recorded: 1.25 is more than 0.5.
    t->SetPosition(Vector3f(1.25f, 0, 0));
    trail->UpdateSceneRegistration();
    EXPECT_EQ(2u, trail->GetPoints().size());
    // The flag is set once the trail has held two points; autodestruction depends on having got
    // that far.
    EXPECT_TRUE(trail->GetHadPoints());
    // The first point is exactly m_Time old: it stays; older, it goes.
    trail->UpdateSceneRegistration();
    EXPECT_EQ(2u, trail->GetPoints().size());
    // The first point is now 1.5 s old and goes, while the second is 0.5 s old and stays. The
    // object has not moved, so no new point takes its place.
    SetTime(1.5);
    trail->UpdateSceneRegistration();
    EXPECT_EQ(1u, trail->GetPoints().size());
    EXPECT_TRUE(trail->GetPoints().front() == Vector3f(1.25f, 0, 0));
}

TEST_F(LineRendererTest, TrailBoundsCoverOnlyItsPointsBeforeItIsEverDrawn)
{
    // A trail far from the world's origin, recorded but never drawn (as in batch mode).
    TrailRenderer* trail = Make<TrailRenderer>("Trail", Vector3f(500, 2, 0));
    trail->SetTime(10.0f);
    trail->SetStartWidth(0.4f);
    trail->SetEndWidth(0.2f);
    AABB before;
    // With no points recorded, the bounds are an empty box at the object and not at the world's
    // origin, which would stretch them over 500 units.
    trail->GetWorldAABB(before);
    EXPECT_TRUE(before.GetCenter() == Vector3f(500, 2, 0));
    EXPECT_TRUE(before.GetExtent() == Vector3f(0, 0, 0));
    Transform* t = trail->GetGameObject().QueryComponent<Transform>();
    SetTime(0);
    for (int i = 0; i < 3; ++i)
    {
        t->SetPosition(Vector3f(500.0f + float(i), 2, 0));
        trail->UpdateSceneRegistration();
    }
    ASSERT_EQ(3u, trail->GetPoints().size());
    // The points span x = 500 to 502, widened on every side by half the larger width, 0.4 / 2 =
    // 0.2. The tolerance is wider in x, where floats near 500 lie about 3e-5 apart.
    const Vector3f min = trail->GetTrailBounds().GetMin(), max = trail->GetTrailBounds().GetMax();
    EXPECT_NEAR(499.8f, min.x, 1e-4f);
    EXPECT_NEAR(1.8f, min.y, 1e-5f);
    EXPECT_NEAR(-0.2f, min.z, 1e-5f);
    EXPECT_NEAR(502.2f, max.x, 1e-4f);
    EXPECT_NEAR(2.2f, max.y, 1e-5f);
    EXPECT_NEAR(0.2f, max.z, 1e-5f);
    AABB after;
    trail->GetWorldAABB(after);
    // From 499.8 to 502.2 the centre is 501 and the half size 1.2.
    EXPECT_NEAR(501.0f, after.GetCenter().x, 1e-4f);
    EXPECT_NEAR(1.2f, after.GetExtent().x, 1e-4f);
    EXPECT_NEAR(0.2f, after.GetExtent().y, 1e-5f);
}

TEST_F(LineRendererTest, AutodestructTakesTheObjectOnlyOnceATrailOfTwoPointsRunsOut)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    ASSERT_NE(nullptr, calls);
    Object* previous = GetManagerFromContext(ManagerContext::kDelayedCallManager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    // Puts the world back even when an assertion leaves the test early. The previous manager
    // returns to the context before the temporary one is destroyed.
    struct Restore
    {
        Object* previous;
        DelayedCallManager* calls;
        bool wasPlaying;
        ~Restore()
        {
            SetWorldPlaying(wasPlaying);
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager, previous);
            DestroySingleObject(calls);
        }
    } restore{ previous, calls, IsWorldPlaying() };

    struct Case
    {
        const char* what;
        bool playing;
        bool twoPoints;
        bool destroyed;
    };
    const Case cases[] = {
        { "a trail that never had two points", true, false, false },
        { "two points ran out while the world plays", true, true, true },
        { "two points ran out outside play", false, true, false },
    };
    // Keeps growing over the cases, because SetTime cannot turn the clock back.
    double now = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetWorldPlaying(c.playing);
        TrailRenderer* trail = Make<TrailRenderer>("Trail");
        trail->SetTime(1.0f);
        trail->SetMinVertexDistance(0.1f);
        trail->SetAutodestruct(true);
        Vorna::GameObject* go = &trail->GetGameObject();
        // The id is taken while the object is alive. Later the lookup by id tells whether it still
        // exists, without touching memory that may be gone.
        const int id = go->GetInstanceID();
        SetTime(now);
        trail->UpdateSceneRegistration();
        if (c.twoPoints)
        {
            // A quarter second later the object moves by 1, well past the 0.1 minimum, so a second
            // point is recorded.
            SetTime(now + 0.25);
            go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
            trail->UpdateSceneRegistration();
            ASSERT_EQ(2u, trail->GetPoints().size());
        }
        // Every point is older than m_Time: the trail runs out.
        now += 2.0;
        // The points are now 2 s and, where there is a second one, 1.75 s old, both beyond the
        // lifetime of 1 s.
        SetTime(now);
        trail->UpdateSceneRegistration();
        EXPECT_TRUE(trail->GetPoints().empty());
        // Destruction is only queued here, so the trail is not destroyed in the middle of its own
        // update. Running the queue below carries it out.
        EXPECT_EQ(c.destroyed ? 1u : 0u, calls->GetCallCount());
        calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(c.destroyed, Object::IDToPointer(id) == nullptr);
        // A destroyed object must leave the list, or the fixture would destroy it a second time.
        if (c.destroyed)
            made.erase(std::find(made.begin(), made.end(), go));
    }
}

TEST_F(LineRendererTest, TheTrailStartsAtTheObjectAndFadesThroughItsGradient)
{
    TrailRenderer* trail = Make<TrailRenderer>("Trail");
    trail->SetTime(10.0f);
    // Red steps by 50 a key, so the red value of a vertex tells where in the gradient it was
    // taken.
    for (int i = 0; i < 5; ++i)
        trail->GetColors().m_Color[i] = PackedColor32(UInt8(i * 50), 0, 0, 255);
    Transform* t = trail->GetGameObject().QueryComponent<Transform>();
    SetTime(0);
    for (int i = 0; i < 3; ++i)
    {
        t->SetPosition(Vector3f(float(i), 0, 5));
        trail->UpdateSceneRegistration();
    }
    ASSERT_EQ(3u, trail->GetPoints().size());
    // Between recorded points the ribbon still starts at the object.
    t->SetPosition(Vector3f(2.05f, 0, 5));
    // Render alone records nothing, so the move to 2.05 is not stored as a point.
    trail->Render(0, channels);
    const std::vector<RibbonVertex> v = Ribbon();
    // Three points still give six vertices: the object's position takes the place of the newest
    // point and adds none. The ribbon runs from newest to oldest, so v[4] belongs to the oldest.
    ASSERT_EQ(6u, v.size());
    EXPECT_NEAR(2.05f, v[0].position.x, 1e-5f);
    EXPECT_EQ(0, v[0].color[0]);     // m_Color[0] at the object
    EXPECT_EQ(50 + 50 * 255 / 256, v[2].color[0]);  // t = 0.5: one truncated step short of m_Color[2]
    EXPECT_EQ(150 + 50 * 255 / 256, v[4].color[0]);  // towards m_Color[4] at the oldest point
    // The bounds cover the drawn points widened by half the larger width.
    EXPECT_NEAR(2.55f, trail->GetTrailBounds().GetMax().x, 1e-5f);
    // The oldest point lies at x = 0 and half the width is 0.5.
    EXPECT_NEAR(-0.5f, trail->GetTrailBounds().GetMin().x, 1e-5f);
}

TEST_F(LineRendererTest, TrailColoursRoundTripInBothByteOrders)
{
    TrailRenderer* trail = NewTestObject<TrailRenderer>();
    trail->Reset();
    // Each key and channel gets its own value, so swapped keys or channels cannot go unnoticed.
    for (int i = 0; i < 5; ++i)
        trail->GetColors().m_Color[i] = PackedColor32(UInt8(i + 1), UInt8(i + 10), UInt8(i + 20), UInt8(i + 30));
    trail->SetAutodestruct(true);
    TypeTree tree;
    BuildObjectTree(*trail, tree);
    // The five keys are stored as separately named fields; checking the first and the last fixes
    // how the names are formed.
    for (const char* key : { "m_Colors.m_Color[0]", "m_Colors.m_Color[4]" })
        EXPECT_EQ("ColorRGBA", FindField(tree, key).m_Type) << key;
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = bigEndian ? WriteObjectBigEndian(*trail) : WriteObject(*trail);
        TrailRenderer* read = NewTestObject<TrailRenderer>();
        // The target is not reset first, so the expected values can come only from the data.
        ReadObject(*read, bytes, bigEndian);
        for (int i = 0; i < 5; ++i)
        {
            // Red and alpha are the outer bytes of a colour. Swapping the colour as one 32-bit
            // number would exchange them, so a colour has to keep its byte order in both forms.
            EXPECT_EQ(i + 1, read->GetColors().m_Color[i].r) << bigEndian;
            EXPECT_EQ(i + 30, read->GetColors().m_Color[i].a) << bigEndian;
        }
        EXPECT_TRUE(read->GetAutodestruct());
        DestroySingleObject(read);
    }
    DestroySingleObject(trail);
}

TEST(LineStrip, TwoPointsGiveARibbonOfHalfWidthOffsetsAndRunningTextureCoordinates)
{
    LineParameters p;
    p.m_StartColor = PackedColor32(255, 0, 0, 255);
    p.m_EndColor = PackedColor32(0, 0, 255, 255);
    // The caller owns the output and must provide two vertices for each point, as the builder is
    // given no size to check against.
    RibbonVertex out[4];
    MinMaxBounds bounds;
    p.output = out;
    p.bounds = &bounds;
    const Vector3f points[2] = { Vector3f(0, 0, 5), Vector3f(1, 0, 5) };
    BuildLineStrip(p, points, 2);
    // Columns are x, y, z, u and v. The untouched parameters give a width of 1, hence offsets of
    // 0.5 to either side.
    const float expected[4][5] = { { 0, 0.5f, 5, 0, 1 }, { 0, -0.5f, 5, 0, 0 }, { 1, 0.5f, 5, 1, 1 }, { 1, -0.5f, 5, 1, 0 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(expected[i][0], out[i].position.x, 1e-6f) << i;
        EXPECT_NEAR(expected[i][1], out[i].position.y, 1e-6f) << i;
        EXPECT_EQ(expected[i][2], out[i].position.z) << i;
        EXPECT_EQ(expected[i][3], out[i].uv.x) << i;
        EXPECT_EQ(expected[i][4], out[i].uv.y) << i;
    }
    // The first point takes the start colour and the last the end colour, so vertex 3 is blue with
    // no red left.
    EXPECT_EQ(255, out[0].color[0]);
    EXPECT_EQ(255, out[3].color[2]);
    EXPECT_EQ(0, out[3].color[0]);
    // The bounds hold the input points only, not the ribbon's width.
    EXPECT_EQ(Vector3f(0, 0, 5), bounds.GetMin());
    EXPECT_EQ(Vector3f(1, 0, 5), bounds.GetMax());
}

TEST(LineStrip, ASegmentTowardTheCameraHasAZeroOffsetAndFewerThanTwoPointsWriteNothing)
{
    LineParameters p;
    RibbonVertex out[4];
    // A fill pattern that the builder would not leave behind, so an untouched buffer can be told
    // from one written with zeros.
    std::memset(static_cast<void*>(out), 0x7f, sizeof(out));
    p.output = out;
    const Vector3f points[2] = { Vector3f(0, 0, 5), Vector3f(0, 0, 9) };
    // A single point has no direction, so the call returns without writing.
    BuildLineStrip(p, points, 1);
    EXPECT_EQ(0x7f7f7f7fu, reinterpret_cast<UInt32*>(out)[0]);
    BuildLineStrip(p, points, 2);
    // Both vertices of a point fall on the point itself, since a line along the view direction has
    // no sideways offset.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vector3f(0, 0, i < 2 ? 5.0f : 9.0f), out[i].position) << i;
}

TEST(LineStrip, SmallNumericHelpers)
{
    // A zero vector comes back as zero instead of dividing by its length, which is what makes the
    // zero offset above possible. The second vector has length 5.
    EXPECT_EQ(Vector2f(0, 0), NormalizeSafe2D(Vector2f(0, 0)));
    EXPECT_EQ(Vector2f(0.6f, -0.8f), NormalizeSafe2D(Vector2f(3, -4)));
    // Halves go up, toward positive infinity: 2.5 gives 3 but -2.5 gives -2. Values beyond the int
    // range stop at its ends and NaN becomes 0, so no case relies on an undefined conversion.
    const struct { float x; int rounded; } rounds[] = {
        { 2.5f, 3 }, { -2.5f, -2 }, { 2.4f, 2 }, { -2.6f, -3 }, { -0.5f, 0 }, { -3.0f, -3 }, { 0.49999997f, 1 } /* the float sum rounds to 1 */,
        { 1e20f, INT_MAX }, { -1e20f, INT_MIN }, { std::nanf(""), 0 } };
    for (const auto& c : rounds)
        EXPECT_EQ(c.rounded, RoundfToInt(c.x)) << c.x;
    UInt8 bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The arguments are element size and element count: two elements of two bytes touch the first
    // four bytes and leave 5 to 8 alone.
    SwapEndianArray(bytes, 2, 2);
    EXPECT_EQ(0, std::memcmp(bytes, "\x02\x01\x04\x03\x05\x06\x07\x08", 8));
    // Works on the result of the previous call, so 2 1 4 3 becomes 3 4 1 2.
    SwapEndianArray(bytes, 4, 2);
    EXPECT_EQ(0, std::memcmp(bytes, "\x03\x04\x01\x02\x08\x07\x06\x05", 8));
    // An element size of 3 or 8 and a count of zero or less all leave the bytes as they are.
    for (const auto& c : { std::make_pair(3, 2), std::make_pair(4, 0), std::make_pair(4, -1), std::make_pair(8, 1) })
    {
        SwapEndianArray(bytes, c.first, c.second);
        EXPECT_EQ(0, std::memcmp(bytes, "\x03\x04\x01\x02\x08\x07\x06\x05", 8)) << c.first << " " << c.second;
    }
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_FLOAT_EQ(13.0f, Magnitude(Vector3f(3, 4, 12)));
}
