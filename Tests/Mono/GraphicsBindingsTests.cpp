// VornaEngine.Graphics', VornaEngine.StaticBatchingUtility's and VornaEngine.SkinnedMeshRenderer's
// internal calls reached from C#: render-target choice, immediate draws under the script's pass,
// queued meshes, blits, procedural draws, random-write targets, vertex lights, the two halves of a
// static batch, and the skinned renderer's bones, settings and baking.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kTwoPasses[] = "Shader \"TwoPasses\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                          "SubShader { Pass { } Pass { } } }";
const char kBlitCopy[] = "Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                         "SubShader { Pass { ZTest Always } } }";

class GraphicsBindingsTest : public BindingCallTest
{
protected:
    explicit GraphicsBindingsTest(const char* callClass = "GraphicsCalls")
        : BindingCallTest(callClass), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasFixedFunction = true;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRT = 2;
        gGraphicsCaps.hasInstancing = false;
        gGraphicsCaps.hasComputeShader = false;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        m_Scope.reset(new ScopedGfxDevice(&m_Device));
        InitializeRenderBufferManager();
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_SavedPassShader = gScriptPassShader;
        m_SavedPassChannels = gScriptPassChannels;
        gScriptPassShader = 0;
        gScriptPassChannels = nullptr;
        for (int classID : { int(CLASS_Material), int(CLASS_Shader), int(CLASS_Mesh), int(CLASS_RenderTexture) })
            Object::FindAllDerivedObjects(classID, &m_ObjectsBefore, true);
        std::sort(m_ObjectsBefore.begin(), m_ObjectsBefore.end());
    }
    ~GraphicsBindingsTest() override
    {
        RenderTexture::SetActive(nullptr);
        ClearIntermediateRenderers(GetScene().GetIntermediateRenderers());
        ImageFilters::CleanupBlitCopyMaterial();
        world.DestroyAll();
        // What the scripts and the tests made goes before the device it was prepared on.
        std::vector<int> now;
        for (int classID : { int(CLASS_Material), int(CLASS_Shader), int(CLASS_Mesh), int(CLASS_RenderTexture) })
            Object::FindAllDerivedObjects(classID, &now, true);
        for (int id : now)
            if (!std::binary_search(m_ObjectsBefore.begin(), m_ObjectsBefore.end(), id) && Object::IDToPointer(id) != nullptr &&
                Object::IDToPointer(id) != GetDefaultShader())
                DestroySingleObject(Object::IDToPointer(id));
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Prismel::SetReferencedShaderLookup(nullptr);
        GetRenderBufferManager().Cleanup();
        m_Scope.reset();
        gGraphicsCaps = m_SavedCaps;
        GetGlobalShaderKeywordSet() = m_SavedKeywords;
        gScriptPassShader = m_SavedPassShader;
        gScriptPassChannels = m_SavedPassChannels;
    }

    Material* MakeMaterial(const char* shaderText, const char* name, bool registered = false)
    {
        Shader* shader = CreateShaderFromText(shaderText, 0);
        if (registered)
            m_Mapper->AddShader(shader, shader->GetName());
        Material* material = Material::CreateMaterial(*shader, 0);
        material->SetName(name);
        return material;
    }
    Mesh* Triangle(float x)
    {
        Mesh* mesh = ScriptingObjectToObject<Mesh>(Invoke("Triangle", Args(x)));
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }
    RenderTexture* Target(int width, int height)
    {
        int32_t w = width, h = height;
        void* arguments[] = { &w, &h };
        RenderTexture* texture = ScriptingObjectToObject<RenderTexture>(Invoke("MakeTarget", arguments));
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    ScriptingRenderBuffer Buffer(const char* name)
    {
        MonoObject* boxed = Invoke(name, nullptr);
        return boxed != nullptr ? *static_cast<ScriptingRenderBuffer*>(mono_object_unbox(boxed)) : ScriptingRenderBuffer{ -1, nullptr };
    }
    template<class T>
    void** Args(T& value)
    {
        m_One[0] = &value;
        return m_One;
    }
    std::string Call2Objects(const char* name, MonoObject* a, MonoObject* b)
    {
        void* arguments[] = { a, b };
        return Call(name, arguments);
    }
    size_t Count(const char* call) const { return m_Device.CallsNamed(call).size(); }
    MonoArray* ObjectArray(const char* className, std::initializer_list<MonoObject*> wrappers)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), world.manager->FindClass(className, "VornaEngine"), wrappers.size());
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        size_t i = 0;
        for (MonoObject* wrapper : wrappers)
            StoreScriptingArrayReference(array, &elements[i++], wrapper);
        return array;
    }

    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    ScriptMapper* m_Mapper = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    ShaderKeywordSet m_SavedKeywords = GetGlobalShaderKeywordSet();
    int m_SavedPassShader = 0;
    const ShaderChannelBindings* m_SavedPassChannels = nullptr;
    std::vector<int> m_ObjectsBefore;
    void* m_One[1] = {};
};

TEST_F(GraphicsBindingsTest, RenderTargetsAreChosenFromBufferValues)
{
    RenderTexture* color = Target(64, 32);
    RenderTexture* current = Target(16, 16);
    struct Case
    {
        int colorCount;  // -1: one colour value, not an array
        RenderTexture* color;
        RenderTexture* depth;
        const char* log;
        int boundCount;  // colour surfaces bound, 0 for none
    };
    const Case cases[] = {
        { 0, color, color, "Invalid color buffer count for SetRenderTarget", 0 },
        { 5, color, color, "Invalid color buffer count for SetRenderTarget", 0 },
        { -1, nullptr, color, "You're trying to set color buffer from the screen.", 0 },
        { -1, color, nullptr, "You're trying to set depth buffer from the screen.", 0 },
        { 1, color, color, nullptr, 1 },
        { 4, color, color, nullptr, 4 },
    };
    for (const Case& c : cases)
    {
        RenderTexture::SetActive(current);
        m_Device.ClearCalls();
        LogCapture log;
        int32_t count = c.colorCount;
        void* arguments[] = { &count, Wrap(c.color), Wrap(c.depth) };
        EXPECT_EQ(Call("Targets", arguments), "done") << c.colorCount;
        if (c.log != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.log)) << c.colorCount << " " << log.Text();
            EXPECT_EQ(RenderTexture::GetActive(), current) << c.colorCount;
            EXPECT_EQ(Count("SetRenderTargets"), 0u) << c.colorCount;
        }
        else
        {
            EXPECT_EQ(log.Text(), "") << c.colorCount;
            EXPECT_EQ(RenderTexture::GetActive(), color) << c.colorCount;
            const std::vector<std::string> bound = m_Device.CallsNamed("SetRenderTargets");
            ASSERT_FALSE(bound.empty()) << c.colorCount;
            EXPECT_EQ(bound.back().rfind("SetRenderTargets(" + std::to_string(c.boundCount) + ", ", 0), 0u) << bound.back();
        }
    }
    // Two screen buffers select the back buffer.
    RenderTexture::SetActive(current);
    int32_t single = -1;
    void* screen[] = { &single, nullptr, nullptr };
    EXPECT_EQ(Call("Targets", screen), "done");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    const ScriptingRenderBuffer onScreen = Buffer("ActiveColor");
    EXPECT_EQ(onScreen.m_RenderTextureInstanceID, 0);
    EXPECT_EQ(onScreen.m_BufferPtr, nullptr);
    EXPECT_EQ(Call1("SetTarget", Wrap(color)), "done");
    const ScriptingRenderBuffer active = Buffer("ActiveColor");
    EXPECT_EQ(active.m_RenderTextureInstanceID, color->GetInstanceID());
    EXPECT_EQ(active.m_BufferPtr, color->GetColorSurfaceHandle());
    EXPECT_EQ(Buffer("ActiveDepth").m_BufferPtr, color->GetDepthSurfaceHandle());
}

TEST_F(GraphicsBindingsTest, ImmediateMeshesNeedAScriptPassBeforeTheMesh)
{
    Mesh* mesh = Triangle(0);
    // Never set, then a shader that is gone: both are no pass, with a mesh or without.
    for (int passShader : { 0, mesh->GetInstanceID() + 1000000 })
        for (Mesh* m : { mesh, static_cast<Mesh*>(nullptr) })
            for (mono_byte withMatrix : { mono_byte(0), mono_byte(1) })
            {
                gScriptPassShader = passShader;
                LogCapture log;
                void* arguments[] = { Wrap(m), &withMatrix };
                EXPECT_EQ(Call("DrawNow", arguments), "done");
                EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!")) << log.Text();
            }
    // After a pass, a missing mesh raises; a mesh is drawn at (1, 2, 3) and the world matrix comes back.
    Material* material = MakeMaterial(kTwoPasses, "M");
    const Matrix4x4f before(m_Device.GetWorldMatrix());
    EXPECT_EQ(Call2Objects("PassAndDraw", Wrap(material), nullptr), "True NullReferenceException:");
    m_Device.ClearCalls();
    EXPECT_EQ(Call2Objects("PassAndDraw", Wrap(material), Wrap(mesh)), "True done");
    bool placed = false;
    for (const std::string& line : m_Device.CallsNamed("SetWorldMatrix"))
        placed |= line.find(" 1 2 3 1])") != std::string::npos;
    EXPECT_TRUE(placed) << testing::PrintToString(m_Device.calls);
    // The mesh's buffer was asked for: the draw reached the mesh.
    EXPECT_EQ(Count("CreateVBO"), 1u);
    EXPECT_EQ(0, memcmp(before.GetPtr(), m_Device.GetWorldMatrix(), sizeof(float) * 16));
}

TEST_F(GraphicsBindingsTest, QueuedMeshesGoToTheirCameraOrTheScene)
{
    Mesh* mesh = Triangle(0);
    Material* material = MakeMaterial(kTwoPasses, "M");
    Vorna::GameObject* go = world.MakeGameObject("Camera");
    EngineString error;
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*go, CLASS_Camera, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error;
    float shininess = 0.75f;
    MonoObject* block = Invoke("Block", Args(shininess));
    for (mono_byte withMatrix : { mono_byte(0), mono_byte(1) })
    {
        void* arguments[] = { Wrap(mesh), Wrap(material), nullptr, block, &withMatrix };
        EXPECT_EQ(Call("Queue", arguments), "done");
        void* onCamera[] = { Wrap(mesh), Wrap(material), Wrap(camera), nullptr, &withMatrix };
        EXPECT_EQ(Call("Queue", onCamera), "done");
    }
    const IntermediateRenderers& scene = GetScene().GetIntermediateRenderers();
    const IntermediateRenderers& own = camera->GetIntermediateRenderers();
    ASSERT_EQ(scene.size(), 2u);
    ASSERT_EQ(own.size(), 2u);
    // Layer 3 and sub-mesh 0, then the out-of-range layer 40 and sub-mesh 7 both become 0.
    EXPECT_EQ(scene[0]->GetLayer(), 3);
    EXPECT_EQ(scene[1]->GetLayer(), 0);
    EXPECT_EQ(scene[1]->GetSubMeshIndex(), 0);
    EXPECT_FALSE(scene[1]->GetCastShadows());
    EXPECT_TRUE(scene[1]->GetReceiveShadows());
    for (const IntermediateRenderer* r : { scene[0], scene[1], own[0], own[1] })
    {
        EXPECT_EQ(r->GetMesh(), mesh);
        EXPECT_EQ(r->GetMaterial(0).GetInstanceID(), material->GetInstanceID());
    }
    EXPECT_NE(scene[0]->GetCustomProperties(), nullptr);
    EXPECT_EQ(own[0]->GetCustomProperties(), nullptr);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
}

TEST_F(GraphicsBindingsTest, BlitsDrawTheMaterialsPassesOverTheTarget)
{
    Material* material = MakeMaterial(kTwoPasses, "M");
    RenderTexture* dest = Target(32, 32);
    RenderTexture* source = Target(8, 8);
    struct Case { Material* material; int pass; const char* log; size_t quads; };
    const Case cases[] = {
        { nullptr, 0, "Graphics.Blit: material is null", 0 },
        { material, 2, "Invalid pass number for Graphics.Blit", 0 },
        { material, -3, "Invalid pass number for Graphics.Blit", 0 },
        { material, -1, nullptr, 2 },
        { material, 1, nullptr, 1 },
    };
    for (const Case& c : cases)
    {
        RenderTexture::SetActive(nullptr);
        m_Device.ClearCalls();
        LogCapture log;
        int32_t pass = c.pass;
        void* arguments[] = { Wrap(source), Wrap(dest), Wrap(c.material), &pass };
        EXPECT_EQ(Call("Blit", arguments), "done");
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << c.pass << " " << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.pass;
        EXPECT_EQ(Count("ImmediateBegin"), c.quads) << c.pass;
        EXPECT_EQ(RenderTexture::GetActive(), c.material != nullptr ? dest : nullptr) << c.pass;
    }
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), source);
    // The copy blit draws nothing until "Hidden/BlitCopy" is there, then draws its pass to the screen.
    int32_t copy = -2;
    void* copyArguments[] = { Wrap(source), nullptr, nullptr, &copy };
    m_Device.ClearCalls();
    EXPECT_EQ(Call("Blit", copyArguments), "done");
    EXPECT_EQ(Count("ImmediateBegin"), 0u);
    MakeMaterial(kBlitCopy, "Copy", true);
    RenderTexture::SetActive(dest);
    EXPECT_EQ(Call("Blit", copyArguments), "done");
    EXPECT_EQ(Count("ImmediateBegin"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Multi-tap blits: each pass, with a texture coordinate per offset.
    {
        LogCapture log;
        EXPECT_EQ(Call2Objects("MultiTap", Wrap(source), nullptr), "done");
        EXPECT_TRUE(log.Contains("Graphics.BlitMultiTap: material is null"));
    }
    m_Device.ClearCalls();
    EXPECT_EQ(Call2Objects("MultiTap", Wrap(source), Wrap(material)), "done");
    EXPECT_EQ(Count("ImmediateBegin"), 2u);
    const ColorRGBAf offsets = material->GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_EQ(offsets.r, 1.0f);
    EXPECT_EQ(offsets.g, 2.0f);
}

TEST_F(GraphicsBindingsTest, ProceduralDrawsNeedTheDevicesFeatures)
{
    struct Case { bool instancing, compute; int instances; bool indirect; const char* log; size_t draws; };
    const Case cases[] = {
        { false, false, 1, false, nullptr, 1 },
        { false, false, 2, false, "Can't do instanced Graphics.DrawProcedural", 0 },
        { true, false, 2, false, nullptr, 1 },
        { true, false, 1, true, "Can't do indirect Graphics.DrawProcedural", 0 },
        { true, true, 1, true, "Graphics.DrawProcedural with invalid buffer", 0 },
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasInstancing = c.instancing;
        gGraphicsCaps.hasComputeShader = c.compute;
        m_Device.ClearCalls();
        LogCapture log;
        int32_t instances = c.instances;
        mono_byte indirect = c.indirect;
        void* arguments[] = { &instances, &indirect };
        EXPECT_EQ(Call("Procedural", arguments), "done");
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(Count("DrawProcedural") + Count("DrawProceduralIndirect"), c.draws) << c.instances << c.indirect;
    }
    // A random-write buffer must exist; a texture target need not.
    EXPECT_EQ(Call1("RandomWrite", nullptr), "NullReferenceException:");
}

TEST_F(GraphicsBindingsTest, VertexLightsSkipWhatNoLongerResolves)
{
    std::vector<Light*> lights;
    for (int i = 0; i < 3; ++i)
    {
        Vorna::GameObject* go = world.MakeGameObject("Light");
        Light* light = CreateObjectFromCode<Light>();
        go->AddComponentInternal(light);
        lights.push_back(light);
    }
    MonoObject* dead = Wrap(lights[1]);
    DestroyObjectImmediate(lights[1]);
    // The second is destroyed; a wrapper naming a game object where a light is expected is none.
    MonoArray* array = ObjectArray("Light", { Wrap(lights[0]), dead, Wrap(lights[2]),
                                              WrapperOfID("Light", lights[0]->GetGameObject().GetInstanceID()) });
    m_Device.ClearCalls();
    EXPECT_EQ(Call1("VertexLights", reinterpret_cast<MonoObject*>(array)), "done");
    const std::vector<std::string> set = m_Device.CallsNamed("SetLight");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].rfind("SetLight(0, ", 0), 0u);
    EXPECT_EQ(set[1].rfind("SetLight(1, ", 0), 0u);
    EXPECT_EQ(m_Device.CallsNamed("DisableLights"), std::vector<std::string>{ "DisableLights(2)" });
    EXPECT_EQ(Count("SetAmbient"), 1u);
}

TEST_F(GraphicsBindingsTest, StaticBatchesCombineVerticesThenSubMeshes)
{
    Mesh* a = Triangle(0);
    Mesh* b = Triangle(0);
    // An entry naming a material, not a mesh, counts as none.
    Material* notAMesh = MakeMaterial(kTwoPasses, "M");
    void* arguments[] = { Wrap(a), Wrap(b), Wrap(notAMesh) };
    const std::string result = Call("Batch", arguments);
    const size_t bar = result.rfind('|');
    ASSERT_NE(bar, std::string::npos) << result;
    EXPECT_EQ(result.substr(0, bar), "Batch 6 10|2 False");
    Mesh* combined = CheckedPPtrCast<Mesh>(std::atoi(result.c_str() + bar + 1));
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->GetSubMesh(1).firstVertex, 3u);
    EXPECT_EQ(Call("BatchIntoNull", nullptr), "NullReferenceException:");
}

class SkinnedBindingsTest : public GraphicsBindingsTest
{
protected:
    SkinnedBindingsTest() : GraphicsBindingsTest("SkinnedCalls") {}
    SkinnedMeshRenderer* MakeSkinned()
    {
        Vorna::GameObject* go = world.MakeGameObject("Skinned");
        EngineString error;
        SkinnedMeshRenderer* renderer =
            static_cast<SkinnedMeshRenderer*>(AddComponentUnchecked(*go, CLASS_SkinnedMeshRenderer, nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error;
        return renderer;
    }
};

TEST_F(SkinnedBindingsTest, BonesRootQualityMeshAndBounds)
{
    SkinnedMeshRenderer* renderer = MakeSkinned();
    Transform* bone = world.MakeGameObject("Bone")->QueryComponent<Transform>();
    Mesh* mesh = Triangle(0);
    // A Transform wrapper naming a mesh is no bone.
    void* bones[] = { Wrap(renderer), Wrap(bone), WrapperOfID("Transform", mesh->GetInstanceID()) };
    EXPECT_EQ(Call("Bones", bones), "3: " + std::to_string(bone->GetInstanceID()) + " null null|0");
    void* settings[] = { Wrap(renderer), Wrap(bone), Wrap(mesh) };
    EXPECT_EQ(Call("Settings", settings), std::to_string(bone->GetInstanceID()) + " null -7 True True 2 4 False");
    EXPECT_FALSE(renderer->GetDirtyAABB());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    // The target is checked before the renderer; a renderer without a mesh leaves it unchanged.
    EXPECT_EQ(Call2Objects("Bake", WrapperOfID("SkinnedMeshRenderer", 0), nullptr), "NullReferenceException:");
    EXPECT_EQ(Call2Objects("Bake", WrapperOfID("SkinnedMeshRenderer", 0), Wrap(mesh)), "NullReferenceException:");
    renderer->SetMesh(PPtr<Mesh>());
    Mesh* target = Triangle(0);
    EXPECT_EQ(Call2Objects("Bake", Wrap(renderer), Wrap(target)), "3 1");
}
}  // namespace
