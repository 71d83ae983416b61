#pragma once
// The X server side of the configuration dialog's display test: finds a top-level window by
// its title, reads its pixels (XGetImage) and sends mouse clicks and keys through XTest, apart
// from every other file so that Xlib's macros stay here. Every call opens its own connection.
#include <cstdint>
#include <string>
#include <vector>

struct XWindowShot
{
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0; // position on the screen, size
    std::vector<uint32_t> pixels;            // 0x00RRGGBB, top row first
};

// The X server's current cursor image (XFixes).
struct XCursorShot
{
    int width = 0, height = 0, hotspotX = 0, hotspotY = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
};
bool GetXCursorImage(XCursorShot& shot);

// The mapped window whose name is title; false while there is none (or no display).
bool FindXWindowByTitle(const std::string& title, XWindowShot& found);
// Reads the window's pixels into shot (position and size refreshed); false on failure.
bool CaptureXWindow(XWindowShot& shot);
// The default screen's size.
bool GetXScreenSize(int& width, int& height);
// Moves the pointer (keys then go to the window under it when nothing holds the focus).
bool MoveXPointer(int x, int y);
// A left click at a point of the screen.
bool ClickXScreen(int x, int y);
// Presses (true) or releases the left button where the pointer is.
bool SetXLeftButton(bool pressed);
// Presses and releases the key of an X keysym name ("Escape", "Return").
bool PressXKey(const char* keysymName);
// The size of a mapped top-level window of the process (_NET_WM_PID) whose name is not
// excludedTitle; false while there is none.
bool FindOtherXWindowOfProcess(int pid, const std::string& excludedTitle, int& width, int& height);
