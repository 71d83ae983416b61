// Lens flares on the recording device: the manager's handles and per-camera visibility, the fades
// at play time with an injected frame time, the ray test through a stand-in physics manager, the
// atlas rectangles, the quads of Flare::Draw and the pass shared by consecutive flares.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Mirrors the bytes that Flare::Draw leaves in the recorded vertex buffer: 12 for the position, 4
// for the colour and 8 for the coordinates, 24 in all. Quads() copies raw memory into it, so field
// order and sizes must change together with the vertex format the draw writes.
struct FlareVertex
{
    Vector3f position;
    UInt8 color[4];
    float uv[2];
};

// Stands in the physics manager's slot: answers the flare rays with a chosen hit and records them.
class RayAnsweringManager : public GameManager
{
public:
    RayAnsweringManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // Each call appends one item to each of the three vectors, so the same index in rays,
    // distances and masks describes the same test. The answer is the same for every ray until a
    // case changes hit.
    bool PhysicsRaycastTest(const Ray& ray, float distance, int layerMask) override
    {
        rays.push_back(ray);
        distances.push_back(distance);
        masks.push_back(layerMask);
        return hit;
    }
    // False lets every ray pass, so a case that only installs the manager can count rays without
    // hiding any source.
    bool hit = false;
    std::vector<Ray> rays;
    std::vector<float> distances;
    std::vector<int> masks;
};

// Shares one process-wide flare manager between the cases, so both constructor and destructor
// clear its entries. A case adds its camera, creates entries, then updates or draws, and reads the
// results back from the manager's values or from the recorded calls.
class FlareTest : public CameraTest
{
protected:
    FlareTest()
    {
        device.dynamicVBOOverride = &dynamicVBO;
        camera = MakeCamera();
        manager->SetCurrentCamera(camera);
        ProvideFlareShader();
        // Every case starts from a manager with no live entry and no camera.
        FlareManager& flares = GetFlareManager();
        // Goes over the slots by index without looking at their used flag, so slots that are
        // already free are deleted again. A live entry left behind would cast rays and add draws
        // that the counts below do not expect.
        for (size_t i = 0; i < flares.GetEntries().size(); ++i)
            flares.DeleteFlare(int(i));
    }
    // Tears down in dependency order: game objects first, so that their components can still reach
    // the manager, then the camera's values and the entries, and only then the Flare and texture
    // objects that those entries were given.
    ~FlareTest() override
    {
        for (Vorna::GameObject* go : own)
            DestroyHierarchy(go);
        FlareManager& flares = GetFlareManager();
        flares.RemoveCamera(*camera);
        for (size_t i = 0; i < flares.GetEntries().size(); ++i)
            flares.DeleteFlare(int(i));
        CleanupFlareMaterial();
        for (Object* o : objects)
            DestroySingleObject(o);
        if (physics != nullptr)
        {
            // The slot is emptied before the object is destroyed, so the context does not hold a
            // dangling pointer in between.
            SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
            DestroySingleObject(physics);
        }
        if (time != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
            DestroySingleObject(time);
        }
        // Also covers a case that stops at a failed ASSERT before its own restoring line, and the
        // fade case, which has no such line.
        SetWorldPlaying(wasPlaying);
    }
    // The built-in flare shader in memory under its resource's instance ID (kept for the process,
    // as the player keeps its built-in resources), so that the manager makes its material.
    void ProvideFlareShader()
    {
        BuiltinResourceManager& builtins = GetBuiltinResourceManager();
        builtins.InitializeResources();
        int id = 0;
        for (const BuiltinResourceManager::Resource& r : builtins.GetResources())
            if (std::string(r.name) == "Internal-Flare.shader")
                id = r.instanceID;
        // An ASSERT needs a function returning void, which is why this is not written in the
        // constructor itself. It leaves only this function, so the constructor carries on after a
        // failure.
        ASSERT_NE(0, id);
        // The first case in the process creates the shader; later ones find it under the same ID
        // and skip this block.
        if (Object::IDToPointer(id) == nullptr)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), id));
            ASSERT_NE(nullptr, shader);
            shader->SetScript(EngineString(
                "Shader \"Hidden/Internal-Flare\" { SubShader { Pass { ZWrite Off SetTexture [_FlareTexture] { combine texture * primary } } } }"));
        }
        // Must come after the shader is in place, since the material is made from it. The
        // assertion below confirms that one exists.
        GetFlareManager();
        ASSERT_NE(nullptr, GetFlareMaterial());
    }
    // Frames of 1/60 s while the world plays.
    void PlayAtSixtyFrames()
    {
        wasPlaying = IsWorldPlaying();
        SetWorldPlaying(true);
        time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        ASSERT_NE(nullptr, time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        // A capture frame rate makes the time step 1/60 s whatever the real clock says. The single
        // Update below puts it into effect, and as the case does not update the time again, each
        // later visibility update sees the same step.
        time->SetCaptureFramerate(60);
        time->Update();
        ASSERT_NEAR(1.0f / 60.0f, time->GetDeltaTime(), 1e-6f);
    }
    // Until this is called the cases run without a physics manager. The destructor takes the
    // object out of the slot again and destroys it.
    void InstallPhysics()
    {
        physics = NewTestObject<RayAnsweringManager>();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    }
    // The size matters to the expected texture coordinates, because the inset is half a texel: 0.5
    // / 64 for an atlas of 64.
    Texture2D* MakeAtlas(int size)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        objects.push_back(texture);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1));
        return texture;
    }
    // A null atlas is allowed and gives a flare that is not drawn. Element fields a case does not
    // set keep their defaults, and several expected numbers depend on those.
    Flare* MakeFlare(Texture* atlas, int elements = 1)
    {
        Flare* flare = NewTestObject<Flare>();
        objects.push_back(flare);
        flare->Reset();
        flare->SetUseFog(false);
        flare->SetTexture(atlas);
        flare->GetElements().resize(size_t(elements));
        return flare;
    }
    // A live entry of the manager at the world position (layer 0, nothing ignored).
    int AddEntry(Flare* flare, const Vector3f& position, float brightness = 1.0f)
    {
        FlareManager& flares = GetFlareManager();
        const int handle = flares.AddFlare();
        // The 1 is the bit of layer 0, not a layer number, and the last argument is a mask of
        // layers to ignore. The ray test passes 0x10 there and expects the ray's mask to be ~0x10.
        flares.UpdateFlare(handle, flare, position, false, brightness, ColorRGBAf(1, 1, 1, 1), 1, 0);
        return handle;
    }
    // The camera must have been added to the manager first: GetVisibility returns null for an
    // unknown camera and the result is dereferenced here. A handle past the end throws from at().
    float Visibility(int handle) const { return GetFlareManager().GetVisibility(*camera)->at(size_t(handle)); }
    // Returns the vertices in the order they were written, four to a quad, so element n starts at
    // index 4n. Copying the bytes avoids reading the buffer through a pointer of another type.
    std::vector<FlareVertex> Quads() const
    {
        std::vector<FlareVertex> v(dynamicVBO.vertices.size() / sizeof(FlareVertex));
        std::memcpy(v.data(), dynamicVBO.vertices.data(), v.size() * sizeof(FlareVertex));
        return v;
    }
    int DeviceCalls(const char* prefix) const
    {
        int n = 0;
        // rfind with start position 0 can match only at the beginning, so this counts calls that
        // start with the prefix and not those that merely contain it.
        for (const std::string& call : device.calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

    // Declaration order matters for these three: the scope and the dynamic buffer take the
    // device's address, and members are destroyed in reverse, so the device outlives both.
    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    RecordingDynamicVBO dynamicVBO{ &device };
    Camera* camera = nullptr;
    RayAnsweringManager* physics = nullptr;
    TimeManager* time = nullptr;
    // Read before the constructor's body runs, so it holds the state from before the case changed
    // anything.
    bool wasPlaying = IsWorldPlaying();
    // Game objects made by a case, destroyed with their components before the manager's entries
    // are cleared.
    std::vector<Vorna::GameObject*> own;
    // Flares and textures, kept until the manager's entries are gone.
    std::vector<Object*> objects;
};

TEST_F(FlareTest, FreedHandlesAreReusedWithTheirVisibilityReset)
{
    FlareManager& flares = GetFlareManager();
    const size_t base = flares.GetEntries().size();
    // Fresh slots from the end of the array when every earlier one is live.
    std::vector<int> handles;
    // Earlier cases may have left free slots, which AddFlare would hand out first. Taking base
    // handles fills them, so the next three have to be appended.
    for (size_t i = 0; i < base; ++i)
        handles.push_back(flares.AddFlare());
    const int a = flares.AddFlare(), b = flares.AddFlare(), c = flares.AddFlare();
    EXPECT_EQ(int(base), a);
    EXPECT_EQ(a + 1, b);
    EXPECT_EQ(a + 2, c);
    flares.AddCamera(*camera);
    // A null flare is enough here, as visibility depends on the position and the layers, not on
    // what would be drawn.
    for (int h : {a, b, c})
        flares.UpdateFlare(h, nullptr, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 0);
    // While the world is not playing, one update takes the value straight to its target. Most
    // cases rely on this to compare with exactly 0 or 1.
    SetWorldPlaying(false);
    flares.UpdateVisibility(*camera);
    EXPECT_EQ(1.0f, Visibility(b));
    flares.DeleteFlare(b);
    EXPECT_EQ(b, flares.AddFlare());
    EXPECT_EQ(0.0f, Visibility(b)) << "a reused slot starts dark for every camera";
    EXPECT_EQ(1.0f, Visibility(a));
    // With b taken again there is no free slot left, so the array grows by one.
    EXPECT_EQ(c + 1, flares.AddFlare());
    SetWorldPlaying(wasPlaying);
}

TEST_F(FlareTest, ReEnablingTheFlareLayerStartsEveryValueAtZero)
{
    FlareLayer* layer = NewTestObject<FlareLayer>();
    camera->GetGameObject().AddComponentInternal(layer);
    layer->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Enabling the layer is what registers the camera, so this case makes no AddCamera call of its
    // own.
    layer->SetEnabled(true);
    ASSERT_NE(nullptr, GetFlareManager().GetVisibility(*camera));
    const int h = AddEntry(nullptr, Vector3f(0, 0, 10));
    SetWorldPlaying(false);
    GetFlareManager().UpdateVisibility(*camera);
    EXPECT_EQ(1.0f, Visibility(h));
    layer->SetEnabled(false);
    EXPECT_EQ(nullptr, GetFlareManager().GetVisibility(*camera));
    layer->SetEnabled(true);
    // The entry stayed live and in view throughout, so the zero shows that the camera got fresh
    // values rather than its old ones.
    EXPECT_EQ(0.0f, Visibility(h));
    SetWorldPlaying(wasPlaying);
}

TEST_F(FlareTest, VisibilityFadesInOverAThirdOfASecondAndOutOverTwoThirds)
{
    PlayAtSixtyFrames();
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(*camera);
    const int shown = AddEntry(nullptr, Vector3f(0, 0, 10));
    int frames = 0;
    // The limit of 100 frames ends the loop if the value stops rising; the frame count below then
    // fails instead of the test hanging.
    while (Visibility(shown) < 1.0f && frames < 100)
    {
        const float before = Visibility(shown);
        flares.UpdateVisibility(*camera);
        ++frames;
        // The last step is cut off at 1 and may be shorter than the others, so only the steps
        // before it are compared with 3/60 = 0.05.
        if (Visibility(shown) < 1.0f)
        {
            EXPECT_NEAR(before + 3.0f / 60.0f, Visibility(shown), 1e-5f);
        }
    }
    // 1 / 0.05 is 20 steps. Repeated float addition can end just short of 1 and need one more,
    // hence the tolerance of one frame.
    EXPECT_NEAR(20, frames, 1) << "1 / (3 x 1/60)";
    // Moved out of view: falls by 1.5 x delta a frame.
    flares.UpdateFlare(shown, nullptr, Vector3f(100, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 0);
    frames = 0;
    while (Visibility(shown) > 0.0f && frames < 100)
    {
        flares.UpdateVisibility(*camera);
        ++frames;
    }
    // A step is 1.5/60 = 0.025, so falling from 1 to 0 takes 40 frames, twice as long as the rise.
    EXPECT_NEAR(40, frames, 1) << "1 / (1.5 x 1/60)";
}

TEST_F(FlareTest, OnlyStrictlyInsideTheViewAndNearerThanTheFarPlaneCounts)
{
    SetWorldPlaying(false);
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(*camera);
    // The camera looks along +z with 60 degrees on a square window: at depth 10 the viewport edge
    // lies 10 x tan(30) to each side.
    const float edge = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // The edge is about 5.774 at this depth, so the first pair tests x at about 5.716 and 5.831.
    // Depth 999 is visible and 1000 is not, so the far plane's own depth already counts as out of
    // range.
    const struct { Vector3f position; float visible; } cases[] = {
        { Vector3f(0, 0, 10), 1.0f },       { Vector3f(0.99f * edge, 0, 10), 1.0f },
        { Vector3f(1.01f * edge, 0, 10), 0.0f }, { Vector3f(0, -1.01f * edge, 10), 0.0f },
        { Vector3f(0, 0, 999), 1.0f },      { Vector3f(0, 0, 1000), 0.0f }, { Vector3f(0, 0, 1500), 0.0f },
    };
    InstallPhysics();
    for (const auto& c : cases)
    {
        const int h = AddEntry(nullptr, c.position);
        physics->rays.clear();
        flares.UpdateVisibility(*camera);
        EXPECT_EQ(c.visible, Visibility(h)) << c.position.x << " " << c.position.y << " " << c.position.z;
        // Only on-screen sources nearer than the far plane cast a ray.
        EXPECT_EQ(c.visible == 1.0f ? 1u : 0u, physics->rays.size()) << c.position.z;
        // Removes the entry so that the next update can cast at most the one ray of its own case.
        flares.DeleteFlare(h);
    }
    SetWorldPlaying(wasPlaying);
}

TEST_F(FlareTest, ASourceExactlyOnTheViewportEdgeCountsAsOutside)
{
    SetWorldPlaying(false);
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(*camera);
    // Orthographic, half-height 1 on a square window: world x and y of -1 and 1 fall exactly on the
    // viewport's edges 0 and 1.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    // Viewport x is (world x + 1) / 2, so -1 gives 0, 1 gives 1 and 0.75 gives 0.875. These values
    // are exact in floating point, so the edge cases test the comparison itself and not a
    // rounding.
    const struct { Vector3f position; float visible; } cases[] = {
        { Vector3f(-1, 0, 5), 0.0f }, { Vector3f(1, 0, 5), 0.0f }, { Vector3f(0, -1, 5), 0.0f },
        { Vector3f(0, 1, 5), 0.0f },  { Vector3f(0.75f, -0.75f, 5), 1.0f },
    };
    for (const auto& c : cases)
    {
        const int h = AddEntry(nullptr, c.position);
        flares.UpdateVisibility(*camera);
        EXPECT_EQ(c.visible, Visibility(h)) << c.position.x << " " << c.position.y;
        flares.DeleteFlare(h);
    }
    SetWorldPlaying(wasPlaying);
}

TEST_F(FlareTest, ARayHitHidesTheSourceAndIgnoredLayersAreNeverTested)
{
    SetWorldPlaying(false);
    FlareManager& flares = GetFlareManager();
    flares.AddCamera(*camera);
    // The position is 1.3 from the camera at the origin, since 0.25 + 1.44 = 1.69. That gives the
    // direction (0, 0.5/1.3, 1.2/1.3) and the ray length expected below.
    const int h = AddEntry(nullptr, Vector3f(0, 0.5f, 1.2f));
    // Without a physics manager nothing can hide it.
    flares.UpdateVisibility(*camera);
    EXPECT_EQ(1.0f, Visibility(h));
    InstallPhysics();
    physics->hit = true;
    flares.UpdateFlare(h, nullptr, Vector3f(0, 0.5f, 1.2f), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1, 0x10);
    flares.UpdateVisibility(*camera);
    EXPECT_EQ(0.0f, Visibility(h));
    // One ray only: the first update ran before the physics manager was installed.
    ASSERT_EQ(1u, physics->rays.size());
    EXPECT_NEAR(0.5f / 1.3f, physics->rays[0].GetDirection().y, 1e-6f);
    EXPECT_NEAR(1.2f / 1.3f, physics->rays[0].GetDirection().z, 1e-6f);
    EXPECT_NEAR(1.3f, physics->distances[0], 1e-5f);
    EXPECT_EQ(int(~0x10u), physics->masks[0]);

    // A LensFlare on layer 1 keeps the default ignore layers 6: never tested, stays dark.
    physics->rays.clear();
    Vorna::GameObject* go = MakeGameObject("Flare");
    own.push_back(go);
    // Layer 1 has the bit 2, which is part of the mask 6 = 2 + 4, so the source lies on a layer it
    // ignores itself.
    go->SetLayer(1);
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 10));
    LensFlare* lens = NewTestObject<LensFlare>();
    lens->Reset();
    go->AddComponentInternal(lens);
    lens->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    lens->SetEnabled(true);
    // -1 stands for no entry, so this shows that enabling the component acquired one.
    ASSERT_NE(-1, lens->GetHandle());
    EXPECT_EQ(6u, flares.GetEntries()[size_t(lens->GetHandle())].ignoreLayers);
    flares.UpdateVisibility(*camera);
    EXPECT_EQ(0.0f, Visibility(lens->GetHandle()));
    EXPECT_EQ(1u, physics->rays.size()) << "only the first entry's ray";
    // Moving the object refreshes its entry; disabling frees it.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    // No visibility update runs between the move and this check, so the change of position itself
    // has to reach the entry.
    EXPECT_EQ(Vector3f(1, 2, 3), flares.GetEntries()[size_t(lens->GetHandle())].position);
    // Kept before disabling, because the slot is looked up after the component has given it up.
    const int handle = lens->GetHandle();
    lens->SetEnabled(false);
    EXPECT_FALSE(flares.GetEntries()[size_t(handle)].used);
    SetWorldPlaying(wasPlaying);
}

TEST_F(FlareTest, AtlasRectanglesFollowTheirLayout)
{
    // The inset taken off a cell's sides. Its x and y differ so that a mix-up of the axes shows in
    // the results.
    const Vector2f p(0.01f, 0.02f);
    struct Case { int layout; unsigned image; float lo[2]; float hi[2]; };
    // Layout 0 gives image 0 the whole upper strip, then two images a row, each 0.5 by 0.25. Image
    // 5 is fifth after the large one: column 0, row 2, so y runs from 0.5 + 2 x 0.25 = 1.0 to 1.25
    // before the inset. Rectangles past 1 are not clamped. In layout 1 images 0 to 2 are inset
    // only at their high ends, and from image 3 on the cells are 0.25 by 0.125. Layout 3 is a
    // plain grid of two columns.
    const Case cases[] = {
        { 0, 0, { 0.01f, 0.02f }, { 0.99f, 0.48f } },
        { 0, 1, { 0.01f, 0.52f }, { 0.49f, 0.73f } },
        { 0, 2, { 0.51f, 0.52f }, { 0.99f, 0.73f } },
        { 0, 5, { 0.01f, 1.02f }, { 0.49f, 1.23f } },
        { 1, 0, { 0.0f, 0.0f }, { 0.99f, 0.48f } },
        { 1, 1, { 0.0f, 0.5f }, { 0.49f, 0.73f } },
        { 1, 2, { 0.0f, 0.75f }, { 0.49f, 0.98f } },
        { 1, 3, { 0.51f, 0.52f }, { 0.74f, 0.605f } },
        { 1, 4, { 0.76f, 0.52f }, { 0.99f, 0.605f } },
        { 1, 5, { 0.51f, 0.645f }, { 0.74f, 0.73f } },
        { 3, 0, { 0.01f, 0.02f }, { 0.49f, 0.48f } },
        { 3, 1, { 0.51f, 0.02f }, { 0.99f, 0.48f } },
        { 3, 2, { 0.01f, 0.52f }, { 0.49f, 0.98f } },
        { 3, 5, { 0.51f, 1.02f }, { 0.99f, 1.48f } },
    };
    for (const Case& c : cases)
    {
        Vector2f lo, hi;
        GetFlareElementRect(c.image, p, c.layout, lo, hi);
        EXPECT_NEAR(c.lo[0], lo.x, 1e-6f) << c.layout << ":" << c.image;
        EXPECT_NEAR(c.lo[1], lo.y, 1e-6f) << c.layout << ":" << c.image;
        EXPECT_NEAR(c.hi[0], hi.x, 1e-6f) << c.layout << ":" << c.image;
        EXPECT_NEAR(c.hi[1], hi.y, 1e-6f) << c.layout << ":" << c.image;
    }
    // A negative layout from a file gives finite values.
    Vector2f lo, hi;
    GetFlareElementRect(7, p, -3, lo, hi);
    EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y));
}

TEST_F(FlareTest, StoredImagesAndLayoutsAtTheEndsOfTheirRangesGiveFiniteRectangles)
{
    // The sanitizer runs catch arithmetic that wraps on the way.
    const Vector2f p(0.01f, 0.02f);
    // As signed 32-bit values, 0x80000000 is the lowest int and 0xFFFFFFFF is -1, which is how a
    // negative stored index arrives here. Only finiteness is checked, because such images lie far
    // outside the atlas.
    const struct { int layout; unsigned image; } cases[] = {
        { 0, 0x80000000u }, { 0, 0xFFFFFFFFu }, { 1, 0x80000000u }, { 1, 0x80000002u },
        { INT_MIN, 5 }, { INT_MIN, 0xFFFFFFFFu }, { INT_MAX, 0x80000000u }, { -1, 0x80000000u },
    };
    for (const auto& c : cases)
    {
        Vector2f lo, hi;
        GetFlareElementRect(c.image, p, c.layout, lo, hi);
        EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y))
            << c.layout << ":" << c.image;
    }
}

TEST_F(FlareTest, ElementsArePlacedOnTheAxisLineAndColouredByTheirFlags)
{
    Flare* flare = MakeFlare(MakeAtlas(64), 4);
    Flare::Elements& e = flare->GetElements();
    e[0].m_Position = 0.0f;   // at the source, light colour and fade
    e[1].m_Position = 1.0f;   // on the view axis
    e[1].m_UseLightColor = false;
    e[1].m_Fade = false;       // ignored without the light colour
    e[2].m_Position = 2.0f;   // mirrored
    e[2].m_Zoom = false;
    e[3].m_Rotate = true;
    for (FlareElement& element : e)
        element.m_Color = ColorRGBAf(1, 0.5f, 0.25f, 1);
    // In view space, where the camera looks along -z, so this source is 10 in front of it.
    const Vector3f p(2.0f, 1.0f, -10.0f);
    Material* material = GetFlareMaterial();
    // Draw is called directly here, without RenderFlares, so the case applies the pass itself to
    // get the channel bindings that Draw needs.
    const ShaderChannelBindings* channels = material->SetPassWithShader(0, material->GetShader(), 0);
    ASSERT_NE(nullptr, channels);
    flare->Draw(p, 0.5f, ColorRGBAf(0.5f, 1, 1, 1), channels);
    // Four elements with four vertices each make 16, requested in one chunk and issued as one
    // draw; no indices are used.
    ASSERT_EQ((std::vector<std::string>{"GetChunk(13, 16, 0, 2)", "ReleaseChunk(16, 0)", "DrawChunk()"}), dynamicVBO.calls);
    const std::vector<FlareVertex> v = Quads();
    // The mean of the four corners, which gives the quad's centre whatever its rotation or corner
    // order.
    auto centre = [&](int quad) {
        Vector3f sum(0, 0, 0);
        for (int k = 0; k < 4; ++k)
            sum = sum + v[size_t(quad * 4 + k)].position;
        return sum * 0.25f;
    };
    // An element at position t is centred at (1 - t) times the source's x and y: t = 0 gives (2,
    // 1), t = 1 gives (0, 0) and t = 2 gives (-2, -1).
    EXPECT_NEAR(2.0f, centre(0).x, 1e-5f);
    EXPECT_NEAR(0.0f, centre(1).x, 1e-5f);
    EXPECT_NEAR(0.0f, centre(1).y, 1e-5f);
    EXPECT_NEAR(-2.0f, centre(2).x, 1e-5f);
    EXPECT_NEAR(-1.0f, centre(2).y, 1e-5f);
    // Without rotation a square of half-width |s|: s = 0.5 x -10 x 0.01 x 0.5 (zoom) = -0.025.
    EXPECT_NEAR(0.025f, std::fabs(v[0].position.x - centre(0).x), 1e-6f);
    EXPECT_NEAR(0.025f, std::fabs(v[0].position.y - centre(0).y), 1e-6f);
    EXPECT_NEAR(0.05f, std::fabs(v[8].position.x - centre(2).x), 1e-6f) << "no zoom: s = -0.05";
    // Rotated: one diagonal along the source's direction (2, 1) / |(2, 1)|, 1.4 |s| long.
    const Vector3f d = v[12].position - centre(3);
    EXPECT_NEAR(0.025f * 1.4f, std::sqrt(d.x * d.x + d.y * d.y), 1e-6f);
    // The cross product with (2, 1) is zero for parallel vectors, so the corner may lie on either
    // side of the centre along that direction.
    EXPECT_NEAR(0.0f, d.x * 1.0f - d.y * 2.0f, 1e-6f);
    // Colours: light colour x element x brightness; without the light colour element x brightness.
    const int half = NormalizedToByte(0.5f), quarter = NormalizedToByte(0.25f), eighth = NormalizedToByte(0.125f);
    // Red is 0.5 x 1 x 0.5 = 0.25, green 1 x 0.5 x 0.5 = 0.25, blue 1 x 0.25 x 0.5 = 0.125 and
    // alpha 1 x 1 x 0.5 = 0.5.
    EXPECT_EQ((std::vector<int>{quarter, quarter, eighth, half}),
              (std::vector<int>{v[0].color[0], v[0].color[1], v[0].color[2], v[0].color[3]}));
    // Red is now 1 x 0.5 = 0.5, as the light's 0.5 is left out. The brightness still applies
    // although this element's fade is off.
    EXPECT_EQ((std::vector<int>{half, quarter, eighth, half}),
              (std::vector<int>{v[4].color[0], v[4].color[1], v[4].color[2], v[4].color[3]}));
    // Texture coordinates: image 0 of layout 0, v flipped, inset half a texel of 64.
    const float inset = 0.5f / 64.0f;
    // Image 0 covers v from 0 to 0.5 before the flip and 0.5 to 1 after it. The first corner has v
    // = 1 - inset and the opposite one 1 - (0.5 - inset) = 0.5 + inset.
    EXPECT_NEAR(1.0f - inset, v[0].uv[0], 1e-6f);
    EXPECT_NEAR(1.0f - inset, v[0].uv[1], 1e-6f);
    EXPECT_NEAR(inset, v[2].uv[0], 1e-6f);
    EXPECT_NEAR(0.5f + inset, v[2].uv[1], 1e-6f);

    // A refused chunk draws nothing.
    dynamicVBO.calls.clear();
    dynamicVBO.grant = false;
    flare->Draw(p, 0.5f, ColorRGBAf(1, 1, 1, 1), channels);
    EXPECT_EQ((std::vector<std::string>{"GetChunk(13, 16, 0, 2)"}), dynamicVBO.calls);

    // A flare from a file without elements, or with an image past its atlas, draws what the formulas
    // give and never more.
    dynamicVBO.calls.clear();
    dynamicVBO.grant = true;
    e.clear();
    flare->Draw(p, 0.5f, ColorRGBAf(1, 1, 1, 1), channels);
    // Without elements not even a chunk is requested.
    EXPECT_TRUE(dynamicVBO.calls.empty());
    e.resize(1);
    e[0].m_ImageIndex = 1000;
    flare->Draw(p, 0.5f, ColorRGBAf(1, 1, 1, 1), channels);
    // The image index changes only the texture coordinates, so one element still writes exactly
    // four vertices.
    EXPECT_EQ("ReleaseChunk(4, 0)", dynamicVBO.calls.at(1));
}

TEST_F(FlareTest, FlaresSharingAnAtlasApplyThePassOnce)
{
    SetWorldPlaying(false);
    Texture2D* atlas = MakeAtlas(32);
    Texture2D* other = MakeAtlas(16);
    GetFlareManager().AddCamera(*camera);
    // The two flares with the same atlas are added one after the other. The expected count of
    // passes depends on that order, as another atlas between them would force a further change.
    AddEntry(MakeFlare(atlas), Vector3f(0, 0, 10));
    AddEntry(MakeFlare(atlas), Vector3f(1, 0, 10));
    AddEntry(MakeFlare(other), Vector3f(-1, 0, 10));
    AddEntry(MakeFlare(nullptr), Vector3f(0, 1, 10));  // no texture: not drawn
    Matrix4x4f before;
    // Not the identity, so the check at the end can tell a restored matrix from one that was
    // merely reset.
    before.SetTranslate(Vector3f(1, 2, 3));
    device.SetViewMatrix(before.GetPtr());
    // Drops the calls made during setup, so that the passes counted below come from RenderFlares
    // alone.
    device.ClearCalls();
    GetFlareManager().RenderFlares();
    int draws = 0;
    for (const std::string& call : dynamicVBO.calls)
        draws += call == "DrawChunk()";
    EXPECT_EQ(3, draws);
    EXPECT_EQ(2, DeviceCalls("SetTextureCombiners(")) << "the pass once per change of atlas";
    // The view matrix comes back after the flares.
    EXPECT_EQ(std::vector<float>(before.GetPtr(), before.GetPtr() + 16),
              std::vector<float>(device.GetViewMatrix(), device.GetViewMatrix() + 16));
    SetWorldPlaying(wasPlaying);
}
}  // namespace
