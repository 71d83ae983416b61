#include "Platform/Win32/X11Connection.h"
#include <X11/Xlib.h>

void* OpenX11Connection()
{
    return XOpenDisplay(nullptr);
}

unsigned long GetX11WindowVisual(void* connection, unsigned long window)
{
    if (connection == nullptr || window == 0)
        return 0;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(static_cast<Display*>(connection), Window(window), &attributes) == 0 ||
        attributes.visual == nullptr)
        return 0;
    return XVisualIDFromVisual(attributes.visual);
}
