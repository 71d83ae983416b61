#pragma once
// Injected driver answers for the probe: the GL function table becomes do-nothing entries
// except the string, integer, program-limit and WGL queries, which answer from this record.
// The previous table, the extension caches and the registry store folder come back at the end.
#include <map>
#include <string>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

struct FakeGLDriver
{
    FakeGLDriver();
    ~FakeGLDriver();

    // Runs the probe into caps (a fresh record) with the answers below.
    void Probe();
    // A null GL_VERSION / GL_RENDERER / GL_VENDOR answer when the flag is set.
    bool nullStrings = false;
    std::string version = "2.1.8787";
    std::string renderer = "Test Renderer";
    std::string vendor = "Test Vendor";
    std::string extensions;
    std::string wglExtensions = "WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
    bool withChoosePixelFormat = true;
    std::map<GLenum, int> integers;
    std::map<GLenum, int> programLimits;
    GraphicsCaps caps;

    // Writes the primary display driver's registry entry; the driver file's version resource holds parts.
    void SetDisplayDriver(const std::string& name, int p1, int p2, int p3, int p4);

    TempFolder registry;
private:
    GLFunctions m_Saved;
    EngineString m_SavedRegistryFolder;
};
