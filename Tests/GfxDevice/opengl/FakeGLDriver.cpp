/*
 * Runs the OpenGL capability probe against answers stored in a FakeGLDriver, with no context
 * behind it. The GL entry points are plain functions without a user pointer, so they find the
 * record through s_Driver, which the latest constructed instance owns. A test edits the record,
 * calls Probe and reads caps; it may edit and probe again. The destructor puts back the
 * process-wide state that was replaced.
 */
#include "Tests/GfxDevice/opengl/FakeGLDriver.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/VersionInfo.h"
#include "PlatformDependent/Win/VideoMemory.h"
#include "Runtime/GfxDevice/opengl/GLCapsProbe.h"
#include "Runtime/GfxDevice/opengl/GLExtensions.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"

namespace
{
FakeGLDriver* s_Driver = nullptr;
int s_VersionParts[4];

const GLubyte* FakeGetString(GLenum name)
{
    const std::string* text = name == GL_VERSION ? &s_Driver->version : name == GL_RENDERER ? &s_Driver->renderer
                              : name == GL_VENDOR ? &s_Driver->vendor : name == GL_EXTENSIONS ? &s_Driver->extensions
                                                                                              : nullptr;
    // nullStrings spares the extension list, which stays a real string, if an empty one.
    if (text == nullptr || (s_Driver->nullStrings && name != GL_EXTENSIONS))
        return nullptr;
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

void FakeGetIntegerv(GLenum name, GLint* value)
{
    // A limit the test did not set reads as 0, so the output is written in both cases.
    auto it = s_Driver->integers.find(name);
    *value = it != s_Driver->integers.end() ? it->second : 0;
}

void FakeGetProgramiv(GLenum, GLenum name, GLint* value)
{
    auto it = s_Driver->programLimits.find(name);
    *value = it != s_Driver->programLimits.end() ? it->second : 0;
}

const char* FakeWGLExtensions(HDC) { return s_Driver->wglExtensions.c_str(); }

bool FakeVersionResource(const WCHAR*, VersionResource& resource)
{
    // Two 16-bit parts share each word: 6.13.10.3081 becomes 0x0006000D and 0x000A0C09.
    resource.fixed.dwFileVersionMS = DWORD(s_VersionParts[0]) << 16 | DWORD(s_VersionParts[1] & 0xFFFF);
    resource.fixed.dwFileVersionLS = DWORD(s_VersionParts[2]) << 16 | DWORD(s_VersionParts[3] & 0xFFFF);
    return true;
}

void SetString(HKEY root, const char* key, const char* name, const std::string& value)
{
    HKEY handle = nullptr;
    RegCreateKeyA(root, key, &handle);
    // The size counts the terminating zero, as REG_SZ data should.
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(handle);
}
}

FakeGLDriver::FakeGLDriver() : m_Saved(gGL), m_SavedRegistryFolder(GetRegistryStoreFolder())
{
    s_Driver = this;
    SetRegistryStoreFolder(registry.Path().c_str());
    integers[GL_MAX_LIGHTS] = 8;
    integers[GL_MAX_TEXTURE_SIZE] = 4096;
    integers[GL_MAX_CUBE_MAP_TEXTURE_SIZE] = 2048;
    integers[GL_MAX_TEXTURE_UNITS] = 4;
    integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 16;
    integers[GL_MAX_TEXTURE_COORDS] = 8;
}

FakeGLDriver::~FakeGLDriver()
{
    gGL = m_Saved;
    ResetGLExtensionCaches();
    SetVersionResourceSource(nullptr);
    SetRegistryStoreFolder(m_SavedRegistryFolder);
    s_Driver = nullptr;
}

void FakeGLDriver::Probe()
{
    // The full table is replaced first and the answering entries laid over it, so a second Probe
    // starts afresh and withChoosePixelFormat can be switched back on.
    gGL = MakeDoNothingGLFunctions();
    gGL.glGetString = &FakeGetString;
    gGL.glGetIntegerv = &FakeGetIntegerv;
    gGL.glGetProgramivARB = &FakeGetProgramiv;
    gGL.wglGetExtensionsStringARB = &FakeWGLExtensions;
    gGL.wglGetExtensionsStringEXT = nullptr;
    if (!withChoosePixelFormat)
        gGL.wglChoosePixelFormatARB = nullptr;
    // Extension answers cached by an earlier probe would otherwise hide strings changed since.
    ResetGLExtensionCaches();
    caps = GraphicsCaps();
    ProbeGLCapabilities(caps);
}

void FakeGLDriver::SetDisplayDriver(const std::string& name, int p1, int p2, int p3, int p4)
{
    // The lookup takes two steps: this value holds the path of the key under which the next call
    // stores the driver name.
    SetString(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0",
              "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{TEST}\\0000");
    SetString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Video\\{TEST}\\0000", "InstalledDisplayDrivers",
              name);
    s_VersionParts[0] = p1;
    s_VersionParts[1] = p2;
    s_VersionParts[2] = p3;
    s_VersionParts[3] = p4;
    SetVersionResourceSource(&FakeVersionResource);
}
