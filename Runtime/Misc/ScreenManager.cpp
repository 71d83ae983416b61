/*
 * Keeps requests for a new resolution or full-screen state until Update hands them to the virtual
 * SetResolutionImmediate, the one hook through which a switch is made. Requests only fill fields,
 * with -1 meaning none pending, so a later request made before Update replaces the earlier one.
 * The current instance sits in an atomic pointer that the free functions read and replace.
 */
#include "Runtime/Misc/ScreenManager.h"
#include <atomic>
#include <cstdlib>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Atomic because the screen's size is read from loading threads as well.
std::atomic<ScreenManager*> s_ScreenManager{ nullptr };
}

ScreenManager* GetScreenManagerPtr() { return s_ScreenManager.load(std::memory_order_acquire); }

ScreenManager& GetScreenManager()
{
    ScreenManager* manager = GetScreenManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

// Only the pointer is replaced: the previous manager is not deleted, so its lifetime stays with
// whoever created it. The release store pairs with the acquire load in GetScreenManagerPtr.
void SetScreenManager(ScreenManager* manager) { s_ScreenManager.store(manager, std::memory_order_release); }

void ScreenManager::Update()
{
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        const int width = m_RequestedWidth, height = m_RequestedHeight;
        // Cleared before the switch, so a request made during it survives for the next Update; a
        // failed switch is not retried.
        m_RequestedWidth = m_RequestedHeight = -1;
        SetResolutionImmediate(width, height, m_RequestedFullscreen, m_RequestedRefreshRate);
    }
    if (m_RequestedFullscreenToggle != -1)
    {
        const bool fullscreen = m_RequestedFullscreenToggle != 0;
        m_RequestedFullscreenToggle = -1;
        SetIsFullscreen(fullscreen);
    }
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int) { return false; }

void ScreenManager::SetMouseInsideWindow(bool inside)
{
    m_MouseInsideWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetBaseSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullscreen) { m_RequestedFullscreenToggle = fullscreen ? 1 : 0; }

void ScreenManager::SetIsFullscreen(bool fullscreen)
{
    if (IsFullscreen() == fullscreen)
        return;
    // Only SetBaseFullscreen writes the stored flag, so this call alone does not change what the
    // base IsFullscreen returns.
    SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

// The flag is a bit mask, not an index: with flags 5, disabling 4 leaves 1.
void ScreenManager::SetAutorotationFlag(int flag, bool enabled)
{
    if (enabled)
        m_AutorotationFlags |= flag;
    else
        m_AutorotationFlags &= ~flag;
}

int FindClosestResolution(const ScreenManager::Resolutions& resolutions, int width, int height)
{
    int best = -1;
    long long bestCost = 0;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        // Refresh rate does not count. For 1000x700, both 800x600 (200 + 100) and 1280x720 (280 +
        // 20) cost 300, and the strict comparison below keeps the earlier.
        const long long cost = std::llabs((long long)resolutions[i].width - width) +
                               std::llabs((long long)resolutions[i].height - height);
        if (best < 0 || cost < bestCost)
        {
            best = int(i);
            bestCost = cost;
        }
    }
    return best;
}
