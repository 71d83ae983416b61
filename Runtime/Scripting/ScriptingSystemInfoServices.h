#pragma once
// What the scripts' SystemInfo reads of the graphics device: a copy of the capabilities
// record's fields and the engine-wide render-texture switch, supplied by the player at
// start-up. Null entries: the defaults of a device that reported nothing (zeros, empty
// texts, no render textures) and no fill-rate figure.
#include "Runtime/Utilities/EngineString.h"

// The render-texture formats the engine knows (the capabilities keep one flag for each).
enum { kSystemInfoRenderTextureFormatCount = 20 };

struct SystemInfoGraphicsFacts
{
    EngineString deviceName;      // the renderer text
    EngineString deviceVendor;
    EngineString deviceVersion;
    int vendorID = 0;
    int deviceID = 0;
    int shaderLevel = 0;
    float videoMemoryMB = 0.0f;
    int maxTextureSize = 0;
    int maxRenderTargets = 0;
    int npotSupport = 0;
    int npotRenderTextureSupport = 0;
    bool renderToTexture = false;
    bool vertexPrograms = false;
    bool fragmentPrograms = false;
    bool textures3D = false;
    bool computeShaders = false;
    bool instancing = false;
    // Render textures not switched off engine-wide.
    bool renderTexturesEnabled = true;
    bool renderTextureFormats[kSystemInfoRenderTextureFormatCount] = {};
};

struct ScriptingSystemInfoServices
{
    // Fills the facts of the current device. Main thread.
    void (*getGraphicsFacts)(SystemInfoGraphicsFacts& facts) = nullptr;
    // The pixel fill rate of a known adapter, -1 when it is not listed. Any thread.
    int (*lookupPixelFillrate)(int vendorID, int deviceID) = nullptr;
};

void SetScriptingSystemInfoServices(const ScriptingSystemInfoServices& services);
const ScriptingSystemInfoServices& GetScriptingSystemInfoServices();
// The facts through the installed entry; the defaults without one.
SystemInfoGraphicsFacts GetSystemInfoGraphicsFacts();
