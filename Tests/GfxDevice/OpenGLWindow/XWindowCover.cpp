#include "Tests/GfxDevice/OpenGLWindow/XWindowCover.h"
#include <X11/Xlib.h>
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"

namespace XWindowCoverFile
{
Display* D(void* display) { return static_cast<Display*>(display); }

Window WindowOfProcess(Display* display, int pid) { return Window(FindXWindowOfProcess(display, pid)); }

// An override-redirect window (no window manager places or decorates it), mapped on top.
Window MakeTopWindow(Display* display, int x, int y, unsigned width, unsigned height, unsigned long pixel)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = pixel;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}
}  // namespace XWindowCoverFile

using namespace XWindowCoverFile;

XWindowCover::XWindowCover() : m_Display(XOpenDisplay(nullptr)) {}

XWindowCover::~XWindowCover()
{
    if (m_Display == nullptr)
        return;
    Uncover();
    if (m_FocusSink != 0)
        XDestroyWindow(D(m_Display), Window(m_FocusSink));
    XCloseDisplay(D(m_Display));
}

bool XWindowCover::FocusWindowOfProcess(int pid)
{
    if (m_Display == nullptr)
        return false;
    const Window window = WindowOfProcess(D(m_Display), pid);
    if (window == 0)
        return false;
    XSetInputFocus(D(m_Display), window, RevertToParent, CurrentTime);
    XSync(D(m_Display), False);
    return true;
}

bool XWindowCover::FocusElsewhere()
{
    if (m_Display == nullptr)
        return false;
    Display* display = D(m_Display);
    if (m_FocusSink == 0)
    {
        const int screen = DefaultScreen(display);
        m_FocusSink = MakeTopWindow(display, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1, 1,
                                    1, BlackPixel(display, screen));
    }
    XSetInputFocus(display, Window(m_FocusSink), RevertToParent, CurrentTime);
    XSync(display, False);
    return true;
}

bool XWindowCover::Cover(int pid, unsigned char red, unsigned char green, unsigned char blue)
{
    if (m_Display == nullptr)
        return false;
    Display* display = D(m_Display);
    const Window window = WindowOfProcess(display, pid);
    XWindowAttributes attributes;
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes))
        return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XColor colour = {};
    colour.red = (unsigned short)(red * 257);
    colour.green = (unsigned short)(green * 257);
    colour.blue = (unsigned short)(blue * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, attributes.colormap, &colour))
        return false;
    Uncover();
    m_Cover = MakeTopWindow(display, x, y, unsigned(attributes.width), unsigned(attributes.height), colour.pixel);
    return true;
}

void XWindowCover::Uncover()
{
    if (m_Display == nullptr || m_Cover == 0)
        return;
    XDestroyWindow(D(m_Display), Window(m_Cover));
    XSync(D(m_Display), False);
    m_Cover = 0;
}
