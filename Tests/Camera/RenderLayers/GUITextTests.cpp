#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Filters/Misc/FixedMetricFont.h"
#include "Tests/Utilities/LogCapture.h"

namespace GUITextTests
{
using GUILayerTestSupport::BuiltinFont;
using GUILayerTestSupport::BuiltinFontMaterial;

class GUITextTest : public GUILayerTest
{
protected:
    ~GUITextTest() override { TextMeshGenerator2::Flush(); }
    GUIText* MakeText(const char* text, const Vector3f& position)
    {
        GUIText* element = MakeElement<GUIText>(position);
        element->SetText(text);
        return element;
    }
    // The view matrix the text was drawn under (the one before the saved matrices came back).
    Matrix4x4f DrawnView(GUIText& text, const Rectf& camera = Rectf(0, 0, 640, 480))
    {
        m_Device.views.clear();
        text.RenderGUIElement(camera);
        EXPECT_GE(m_Device.views.size(), 2u);
        return m_Device.views.size() >= 2 ? m_Device.views[m_Device.views.size() - 2] : Matrix4x4f();
    }
    static Vector2f Origin(const Matrix4x4f& m) { return Vector2f(m.Get(0, 3), m.Get(1, 3)); }
};

TEST_F(GUITextTest, PixelCorrectPlacementSnapsTheAnchorAndMovesByThePixelOffset)
{
    GUIText* text = MakeText("Hi", Vector3f(0.5f, 0.5f, 0));
    struct Case
    {
        Vector2f pixelOffset;
        Vector2f origin;
    };
    const Case cases[] = {
        { Vector2f(0, 0), Vector2f(320, 240) },
        { Vector2f(0.6f, 0), Vector2f(321, 240) },
        { Vector2f(10, -5), Vector2f(330, 235) },  // exactly 10 right and 5 down
    };
    for (const Case& c : cases)
    {
        text->SetPixelOffset(c.pixelOffset);
        const Matrix4x4f view = DrawnView(*text);
        EXPECT_EQ(c.origin, Origin(view)) << c.pixelOffset.x << ", " << c.pixelOffset.y;
        EXPECT_EQ(1.0f, view.Get(0, 0));
        EXPECT_EQ(-1.0f, view.Get(1, 1)) << "text space grows downwards";
        // The screen rectangle: "Hi" is 16 x 12 below its upper-left anchor, y at the bottom edge.
        EXPECT_EQ(Rectf(c.origin.x, c.origin.y - 12, 16, 12), text->GetScreenRect(Rectf()));
    }

    // Centre alignment adds Roundf(W / 2); a centre anchor moves the block by -W / 2 and H / 2.
    text->SetPixelOffset(Vector2f(0, 0));
    text->SetAlignment(1);
    EXPECT_EQ(Vector2f(328, 240), Origin(DrawnView(*text)));
    text->SetAlignment(0);
    text->SetAnchor(4);
    EXPECT_EQ(Vector2f(312, 246), Origin(DrawnView(*text)));
    EXPECT_EQ(Rectf(312, 234, 16, 12), text->GetScreenRect(Rectf()));
}

TEST_F(GUITextTest, ScaledPlacementFollowsTheTransformAndIgnoresThePixelOffset)
{
    GUIText* text = MakeText("Hi", Vector3f(0.25f, 0.75f, 3));
    text->SetPixelCorrect(false);
    const Matrix4x4f view = DrawnView(*text);
    // k = the font's pixel scale (0.1) x 0.05 with the unit scale.
    ASSERT_EQ(0.1f, BuiltinFont()->GetPixelScale());
    EXPECT_FLOAT_EQ(0.005f, view.Get(0, 0));
    EXPECT_FLOAT_EQ(-0.005f, view.Get(1, 1));
    EXPECT_EQ(Vector2f(0.25f, 0.75f), Origin(view));
    text->SetPixelOffset(Vector2f(10, -5));
    EXPECT_EQ(Vector2f(0.25f, 0.75f), Origin(DrawnView(*text)));

    // Scale 0: nothing visible and a rectangle without size.
    text->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
    const Matrix4x4f flat = DrawnView(*text);
    EXPECT_EQ(0.0f, flat.Get(0, 0));
    EXPECT_EQ(0.0f, flat.Get(1, 1));
    const Rectf r = text->GetScreenRect(Rectf());
    EXPECT_EQ(0.0f, r.width);
    EXPECT_EQ(0.0f, r.height);
}

TEST_F(GUITextTest, FontAndMaterialFallBackToTheBuiltinFontAndDefaultMaterials)
{
    GUIText* text = MakeText("Hi", Vector3f(0.5f, 0.5f, 0));
    // Neither: the built-in "Arial.ttf" and its material.
    std::pair<Font*, Material*> pair = text->GetFontAndMaterial();
    EXPECT_EQ(BuiltinFont(), pair.first);
    EXPECT_EQ(BuiltinFontMaterial(), pair.second);
    EXPECT_EQ(BuiltinFont(), text->GetFont());

    // A font of its own without a material: that font's material.
    Font* own = CreateObjectFromCode<Font>();
    Material* ownMaterial = Material::CreateMaterial(*BuiltinFontMaterial()->GetShader(), 0);
    own->SetMaterial(PPtr<Material>(ownMaterial));
    text->SetFont(own->GetInstanceID());
    pair = text->GetFontAndMaterial();
    EXPECT_EQ(own, pair.first);
    EXPECT_EQ(ownMaterial, pair.second);

    // A material without a font: the built-in font with the given material.
    text->SetFont(0);
    Material* given = Material::CreateMaterial(*BuiltinFontMaterial()->GetShader(), 0);
    text->SetMaterial(given);
    pair = text->GetFontAndMaterial();
    EXPECT_EQ(BuiltinFont(), pair.first);
    EXPECT_EQ(given, pair.second);
    EXPECT_EQ(given, text->GetMaterial());
    text->SetMaterial(nullptr);
    DestroySingleObject(given);
    DestroySingleObject(ownMaterial);
    DestroySingleObject(own);
}

// Without the built-in font a GUIText with neither font nor material draws nothing and says so
// on the call that tries to fetch it; a font of its own without a material gets none either, one
// with its own material still measures.
TEST_F(GUITextTest, WithoutTheBuiltinFontNothingIsDrawnAndTheLossIsLogged)
{
    GUIText* text = MakeText("Hi", Vector3f(0.5f, 0.5f, 0));
    GUILayerTestSupport::DestroyBuiltinFont();
    {
        LogCapture log;
        EXPECT_EQ(nullptr, text->GetFontAndMaterial().first);
        EXPECT_TRUE(log.Contains("Couldn't load default font!")) << log.Text();
        m_Device.ClearCalls();
        text->RenderGUIElement(Rectf(0, 0, 640, 480));
        EXPECT_EQ(Rectf(0, 0, 0, 0), text->GetScreenRect(Rectf()));
    }
    Font* own = CreateObjectFromCode<Font>();
    SetFixedMetrics(*own);
    text->SetFont(own->GetInstanceID());
    {
        LogCapture log;
        EXPECT_EQ(Rectf(0, 0, 0, 0), text->GetScreenRect(Rectf()));
    }
    own->SetMaterial(PPtr<Material>(BuiltinFontMaterial()));
    EXPECT_EQ(Rectf(320, 228, 16, 12), text->GetScreenRect(Rectf()));
    text->SetFont(0);
    DestroySingleObject(own);
    EXPECT_NE(nullptr, BuiltinFont());
    EXPECT_EQ(BuiltinFont(), text->GetFontAndMaterial().first);
}

TEST_F(GUITextTest, EmptyTextDrawsNothingAndHasNoRectangle)
{
    GUIText* text = MakeText("", Vector3f(0.5f, 0.5f, 0));
    m_Device.ClearCalls();
    m_Device.views.clear();
    text->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_TRUE(m_Device.calls.empty());
    EXPECT_EQ(Rectf(0, 0, 0, 0), text->GetScreenRect(Rectf()));
}

// Drawn by the camera's GUI layer, the text's passes run under its own matrices, which come back
// afterwards.
TEST_F(GUITextTest, TheGUILayerDrawsTextsAndRestoresTheMatrices)
{
    GUILayer* layer = nullptr;
    MakeCameraWithLayer(&layer);
    MakeText("Hello", Vector3f(0.5f, 0.5f, 0));
    Matrix4x4f before;
    before.SetTranslate(Vector3f(7, 8, 9));
    m_Device.SetViewMatrix(before.GetPtr());
    m_Device.views.clear();
    layer->RenderGUILayer();
    ASSERT_GE(m_Device.views.size(), 3u);
    EXPECT_EQ(Vector2f(320, 240), Origin(m_Device.views[m_Device.views.size() - 2]));
    EXPECT_EQ(Vector2f(7, 8), Origin(m_Device.views.back()));
}
}  // namespace GUITextTests
