// Driver workarounds of the desktop OpenGL probe: the version pass (before the display version
// is formatted) and the driver pass (after every capability is probed), rules in their order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include "PlatformDependent/Win/VideoMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLCapsProbe.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// An unset variable makes getenv return null, so that is ruled out before the compare. Only the
// value "yes" switches the workarounds off; "1" does not.
bool WorkaroundsDisabled()
{
    const char* value = std::getenv("VORNA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value != nullptr && StrICmp(value, "yes") == 0;
}

bool Contains(const EngineString& text, const char* part) { return std::strstr(text.c_str(), part) != nullptr; }
bool BeginsWith(const EngineString& text, const char* part) { return std::strncmp(text.c_str(), part, std::strlen(part)) == 0; }

// A driver version as (high, low): high = part1 << 16 | part2, low = part3 << 16 | part4.
struct DriverVersion
{
    UInt32 high, low;
};
// The tuple compares high first and low only on a tie, which orders versions part by part. The
// limit 6.13.10.3082 packs to high 393229 and low 658442; driver 6.14.10.1000 has high 393230 and
// so is not below it, although its low word is smaller. Each part must fit in 16 bits or it spills
// into its neighbour.
bool Below(const DriverVersion& v, UInt32 p1, UInt32 p2, UInt32 p3, UInt32 p4)
{
    return std::make_tuple(v.high, v.low) < std::make_tuple((p1 << 16) | p2, (p3 << 16) | p4);
}

// Clears the format table together with the general flags, so a caller that tests a single format
// gets the same answer as one that tests hasRenderToTexture. The target count falls to 1, not 0.
void TurnOffRenderTextures(GraphicsCaps& caps)
{
    caps.hasRenderToTexture = false;
    caps.hasRenderToCubemap = false;
    for (bool& format : caps.supportsRenderTextureFormat)
        format = false;
    caps.maxMRTs = 1;
}

// Resets only the flags that rules raise. Capabilities that rules take away, such as
// has3DTextures, are not restored here and have to come from a fresh probe.
void ClearWorkaroundFlags(GraphicsCaps& caps)
{
    caps.gl.needsDummyColorForDepthRT = false;
    for (bool& flag : caps.gl.workaroundFlags)
        flag = false;
    caps.noFullscreen = caps.needsSoftwareVPForProjectiveTexGen = caps.noSoftShadows = false;
    caps.noRenderToCubemap = caps.noFullscreenAA = caps.deviceUnusable = false;
}
}

// ver holds major * 10 + minor, so 20 means GL 2.0. A SiS renderer containing "630/730" that
// reports 21 leaves with 11, 1 and 1, while the same card at 14 keeps its numbers. The three
// values are rewritten together so that they go on agreeing.
void ApplyGLVersionWorkaround(const GraphicsCaps& caps, int& ver, int& major, int& minor)
{
    if (WorkaroundsDisabled())
    {
        LogPrintf("GL: disabling graphics workarounds\n");
        return;
    }
    if (BeginsWith(caps.vendorString, "SiS") &&
        ((Contains(caps.rendererString, "Compatible VGA") && ver >= 20) ||
         (Contains(caps.rendererString, "630/730") && ver >= 20)))
    {
        LogPrintf("GL: Wrong GL version reported, treating as GL 1.1\n");
        ver = 11;
        major = 1;
        minor = 1;
    }
}

void ApplyGLDriverWorkarounds(GraphicsCaps& caps, int ver)
{
    // Comes before the opt-out below, so the flags read false, not stale, when workarounds are
    // disabled.
    ClearWorkaroundFlags(caps);
    const EngineString& vendor = caps.vendorString;
    const EngineString& renderer = caps.rendererString;
    const bool isNVIDIA = Contains(vendor, "NVIDIA") || Contains(vendor, "Nvidia");
    const bool isRadeon = Contains(renderer, "RADEON") || Contains(renderer, "Radeon");
    const bool isIntel = Contains(vendor, "INTEL") || Contains(vendor, "Intel") || Contains(renderer, "Intel");
    int versionParts[3] = {0, 0, 0};
    // The parts start at 0, so a string that does not parse would look like release 0 and pass the
    // upper limits on releaseNumber below. Rules that use the number therefore test versionParsed
    // too.
    const bool versionParsed =
        std::sscanf(caps.driverVersionString.c_str(), "%i.%i.%i", &versionParts[0], &versionParts[1], &versionParts[2]) == 3;
    const int releaseNumber = versionParts[2];

    if (WorkaroundsDisabled())
    {
        LogPrintf("GL: disabling graphics workarounds\n");
        return;
    }

    if (renderer == "ATI Radeon 7000 OpenGL Engine" || renderer == "ATI Radeon 7500 OpenGL Engine")
    {
        LogPrintf("GL: disabling 3D textures due to Radeon driver quirkiness\n");
        caps.has3DTextures = false;
    }
    if (isRadeon)
        caps.hasHalfFloatVertices = false;
    // Set for every vendor; only the opt-out above leaves it false.
    caps.gl.needsDummyColorForDepthRT = true;
    // Used again after the Intel rules, where the same cards lose vertex programs. The limit of 15
    // is GL 1.5.
    const bool oldNVIDIA = Contains(vendor, "NVIDIA") && ver <= 15 && !IsGLExtensionSupported("GL_NV_texture_shader");
    if (oldNVIDIA)
        caps.has3DTextures = false;
    if (isIntel)
    {
        if (!caps.hasFragmentPrograms)
        {
            LogPrintf("GL: disabling 3D textures on Intel 8xx or earlier\n");
            caps.has3DTextures = false;
        }
        if (caps.hasVertexPrograms && !caps.hasFragmentPrograms)
        {
            LogPrintf("GL: Disabling software vertex programs\n");
            caps.hasVertexPrograms = false;
        }
    }
    if (caps.hasVertexPrograms && oldNVIDIA)
    {
        LogPrintf("GL: Disabling software vertex programs\n");
        caps.hasVertexPrograms = false;
    }

    EngineString driverName;
    UInt32 versionWords[2] = {0, 0};
    // When the read fails, the name is emptied, and that keeps the driver rules off: version words
    // of 0 would compare below every limit.
    if (!ReadVideoDriverRegistryInfo(nullptr, &driverName, versionWords))
        driverName.clear();
    const DriverVersion driver = {versionWords[0], versionWords[1]};
    if (!driverName.empty() && isNVIDIA && driverName != "vga" && Below(driver, 6, 13, 10, 3082))
    {
        LogPrintf("GL: Disabling render textures (nvidia driver older than 30.82)\n");
        TurnOffRenderTextures(caps);
    }

    if (isIntel)
    {
        int v[3], b[4];
        // Builds compare part by part: one packed decimal number overflows 32 bits for
        // current builds (b1 of 22 and more), which would read as old.
        if (std::sscanf(caps.driverVersionString.c_str(), "%i.%i.%i - Build %i.%i.%i.%i", &v[0], &v[1], &v[2], &b[0],
                        &b[1], &b[2], &b[3]) == 7 &&
            std::make_tuple(b[0], b[1], b[2], b[3]) < std::make_tuple(4, 14, 10, 3691))
        {
            LogPrintf("GL: Disabling fullscreen and render textures due to old Intel driver\n");
            caps.noFullscreen = true;
            TurnOffRenderTextures(caps);
        }
        // If the old-driver rule has already turned render textures off, this one is skipped and
        // leaves hasAutoMipMapGeneration alone.
        if ((Contains(renderer, "965/963") || Contains(renderer, "Broadwater")) && caps.hasRenderToTexture)
        {
            LogPrintf("GL: Disabling render to texture on Intel card (buggy)\n");
            TurnOffRenderTextures(caps);
            caps.hasAutoMipMapGeneration = false;
        }
        if (caps.hasFragmentPrograms)
        {
            LogPrintf("GL: disabling shadows on Intel 9xx (buggy)");
            // Narrower than TurnOffRenderTextures: hasRenderToTexture and the other format slots
            // stay as the rules above left them.
            caps.supportsRenderTextureFormat[1] = false;
            caps.hasRenderToCubemap = false;
            caps.hasAutoMipMapGeneration = false;
        }
    }
    if (BeginsWith(vendor, "S3 ") && !IsGLExtensionSupported("GL_EXT_texture3D"))
    {
        LogPrintf("GL: Disabling 3D textures because the card does not actually have them\n");
        caps.has3DTextures = false;
    }
    if (vendor == "SiS" && Contains(renderer, "Mirage"))
    {
        LogPrintf("GL: SiS Mirage, broken OpenGL\n");
        caps.deviceUnusable = true;
    }
    if ((isRadeon || Contains(renderer, "FIREGL") || Contains(renderer, "FireGL")) && Contains(vendor, "ATI "))
    {
        if (versionParsed && ver <= 20 && releaseNumber <= 5284 && Contains(renderer, "FireGL"))
        {
            TurnOffRenderTextures(caps);
            LogPrintf("GL: disabling render textures due to FireGL driver bugs\n");
        }
        // Tested before the next rule can clear hasVertexPrograms, so a card that loses vertex
        // programs there keeps its vertex buffer objects.
        if (!caps.hasVertexPrograms)
        {
            LogPrintf("GL: disabling VBOs due to Radeon driver bugs\n");
            caps.gl.hasVertexBufferObject = false;
        }
        const bool ati2dvag = driverName == "ati2dvag";
        if (caps.hasVertexPrograms && versionParsed && ver <= 20 && releaseNumber <= 4955 && ati2dvag &&
            Below(driver, 6, 14, 10, 6518))
        {
            LogPrintf("GL: disabling vertex programs due to Radeon driver bugs\n");
            caps.hasVertexPrograms = false;
        }
        // Looks at the installed driver alone, not at the GL version or release number, and its
        // limit is higher than the one above: driver 6.14.10.6550 loses NPOT support here but
        // keeps vertex programs.
        if (ati2dvag && Below(driver, 6, 14, 10, 6599))
        {
            LogPrintf("GL: disabling NPOT render textures due to Radeon driver bugs\n");
            caps.npot = caps.npotRT = 0;
        }
        LogPrintf("GL: disabling render-to-cubemap due to Radeon driver bugs\n");
        caps.hasRenderToCubemap = false;
        if (GetWindowsVersionNumber() >= 60 || Contains(renderer, "Radeon HD"))
        {
            LogPrintf("GL: disabling mipmapped render textures due to Radeon driver bugs\n");
            caps.hasAutoMipMapGeneration = false;
        }
    }
    // Raises the amount to a floor and never lowers it. A reported 16 MB becomes 32 with fragment
    // programs and stays 16 without them; 4 MB without them becomes 8. No rule above changes
    // hasFragmentPrograms, so the probed value decides.
    if (caps.hasFragmentPrograms && caps.videoMemoryMB < 32.0f)
    {
        LogPrintf("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        caps.videoMemoryMB = 32.0f;
    }
    else if (!caps.hasFragmentPrograms && caps.videoMemoryMB < 8.0f)
    {
        LogPrintf("GL: VRAM amount suspiciously low (less than 8MB)\n");
        caps.videoMemoryMB = 8.0f;
    }
}
