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
    SetSystemFontFoldersSource(&NoSystemFontFolders);
    RegisterFontClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterMeshRendererClasses();
    RegisterTextMeshClass();
}

testing::Environment* const s_FontTestEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterFontTestClasses));
}

RecordingGfxDevice& TestDevice()
{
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

std::vector<UInt8> ReadFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* DejaVuSansPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
const char* DejaVuSansBoldPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

Font* MakeDynamicFont(const char* path, int fontSize, const std::vector<const char*>& names)
{
    TestDevice();
    Font* font = CreateObjectFromCode<Font>(kDefaultAwakeFromLoad);
    font->SetConvertCase(-2);
    font->SetFontSize(fontSize);
    font->GetFontData() = ReadFileBytes(path);
    Font::FontNames fontNames;
    for (const char* name : names)
        fontNames.push_back(name);
    if (fontNames.empty())
        fontNames.push_back("Arial");
    font->SetFontNames(fontNames);
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    font->SetTexture(texture);
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

void DestroyFont(Font* font)
{
    if (font == nullptr)
        return;
    Texture* texture = font->GetTexturePtr();
    DestroySingleObject(font);
    if (texture != nullptr)
        DestroySingleObject(texture);
}

std::vector<UInt16> Utf16(const std::string& text) { return std::vector<UInt16>(text.begin(), text.end()); }

bool RunPython(const std::string& script)
{
    FILE* pipe = popen("/usr/bin/python3 -", "w");
    if (pipe == nullptr)
        return false;
    fwrite(script.data(), 1, script.size(), pipe);
    return pclose(pipe) == 0;
}
}
