/*
 * Turns textures into mouse cursors and keeps one of them current for the process. A request runs
 * from SetCursor to SetCursorTexture, which takes a cached entry or has MakeCursorEntry scale the
 * pixels and CreateCursorFromRGBA build the handle, and it ends in ApplyCursor. Window messages
 * reach ApplyCursor again through HandleSetCursorMessage. m_Default and m_Cache own the handles;
 * m_Current is a plain copy of one of their entries and frees nothing.
 */
#include "PlatformDependent/Win/Cursor.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
CursorManager* s_CursorManager = nullptr;

// A hotspot coordinate as a pixel of a cursor side: NaN as 0, then into [0, side - 1].
int ClampHotspot(float value, int side)
{
    // The negated test also catches NaN, which fails every comparison. With a side of 32, -3 gives
    // 0, 7.9 gives 7 and 40 gives 31.
    if (!(value > 0.0f))
        return 0;
    if (value >= float(side - 1))
        return side - 1;
    return int(value);
}

// CursorEntry has no destructor, so an entry that owns its handle must pass through here before it
// is dropped. Clearing the handle makes a second call do nothing.
void DestroyEntryCursor(CursorManager::CursorEntry& entry)
{
    if (entry.handle != nullptr)
        DestroyCursor(entry.handle);
    entry.handle = nullptr;
}
} // namespace

CursorManager& CursorManager::Get()
{
    if (s_CursorManager == nullptr)
    {
        s_CursorManager = VORNA_NEW(CursorManager, kMemDefault)();
        // The arrow is a shared system cursor and must not be destroyed. m_DefaultIsSystemArrow
        // starts out true to match it.
        s_CursorManager->m_Default.handle = LoadCursorA(nullptr, IDC_ARROW);
        s_CursorManager->m_Current = s_CursorManager->m_Default;
    }
    return *s_CursorManager;
}

void CursorManager::InitializeCursor(Object* object, const Vector2f& hotspot)
{
    CursorManager& manager = Get();
    Texture* texture = dynamic_cast<Texture*>(object);
    // Only a default built from a texture is released. m_Current may hold a copy of that handle,
    // but it is overwritten at the end of this method, which also drops a cursor set by a script.
    if (!manager.m_DefaultIsSystemArrow)
        DestroyEntryCursor(manager.m_Default);
    if (texture != nullptr)
    {
        manager.m_Default = MakeCursorEntry(texture, hotspot.x, hotspot.y, kCursorAuto);
        manager.m_DefaultIsSystemArrow = false;
    }
    else
    {
        manager.m_Default = CursorEntry();
        manager.m_Default.handle = LoadCursorA(nullptr, IDC_ARROW);
        manager.m_DefaultIsSystemArrow = true;
    }
    manager.m_Current = manager.m_Default;
}

void CursorManager::SetCursor(Texture* texture, const Vector2f& hotspot, int mode)
{
    Get().SetCursorTexture(texture, hotspot.x, hotspot.y, mode);
}

void CursorManager::CleanupCursors()
{
    if (s_CursorManager == nullptr)
        return;
    if (!s_CursorManager->m_DefaultIsSystemArrow)
        DestroyEntryCursor(s_CursorManager->m_Default);
    // m_Current needs no release of its own: its handle belongs to the default or to one of these
    // entries.
    for (auto& cached : s_CursorManager->m_Cache)
        DestroyEntryCursor(cached.second);
    VORNA_DELETE(s_CursorManager, kMemDefault);
    s_CursorManager = nullptr;
}

CursorManager::CursorEntry CursorManager::MakeCursorEntry(Texture* texture, float hotspotX, float hotspotY, int mode)
{
    CursorEntry entry;
    if (mode == kCursorSoftware)
    {
        // The handle stays null here, so ApplyCursor takes the system cursor off the screen while
        // this texture is current.
        entry.texture = texture;
        entry.hotspotX = hotspotX;
        entry.hotspotY = hotspotY;
        return entry;
    }
    // Only a 2D texture with pixels in memory and both sides above 0 can be scaled into a cursor.
    Texture2D* texture2D = dynamic_cast<Texture2D*>(texture);
    ImageReference source;
    if (texture2D == nullptr || texture2D->GetDataWidth() <= 0 || texture2D->GetDataHeight() <= 0 ||
        !texture2D->GetWriteImageReference(&source) || source.IsEmpty())
        return entry;
    const int width = GetSystemMetrics(SM_CXCURSOR), height = GetSystemMetrics(SM_CYCURSOR);
    Image cursorImage(width, height, kTexFormatRGBA32);
    if (cursorImage.IsEmpty())
        return entry;
    cursorImage.BlitImage(source, ImageReference::kBlitBilinear);
    // The hotspot scales with the picture: 16 in a 64 pixel wide texture becomes 32 / 64 * 16 = 8
    // on a 32 pixel cursor. The entry keeps the unrounded value; the handle gets the clamped whole
    // pixel.
    entry.hotspotX = float(width) / float(texture2D->GetDataWidth()) * hotspotX;
    entry.hotspotY = float(height) / float(texture2D->GetDataHeight()) * hotspotY;
    entry.handle = CreateCursorFromRGBA(cursorImage.GetImageData(), width, height, ClampHotspot(entry.hotspotX, width),
                                        ClampHotspot(entry.hotspotY, height));
    return entry;
}

void CursorManager::SetCursorTexture(Texture* texture, float hotspotX, float hotspotY, int mode)
{
    if (texture == nullptr)
    {
        m_Current = m_Default;
        ApplyCursor();
        return;
    }
    const int id = texture->GetInstanceID();
    auto found = m_Cache.find(id);
    if (found != m_Cache.end())
    {
        const CursorEntry& cached = found->second;
        // An entry does not store its mode: a texture marks a software cursor, a handle a hardware
        // one. An entry whose cursor could not be made has neither, so it matches no mode and the
        // next call builds it again.
        const bool matchesMode = mode == kCursorSoftware ? static_cast<Texture*>(cached.texture) != nullptr
                                                         : cached.handle != nullptr;
        if (matchesMode && std::fabs(cached.hotspotX - hotspotX) <= 1e-6f && std::fabs(cached.hotspotY - hotspotY) <= 1e-6f)
        {
            m_Current = cached;
            ApplyCursor();
            return;
        }
        // Erasing the map entry alone would leak the handle.
        DestroyEntryCursor(found->second);
        m_Cache.erase(found);
    }
    CursorEntry entry = MakeCursorEntry(texture, hotspotX, hotspotY, mode);
    m_Cache[id] = entry;
    m_Current = entry;
    ApplyCursor();
}

void CursorManager::ApplyCursor()
{
    // The system cursor is shared by all windows, so it is left alone while the mouse is
    // elsewhere. A null handle hides it.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->GetMouseInsideWindow())
        ::SetCursor(m_Current.handle);
}

bool CursorManager::HandleSetCursorMessage(UINT message)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !screen->GetMouseInsideWindow())
        return false;
    if (message != WM_SETCURSOR && message != WM_MOUSEMOVE)
        return false;
    ApplyCursor();
    return message == WM_SETCURSOR;
}

Texture* CursorManager::GetSoftwareCursorTexture() const
{
    return m_Current.texture;
}

Vector2f CursorManager::GetCursorHotspot() const
{
    return Vector2f(m_Current.hotspotX, m_Current.hotspotY);
}

HCURSOR CreateCursorFromRGBA(const UInt8* pixels, int width, int height, int hotspotX, int hotspotY)
{
    BITMAPV5HEADER header;
    std::memset(&header, 0, sizeof(header));
    header.bV5Size = sizeof(header);
    header.bV5Width = width;
    header.bV5Height = height; // bottom-up
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    // The stand-in's DIB sections need no screen device context.
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (color == nullptr)
        return nullptr;
    // R, G, B, A in memory becomes B, G, R, A: the bitmap's masks put blue in the lowest byte.
    UInt8* target = static_cast<UInt8*>(bits);
    for (int y = 0; y < height; ++y)
    {
        // Four bytes per pixel keep every row a multiple of four bytes, as a DIB requires, so
        // neither side has row padding.
        const UInt8* sourceRow = pixels + size_t(y) * size_t(width) * 4;
        UInt8* targetRow = target + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            // Bytes 10 20 30 FF (hex) become 30 20 10 FF, which reads as 0xFF102030 in
            // little-endian order, where the red mask finds 10.
            targetRow[x * 4 + 0] = sourceRow[x * 4 + 2];
            targetRow[x * 4 + 1] = sourceRow[x * 4 + 1];
            targetRow[x * 4 + 2] = sourceRow[x * 4 + 0];
            targetRow[x * 4 + 3] = sourceRow[x * 4 + 3];
        }
    }
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    // FALSE asks for a cursor rather than an icon; the hotspot fields count only then.
    ICONINFO info = {FALSE, DWORD(hotspotX), DWORD(hotspotY), mask, color};
    HICON cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are released here whether or not it
    // succeeded.
    DeleteObject(color);
    if (mask != nullptr)
        DeleteObject(mask);
    return cursor;
}
