// The software cursor on the recording device, with the cursor state, mouse, screen manager,
// pixel matrix and GUI drawing supplied by the test.
#include <cstring>
#include <vector>
#include "Runtime/Graphics/SoftwareCursor.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Graphics/TextureTestSupport.h"

namespace
{
// Holds what the cursor code is told (texture, hot spot, mouse, visibility) and what it does in
// return (pixel matrix loads and draws).
struct CursorScene
{
    Texture* texture = nullptr;
    Vector2f hotspot, mouse;
    bool showCursor = true;
    int pixelMatrixLoads = 0;
    struct Draw
    {
        Rectf rect;
        Texture* texture;
        PackedColor32 color;
        Material* material;
        float view[16];
    };
    std::vector<Draw> draws;
};
// The service lambdas capture nothing, so they reach the running test's scene through this
// pointer. It is valid from the fixture's constructor to its destructor.
CursorScene* s_Scene = nullptr;

const float kPixelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class SoftwareCursorTest : public TextureTest
{
protected:
    // The installed services are saved in the initialiser list, before the body replaces them.
    SoftwareCursorTest() : m_Saved(GetSoftwareCursorServices())
    {
        s_Scene = &scene;
        SoftwareCursorServices services;
        services.getSoftwareCursorTexture = [] { return s_Scene->texture; };
        services.getCursorHotspot = [] { return s_Scene->hotspot; };
        services.getMousePosition = [] { return s_Scene->mouse; };
        services.getShowCursor = [] { return s_Scene->showCursor; };
        services.loadWindowPixelMatrix = [] {
            ++s_Scene->pixelMatrixLoads;
            // Sets a view that differs from the frame's, so a recorded draw shows whether the
            // pixel matrix was loaded before it.
            GetGfxDevice().SetViewMatrix(kPixelView);
        };
        services.drawGUITexture = [](const Rectf& rect, Texture* texture, const PackedColor32& color, Material* material) {
            CursorScene::Draw draw = {rect, texture, color, material, {}};
            // The matrix is copied at the moment of drawing. A look at the device afterwards would
            // only find the restored one.
            std::memcpy(draw.view, GetGfxDevice().GetViewMatrix(), sizeof(draw.view));
            s_Scene->draws.push_back(draw);
        };
        SetSoftwareCursorServices(services);
        for (int i = 0; i < 16; ++i)
        {
            // The three matrices get different contents (view 1 to 16, world 0 to 30, projection
            // 100 down to 85), so one left unrestored or put back in the wrong slot fails the
            // comparison.
            m_View[i] = float(i + 1);
            m_World[i] = float(i * 2);
            m_Projection[i] = float(100 - i);
        }
        device.SetViewMatrix(m_View);
        device.SetWorldMatrix(m_World);
        device.SetProjectionMatrix(m_Projection);
    }
    ~SoftwareCursorTest() override
    {
        SetSoftwareCursorServices(m_Saved);
        if (scene.texture != nullptr)
            DestroySingleObject(scene.texture);
        s_Scene = nullptr;
    }
    void UseTexture(int width, int height)
    {
        Texture2D* texture = NewTexture<Texture2D>();
        // A fatal assertion here leaves only this helper, so scene.texture stays null and the
        // calling test carries on.
        ASSERT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        scene.texture = texture;
    }
    void ExpectMatricesRestored()
    {
        EXPECT_EQ(0, std::memcmp(m_View, device.GetViewMatrix(), sizeof(m_View)));
        EXPECT_EQ(0, std::memcmp(m_World, device.GetWorldMatrix(), sizeof(m_World)));
        EXPECT_EQ(0, std::memcmp(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection)));
    }

    CursorScene scene;

private:
    SoftwareCursorServices m_Saved;
    float m_View[16], m_World[16], m_Projection[16];
};
}

TEST_F(SoftwareCursorTest, RectangleHangsFromTheMouseInMidGrey)
{
    UseTexture(32, 32);
    struct Case
    {
        Vector2f mouse, hotspot;
        float x, y;
    };
    // The hot spot is subtracted in x and added in y, as y grows upwards here: (40, 40) with (16,
    // 8) gives 40 - 16 = 24 and 40 + 8 = 48. Truncation comes after the sum, so 50.2 + 0.5 = 50.7
    // becomes 50.
    const Case kCases[] = {
        {Vector2f(10, 300), Vector2f(0, 0), 10, 300},
        {Vector2f(100.7f, 50.2f), Vector2f(0.5f, 0.5f), 100, 50},  // 100.2 and 50.7 truncated
        {Vector2f(-3.2f, -4.2f), Vector2f(0.5f, 0.5f), -3, -3},    // -3.7 and -3.7 towards zero
        {Vector2f(40, 40), Vector2f(16, 8), 24, 48},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.x);
        scene.draws.clear();
        scene.mouse = c.mouse;
        scene.hotspot = c.hotspot;
        DrawSoftwareCursor();
        ASSERT_EQ(1u, scene.draws.size());
        const CursorScene::Draw& draw = scene.draws[0];
        EXPECT_EQ(c.x, draw.rect.x);
        EXPECT_EQ(c.y, draw.rect.y);
        EXPECT_EQ(32.0f, draw.rect.width);
        // The height is negative, so the rectangle extends down from its y, the top edge of the
        // cursor.
        EXPECT_EQ(-32.0f, draw.rect.height);
        EXPECT_EQ(scene.texture, draw.texture);
        EXPECT_EQ(nullptr, draw.material);
        EXPECT_EQ(PackedColor32(128, 128, 128, 128).GetUInt32(), draw.color.GetUInt32());
        // Drawn under the window pixel matrix, then the frame's matrices come back.
        EXPECT_EQ(0, std::memcmp(kPixelView, draw.view, sizeof(kPixelView)));
        ExpectMatricesRestored();
    }
    // m = (10, 300), hot spot (0, 0): x from 10 to 42, y from 268 to 300.
    scene.draws.clear();
    scene.mouse = Vector2f(10, 300);
    scene.hotspot = Vector2f(0, 0);
    DrawSoftwareCursor();
    ASSERT_EQ(1u, scene.draws.size());
    const Rectf& r = scene.draws[0].rect;
    // Min and max are needed because the negative height puts GetBottom below y.
    EXPECT_EQ(10.0f, std::min(r.x, r.GetRight()));
    EXPECT_EQ(42.0f, std::max(r.x, r.GetRight()));
    EXPECT_EQ(268.0f, std::min(r.y, r.GetBottom()));
    EXPECT_EQ(300.0f, std::max(r.y, r.GetBottom()));
}

TEST_F(SoftwareCursorTest, NoTextureOrHiddenCursorTouchesNothing)
{
    // The fixture has already recorded its matrix setup, so the test compares with this count and
    // not with zero.
    const size_t recordsBefore = device.calls.size();
    DrawSoftwareCursor();  // no software texture (hardware cursor or default cursor)
    UseTexture(16, 16);
    // The texture is now there, so only the hidden state can stop the drawing.
    scene.showCursor = false;
    DrawSoftwareCursor();
    EXPECT_TRUE(scene.draws.empty());
    EXPECT_EQ(0, scene.pixelMatrixLoads);
    EXPECT_EQ(recordsBefore, device.calls.size());
    ExpectMatricesRestored();

    // Without any service installed there is no software cursor at all.
    SetSoftwareCursorServices(SoftwareCursorServices());
    DrawSoftwareCursor();
    EXPECT_EQ(recordsBefore, device.calls.size());
}

TEST_F(SoftwareCursorTest, InstalledAsTheFrameLoopsCursorStep)
{
    // The fixture restores only the cursor services. The player loop's input services are global
    // too, so this test saves them and puts them back itself.
    const PlayerLoopInputServices saved = GetPlayerLoopServices().input;
    InstallSoftwareCursorPlayerLoopServices();
    EXPECT_EQ(&DrawSoftwareCursor, GetPlayerLoopServices().input.drawSoftwareCursor);
    SetPlayerLoopServices(saved);
}
