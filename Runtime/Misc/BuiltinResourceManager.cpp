#include "Runtime/Misc/BuiltinResourceManager.h"
#include <algorithm>
#include <cstring>
#include "PlatformDependent/Win/File.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const char kResourceFilePath[] = "Library/vorna default resources";

struct BuiltinAsset
{
    const char* className;
    int fileID;
    const char* name;
};

// The built-in assets in registration order, grouped by class.
const BuiltinAsset kBuiltinAssets[] = {
    {"Shader", 6, "Normal-VertexLit.shader"},
    {"Shader", 1, "Normal-DiffuseFast.shader"},
    {"Shader", 7, "Normal-Diffuse.shader"},
    {"Shader", 2, "Normal-Bumped.shader"},
    {"Shader", 3, "Normal-Glossy.shader"},
    {"Shader", 4, "Normal-BumpSpec.shader"},
    {"Shader", 5, "Normal-DiffuseDetail.shader"},
    {"Shader", 14, "Illumin-VertexLit.shader"},
    {"Shader", 10, "Illumin-Diffuse.shader"},
    {"Shader", 11, "Illumin-Bumped.shader"},
    {"Shader", 12, "Illumin-Glossy.shader"},
    {"Shader", 13, "Illumin-BumpSpec.shader"},
    {"Shader", 24, "Reflect-VertexLit.shader"},
    {"Shader", 25, "Reflect-BumpNolight.shader"},
    {"Shader", 20, "Reflect-Diffuse.shader"},
    {"Shader", 21, "Reflect-Bumped.shader"},
    {"Shader", 26, "Reflect-BumpVertexLit.shader"},
    {"Shader", 22, "Reflect-Glossy.shader"},
    {"Shader", 23, "Reflect-BumpSpec.shader"},
    {"Shader", 34, "Alpha-VertexLit.shader"},
    {"Shader", 30, "Alpha-Diffuse.shader"},
    {"Shader", 31, "Alpha-Bumped.shader"},
    {"Shader", 32, "Alpha-Glossy.shader"},
    {"Shader", 33, "Alpha-BumpSpec.shader"},
    {"Shader", 50, "AlphaTest-VertexLit.shader"},
    {"Shader", 51, "AlphaTest-Diffuse.shader"},
    {"Shader", 52, "AlphaTest-Bumped.shader"},
    {"Shader", 53, "AlphaTest-Glossy.shader"},
    {"Shader", 54, "AlphaTest-BumpSpec.shader"},
    {"Shader", 8, "Normal-Parallax.shader"},
    {"Shader", 9, "Normal-ParallaxSpec.shader"},
    {"Shader", 15, "Illumin-Parallax.shader"},
    {"Shader", 16, "Illumin-ParallaxSpec.shader"},
    {"Shader", 27, "Reflect-Parallax.shader"},
    {"Shader", 28, "Reflect-ParallaxSpec.shader"},
    {"Shader", 35, "Alpha-Parallax.shader"},
    {"Shader", 36, "Alpha-ParallaxSpec.shader"},
    {"Shader", 60, "Shadow-ScreenBlur.shader"},
    {"Shader", 61, "Camera-DepthTexture.shader"},
    {"Shader", 62, "Camera-DepthNormalTexture.shader"},
    {"Shader", 63, "Internal-PrePassLighting.shader"},
    {"Shader", 64, "Internal-PrePassCollectShadows.shader"},
    {"Shader", 65, "Internal-CombineDepthNormals.shader"},
    {"Shader", 66, "Internal-BlitCopy.shader"},
    {"Shader", 67, "Shadow-ScreenBlurRotated.shader"},
    {"Shader", 68, "Internal-Clear.shader"},
    {"Shader", 100, "Decal.shader"},
    {"Shader", 101, "Flare.shader"},
    {"Shader", 102, "Internal-Flare.shader"},
    {"Shader", 103, "skybox cubed.shader"},
    {"Shader", 104, "skybox.shader"},
    {"Shader", 105, "Internal-Halo.shader"},
    {"Shader", 200, "Particle Add.shader"},
    {"Shader", 201, "Particle AddMultiply.shader"},
    {"Shader", 202, "Particle AddSmooth.shader"},
    {"Shader", 203, "Particle Alpha Blend.shader"},
    {"Shader", 205, "Particle Multiply.shader"},
    {"Shader", 206, "Particle MultiplyDouble.shader"},
    {"Shader", 207, "Particle Premultiply Blend.shader"},
    {"Shader", 208, "Particle VertexLit Blended.shader"},
    {"Shader", 9000, "Internal-GUITextureClip.shader"},
    {"Shader", 9001, "Internal-GUITextureClipText.shader"},
    {"Shader", 9002, "Internal-GUITexture.shader"},
    {"Shader", 9003, "Internal-GUITextureBlit.shader"},
    {"Shader", 10101, "Font.shader"},
    {"Shader", 10500, "TerrainShaders/Details/VertexLit.shader"},
    {"Shader", 10501, "TerrainShaders/Details/WavingGrass.shader"},
    {"Shader", 10502, "TerrainShaders/Details/WavingGrassBillboard.shader"},
    {"Shader", 10505, "TerrainShaders/Splats/FirstPass.shader"},
    {"Shader", 10503, "TerrainShaders/Splats/AddPass.shader"},
    {"Shader", 10507, "TerrainShaders/Trees/BillboardTree.shader"},
    {"Shader", 10512, "AlphaTest-SoftEdgeUnlit.shader"},
    {"Texture2D", 10001, "Soft.psd"},
    {"Texture2D", 10103, "Arial.ttf"},
    {"Texture2D", 10300, "Default-Particle.psd"},
    {"Texture2D", 10401, "EscToExit_back.png"},
    {"Texture2D", 10402, "EscToExit_text.png"},
    {"Texture2D", 10411, "WarningSign.psd"},
    {"Texture2D", 11001, "GameSkin/box.png"},
    {"Texture2D", 11002, "GameSkin/button active.png"},
    {"Texture2D", 11003, "GameSkin/button hover.png"},
    {"Texture2D", 11004, "GameSkin/button on hover.png"},
    {"Texture2D", 11005, "GameSkin/button on.png"},
    {"Texture2D", 11006, "GameSkin/button.png"},
    {"Texture2D", 11007, "GameSkin/horizontal scrollbar thumb.png"},
    {"Texture2D", 11008, "GameSkin/horizontal scrollbar.png"},
    {"Texture2D", 11009, "GameSkin/horizontalslider.png"},
    {"Texture2D", 11010, "GameSkin/slider thumb active.png"},
    {"Texture2D", 11011, "GameSkin/slider thumb.png"},
    {"Texture2D", 11012, "GameSkin/slidert humb hover.png"},
    {"Texture2D", 11013, "GameSkin/toggle active.png"},
    {"Texture2D", 11014, "GameSkin/toggle hover.png"},
    {"Texture2D", 11015, "GameSkin/toggle on hover.png"},
    {"Texture2D", 11016, "GameSkin/toggle on.png"},
    {"Texture2D", 11017, "GameSkin/toggle on active.png"},
    {"Texture2D", 11018, "GameSkin/toggle.png"},
    {"Texture2D", 11019, "GameSkin/vertical scrollbar thumb.png"},
    {"Texture2D", 11020, "GameSkin/vertical scrollbar.png"},
    {"Texture2D", 11021, "GameSkin/verticalslider.png"},
    {"Texture2D", 11022, "GameSkin/window on.png"},
    {"Texture2D", 11023, "GameSkin/window.png"},
    {"Texture2D", 11024, "GameSkin/textfield.png"},
    {"Texture2D", 11025, "GameSkin/textfield on.png"},
    {"Texture2D", 11026, "GameSkin/textfield hover.png"},
    {"Material", 10100, "Arial.ttf"},
    {"Material", 10104, "Font.mat"},
    {"Material", 10301, "Default-Particle.mat"},
    {"Material", 10302, "Default-Diffuse.mat"},
    {"Font", 10102, "Arial.ttf"},
    {"Mesh", 10202, "Cube.fbx"},
    {"Mesh", 10206, "New-Cylinder.fbx"},
    {"Mesh", 10207, "New-Sphere.fbx"},
    {"Mesh", 10208, "New-Capsule.fbx"},
    {"Mesh", 10209, "New-Plane.fbx"},
    {"Mesh", 10200, "Sphere.fbx"},
    {"Mesh", 10203, "Cylinder.fbx"},
    {"Mesh", 10204, "Plane.fbx"},
    {"Mesh", 10205, "Capsule.fbx"},
    {"MonoBehaviour", 11000, "GameSkin/GameSkin.guiskin"},
    {"MonoScript", 11998, "DeveloperConsole"},
    {"MonoScript", 11999, "UserAuthorizationDialog"},
    {"MonoScript", 12000, "Terrain"},
    {"MonoScript", 12001, "GUISkin"},
};

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

void CreateBuiltinResourceManager()
{
    s_BuiltinResourceManager = VORNA_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager()
{
    VORNA_DELETE(s_BuiltinResourceManager, kMemResource);
    s_BuiltinResourceManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_BuiltinResourceCallbacks(kRuntimeOrderResourceManager, &CreateBuiltinResourceManager,
                                                               &DestroyBuiltinResourceManager);

bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    const int byName = std::strcmp(a.name, b.name);
    return byName != 0 ? byName < 0 : a.classID < b.classID;
}

// The names that are looked up while the table is not initialised.
bool IsLookedUpBeforeInitialization(const char* name)
{
    return std::strcmp(name, "Internal-Halo.shader") == 0 || std::strcmp(name, "Internal-GUITexture.shader") == 0;
}
}

void BuiltinResourceManager::InitializeResources()
{
    if (m_Initialized)
        return;
    m_ResourcePath = kResourceFilePath;
    m_Initialized = true;
    m_Resources.reserve(m_Resources.size() + sizeof(kBuiltinAssets) / sizeof(kBuiltinAssets[0]));
    for (const BuiltinAsset& asset : kBuiltinAssets)
        RegisterResource(asset.fileID, asset.name, asset.className);
}

int BuiltinResourceManager::RegisterResource(int fileID, const char* name, const char* className)
{
    Resource resource;
    resource.name = name;
    resource.classID = Object::StringToClassID(className);
    resource.fileID = fileID;
    PersistentManager* manager = GetPersistentManagerPtr();
    resource.instanceID = manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(m_ResourcePath, fileID) : 0;
    // Inserted in order, so that lookups can binary-search at any time.
    m_Resources.insert(std::upper_bound(m_Resources.begin(), m_Resources.end(), resource, &ResourceLess), resource);
    return resource.instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name)
{
    if (name == nullptr || (!m_Initialized && !IsLookedUpBeforeInitialization(name)))
        return nullptr;
    Resource key;
    key.name = name;
    key.classID = classID;
    const Resources::const_iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, &ResourceLess);
    if (found == m_Resources.end() || ResourceLess(key, *found))
        return nullptr;
    Object* object = PPtrToObject(found->instanceID);
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    ErrorString((EngineString("The resource ") + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

bool BuiltinResourceManager::CheckResourceFile()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    const EngineString physical = manager->RemapToAbsolutePath(kResourceFilePath);
    // A special file is refused here without being waited on; the serialized-file reader
    // refuses it likewise on every later lookup.
    int fd = -1;
    long long sizeBytes = 0;
    const RegularFileResult opened = OpenRegularFileForReading(physical, -1, fd, sizeBytes);
    CloseFileDescriptor(fd);
    const char* reason = DescribeRegularFileResult(opened);
    if (opened == kRegularFileOK)
    {
        if (manager->GetSerializedFileAtPath(kResourceFilePath) != nullptr)
            return true;
        reason = "it is not a readable serialized file";
    }
    ErrorString(Format("The built-in resources file '%s' could not be loaded: %s.", physical.c_str(), reason).c_str());
    return false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    Assert(s_BuiltinResourceManager != nullptr);
    return *s_BuiltinResourceManager;
}
