#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include <X11/Xlib.h>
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
