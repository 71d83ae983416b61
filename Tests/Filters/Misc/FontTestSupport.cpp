/*
 * Supplies the font tests with ready-made fonts, one shared recording device and the class
 * registration they depend on. Registration is hooked into the test framework during static
 * initialisation, so it runs before the first test. The device is created lazily, and the font
 * builders for dynamic fonts ask for it first.
 */
#include "Tests/Filters/Misc/FontTestSupport.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/DynamicFontSystem.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Filters/Misc/DynamicFontFiles.h"
#include "Tests/Filters/Misc/FixedMetricFont.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace FontTestSupport
{
namespace
{
void NoSystemFontFolders(std::vector<EngineString>&) {}

void RegisterFontTestClasses()
{
    // Leaves the folder list empty, so results don't depend on the fonts installed on the machine.
    SetSystemFontFoldersSource(&NoSystemFontFolders);
    RegisterFontClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterMeshRendererClasses();
    RegisterTextMeshClass();
}

// The framework takes ownership of the environment, so it is not deleted here.
testing::Environment* const s_FontTestEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterFontTestClasses));
}

RecordingGfxDevice& TestDevice()
{
    // Never deleted, so the device outlives every font and texture that may still refer to it at
    // exit.
    static RecordingGfxDevice* device = nullptr;
    if (device == nullptr)
    {
        device = new RecordingGfxDevice();
        SetGfxDevice(device);
    }
    return *device;
}

Font* MakeFixedMetricFont()
{
    Font* font = CreateObjectFromCode<Font>();
    SetFixedMetrics(*font);
    return font;
}

std::vector<UInt8> ReadFileBytes(const char* path) { return ReadFontFileBytes(path); }

const char* DejaVuSansPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
const char* DejaVuSansBoldPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

Font* MakeDynamicFont(const char* path, int fontSize, const std::vector<const char*>& names)
{
    // Makes the device current before the font and its texture are created.
    TestDevice();
    return MakeDynamicFontFromFile(path, fontSize, names);
}

void DestroyFont(Font* font) { DestroyFontAndTexture(font); }

// Each char becomes one code unit without UTF-8 decoding, so the text must be ASCII.
std::vector<UInt16> Utf16(const std::string& text) { return std::vector<UInt16>(text.begin(), text.end()); }

bool RunPython(const std::string& script)
{
    // The "-" makes Python read the script from standard input.
    FILE* pipe = popen("/usr/bin/python3 -", "w");
    if (pipe == nullptr)
        return false;
    fwrite(script.data(), 1, script.size(), pipe);
    // pclose ends that input, waits for the interpreter and returns its status, so a failed start
    // also gives false.
    return pclose(pipe) == 0;
}
}
