/*
 * Builds the scene the GUI layer tests run in. Classes are registered through a global test
 * environment, while the built-in shader, material and font are made on first use and kept in one
 * static Builtins shared by the tests. Each GUILayerTest installs its own recording device and
 * render manager before asking for the built-ins, and its destructor removes the game objects
 * first, then the manager, then the device.
 */
#include "Tests/Camera/RenderLayers/GUILayerTestSupport.h"

#include <cstring>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Misc/FixedMetricFont.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterGUILayerTestClasses()
{
    RegisterCameraClass();
    RegisterRenderManagerClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterShaderClasses();
    RegisterFontClass();
    RegisterGUILayerClasses();
}

// Initialised before main, so the environment is registered before the tests run; googletest takes
// ownership and deletes it.
testing::Environment* const s_GUILayerEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterGUILayerTestClasses));

// The combine step yields vertex colour times texture times two: a colour of 0.5 over a white
// texel gives 0.5 * 1 * 2 = 1, so mid-grey leaves the texture unchanged.
const char kGUITextureShaderText[] =
    "Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } SubShader { Pass "
    "{ ZTest Always ZWrite Off Cull Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind "
    "\"texcoord\", texcoord } SetTexture [_MainTex] { combine primary * texture double } } } }";

struct Builtins
{
    Font* font = nullptr;
    Material* material = nullptr;
    int fontID = 0;
};

// The built-in font under its instance ID, with the fixed metrics and the material.
void MakeBuiltinFont(Builtins& builtins)
{
    Font* font = static_cast<Font*>(Object::Produce(CLASS_Font, builtins.fontID));
    font->Reset();
    SetFixedMetrics(*font);
    font->SetMaterial(PPtr<Material>(builtins.material));
    builtins.font = font;
}

// Built-in resources take their instance IDs from the persistent manager's file mapping; the
// objects are produced under those IDs and live for the process.
Builtins& MakeBuiltins()
{
    static Builtins builtins;
    // A set material marks the one-time part as done; from then on only a destroyed font is made
    // again.
    if (builtins.material != nullptr)
    {
        if (builtins.font == nullptr)
            MakeBuiltinFont(builtins);
        return builtins;
    }
    Prismel::InitPrismel();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    manager.InitializeResources();
    int shaderID = 0, fontID = 0;
    for (const BuiltinResourceManager::Resource& resource : manager.GetResources())
    {
        if (std::strcmp(resource.name, "Internal-GUITexture.shader") == 0)
            shaderID = resource.instanceID;
        if (std::strcmp(resource.name, "Arial.ttf") == 0)
            fontID = resource.instanceID;
    }
    // ASSERT_NE would need a function returning void. A resource name that is not found leaves its
    // ID at 0.
    EXPECT_NE(0, shaderID);
    EXPECT_NE(0, fontID);
    Shader* shader = static_cast<Shader*>(Object::Produce(CLASS_Shader, shaderID));
    shader->Reset();
    shader->SetScriptDontDirty(EngineString(kGUITextureShaderText));
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    builtins.material = Material::CreateMaterial(*shader, 0);

    builtins.fontID = fontID;
    MakeBuiltinFont(builtins);
    return builtins;
}
}  // namespace

void ViewRecordingDevice::SetViewMatrix(const float matrix[16])
{
    Matrix4x4f m;
    // The array parameter is really a pointer, so the size has to come from m_Data.
    std::memcpy(m.m_Data, matrix, sizeof(m.m_Data));
    views.push_back(m);
    RecordingGfxDevice::SetViewMatrix(matrix);
}

GUILayerTest::GUILayerTest()
{
    m_PreviousDevice = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&m_Device);
    m_Device.dynamicVBOOverride = &m_VBO;
    m_Manager = NewTestObject<RenderManager>();
    SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
    m_Manager->SetWindowRect(Rectf(0, 0, 640, 480));
    GUILayerTestSupport::BuiltinFont();
    // Start from an empty element set whatever earlier tests left queued.
    GetGUIElementRegistry()->ApplyPendingChanges();
}

GUILayerTest::~GUILayerTest()
{
    for (Vorna::GameObject* go : m_Made)
        DestroyHierarchy(go);
    // Applied once the objects are gone, so changes queued by their destruction do not reach the
    // next test.
    GetGUIElementRegistry()->ApplyPendingChanges();
    SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
    DestroySingleObject(m_Manager);
    // Must happen in the destructor body: m_Device is a member and is destroyed right after it.
    SetGfxDevice(m_PreviousDevice);
}

Camera* GUILayerTest::MakeCameraWithLayer(GUILayer** layer)
{
    Vorna::GameObject* go = MakeGameObject("Camera");
    m_Made.push_back(go);
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    // The camera is returned disabled; only the GUI layer is enabled. Their game object is in
    // m_Made, so the fixture cleans it up.
    camera->SetEnabled(false);
    go->AddComponentInternal(camera);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    GUILayer* guiLayer = NewTestObject<GUILayer>();
    guiLayer->Reset();
    guiLayer->SetEnabled(true);
    go->AddComponentInternal(guiLayer);
    guiLayer->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (layer != nullptr)
        *layer = guiLayer;
    return camera;
}

namespace GUILayerTestSupport
{
Font* BuiltinFont() { return MakeBuiltins().font; }
void DestroyBuiltinFont()
{
    // MakeBuiltins replaces a missing font first, so the pointer is set even on two calls in a
    // row. Clearing it afterwards is what triggers the next remake.
    Builtins& builtins = MakeBuiltins();
    DestroySingleObject(builtins.font);
    builtins.font = nullptr;
}
// Asking for the material after DestroyBuiltinFont also makes the font again.
Material* BuiltinFontMaterial() { return MakeBuiltins().material; }
}
