#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

bool ReadXWindowPixel(unsigned long window, int x, int y, unsigned char rgb[3])
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XSync(display, False);
    XImage* image = XGetImage(display, Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    bool ok = false;
    if (image != nullptr)
    {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        rgb[0] = (unsigned char)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
        rgb[1] = (unsigned char)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
        rgb[2] = (unsigned char)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        XDestroyImage(image);
        ok = true;
    }
    XCloseDisplay(display);
    return ok;
}

namespace
{
Window FindMappedWindowOfProcess(Display* display, Window window, unsigned long pid, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr)
    {
        const unsigned long owner = count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
        XFree(data);
        XWindowAttributes attributes;
        if (owner == pid && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount))
    {
        for (unsigned int i = 0; i < childCount && found == 0; ++i)
            found = FindMappedWindowOfProcess(display, children[i], pid, pidAtom);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}
}

unsigned long FindXWindowOfProcess(void* display, int pid)
{
    Display* d = static_cast<Display*>(display);
    return FindMappedWindowOfProcess(d, DefaultRootWindow(d), (unsigned long)pid, XInternAtom(d, "_NET_WM_PID", False));
}

bool CloseXWindowOfProcess(int pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window window = FindMappedWindowOfProcess(display, DefaultRootWindow(display), (unsigned long)pid,
                                                    XInternAtom(display, "_NET_WM_PID", False));
    if (window != 0)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return window != 0;
}

namespace
{
// Calls use(display, window) with the mapped top-level window of the process on a fresh connection;
// false when there is none or use fails.
template<class Use>
bool WithWindowOfProcess(int pid, Use use)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XSync(display, False);
    const Window window = FindMappedWindowOfProcess(display, DefaultRootWindow(display), (unsigned long)pid,
                                                    XInternAtom(display, "_NET_WM_PID", False));
    const bool done = window != 0 && use(display, window);
    XCloseDisplay(display);
    return done;
}
}

bool GetXWindowSizeOfProcess(int pid, int* width, int* height)
{
    return WithWindowOfProcess(pid, [&](Display* display, Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        *width = attributes.width;
        *height = attributes.height;
        return true;
    });
}

namespace
{
// Reads a rectangle of a drawable (top row first, 3 bytes a pixel).
bool GrabRectangle(Display* display, Drawable drawable, int x, int y, int width, int height,
                   std::vector<unsigned char>& rgb)
{
    XImage* image = XGetImage(display, drawable, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    rgb.resize(size_t(width) * size_t(height) * 3);
    const int red = __builtin_ctzl(image->red_mask), green = __builtin_ctzl(image->green_mask),
              blue = __builtin_ctzl(image->blue_mask);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            unsigned char* out = &rgb[(size_t(row) * size_t(width) + size_t(column)) * 3];
            out[0] = (unsigned char)((pixel & image->red_mask) >> red);
            out[1] = (unsigned char)((pixel & image->green_mask) >> green);
            out[2] = (unsigned char)((pixel & image->blue_mask) >> blue);
        }
    XDestroyImage(image);
    return true;
}
}

bool GrabXWindowOfProcess(int pid, int* width, int* height, std::vector<unsigned char>& rgb)
{
    return WithWindowOfProcess(pid, [&](Display* display, Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            !GrabRectangle(display, window, 0, 0, attributes.width, attributes.height, rgb))
            return false;
        *width = attributes.width;
        *height = attributes.height;
        return true;
    });
}

bool GrabXScreenOverWindowOfProcess(int pid, int* width, int* height, std::vector<unsigned char>& rgb)
{
    return WithWindowOfProcess(pid, [&](Display* display, Window window) {
        XWindowAttributes attributes;
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ||
            !GrabRectangle(display, DefaultRootWindow(display), x, y, attributes.width, attributes.height, rgb))
            return false;
        *width = attributes.width;
        *height = attributes.height;
        return true;
    });
}
