/*
 * Answers extension questions by whole-word search in strings fetched once per process and kept in
 * file-level pointers. The first OpenGL or WGL query fills its cache through gGL, so the table
 * must be loaded and a context current by then. The cached pointers belong to the driver, so a new
 * device needs the reset before its first query. The adapter IDs come from Windows' display device
 * list instead and use no cache.
 */
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "Platform/Win32/GDI.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* s_GLExtensions = nullptr;
bool s_WGLFetched = false;
const char* s_WGLExtensions = nullptr;

// A match counts only between spaces or the ends of the list. "GL_EXT_texture" inside
// "GL_EXT_texture3D" is rejected because '3' follows, and the search resumes one character later.
// The name must not be empty; both callers check that.
bool FindWord(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
    {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}
}

bool IsExtensionInList(const char* list, const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr || list == nullptr)
        return false;
    return FindWord(list, name);
}

const char* GetGLExtensionsString()
{
    // A null answer isn't remembered, so the driver is asked again on the next call. The WGL query
    // below differs: its flag records the attempt even when nothing came back.
    if (s_GLExtensions == nullptr && gGL.glGetString != nullptr)
        s_GLExtensions = reinterpret_cast<const char*>(gGL.glGetString(GL_EXTENSIONS));
    return s_GLExtensions != nullptr ? s_GLExtensions : "";
}

bool IsGLExtensionSupported(const char* name) { return IsExtensionInList(GetGLExtensionsString(), name); }

bool IsWGLExtensionSupported(const char* name)
{
    if (!s_WGLFetched)
    {
        s_WGLFetched = true;
        if (gGL.wglGetExtensionsStringARB != nullptr)
            s_WGLExtensions = gGL.wglGetExtensionsStringARB(wglGetCurrentDC());
        else if (gGL.wglGetExtensionsStringEXT != nullptr)
            s_WGLExtensions = gGL.wglGetExtensionsStringEXT();
        if (s_WGLExtensions != nullptr)
            LogPrintf("    WGL extensions: %s\n", s_WGLExtensions);
        else
            LogPrintf("    WGL extensions: none!\n");
    }
    if (s_WGLExtensions == nullptr || s_WGLExtensions[0] == '\0' || name == nullptr || name[0] == '\0')
        return false;
    return FindWord(s_WGLExtensions, name);
}

bool HasS3TCTextureFormats()
{
    if (!IsGLExtensionSupported("GL_EXT_texture_compression_s3tc"))
        return false;
    GLint count = 0;
    gGL.glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // The count sizes an allocation, so zero, negative and implausibly large answers are refused
    // before the vector is built.
    if (count <= 0 || count > 4096)
        return false;
    std::vector<GLint> formats(size_t(count), 0);
    gGL.glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    bool dxt1 = false, dxt3 = false, dxt5 = false;
    for (GLint format : formats)
    {
        dxt1 |= format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        dxt3 |= format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        dxt5 |= format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
    return dxt1 && dxt3 && dxt5;
}

void GetDisplayAdapterIds(int& vendorID, int& deviceID)
{
    vendorID = 0;
    deviceID = 0;
    DISPLAY_DEVICEA device = {};
    // Windows requires the structure's size to be set before the call.
    device.cb = sizeof(device);
    for (DWORD index = 0; EnumDisplayDevicesA(nullptr, index, &device, 0); ++index)
    {
        if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
            continue;
        char id[sizeof(device.DeviceID) + 1];
        std::memcpy(id, device.DeviceID, sizeof(device.DeviceID));
        id[sizeof(device.DeviceID)] = '\0'; // the driver's text need not end in the field
        unsigned value = 0;
        // %x stops at the first character that isn't a hex digit, so "VEN_1234&DEV_0010" gives
        // 0x1234 and 0x10. A missing part leaves its ID at 0. The search ends with the first
        // primary device either way.
        if (const char* vendor = std::strstr(id, "VEN_"))
            if (std::sscanf(vendor, "VEN_%x", &value) == 1)
                vendorID = int(value);
        if (const char* dev = std::strstr(id, "DEV_"))
            if (std::sscanf(dev, "DEV_%x", &value) == 1)
                deviceID = int(value);
        return;
    }
}

void ResetGLExtensionCaches()
{
    s_GLExtensions = nullptr;
    s_WGLFetched = false;
    s_WGLExtensions = nullptr;
}
