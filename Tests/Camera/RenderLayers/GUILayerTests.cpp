#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <algorithm>
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Tests/Camera/RenderLayers/GUILayerTestSupport.h"

namespace GUILayerTests
{
// What the probes did, in order: "draw <name>" and "rect <name>".
std::vector<std::string> gProbeLog;

// An element with a fixed screen rectangle that logs its draws and rectangle queries.
class ProbeElement : public GUIElement
{
public:
    ProbeElement(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    void RenderGUIElement(const Rectf& cameraRect) override
    {
        gProbeLog.push_back("draw " + name);
        lastCameraRect = cameraRect;
    }
    Rectf GetScreenRect(const Rectf&) override
    {
        gProbeLog.push_back("rect " + name);
        return rect;
    }
    std::string name;
    Rectf rect{ 0, 0, 0, 0 };
    Rectf lastCameraRect{ 0, 0, 0, 0 };
};

class GUILayerRegistryTest : public GUILayerTest
{
protected:
    GUILayerRegistryTest() { gProbeLog.clear(); }
    ProbeElement* Probe(const char* name, float z, const Rectf& rect, int layer = 0)
    {
        ProbeElement* probe = MakeElement<ProbeElement>(Vector3f(0.5f, 0.5f, z), layer);
        probe->name = name;
        probe->rect = rect;
        return probe;
    }
    std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        for (const std::string& line : gProbeLog)
            if (line.compare(0, 5, "draw ") == 0)
                draws.push_back(line.substr(5));
        gProbeLog.clear();
        return draws;
    }
};

TEST_F(GUILayerRegistryTest, WithNoElementsARenderOnlyOpensAndClosesItsDeviceSection)
{
    GUILayer* layer = nullptr;
    MakeCameraWithLayer(&layer);
    m_Device.ClearCalls();
    layer->RenderGUILayer();
    EXPECT_EQ((std::vector<std::string>{ "BeginProfileEvent(Camera.GUILayer)", "EndProfileEvent()" }), m_Device.calls);
    EXPECT_TRUE(m_VBO.calls.empty());
}

TEST_F(GUILayerRegistryTest, HigherLocalZDrawsLaterAndWinsTheHitWhileLayerTwoIsDrawnButNeverHit)
{
    GUILayer* layer = nullptr;
    MakeCameraWithLayer(&layer);
    // Made front first, so the instance order is not the depth order.
    Probe("front", 1.0f, Rectf(100, 100, 100, 100));
    Probe("back", 0.0f, Rectf(150, 150, 100, 100));
    Probe("ignored", 5.0f, Rectf(0, 0, 640, 480), 2);
    layer->RenderGUILayer();
    EXPECT_EQ((std::vector<std::string>{ "back", "front", "ignored" }), Draws());

    struct Case
    {
        Vector2f point;
        const char* expected;  // null: no element
    };
    const Case cases[] = {
        { Vector2f(160, 160), "front" },  // both overlap here
        { Vector2f(220, 220), "back" },
        { Vector2f(100, 100), "front" },  // left and bottom edges are inside
        { Vector2f(200, 120), nullptr },  // the right edge is outside
        { Vector2f(600, 20), nullptr },   // only the layer-2 element covers it
    };
    for (const Case& c : cases)
    {
        ProbeElement* hit = static_cast<ProbeElement*>(layer->HitTest(c.point));
        EXPECT_EQ(std::string(c.expected != nullptr ? c.expected : "null"), hit != nullptr ? hit->name : "null")
            << c.point.x << ", " << c.point.y;
    }
}

TEST_F(GUILayerRegistryTest, ChangesBetweenRendersApplyAtTheNextRenderInOrder)
{
    GUILayer* layer = nullptr;
    MakeCameraWithLayer(&layer);
    ProbeElement* a = Probe("a", 0.0f, Rectf(0, 0, 100, 100));
    ProbeElement* b = Probe("b", 1.0f, Rectf(200, 0, 100, 100));
    layer->RenderGUILayer();
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), Draws());

    // Disabled after the render: still hit until the next one.
    a->SetEnabled(false);
    EXPECT_EQ(a, layer->HitTest(Vector2f(50, 50)));
    layer->RenderGUILayer();
    EXPECT_EQ((std::vector<std::string>{ "b" }), Draws());
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(50, 50)));

    // Enabled after the render: not hit yet.
    a->SetEnabled(true);
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(50, 50)));
    layer->RenderGUILayer();
    EXPECT_EQ(a, layer->HitTest(Vector2f(50, 50)));
    Draws();

    // Several toggles between renders: the last decides, for either start.
    const bool sequences[][3] = { { false, true, false }, { true, false, true } };
    for (const bool* sequence : sequences)
    {
        for (int i = 0; i < 3; ++i)
            b->SetEnabled(sequence[i]);
        layer->RenderGUILayer();
        const bool drawn = Draws() == std::vector<std::string>{ "a", "b" };
        EXPECT_EQ(sequence[2], drawn);
        EXPECT_EQ(sequence[2] ? b : nullptr, layer->HitTest(Vector2f(250, 50)));
    }
}

TEST_F(GUILayerRegistryTest, OutsideTheViewportTheHitTestAsksNoElement)
{
    GUILayer* layer = nullptr;
    Camera* camera = MakeCameraWithLayer(&layer);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    Probe("all", 0.0f, Rectf(0, 0, 640, 480));
    layer->RenderGUILayer();
    gProbeLog.clear();
    // Screen x 320..640 is the viewport; 319 and 640 are outside it.
    for (float x : { 319.0f, 640.0f, -1.0f })
        EXPECT_EQ(nullptr, layer->HitTest(Vector2f(x, 10))) << x;
    EXPECT_TRUE(gProbeLog.empty()) << gProbeLog.front();
    EXPECT_NE(nullptr, layer->HitTest(Vector2f(400, 10)));
}

TEST_F(GUILayerRegistryTest, OnlyCamerasWithAnEnabledGUILayerDrawTheElementsWithTheirPixelRectangle)
{
    GUILayer* first = nullptr;
    GUILayer* second = nullptr;
    Camera* drawing = MakeCameraWithLayer(&first);
    Camera* silent = MakeCameraWithLayer(&second);
    drawing->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    second->SetEnabled(false);
    ProbeElement* probe = Probe("p", 0.0f, Rectf(0, 0, 1, 1));
    InstallGUILayerRendering();
    GetCameraRenderServices().renderGUILayer(*silent);
    EXPECT_TRUE(Draws().empty());
    GetCameraRenderServices().renderGUILayer(*drawing);
    EXPECT_EQ((std::vector<std::string>{ "p" }), Draws());
    EXPECT_EQ(320.0f, probe->lastCameraRect.width);
    EXPECT_EQ(240.0f, probe->lastCameraRect.height);

    // The culling mask decides which layers a camera draws.
    drawing->SetCullingMask(~1u);
    GetCameraRenderServices().renderGUILayer(*drawing);
    EXPECT_TRUE(Draws().empty());
}

// Destroyed between renders, an element leaves the set and the queued changes at once, so no
// render or hit test meets its ID (checked under AddressSanitizer in the sanitizer tree).
TEST_F(GUILayerRegistryTest, ADestroyedElementLeavesTheRegistryAtOnce)
{
    GUILayer* layer = nullptr;
    MakeCameraWithLayer(&layer);
    ProbeElement* kept = Probe("kept", 0.0f, Rectf(0, 0, 100, 100));
    ProbeElement* doomed = Probe("doomed", 1.0f, Rectf(0, 0, 100, 100));
    layer->RenderGUILayer();
    Draws();
    const int doomedID = doomed->GetInstanceID();
    doomed->SetEnabled(false);
    doomed->SetEnabled(true);
    Vorna::GameObject* go = doomed->GetGameObjectPtr();
    DestroyHierarchy(go);
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), go));

    GUIElementRegistry& registry = *GetGUIElementRegistry();
    EXPECT_EQ(0u, registry.GetElements().count(doomedID));
    for (const GUIElementChange& change : registry.GetPending())
        EXPECT_NE(doomedID, change.instanceID);
    EXPECT_EQ(kept, layer->HitTest(Vector2f(50, 50)));
    layer->RenderGUILayer();
    EXPECT_EQ((std::vector<std::string>{ "kept" }), Draws());
}

// The open case: a GUI layer on a game object without a camera answers null.
TEST_F(GUILayerRegistryTest, AGUILayerWithoutACameraHitsNothing)
{
    Vorna::GameObject* go = MakeGameObject("No camera");
    m_Made.push_back(go);
    GUILayer* layer = NewTestObject<GUILayer>();
    layer->Reset();
    go->AddComponentInternal(layer);
    layer->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Probe("p", 0.0f, Rectf(0, 0, 640, 480));
    layer->RenderGUILayer();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(10, 10)));
}
}  // namespace GUILayerTests
