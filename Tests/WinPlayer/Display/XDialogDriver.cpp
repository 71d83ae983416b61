/*
 * Looks at and drives an X display from outside the program under test, through plain Xlib, XTest
 * and XFixes. Each public function opens its own connection and closes it before returning, so no
 * X state is kept between calls and a display that cannot be opened simply gives false. What links
 * calls is the caller's XWindowShot: a title search fills in the window ID and geometry, and a
 * capture then uses that ID. Both window searches walk the tree from the root and share the
 * helpers for name, visibility and position.
 */
#include "Tests/WinPlayer/Display/XDialogDriver.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <functional>

namespace
{
// The window's name whatever its encoding (a UTF-8 name is not returned by XFetchName).
std::string NameOf(Display* display, Window window)
{
    // The property's bytes are taken as they are, without conversion, so titles are compared byte
    // by byte. A window without a name gives an empty string.
    XTextProperty name;
    std::string result;
    if (XGetWMName(display, window, &name) && name.value != nullptr)
    {
        result.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
    }
    return result;
}

bool IsMapped(Display* display, Window window)
{
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden parent
    // does not count.
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

long PidOf(Display* display, Window window)
{
    // True means the atom is looked up but not created. If it does not exist, no window can carry
    // the property.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success && data != nullptr)
    {
        // Xlib hands out 32-bit property items as unsigned long, which takes 8 bytes on 64-bit
        // Linux, hence the cast. Without exactly one item the result stays -1.
        if (count == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// Visits every window below the root (depth first); stops when visit returns true.
bool Walk(Display* display, Window window, const std::function<bool(Window)>& visit)
{
    // The parent is visited before its children, so an outer window wins over a matching one
    // inside it.
    if (visit(window))
        return true;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    // A hit ends the loop instead of returning at once, so that the child list is still freed.
    bool done = false;
    for (unsigned i = 0; i < count && !done; ++i)
        done = Walk(display, children[i], visit);
    if (children != nullptr)
        XFree(children);
    return done;
}

bool Geometry(Display* display, Window window, int& x, int& y, int& width, int& height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own corner (0, 0) to the root gives the screen position that
    // pointer events need.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}
}

bool FindXWindowByTitle(const std::string& title, XWindowShot& found)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window match = 0;
    Walk(display, DefaultRootWindow(display), [&](Window w) {
        if (NameOf(display, w) == title && IsMapped(display, w))
            match = w;
        return match != 0;
    });
    // The fields of found are written only after a match, so a failed search leaves the caller's
    // earlier values as they were.
    bool ok = match != 0 && Geometry(display, match, found.x, found.y, found.width, found.height);
    if (ok)
        found.window = match;
    XCloseDisplay(display);
    return ok;
}

bool CaptureXWindow(XWindowShot& shot)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // Position and size are read again, because the window may have moved or been resized since it
    // was found.
    bool ok = Geometry(display, Window(shot.window), shot.x, shot.y, shot.width, shot.height);
    XImage* image = ok ? XGetImage(display, Window(shot.window), 0, 0, unsigned(shot.width), unsigned(shot.height), AllPlanes, ZPixmap)
                       : nullptr;
    if (image != nullptr)
    {
        shot.pixels.assign(size_t(shot.width) * size_t(shot.height), 0);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                // With the masks 0xFF0000, 0xFF00 and 0xFF, a pixel 0x20A040 splits into 0x20,
                // 0xA0 and 0x40 and is put together as 0x0020A040. The top byte is always zero, so
                // expected colours must be compared without their alpha.
                const unsigned long p = XGetPixel(image, x, y);
                // TrueColor with the usual masks at depth 24.
                shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] =
                    uint32_t(((p & image->red_mask) >> 16) << 16 | ((p & image->green_mask) >> 8) << 8 | (p & image->blue_mask));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}

bool GetXScreenSize(int& width, int& height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    return true;
}

bool MoveXPointer(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // Screen -1 means the one the pointer is on. XSync then waits until the server has handled the
    // motion, before the connection closes.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool ClickXScreen(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XTestFakeMotionEvent(display, -1, x, y, 0);
    // The motion is completed first so that the press lands at the new position. The release
    // follows with a delay of 20 ms. True means that the events were sent, not that a window
    // reacted.
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 20);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool SetXLeftButton(bool pressed)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // Press and release are separate calls, so a caller can move the pointer in between to drag.
    XTestFakeButtonEvent(display, 1, pressed ? True : False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool PressXKey(const char* keysymName)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // XTest takes key codes, so the name is turned into a keysym and then into the key that the
    // current keyboard map has for it. The event goes to whichever window has the keyboard focus.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 20);
    XSync(display, False);
    XCloseDisplay(display);
    return code != 0;
}

bool FindOtherXWindowOfProcess(int pid, const std::string& excludedTitle, int& width, int& height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    bool found = false;
    Walk(display, DefaultRootWindow(display), [&](Window w) {
        int x, y;
        // Windows that do not announce a process ID give -1 and are passed over. The title test
        // comes last and skips the window the caller already knows, such as the dialog that
        // preceded the game window.
        if (PidOf(display, w) == pid && IsMapped(display, w) && NameOf(display, w) != excludedTitle)
            found = Geometry(display, w, x, y, width, height);
        return found;
    });
    XCloseDisplay(display);
    return found;
}

bool GetXCursorImage(XCursorShot& shot)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0;
    // XFixes has to be queried on this connection before its other requests are used; without the
    // extension the result is false.
    XFixesCursorImage* image = XFixesQueryExtension(display, &eventBase, &errorBase) ? XFixesGetCursorImage(display) : nullptr;
    if (image != nullptr)
    {
        shot.width = image->width;
        shot.height = image->height;
        shot.hotspotX = image->xhot;
        shot.hotspotY = image->yhot;
        // Rows run from the top, and XFixes gives colours premultiplied by alpha, so only opaque
        // pixels are sure to keep their plain colour values.
        shot.pixels.assign(size_t(image->width) * size_t(image->height), 0);
        for (size_t i = 0; i < shot.pixels.size(); ++i)
            shot.pixels[i] = uint32_t(image->pixels[i]); // one 32-bit ARGB value per unsigned long
        XFree(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}
