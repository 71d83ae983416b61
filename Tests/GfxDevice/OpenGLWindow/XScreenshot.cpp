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

bool GrabXWindowOfProcess(int pid, int* width, int* height, std::vector<unsigned char>& rgb)
{
    return WithWindowOfProcess(pid, [&](Display* display, Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return false;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        *width = attributes.width;
        *height = attributes.height;
        rgb.resize(size_t(attributes.width) * size_t(attributes.height) * 3);
        const int red = __builtin_ctzl(image->red_mask), green = __builtin_ctzl(image->green_mask),
                  blue = __builtin_ctzl(image->blue_mask);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                unsigned char* out = &rgb[(size_t(y) * size_t(attributes.width) + size_t(x)) * 3];
                out[0] = (unsigned char)((pixel & image->red_mask) >> red);
                out[1] = (unsigned char)((pixel & image->green_mask) >> green);
                out[2] = (unsigned char)((pixel & image->blue_mask) >> blue);
            }
        XDestroyImage(image);
        return true;
    });
}
