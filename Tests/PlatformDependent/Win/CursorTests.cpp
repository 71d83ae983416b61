// The cursor manager over the stand-in's headless back end: cached cursors per texture, the
// picture and hotspot scaled to the 32 x 32 system cursor, the software mode, the default
// cursor and the mouse-inside-window rule of the cursor messages.
#include <cmath>
#include <limits>
#include "Platform/Win32/Cursor.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/Cursor.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Tests/Graphics/TextureTestSupport.h"

namespace
{
// Gives each test its own screen manager with the mouse inside the window and no cursor set. The
// cursor manager itself is reached through a global accessor and outlives a test, so the
// destructor has to empty it.
class CursorManagerTest : public TextureTest
{
protected:
    CursorManagerTest()
    {
        SetScreenManager(&screen);
        screen.SetMouseInsideWindow(true);
        ::SetCursor(nullptr);
    }
    ~CursorManagerTest() override
    {
        // The cached cursors go first, while the textures they were made from still exist.
        CursorManager::CleanupCursors();
        ::SetCursor(nullptr);
        // The screen manager is a member of this fixture, so the global pointer to it must be
        // dropped before the member is destroyed.
        SetScreenManager(nullptr);
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
    }

    // An RGBA32 texture whose 2 x 2 blocks share one colour, so that halving it with bilinear
    // filtering gives back each block's colour exactly: block (bx, by) counted from the bottom
    // left has red bx * 8, green by * 8, blue 200 and alpha 255 - bx.
    Texture2D* BlockTexture(int side)
    {
        Texture2D* texture = NewTexture<Texture2D>();
        // Registered before it is initialised: the checks below do not stop the function, and the
        // destructor frees the texture even if one of them fails.
        m_Textures.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1));
        ImageReference image;
        EXPECT_TRUE(texture->GetWriteImageReference(&image));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // Row 0 is the bottom row. Pixel (5, 2) belongs to block (2, 1) and gets red 16,
                // green 8, blue 200 and alpha 253. With a side of 64 the highest block index is
                // 31, so red and green reach 248 and no channel wraps.
                UInt8* pixel = image.GetRowPtr(y) + x * 4;
                pixel[0] = UInt8(x / 2 * 8);
                pixel[1] = UInt8(y / 2 * 8);
                pixel[2] = 200;
                pixel[3] = UInt8(255 - x / 2);
            }
        return texture;
    }

    // Left without InitTexture, so it has no image to make a cursor from. The fixture still
    // destroys it.
    Texture2D* EmptyTexture()
    {
        Texture2D* texture = NewTexture<Texture2D>();
        m_Textures.push_back(texture);
        return texture;
    }

    ScreenManager screen;

private:
    std::vector<Texture2D*> m_Textures;
};

TEST_F(CursorManagerTest, SameTextureAndHotspotReuseTheCursor_ADifferentHotspotReplacesIt)
{
    Texture2D* texture = BlockTexture(32);
    CursorManager& manager = CursorManager::Get();
    // The count of made cursors is compared with this starting value, because earlier tests may
    // already have raised it.
    const int made = GetMadeCursorCount();
    manager.SetCursorTexture(texture, 4.0f, 4.0f, CursorManager::kCursorAuto);
    HCURSOR first = GetCursor();
    ASSERT_NE(GetWin32Cursor(first), nullptr);
    manager.SetCursorTexture(texture, 4.0f, 4.0f, CursorManager::kCursorAuto);
    EXPECT_EQ(GetCursor(), first);
    EXPECT_EQ(GetMadeCursorCount(), made + 1);

    // Half a pixel is enough to miss the cache, so the hotspot is compared with its fraction and
    // not as a whole number.
    manager.SetCursorTexture(texture, 4.5f, 4.0f, CursorManager::kCursorAuto);
    EXPECT_EQ(GetMadeCursorCount(), made + 2);
    EXPECT_EQ(GetLiveCursorCount(), 1) << "the old cursor is destroyed";
    ASSERT_NE(GetWin32Cursor(GetCursor()), nullptr);
}

TEST_F(CursorManagerTest, TextureIsScaledToTheSystemCursorSizeTopRowFirst)
{
    // Going from 64 to 32 pixels halves the hotspot along with the picture: 32 becomes 16.
    CursorManager::Get().SetCursorTexture(BlockTexture(64), 32.0f, 32.0f, CursorManager::kCursorAuto);
    const Win32Cursor* cursor = GetWin32Cursor(GetCursor());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    EXPECT_EQ(cursor->hotspotX, 16);
    EXPECT_EQ(cursor->hotspotY, 16);
    EXPECT_EQ(CursorManager::Get().GetCursorHotspot(), Vector2f(16.0f, 16.0f));
    // Mismatches are counted and reported once, not in up to 1024 separate failures.
    int wrong = 0;
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x)
        {
            const int blockY = 31 - row; // the record's first row is the texture's top row
            // The recorded pixels are packed as alpha, red, green, blue from the highest byte
            // down. For row 0 and x = 1, blockY is 31, giving alpha 254, red 8, green 248 and blue
            // 200.
            const uint32_t expected = uint32_t(255 - x) << 24 | uint32_t(x * 8) << 16 | uint32_t(blockY * 8) << 8 | 200u;
            wrong += cursor->pixels[size_t(row) * 32 + size_t(x)] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CursorManagerTest, SoftwareModeMakesNoCursorAndAnswersTheTexture)
{
    Texture2D* texture = BlockTexture(16);
    CursorManager& manager = CursorManager::Get();
    manager.SetCursorTexture(texture, 3.0f, 5.0f, CursorManager::kCursorSoftware);
    EXPECT_EQ(GetLiveCursorCount(), 0);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(manager.GetSoftwareCursorTexture(), texture);
    // In software mode the hotspot stays as given, in the texture's own pixels.
    EXPECT_EQ(manager.GetCursorHotspot(), Vector2f(3.0f, 5.0f));

    // The same texture in the automatic mode is not the cached software entry.
    manager.SetCursorTexture(texture, 3.0f, 5.0f, CursorManager::kCursorAuto);
    EXPECT_EQ(GetLiveCursorCount(), 1);
    EXPECT_EQ(manager.GetSoftwareCursorTexture(), nullptr);
}

TEST_F(CursorManagerTest, NullTextureBringsBackTheDefault)
{
    // With no default texture the system arrow serves as the default cursor.
    CursorManager::InitializeCursor(nullptr, Vector2f(0.0f, 0.0f));
    CursorManager& manager = CursorManager::Get();
    manager.SetCursorTexture(BlockTexture(16), 1.0f, 1.0f, CursorManager::kCursorAuto);
    // Makes sure the arrow is not already showing, or the check after the null texture would prove
    // nothing.
    ASSERT_NE(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    manager.SetCursorTexture(nullptr, 0.0f, 0.0f, CursorManager::kCursorAuto);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(CursorManagerTest, CursorMessagesAreHandledOnlyWithTheMouseInsideTheWindow)
{
    CursorManager& manager = CursorManager::Get();
    screen.SetMouseInsideWindow(false);
    // With the mouse outside, the manager remembers this cursor without showing it; the messages
    // further down bring it up with no second call.
    manager.SetCursorTexture(BlockTexture(16), 1.0f, 1.0f, CursorManager::kCursorAuto);
    EXPECT_FALSE(manager.HandleSetCursorMessage(WM_SETCURSOR));
    EXPECT_FALSE(manager.HandleSetCursorMessage(WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), nullptr);

    screen.SetMouseInsideWindow(true);
    // Other messages are left alone even with the mouse inside, and they do not apply the waiting
    // cursor.
    EXPECT_FALSE(manager.HandleSetCursorMessage(WM_KEYDOWN));
    EXPECT_EQ(GetCursor(), nullptr);
    // WM_MOUSEMOVE applies the cursor yet answers false, while WM_SETCURSOR below applies it and
    // answers true. The cursor is cleared between the two so that each is seen to set it by
    // itself.
    EXPECT_FALSE(manager.HandleSetCursorMessage(WM_MOUSEMOVE));
    const HCURSOR set = GetCursor();
    EXPECT_NE(GetWin32Cursor(set), nullptr);
    ::SetCursor(nullptr);
    EXPECT_TRUE(manager.HandleSetCursorMessage(WM_SETCURSOR));
    EXPECT_EQ(GetCursor(), set);
}

TEST_F(CursorManagerTest, CleanupKeepsTheSystemArrowAndDestroysEveryCachedCursor)
{
    CursorManager::InitializeCursor(nullptr, Vector2f(0.0f, 0.0f));
    CursorManager& manager = CursorManager::Get();
    manager.SetCursorTexture(BlockTexture(16), 1.0f, 1.0f, CursorManager::kCursorAuto);
    manager.SetCursorTexture(BlockTexture(8), 1.0f, 1.0f, CursorManager::kCursorAuto);
    // A second texture adds a cursor beside the first, unlike a new hotspot for the same texture,
    // which replaces the old one.
    ASSERT_EQ(GetLiveCursorCount(), 2);
    CursorManager::CleanupCursors();
    EXPECT_EQ(GetLiveCursorCount(), 0);
    // The arrow is not among the live cursors counted above, so it must still be valid when that
    // count is 0.
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(GetWin32Cursor(arrow), nullptr);
    EXPECT_TRUE(GetWin32Cursor(arrow)->systemArrow);
}

TEST_F(CursorManagerTest, DefaultTextureCursorIsMadeAtStartAndDestroyedAtCleanup)
{
    // The texture already has the system size, so the hotspot comes through unscaled as 5, 7.
    CursorManager::InitializeCursor(BlockTexture(32), Vector2f(5.0f, 7.0f));
    EXPECT_EQ(GetCursor(), nullptr) << "initialising sets no cursor by itself";
    EXPECT_TRUE(CursorManager::Get().HandleSetCursorMessage(WM_SETCURSOR));
    // A cursor made from a default texture is destroyed by the cleanup, so this record must not be
    // used after that call.
    const Win32Cursor* record = GetWin32Cursor(GetCursor());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hotspotX, 5);
    EXPECT_EQ(record->hotspotY, 7);
    CursorManager::CleanupCursors();
    EXPECT_EQ(GetLiveCursorCount(), 0);
}

TEST_F(CursorManagerTest, TexturesWithoutPixelsGiveNoCursor)
{
    Texture2D* compressed = EmptyTexture();
    ASSERT_TRUE(compressed->InitTexture(16, 16, kTexFormatDXT1, 0, 1));
    // Two ways to lack usable pixels: a texture that was not initialised, and one that was but in
    // a block-compressed format.
    Texture2D* noPixels[] = {EmptyTexture(), compressed};
    for (Texture2D* texture : noPixels)
    {
        const CursorManager::CursorEntry entry =
            CursorManager::MakeCursorEntry(texture, 1.0f, 1.0f, CursorManager::kCursorAuto);
        EXPECT_EQ(entry.handle, nullptr);
        // The same texture goes through the manager as well, to show that a failed entry leaves no
        // cursor set.
        CursorManager::Get().SetCursorTexture(texture, 1.0f, 1.0f, CursorManager::kCursorAuto);
        EXPECT_EQ(GetCursor(), nullptr);
    }
    EXPECT_EQ(GetLiveCursorCount(), 0);
}

TEST_F(CursorManagerTest, HotspotsFromScriptsAreClampedIntoTheCursor)
{
    // NaN fails every ordered comparison, so a simple clamp can let it through, and 1e30 does not
    // fit an int, so it has to be clamped before it is converted.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    struct Case { float x, y; int expectedX, expectedY; };
    // Valid hotspots run from 0 to 31. NaN and negative values give 0, 31.9 loses its fraction,
    // and 32 is one past the edge and drops to 31.
    const Case cases[] = {{nan, nan, 0, 0}, {-5.0f, 3.0f, 0, 3}, {huge, -huge, 31, 0}, {31.9f, 32.0f, 31, 31}};
    for (const Case& c : cases)
    {
        const CursorManager::CursorEntry entry =
            CursorManager::MakeCursorEntry(BlockTexture(32), c.x, c.y, CursorManager::kCursorAuto);
        const Win32Cursor* cursor = GetWin32Cursor(entry.handle);
        ASSERT_NE(cursor, nullptr) << c.x << ", " << c.y;
        EXPECT_EQ(cursor->hotspotX, c.expectedX) << c.x;
        EXPECT_EQ(cursor->hotspotY, c.expectedY) << c.y;
        // The entry was made directly and not through SetCursorTexture, so the test itself has to
        // destroy the cursor.
        DestroyCursor(entry.handle);
    }
}
} // namespace
