// VornaEngine.Graphics', VornaEngine.StaticBatchingUtility's and VornaEngine.SkinnedMeshRenderer's
// internal calls reached from C#: render-target choice, immediate draws under the script's pass,
// queued meshes, blits, procedural draws, random-write targets, vertex lights, the two halves of a
// static batch, and the skinned renderer's bones, settings and baking.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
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
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Two empty passes: valid pass numbers are 0 and 1, and drawing with every pass gives a count of
// 2.
const char kTwoPasses[] = "Shader \"TwoPasses\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                          "SubShader { Pass { } Pass { } } }";
// The name inside the text is the one the copy blit looks for, so it has to stay as it is.
const char kBlitCopy[] = "Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                         "SubShader { Pass { ZTest Always } } }";

// Runs the graphics bindings against a device that records its calls as text, so a test can read
// what a script made the renderer do. The capabilities, global keywords and script pass are
// process-wide; they are saved on entry and restored on exit.
class GraphicsBindingsTest : public BindingCallTest
{
protected:
    // The capabilities are copied in the initialiser list, before the body starts to change them.
    // Derived fixtures pass another class of C# methods to call.
    explicit GraphicsBindingsTest(const char* callClass = "GraphicsCalls")
        : BindingCallTest(callClass), m_SavedCaps(gGraphicsCaps)
    {
        // Fixed values give each test the same starting point. Single tests switch some of them
        // later without restoring them, as the destructor copies the whole structure back.
        gGraphicsCaps.hasFixedFunction = true;
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRT = 2;
        gGraphicsCaps.hasInstancing = false;
        gGraphicsCaps.hasComputeShader = false;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        // The recording device goes in before the render buffer manager and the shader library are
        // set up; the destructor takes them down in the opposite order.
        m_Scope.reset(new ScopedGfxDevice(&m_Device));
        InitializeRenderBufferManager();
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        // With the mapper in the manager context, a shader added by MakeMaterial can be found by
        // its name.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_SavedPassShader = gScriptPassShader;
        m_SavedPassChannels = gScriptPassChannels;
        // Starts with no script pass set, the state in which an immediate draw has to be refused.
        gScriptPassShader = 0;
        gScriptPassChannels = nullptr;
        // Notes which materials, shaders, meshes and render textures exist already. The destructor
        // compares against this list and destroys just those that the test added.
        for (int classID : { int(CLASS_Material), int(CLASS_Shader), int(CLASS_Mesh), int(CLASS_RenderTexture) })
            Object::FindAllDerivedObjects(classID, &m_ObjectsBefore, true);
        // The destructor searches this list with binary_search, which needs it sorted.
        std::sort(m_ObjectsBefore.begin(), m_ObjectsBefore.end());
    }
    ~GraphicsBindingsTest() override
    {
        // The active target and the queued renderers refer to textures, meshes and materials
        // destroyed below, so they are let go first.
        RenderTexture::SetActive(nullptr);
        ClearIntermediateRenderers(GetScene().GetIntermediateRenderers());
        ImageFilters::CleanupBlitCopyMaterial();
        world.DestroyAll();
        // What the scripts and the tests made goes before the device it was prepared on.
        std::vector<int> now;
        for (int classID : { int(CLASS_Material), int(CLASS_Shader), int(CLASS_Mesh), int(CLASS_RenderTexture) })
            Object::FindAllDerivedObjects(classID, &now, true);
        // An ID may have stopped resolving since the list was taken, so it is looked up again
        // before use. The default shader is skipped here and destroyed on its own afterwards, once
        // the materials and other shaders are gone.
        for (int id : now)
            if (!std::binary_search(m_ObjectsBefore.begin(), m_ObjectsBefore.end(), id) && Object::IDToPointer(id) != nullptr &&
                Object::IDToPointer(id) != GetDefaultShader())
                DestroySingleObject(Object::IDToPointer(id));
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        // The context entry is cleared before the mapper is destroyed, so that it does not point
        // at a dead object.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        Prismel::SetReferencedShaderLookup(nullptr);
        GetRenderBufferManager().Cleanup();
        // The device is taken out of use after the objects and the buffer manager that used it are
        // gone. The capabilities that described it are restored next.
        m_Scope.reset();
        gGraphicsCaps = m_SavedCaps;
        GetGlobalShaderKeywordSet() = m_SavedKeywords;
        gScriptPassShader = m_SavedPassShader;
        gScriptPassChannels = m_SavedPassChannels;
    }

    // Builds a shader from text and a material on it. With registered set, the shader can also be
    // found by its name. Neither is tracked here, because the destructor finds both by comparing
    // object lists.
    Material* MakeMaterial(const char* shaderText, const char* name, bool registered = false)
    {
        Shader* shader = CreateShaderFromText(shaderText, 0);
        if (registered)
            m_Mapper->AddShader(shader, shader->GetName());
        Material* material = Material::CreateMaterial(*shader, 0);
        material->SetName(name);
        return material;
    }
    // Has the script build a mesh of three vertices and returns the native object. The address of
    // the parameter is passed, which is valid for the length of the call.
    Mesh* Triangle(float x)
    {
        Mesh* mesh = ScriptingObjectToObject<Mesh>(Invoke("Triangle", Args(x)));
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }
    // The sizes are copied to 32-bit integers because a C# int is read as four bytes at the
    // address given.
    RenderTexture* Target(int width, int height)
    {
        int32_t w = width, h = height;
        void* arguments[] = { &w, &h };
        RenderTexture* texture = ScriptingObjectToObject<RenderTexture>(Invoke("MakeTarget", arguments));
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    // The script returns a boxed structure; it is copied out of the box, so the result does not
    // depend on the managed object. If nothing came back the ID is -1, which differs from the 0
    // that stands for the screen.
    ScriptingRenderBuffer Buffer(const char* name)
    {
        MonoObject* boxed = Invoke(name, nullptr);
        return boxed != nullptr ? *static_cast<ScriptingRenderBuffer*>(mono_object_unbox(boxed)) : ScriptingRenderBuffer{ -1, nullptr };
    }
    // Returns the fixture's one-slot array with the address of the value. The value must stay
    // alive until the call is made, and the next use overwrites the slot, so two results cannot be
    // held at once.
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
    // Makes a managed array with the given element class and fills it in order. The wrappers are
    // not checked, so a test can include a dead one or one that names an object of another type.
    MonoArray* ObjectArray(const char* className, std::initializer_list<MonoObject*> wrappers)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), world.manager->FindClass(className, "VornaEngine"), wrappers.size());
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        size_t i = 0;
        for (MonoObject* wrapper : wrappers)
            StoreScriptingArrayReference(array, &elements[i++], wrapper);
        return array;
    }

    // Declared before m_Scope, which is given its address, so it is built first and destroyed
    // last.
    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    ScriptMapper* m_Mapper = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    // This default initialiser runs before the constructor body and takes a copy, so it holds the
    // keywords as they were before the test's shaders.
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
    // A count of 0 or 5 is refused and 4 is accepted. A screen buffer paired with a texture buffer
    // is refused from either side, with a message naming the side that is the screen.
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
        // Each case starts from a target other than the one it asks for. A refusal then shows as
        // "current" still active and a success as "color".
        RenderTexture::SetActive(current);
        // Cleared after SetActive, so that binding the starting target is not counted as the
        // script's doing.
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
            // rfind with position 0 tests for a prefix, for example "SetRenderTargets(4, " for
            // four colour surfaces.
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
    // The screen reads back as ID 0 with a null buffer pointer.
    EXPECT_EQ(onScreen.m_RenderTextureInstanceID, 0);
    EXPECT_EQ(onScreen.m_BufferPtr, nullptr);
    EXPECT_EQ(Call1("SetTarget", Wrap(color)), "done");
    const ScriptingRenderBuffer active = Buffer("ActiveColor");
    // For a texture, the ID names the texture and the pointers are its own colour and depth
    // surfaces.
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
                // The null mesh gets this message and not an exception, so the pass is checked
                // before the mesh.
                EXPECT_TRUE(log.Contains("DrawMesh requires material.SetPass before!")) << log.Text();
            }
    // After a pass, a missing mesh raises; a mesh is drawn at (1, 2, 3) and the world matrix comes back.
    Material* material = MakeMaterial(kTwoPasses, "M");
    // A copy, because GetWorldMatrix gives a pointer into the device and the draw changes what it
    // points to.
    const Matrix4x4f before(m_Device.GetWorldMatrix());
    EXPECT_EQ(Call2Objects("PassAndDraw", Wrap(material), nullptr), "True NullReferenceException:");
    // Drops the calls of the raising attempt, so the counts below belong to the successful draw.
    m_Device.ClearCalls();
    EXPECT_EQ(Call2Objects("PassAndDraw", Wrap(material), Wrap(mesh)), "True done");
    bool placed = false;
    // The device writes the matrix as text with the translation last, so a mesh placed at (1, 2,
    // 3) ends in "1 2 3 1".
    for (const std::string& line : m_Device.CallsNamed("SetWorldMatrix"))
        placed |= line.find(" 1 2 3 1])") != std::string::npos;
    EXPECT_TRUE(placed) << testing::PrintToString(m_Device.calls);
    // The mesh's buffer was asked for: the draw reached the mesh.
    EXPECT_EQ(Count("CreateVBO"), 1u);
    // Compared byte for byte: the draw must leave the world matrix exactly as it found it.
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
    // Each round queues one mesh without a camera, which goes to the scene, and one with it. Two
    // rounds put two in each queue.
    for (mono_byte withMatrix : { mono_byte(0), mono_byte(1) })
    {
        void* arguments[] = { Wrap(mesh), Wrap(material), nullptr, block, &withMatrix };
        EXPECT_EQ(Call("Queue", arguments), "done");
        void* onCamera[] = { Wrap(mesh), Wrap(material), Wrap(camera), nullptr, &withMatrix };
        EXPECT_EQ(Call("Queue", onCamera), "done");
    }
    const IntermediateRenderers& scene = GetScene().GetIntermediateRenderers();
    const IntermediateRenderers& own = camera->GetIntermediateRenderers();
    // The sizes are asserted because both lists are indexed below.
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
    // The property block was passed with the scene's meshes and null with the camera's, and each
    // renderer shows what its own call gave.
    EXPECT_NE(scene[0]->GetCustomProperties(), nullptr);
    EXPECT_EQ(own[0]->GetCustomProperties(), nullptr);
    // The fixture's destructor empties the scene's queue but not this one, so it is emptied here
    // while its mesh and material still exist.
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
}

TEST_F(GraphicsBindingsTest, BlitsDrawTheMaterialsPassesOverTheTarget)
{
    Material* material = MakeMaterial(kTwoPasses, "M");
    RenderTexture* dest = Target(32, 32);
    RenderTexture* source = Target(8, 8);
    struct Case { Material* material; int pass; const char* log; size_t quads; };
    // On a material with two passes, -1 draws both and 1 draws the second alone. 2 is one past the
    // end and -3 is no pass either, so both are refused.
    const Case cases[] = {
        { nullptr, 0, "Graphics.Blit: material is null", 0 },
        { material, 2, "Invalid pass number for Graphics.Blit", 0 },
        { material, -3, "Invalid pass number for Graphics.Blit", 0 },
        { material, -1, nullptr, 2 },
        { material, 1, nullptr, 1 },
    };
    for (const Case& c : cases)
    {
        // Starts from the screen, so an active "dest" afterwards can come only from the blit.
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
        // The target is switched even when the pass number is refused. A missing material is
        // caught earlier and leaves the target alone.
        EXPECT_EQ(RenderTexture::GetActive(), c.material != nullptr ? dest : nullptr) << c.pass;
    }
    // The blit hands the source to the material under this name, and the material still holds it
    // afterwards.
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), source);
    // The copy blit draws nothing until "Hidden/BlitCopy" is there, then draws its pass to the screen.
    int32_t copy = -2;
    void* copyArguments[] = { Wrap(source), nullptr, nullptr, &copy };
    m_Device.ClearCalls();
    EXPECT_EQ(Call("Blit", copyArguments), "done");
    EXPECT_EQ(Count("ImmediateBegin"), 0u);
    // Registered this time, so the copy blit can find the shader by name.
    MakeMaterial(kBlitCopy, "Copy", true);
    // With another target active first, the null found below shows that the blit itself switched
    // to the screen.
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
    // One quad for each of the two passes, however many offsets there are.
    EXPECT_EQ(Count("ImmediateBegin"), 2u);
    const ColorRGBAf offsets = material->GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_EQ(offsets.r, 1.0f);
    EXPECT_EQ(offsets.g, 2.0f);
}

// Graphics.DrawTexture through DrawGUITexture into the recording dynamic buffer: the snapped
// rectangle with the source rectangle's texture coordinates (v = source.y at the rectangle's
// y + height edge), the nine-slice quad once a border is set, every pass of the material, the GUI
// texture material when there is none, and the null-texture message.
class DrawTextureBindingsTest : public GraphicsBindingsTest
{
protected:
    // The base class has already put the recording device in place, and the dynamic buffer is
    // built on it. A GUI texture material kept from earlier is dropped, so the tests start without
    // one.
    DrawTextureBindingsTest() : m_VBO(&m_Device)
    {
        m_Device.dynamicVBOOverride = &m_VBO;
        CleanupGUITextureShader();
    }
    // Runs before the base destructor, so the kept material goes while the device and shaders are
    // still there. The override is cleared because m_VBO is destroyed right after this body.
    ~DrawTextureBindingsTest() override
    {
        CleanupGUITextureShader();
        m_Device.dynamicVBOOverride = nullptr;
    }
    // Mirrors the bytes of a recorded vertex: position 12, colour 4, texture coordinate 8,
    // together 24. A change in the order or size of these fields would make Vertices() misread the
    // buffer.
    struct GUIVertex
    {
        Vector3f position;
        UInt8 color[4];
        Vector2f uv;
    };
    // The number of vertices is the recorded byte count divided by the structure's size: 96 bytes
    // give 4 vertices.
    std::vector<GUIVertex> Vertices() const
    {
        std::vector<GUIVertex> v(m_VBO.vertices.size() / sizeof(GUIVertex));
        std::memcpy(v.data(), m_VBO.vertices.data(), v.size() * sizeof(GUIVertex));
        return v;
    }
    // The texture's ID joins the world's list, because the base destructor's comparison covers
    // materials, shaders, meshes and render textures but not this class.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, 0, 1));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    // Empties the recorder first, so the vertices, indices and calls read afterwards belong to
    // this draw alone. The grant flag is not reset; a test that changes it has to set it back.
    std::string Draw(Texture* texture, Material* material, int border, bool tinted)
    {
        m_VBO.calls.clear();
        m_VBO.vertices.clear();
        m_VBO.indices.clear();
        void* arguments[] = { Wrap(texture), Wrap(material), &border, &tinted };
        return Call("DrawTexture", arguments);
    }
    // Each pass of the material draws the chunk once, so this is the number of passes drawn.
    size_t Draws() const { return size_t(std::count(m_VBO.calls.begin(), m_VBO.calls.end(), "DrawChunk()")); }

    RecordingDynamicVBO m_VBO;
};

TEST_F(DrawTextureBindingsTest, SnappedQuadOrNineSliceDrawnThroughEveryPass)
{
    Material* material = MakeMaterial(kTwoPasses, "M");
    Texture2D* texture = MakeTexture(64, 64);
    {
        LogCapture log;
        EXPECT_EQ(Draw(nullptr, material, 0, true), "done");
        EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null")) << log.Text();
        EXPECT_TRUE(m_VBO.calls.empty());
    }
    // (10.4, 20.6, 100, 50) snaps to x 10..110 and y 21..71; the source's middle half across.
    EXPECT_EQ(Draw(texture, material, 0, true), "done");
    std::vector<GUIVertex> quad = Vertices();
    ASSERT_EQ(quad.size(), 4u);
    // One row per vertex: x, y, u, v. 10.4 snaps to 10 and 20.6 to 21, and adding the size 100 x
    // 50 gives the far edges 110 and 71.
    const float expected[4][4] = { { 10, 71, 0.25f, 0 }, { 110, 71, 0.75f, 0 }, { 10, 21, 0.25f, 1 }, { 110, 21, 0.75f, 1 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad[i].position, Vector3f(expected[i][0], expected[i][1], 0)) << i;
        EXPECT_EQ(quad[i].uv, Vector2f(expected[i][2], expected[i][3])) << i;
        EXPECT_EQ(std::vector<int>(quad[i].color, quad[i].color + 4), (std::vector<int>{ 255, 128, 0, 255 })) << i;
    }
    // Two triangles that share the edge between vertices 1 and 2.
    EXPECT_EQ(m_VBO.indices, (std::vector<UInt16>{ 0, 2, 1, 1, 2, 3 }));
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(material->GetProperties().GetTexEnv(FastPropertyName("_MainTex"))->GetTextureID(), texture->GetTextureID());

    // Borders of 8 pixels on the 64-pixel texture: the corner cells keep 8 x 8 pixels and 1/8 of
    // the texture (from the source's edges), the middle stretches.
    EXPECT_EQ(Draw(texture, material, 8, true), "done");
    std::vector<GUIVertex> grid = Vertices();
    // Four columns by four rows are 16 vertices; nine cells of two triangles are 9 x 6 = 54
    // indices.
    ASSERT_EQ(grid.size(), 16u);
    ASSERT_EQ(m_VBO.indices.size(), 54u);
    // The border moves each edge inwards by 8: x becomes 10 + 8 = 18 and 110 - 8 = 102, y becomes
    // 71 - 8 = 63 and 21 + 8 = 29.
    const float xs[4] = { 10, 18, 102, 110 }, ys[4] = { 71, 63, 29, 21 };
    // 8 of 64 pixels are 0.125 of the texture, taken from the source's edges: 0.25 + 0.125 = 0.375
    // and 0.75 - 0.125 = 0.625.
    const float us[4] = { 0.25f, 0.375f, 0.625f, 0.75f }, ts[4] = { 0, 0.125f, 0.875f, 1 };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUIVertex& v = grid[size_t(row * 4 + column)];
            EXPECT_EQ(v.position, Vector3f(xs[column], ys[row], 0)) << row << " " << column;
            EXPECT_EQ(v.uv, Vector2f(us[column], ts[row])) << row << " " << column;
        }
    // Every cell is two triangles of its own corners: (c, c + 4, c + 1) and (c + 1, c + 4, c + 5).
    for (int cell = 0; cell < 9; ++cell)
    {
        // The cell's first corner in a grid four vertices wide. Cell 5 is row 1, column 2, so c =
        // 1 * 4 + 2 = 6 and its triangles are (6, 10, 7) and (7, 10, 11).
        const UInt16 c = UInt16((cell / 3) * 4 + cell % 3);
        const std::vector<UInt16> want = { c, UInt16(c + 4), UInt16(c + 1), UInt16(c + 1), UInt16(c + 4), UInt16(c + 5) };
        EXPECT_EQ(std::vector<UInt16>(m_VBO.indices.begin() + cell * 6, m_VBO.indices.begin() + cell * 6 + 6), want) << cell;
    }
    // The nine cells share one chunk, so the count is still one draw per pass.
    EXPECT_EQ(Draws(), 2u);

    // A buffer that refuses the chunk draws nothing.
    m_VBO.grant = false;
    // The script is not told of the refusal: the call answers as usual.
    EXPECT_EQ(Draw(texture, material, 0, true), "done");
    EXPECT_EQ(Draws(), 0u);
    m_VBO.grant = true;

    // A device that wants b, g, r, a vertex colours gets them.
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    EXPECT_EQ(Draw(texture, material, 0, true), "done");
    const std::vector<GUIVertex> swizzled = Vertices();
    ASSERT_EQ(swizzled.size(), 4u);
    // The tint 255, 128, 0, 255 with red and blue exchanged; green and alpha keep their places.
    EXPECT_EQ(std::vector<int>(swizzled[0].color, swizzled[0].color + 4), (std::vector<int>{ 0, 128, 255, 255 }));
}

// A 100 x 60 texture padded to 128 x 64 on a device without non-power-of-two textures is
// sampled over its data: its scale-offset becomes (100 / 128, 60 / 64, 0, 0); with such textures
// (or a power-of-two size) it is the uv scale with no offset.
TEST_F(DrawTextureBindingsTest, APaddedTextureIsSampledOverItsDataOnly)
{
    Material* material = MakeMaterial(kTwoPasses, "M");
    struct Case { int npot, width, height; float st[4]; };
    const Case cases[] = {
        { 0, 100, 60, { 0.78125f, 0.9375f, 0, 0 } },
        { 1, 100, 60, { 1, 1, 0, 0 } },
        { 0, 64, 32, { 1, 1, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        // Set before the texture is made, so that it is created under the capability being tested.
        gGraphicsCaps.npot = c.npot;
        Texture2D* texture = MakeTexture(c.width, c.height);
        // The material's own scale and offset give way to the texture's.
        material->GetProperties().SetTextureScale(FastPropertyName("_MainTex"), 3, 3);
        EXPECT_EQ(Draw(texture, material, 0, true), "done");
        const Prismel::PropertyValueSheet::TexEnvRecord* record =
            material->GetProperties().FindTexEnvRecord(FastPropertyName("_MainTex").index);
        // Both pointers are asserted because the next check reads four floats through them.
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->scaleOffset, nullptr);
        EXPECT_EQ(std::vector<float>(record->scaleOffset, record->scaleOffset + 4), std::vector<float>(c.st, c.st + 4))
            << c.npot << " " << c.width << " x " << c.height << " on " << texture->GetGLWidth() << " x " << texture->GetGLHeight();
        EXPECT_EQ(record->texEnv->GetTextureID(), texture->GetUnscaledTextureID());
        EXPECT_EQ(Draws(), 2u);
    }
}

TEST_F(DrawTextureBindingsTest, WithoutAMaterialTheGUITextureMaterialDraws)
{
    Texture2D* texture = MakeTexture(16, 8);
    // Without the built-in shader the quad is written and nothing drawn.
    EXPECT_EQ(Draw(texture, nullptr, 0, false), "done");
    EXPECT_EQ(Vertices().size(), 4u);
    EXPECT_EQ(Draws(), 0u);

    // Built-in resources take their instance IDs from the persistent manager's file mapping.
    PlayerPersistentManager persistence(2);
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    Shader* shader = nullptr;
    for (const BuiltinResourceManager::Resource& resource : builtins.GetResources())
        if (std::string(resource.name) == "Internal-GUITexture.shader")
        {
            ASSERT_NE(resource.instanceID, 0);
            // Produced under the ID reserved for the resource, so a request for that built-in
            // shader finds this object.
            shader = static_cast<Shader*>(Object::Produce(CLASS_Shader, resource.instanceID));
            shader->Reset();
            shader->SetScriptDontDirty(EngineString("Shader \"Hidden/Internal-GUITexture\" { Properties { _MainTex "
                                                    "(\"Texture\", 2D) = \"white\" {} } SubShader { Pass { } } }"));
            shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
    // Fails if the resource list has no entry of that name, in which case the loop made nothing.
    ASSERT_NE(shader, nullptr);
    // The short form: the whole texture, no borders, the 0.5 grey tint.
    EXPECT_EQ(Draw(texture, nullptr, 0, false), "done");
    std::vector<GUIVertex> quad = Vertices();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(quad[0].uv, Vector2f(0, 0));
    EXPECT_EQ(quad[3].uv, Vector2f(1, 1));
    // A tint of 0.5 is stored as 128 in all four channels, alpha included.
    EXPECT_EQ(std::vector<int>(quad[0].color, quad[0].color + 4), (std::vector<int>{ 128, 128, 128, 128 }));
    EXPECT_EQ(Draws(), 1u);
    // Returns the material that the draw above used, as its texture shows. Asking once more gives
    // the same pointer, so it is made once and kept.
    Material* kept = InitializeGUITextureShader();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetShader(), shader);
    EXPECT_EQ(kept->GetHideFlags(), 13);
    EXPECT_EQ(kept->GetProperties().GetTexEnv(FastPropertyName("_MainTex"))->GetTextureID(), texture->GetTextureID());
    EXPECT_EQ(InitializeGUITextureShader(), kept);
    // The material is dropped before the shader it uses is destroyed.
    CleanupGUITextureShader();
    DestroySingleObject(shader);
}

TEST_F(GraphicsBindingsTest, ProceduralDrawsNeedTheDevicesFeatures)
{
    struct Case { bool instancing, compute; int instances; bool indirect; const char* log; size_t draws; };
    // One instance needs no feature, two need instancing, and an indirect draw needs compute
    // support. With that support granted, the last case gets further and fails on its buffer
    // instead.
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
        // Either kind of draw counts, so a refused case must have made neither.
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
    // Wrapped while the light is alive and destroyed afterwards, which leaves a wrapper whose
    // object no longer resolves.
    MonoObject* dead = Wrap(lights[1]);
    DestroyObjectImmediate(lights[1]);
    // The second is destroyed; a wrapper naming a game object where a light is expected is none.
    MonoArray* array = ObjectArray("Light", { Wrap(lights[0]), dead, Wrap(lights[2]),
                                              WrapperOfID("Light", lights[0]->GetGameObject().GetInstanceID()) });
    m_Device.ClearCalls();
    EXPECT_EQ(Call1("VertexLights", reinterpret_cast<MonoObject*>(array)), "done");
    const std::vector<std::string> set = m_Device.CallsNamed("SetLight");
    // Four entries, two usable lights. They are numbered without gaps: the third entry becomes
    // light 1, not light 2.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].rfind("SetLight(0, ", 0), 0u);
    EXPECT_EQ(set[1].rfind("SetLight(1, ", 0), 0u);
    // The lights from 2 upwards are switched off, so none from an earlier setup stays on.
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
    // The last bar is searched for because the text before it contains another one. What follows
    // it is the ID of the combined mesh.
    const size_t bar = result.rfind('|');
    ASSERT_NE(bar, std::string::npos) << result;
    EXPECT_EQ(result.substr(0, bar), "Batch 6 10|2 False");
    Mesh* combined = CheckedPPtrCast<Mesh>(std::atoi(result.c_str() + bar + 1));
    ASSERT_NE(combined, nullptr);
    // The second sub-mesh starts after the three vertices of the first triangle.
    EXPECT_EQ(combined->GetSubMesh(1).firstVertex, 3u);
    EXPECT_EQ(Call("BatchIntoNull", nullptr), "NullReferenceException:");
}

// StaticBatchingUtility.Combine under a root: both meshes in one combined mesh in the root's
// space, one sub-mesh each, the renderers drawing theirs (a second slot its mesh's last one)
// placed by the root; the filter without a mesh and, the second time, the batched renderers are
// left alone.
TEST_F(GraphicsBindingsTest, CombineBatchesTheMeshRenderersUnderARoot)
{
    Material* material = MakeMaterial(kTwoPasses, "M");
    void* arguments[] = { Wrap(material) };
    const std::string result = Call("CombineUnderRoot", arguments);
    // The two instance IDs in front of the bar vary between runs, so they are parsed separately
    // and just the rest is compared as text.
    const size_t bar = result.find('|');
    ASSERT_NE(bar, std::string::npos) << result;
    EXPECT_EQ(result.substr(bar + 1), "Combined Mesh (root: Root) 6 2 False True True True True True True");
    int combinedID = 0, rendererID = 0;
    ASSERT_EQ(std::sscanf(result.c_str(), "%d %d", &combinedID, &rendererID), 2) << result;
    Mesh* combined = CheckedPPtrCast<Mesh>(combinedID);
    Renderer* b = CheckedPPtrCast<Renderer>(rendererID);
    ASSERT_NE(combined, nullptr);
    ASSERT_NE(b, nullptr);
    // The vertex data went to the device (unreadable); in the root's space A's triangle spans
    // (1, 0)..(2, 1) and B's (0, 2)..(1, 3).
    EXPECT_EQ(combined->GetBounds().GetCenter(), Vector3f(1, 1.5f, 0));
    EXPECT_EQ(combined->GetBounds().GetExtent(), Vector3f(1, 1.5f, 0));
    EXPECT_EQ(combined->GetSubMesh(1).firstVertex, 3u);
    // Both material slots draw sub-mesh 1: the second slot has none of its own and repeats the
    // last one.
    EXPECT_EQ(b->GetSubsetIndex(0), 1);
    EXPECT_EQ(b->GetSubsetIndex(1), 1);
}

// Keeps the whole graphics setup and only changes the C# class to SkinnedCalls.
class SkinnedBindingsTest : public GraphicsBindingsTest
{
protected:
    SkinnedBindingsTest() : GraphicsBindingsTest("SkinnedCalls") {}
    // Adds a skinned renderer without a mesh or bones to a new game object; each test gives it
    // what it needs.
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
    // All three slots are kept: the real bone, null for the entry that names a mesh, and null for
    // the last. A bad entry does not shift the others.
    EXPECT_EQ(Call("Bones", bones), "3: " + std::to_string(bone->GetInstanceID()) + " null null|0");
    void* settings[] = { Wrap(renderer), Wrap(bone), Wrap(mesh) };
    EXPECT_EQ(Call("Settings", settings), std::to_string(bone->GetInstanceID()) + " null -7 True True 2 4 False");
    // Assigning the bounds from the script also settles them, so they are not marked for
    // recalculation.
    EXPECT_FALSE(renderer->GetDirtyAABB());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    // The target is checked before the renderer; a renderer without a mesh leaves it unchanged.
    EXPECT_EQ(Call2Objects("Bake", WrapperOfID("SkinnedMeshRenderer", 0), nullptr), "NullReferenceException:");
    EXPECT_EQ(Call2Objects("Bake", WrapperOfID("SkinnedMeshRenderer", 0), Wrap(mesh)), "NullReferenceException:");
    // Takes the mesh away so that the bake has nothing to write.
    renderer->SetMesh(PPtr<Mesh>());
    Mesh* target = Triangle(0);
    // The target still answers as the plain triangle it was built as.
    EXPECT_EQ(Call2Objects("Bake", Wrap(renderer), Wrap(target)), "3 1");
}
}  // namespace
