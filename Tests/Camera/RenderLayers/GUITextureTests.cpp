/*
 * Checks the geometry, colours and texture scale that a GUITexture hands to the device. Tests
 * build elements with MakeGUITexture, draw them through DrawInRect or RenderGUIElement, and read
 * the result back from the recording m_VBO, with Vertices() turning its bytes into vertices.
 * Texture scaling is read from the element's property sheet instead. The device caps and the
 * master texture limit are global, so the fixture puts both back after each test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/Camera/RenderLayers/GUILayerTestSupport.h"

namespace GUITextureTests
{
// Mirrors the recorded vertex byte for byte, because Vertices() copies raw memory into it. Field
// order matters as much as size.
struct Vertex
{
    Vector3f position;
    UInt8 color[4];
    Vector2f uv;
};
// 12 bytes of position, 4 of colour and 8 of uv. Any padding would shift every vertex after the
// first.
static_assert(sizeof(Vertex) == 24, "the GUI vertex layout");

class GUITextureTest : public GUILayerTest
{
protected:
    // The copy is taken before a test body runs, so it holds the caps as they were before npot or
    // the swizzle flag is changed.
    GUITextureTest() : m_SavedCaps(gGraphicsCaps) {}
    ~GUITextureTest() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        // The limit is set through Texture, so it gets its own reset. A limit of 1 left behind
        // would change the scales that later tests expect of mipmapped textures.
        Texture::SetMasterTextureLimit(0, false);
        gGraphicsCaps = m_SavedCaps;
    }
    Texture2D* MakeTexture(int width, int height, bool mipMaps = false)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
        texture->Reset();
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, mipMaps ? Texture2D::kMipmapMask : 0, 1));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Textures.push_back(texture);
        return texture;
    }
    // A GUITexture at the position with the Transform scale.
    GUITexture* MakeGUITexture(Texture* texture, const Vector3f& position, const Vector3f& scale)
    {
        GUITexture* element = MakeElement<GUITexture>(position);
        element->GetGameObject().QueryComponent<Transform>()->SetLocalScale(scale);
        element->SetTexture(texture);
        return element;
    }
    std::vector<Vertex> Vertices() const
    {
        std::vector<Vertex> out(m_VBO.vertices.size() / sizeof(Vertex));
        // With nothing recorded, data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!out.empty())
            std::memcpy(out.data(), m_VBO.vertices.data(), out.size() * sizeof(Vertex));
        return out;
    }
    // Points at four floats, x scale, y scale and two offsets, inside the element's own sheet, or
    // null without a sheet or a _MainTex record. Callers fetch it again after a render.
    static const float* ScaleOffset(const GUITexture& element)
    {
        const Prismel::PropertyValueSheet* sheet = element.GetPropertySheet();
        if (sheet == nullptr)
            return nullptr;
        const Prismel::PropertyValueSheet::TexEnvRecord* record = sheet->FindTexEnvRecord(FastPropertyName("_MainTex").index);
        return record != nullptr ? record->scaleOffset : nullptr;
    }
    int Draws() const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const std::string& call : m_VBO.calls)
            n += call == "DrawChunk()";
        return n;
    }

    GraphicsCaps m_SavedCaps;
    // Destroyed by the destructor. A test that produces a texture without MakeTexture must add it
    // here itself.
    std::vector<Texture2D*> m_Textures;
};

TEST_F(GUITextureTest, TheDrawRectangleComesFromTheTransformAndTheInsetAndItsEdgesSnap)
{
    Texture2D* texture = MakeTexture(64, 64);
    // Scale 0 with inset (-32, -32, 64, 64): 64 x 64 pixels centred on the position.
    GUITexture* centred = MakeGUITexture(texture, Vector3f(0.5f, 0.25f, 0), Vector3f(0, 0, 1));
    centred->SetPixelInset(Rectf(-32, -32, 64, 64));
    // The position maps to (320, 120) in a 640 x 480 camera, and the inset moves it by -32 on both
    // axes to (288, 88).
    const Rectf r = centred->CalculateDrawRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(Rectf(288, 88, 64, 64), r);
    EXPECT_EQ(r, centred->GetScreenRect(Rectf(0, 0, 640, 480)));

    // A 100 x 50 rectangle at (10.4, 20.6) snaps to x 10..110 and y 21..71, y up, uv 0..1.
    GUITexture* snapped = MakeGUITexture(texture, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    snapped->DrawInRect(Rectf(10.4f, 20.6f, 100, 50));
    const std::vector<Vertex> v = Vertices();
    // A draw is a 4 x 4 grid of vertices, row by row from the bottom, so 0 and 15 are opposite
    // corners.
    ASSERT_EQ(16u, v.size());
    EXPECT_EQ(Vector3f(10, 21, 0), v[0].position);
    EXPECT_EQ(Vector3f(110, 71, 0), v[15].position);
    EXPECT_EQ(Vector2f(0, 0), v[0].uv);
    EXPECT_EQ(Vector2f(1, 1), v[15].uv);
    // Nine cells of two triangles each give 9 x 6 = 54 indices. The first cell uses vertices 0 and
    // 1 and, one row up, 4 and 5.
    ASSERT_EQ(54u, m_VBO.indices.size());
    EXPECT_EQ((std::vector<UInt16>{ 0, 4, 1, 1, 4, 5 }), std::vector<UInt16>(m_VBO.indices.begin(), m_VBO.indices.begin() + 6));
    EXPECT_EQ(1, Draws());
}

TEST_F(GUITextureTest, BordersKeepTheirPixelsAndTextureCoordinates)
{
    Texture2D* texture = MakeTexture(64, 64);
    GUITexture* element = MakeGUITexture(texture, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    element->SetBorders(8, 8, 8, 8);
    element->DrawInRect(Rectf(0, 0, 200, 100));
    const std::vector<Vertex> v = Vertices();
    ASSERT_EQ(16u, v.size());
    // Inner lines sit 8 pixels from each edge: 200 - 8 = 192 and 100 - 8 = 92. In the 64-pixel
    // texture the same border is 8 / 64 = 0.125.
    const float xs[4] = { 0, 8, 192, 200 }, ys[4] = { 0, 8, 92, 100 };
    const float us[4] = { 0, 0.125f, 0.875f, 1 };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const Vertex& vertex = v[size_t(row * 4 + column)];
            EXPECT_EQ(Vector3f(xs[column], ys[row], 0), vertex.position) << row << ", " << column;
            EXPECT_EQ(Vector2f(us[column], us[row]), vertex.uv) << row << ", " << column;
        }

    // Borders wider than the rectangle keep the crossing geometry and every index in range.
    element->SetBorders(150, 150, 80, 80);
    element->DrawInRect(Rectf(0, 0, 200, 100));
    const std::vector<Vertex> crossed = Vertices();
    ASSERT_EQ(16u, crossed.size());
    // The left border ends at 150 and the right one starts at 200 - 150 = 50, so the two inner
    // columns swap sides and are not clamped.
    EXPECT_EQ(150.0f, crossed[1].position.x);
    EXPECT_EQ(50.0f, crossed[2].position.x);
    for (UInt16 index : m_VBO.indices)
        EXPECT_LT(index, 16);
}

TEST_F(GUITextureTest, ColourBytesFollowTheDeviceOrder)
{
    Texture2D* texture = MakeTexture(16, 16);
    GUITexture* element = MakeGUITexture(texture, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    element->SetColor(ColorRGBAf(1, 0.5f, 0, 1));
    struct Case
    {
        bool swizzle;
        UInt8 expected[4];
    };
    // 0.5 becomes 128, as 127.5 rounds up. With the swizzle, red and blue trade places while green
    // and alpha stay.
    const Case cases[] = { { false, { 255, 128, 0, 255 } }, { true, { 0, 128, 255, 255 } } };
    for (const Case& c : cases)
    {
        gGraphicsCaps.needsToSwizzleVertexColors = c.swizzle;
        element->DrawInRect(Rectf(0, 0, 10, 10));
        const std::vector<Vertex> v = Vertices();
        ASSERT_EQ(16u, v.size());
        EXPECT_EQ(0, std::memcmp(c.expected, v[5].color, 4)) << c.swizzle << ": " << int(v[5].color[0]) << " "
                                                              << int(v[5].color[1]) << " " << int(v[5].color[2]);
    }
}

TEST_F(GUITextureTest, APaddedTextureIsSampledOverItsDataAndRescaledWhenTheMipLimitChanges)
{
    // Must be set before the texture is made: the 100 x 60 image is then stored in 128 x 64, and
    // the scales are 100 / 128 = 0.78125 and 60 / 64 = 0.9375.
    gGraphicsCaps.npot = 0;
    Texture2D* padded = MakeTexture(100, 60);
    ASSERT_EQ(128, padded->GetGLWidth());
    ASSERT_EQ(64, padded->GetGLHeight());
    GUITexture* element = MakeGUITexture(padded, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1));
    const float* st = ScaleOffset(*element);
    ASSERT_NE(nullptr, st);
    EXPECT_EQ((std::vector<float>{ 0.78125f, 0.9375f, 0, 0 }), std::vector<float>(st, st + 4));

    // A mipmapped 100 x 61 texture: 61 / 64 at limit 0; at limit 1 (30 / 32) from its next render.
    Texture2D* mipmapped = MakeTexture(100, 61, true);
    // The odd height makes the change visible: 61 halves to 30, so the ratio moves from 61 / 64 to
    // 30 / 32. A height of 60 would give 0.9375 at both limits. The width ratio stays the same, 50
    // / 64.
    GUITexture* scaled = MakeGUITexture(mipmapped, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1));
    st = ScaleOffset(*scaled);
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(0.953125f, st[1]);
    Texture::SetMasterTextureLimit(1, false);
    scaled->RenderGUIElement(Rectf(0, 0, 640, 480));
    st = ScaleOffset(*scaled);
    ASSERT_NE(nullptr, st);
    EXPECT_EQ(0.78125f, st[0]);
    EXPECT_EQ(0.9375f, st[1]);

    // A power-of-two texture keeps (1, 1, 0, 0).
    GUITexture* plain = MakeGUITexture(MakeTexture(64, 32), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    st = ScaleOffset(*plain);
    ASSERT_NE(nullptr, st);
    EXPECT_EQ((std::vector<float>{ 1, 1, 0, 0 }), std::vector<float>(st, st + 4));
}

TEST_F(GUITextureTest, WithoutATextureOrPixelsNothingIsDrawn)
{
    Texture2D* texture = MakeTexture(16, 16);
    GUITexture* element = MakeGUITexture(texture, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1));
    const Prismel::PropertyValueSheet* sheet = element->GetPropertySheet();
    ASSERT_NE(nullptr, sheet);
    element->SetTexture(nullptr);
    // Drops whatever was recorded during setup, so that the check sees this render alone.
    m_VBO.calls.clear();
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_TRUE(m_VBO.calls.empty());
    EXPECT_EQ(sheet, element->GetPropertySheet()) << "the sheet is kept";

    // A texture without pixels: no division by its size, no chunk, no draw.
    Texture2D* empty = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
    // Never given a size through InitTexture, which is what leaves it without pixels.
    empty->Reset();
    m_Textures.push_back(empty);
    element->SetTexture(empty);
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_TRUE(m_VBO.calls.empty()) << m_VBO.calls.front();
}

// Insets from files far outside the int range still snap to finite whole pixels.
TEST_F(GUITextureTest, HugeInsetsSnapToFinitePixels)
{
    GUITexture* element = MakeGUITexture(MakeTexture(16, 16), Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    // With position and scale 0 the rectangle is the inset itself: x runs from -1e30 to 1e30, and
    // y starts at 3e9, already above the largest int.
    element->SetPixelInset(Rectf(-1e30f, 3e9f, 2e30f, 1e38f));
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    for (const Vertex& v : Vertices())
    {
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
        // The bound is 2 to the power 31, which a float holds exactly; the largest int, one less,
        // would round up to it.
        EXPECT_LE(std::fabs(v.position.x), 2147483648.0f);
        EXPECT_LE(std::fabs(v.position.y), 2147483648.0f);
    }
}
}  // namespace GUITextureTests
