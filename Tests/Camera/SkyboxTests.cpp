// The sky: the infinite projection and the scaled cube around the camera, six passes drawing one
// face each from the dynamic buffer, other pass counts drawing the whole cube per pass in
// immediate mode with cube directions, the matrices restored, and the camera's choice of sky
// material between its Skybox component and the render settings.
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// Hands out one 20-byte-per-vertex chunk at a time and records each drawn chunk with the
// device's world and projection matrices at the draw; refuses the chunks listed in refuse.
class SkyRecordingVBO : public DynamicVBO
{
public:
    explicit SkyRecordingVBO(GfxDevice& device) : m_Device(device) {}
    bool GetChunk(UInt32 channels, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode, void** outVB,
                  void** outIB) override
    {
        // Numbered from 0 and counted even when refused, so with one request per face the numbers
        // in refuse are face numbers.
        const int request = requests++;
        chunkChannels = channels;
        chunkMode = mode;
        if (std::find(refuse.begin(), refuse.end(), request) != refuse.end())
            return false;
        // Five floats make the 20 bytes of a vertex: x, y, z, u, v. The caller writes straight
        // into this vector, so its pointer is good only until the next request.
        m_Pending.assign(maxVertices * 5, 0.0f);
        *outVB = m_Pending.data();
        *outIB = nullptr;
        (void)maxIndices;
        return true;
    }
    // Cuts the chunk down to the vertices actually written, so a recorded draw holds no unused
    // tail. The index count is ignored, as no index buffer is handed out.
    void ReleaseChunk(UInt32 vertices, UInt32) override { m_Pending.resize(vertices * 5); }
    void DrawChunk(const ShaderChannelBindings&) override
    {
        // The chunk and matrices are copied here because the next request reuses the buffer and
        // RenderSkybox puts the matrices back before a test can look at them.
        draws.push_back(m_Pending);
        worlds.push_back(Matrix4x4f(m_Device.GetWorldMatrix()));
        projections.push_back(Matrix4x4f(m_Device.GetProjectionMatrix()));
        colours.push_back(lastColour);
    }
    std::vector<std::vector<float> > draws;
    std::vector<Matrix4x4f> worlds, projections;
    std::vector<std::string> colours;
    std::string lastColour;
    std::vector<int> refuse;
    int requests = 0;
    UInt32 chunkChannels = 0;
    DynamicVBORenderMode chunkMode = kDrawIndexedTriangles;

private:
    GfxDevice& m_Device;
    std::vector<float> m_Pending;
};

// A shader of n passes, pass p colouring with red p / 8.
std::string PassesShader(int n)
{
    // For n = 2 the shader is named Test/Sky2 and its passes have Color (0.0, 0, 0, 1) and Color
    // (1.0, 0, 0, 1): the red value written is the pass number itself.
    std::string text = "Shader \"Test/Sky" + std::to_string(n) + "\" { SubShader { ";
    for (int p = 0; p < n; ++p)
        text += "Pass { Color (" + std::to_string(p) + ".0, 0, 0, 1) } ";
    return text + "} }";
}

UInt32 Bits(float f)
{
    // Copies the bit pattern, so a float can be compared exactly, down to its last bit.
    UInt32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
}  // namespace

class SkyboxTest : public CameraTest
{
protected:
    SkyboxTest() : scope(&device), vbo(device)
    {
        // Makes the device hand out this buffer, so chunks drawn through it land in vbo.draws.
        device.dynamicVBOOverride = &vbo;
        camera = MakeCamera();
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        // Three different coordinates, so a swapped axis would show in the translation checks.
        camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    }
    ~SkyboxTest() override
    {
        // vbo is declared after the device and so is destroyed before it; clearing the pointer
        // keeps the device from holding a destroyed buffer.
        device.dynamicVBOOverride = nullptr;
        for (Object* o : objects)
            DestroySingleObject(o);
    }
    // Adds two entries to objects, the material and then its shader, and they are destroyed in
    // that order. A test that deletes the material itself must drop both.
    Material* MakeSkyMaterial(int passes)
    {
        Material* material = Material::CreateMaterialFromShaderText(PassesShader(passes).c_str(), 0);
        objects.push_back(material);
        objects.push_back(material->GetShader());
        return material;
    }
    // The device's three matrices.
    std::vector<float> Matrices() const
    {
        // 48 floats in the order world, view, projection, so one comparison covers all three
        // matrices.
        std::vector<float> m(device.GetWorldMatrix(), device.GetWorldMatrix() + 16);
        m.insert(m.end(), device.GetViewMatrix(), device.GetViewMatrix() + 16);
        m.insert(m.end(), device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16);
        return m;
    }
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    SkyRecordingVBO vbo;
    Camera* camera = nullptr;
    std::vector<Object*> objects;
};

TEST_F(SkyboxTest, SixPassesDrawOneFacePerPassAroundTheCameraAtInfinity)
{
    Material* sky = MakeSkyMaterial(6);
    // Neither this matrix nor the world matrix below is the identity, so a sky that merely reset
    // them to identity would fail the comparison.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    device.SetViewMatrix(view);
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    device.SetWorldMatrix(world);
    const std::vector<float> before = Matrices();
    device.ClearCalls();
    Skybox::RenderSkybox(sky, *camera);
    EXPECT_EQ(before, Matrices()) << "view, world and projection as they were";

    ASSERT_EQ(6u, vbo.draws.size());
    // The value 9 sets bits 0 and 3, one for each channel named in the message.
    EXPECT_EQ(9u, vbo.chunkChannels) << "position and the first texture coordinate";
    EXPECT_EQ(kDrawQuads, vbo.chunkMode);
    // Face f's four vertices: the first face is +z, the fourth -x.
    EXPECT_EQ((std::vector<float>{-1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, -1, 1, 1, 0, -1, -1, 1, 0, 0}), vbo.draws[0]);
    // Read in fives: the first vertex is (-1, 1, -1) with texture coordinate (0, 1). All four have
    // x = -1, which makes this the -x face.
    EXPECT_EQ((std::vector<float>{-1, 1, -1, 0, 1, -1, 1, 1, 1, 1, -1, -1, 1, 1, 0, -1, -1, -1, 0, 0}), vbo.draws[3]);
    // All four vertices have y = -1, so the last face is the one below the camera.
    EXPECT_EQ((std::vector<float>{-1, -1, 1, 0, 1, 1, -1, 1, 1, 1, 1, -1, -1, 1, 0, -1, -1, -1, 0, 0}), vbo.draws[5]);
    // Each face drawn after its own pass set its colour.
    const std::vector<std::string> colours = device.CallsNamed("SetColor");
    ASSERT_EQ(6u, colours.size());
    for (int f = 0; f < 6; ++f)
        EXPECT_NE(std::string::npos, colours[size_t(f)].find(std::to_string(f))) << colours[size_t(f)];

    // The recorded matrix scales by 10000 and moves the cube to the camera at (1, 2, 3). Nothing
    // of the scale 2 set on the device above remains in it.
    const Matrix4x4f& w = vbo.worlds[0];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(10000.0f, w.Get(i, i));
    EXPECT_EQ(1.0f, w.Get(0, 3));
    EXPECT_EQ(2.0f, w.Get(1, 3));
    EXPECT_EQ(3.0f, w.Get(2, 3));
    const Matrix4x4f& p = vbo.projections[0];
    Matrix4x4f expected;
    // 0.003 is a hundredth of the camera's near distance of 0.3. Only the x and y scales are
    // compared with this matrix; the depth terms are checked on their own.
    camera->CalculateProjectionMatrix(0.003f, expected);
    // These are the bits of the float nearest to -0.999999. With an infinite far plane the usual
    // depth terms tend to -1 and -2 * near; both are kept one millionth short of that here.
    EXPECT_EQ(0xBF7FFFEFu, Bits(p.Get(2, 2)));
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_FLOAT_EQ(-1.999999f * 0.003f, p.Get(2, 3));
    EXPECT_EQ(0.0f, p.Get(3, 3));
    EXPECT_EQ(expected.Get(0, 0), p.Get(0, 0));
    EXPECT_EQ(expected.Get(1, 1), p.Get(1, 1));

    // A refused chunk skips its face only.
    vbo.draws.clear();
    // The request count starts again from 0, so the 2 in refuse means face 2 of this second sky.
    vbo.requests = 0;
    vbo.refuse = {2};
    Skybox::RenderSkybox(sky, *camera);
    // Faces 0, 1, 3, 4 and 5 remain, so the third recorded draw is face 3.
    ASSERT_EQ(5u, vbo.draws.size());
    EXPECT_EQ((std::vector<float>{-1, 1, -1, 0, 1, -1, 1, 1, 1, 1, -1, -1, 1, 1, 0, -1, -1, -1, 0, 0}), vbo.draws[2])
        << "face 3 (-x) follows face 1";
}

TEST_F(SkyboxTest, OtherPassCountsDrawTheWholeCubePerPassWithCubeDirections)
{
    // Any count but six takes the immediate path, so the dynamic buffer must stay unused.
    for (int passes : {1, 2})
    {
        Material* sky = MakeSkyMaterial(passes);
        device.ClearCalls();
        vbo.draws.clear();
        Skybox::RenderSkybox(sky, *camera);
        EXPECT_TRUE(vbo.draws.empty());
        const std::vector<std::string> draws = device.CallsNamed("DrawImmediate");
        ASSERT_EQ(size_t(passes), draws.size()) << passes;
        // Six faces of four vertices make 24 for each pass.
        EXPECT_EQ("DrawImmediate(" + std::to_string(int(kPrimitiveQuads)) + ", 24)", draws[0]);
        const std::vector<std::string> coords = device.CallsNamed("ImmediateTexCoordAll");
        const std::vector<std::string> vertices = device.CallsNamed("ImmediateVertex");
        ASSERT_EQ(size_t(24 * passes), coords.size());
        ASSERT_EQ(coords.size(), vertices.size());
        // The two calls differ in name, so only the text from the bracket on is compared: the
        // arguments must be the same.
        for (size_t i = 0; i < coords.size(); ++i)
            EXPECT_EQ(coords[i].substr(coords[i].find('(')), vertices[i].substr(vertices[i].find('(')))
                << "the texture coordinate is the vertex's direction";
    }
    // An orthographic camera gets the identity with the infinite far plane (m33 stays 1).
    camera->SetOrthographic(true);
    Material* sky = MakeSkyMaterial(6);
    vbo.projections.clear();
    Skybox::RenderSkybox(sky, *camera);
    ASSERT_FALSE(vbo.projections.empty());
    EXPECT_EQ(1.0f, vbo.projections[0].Get(0, 0));
    EXPECT_EQ(1.0f, vbo.projections[0].Get(3, 3));
    // The -1 is the same as in the perspective case, while the x scale and m33 keep the identity's
    // 1.
    EXPECT_EQ(-1.0f, vbo.projections[0].Get(3, 2));
}

TEST_F(SkyboxTest, NoMaterialDrawsNothingAndKeepsTheMatrices)
{
    const std::vector<float> before = Matrices();
    device.ClearCalls();
    Skybox::RenderSkybox(nullptr, *camera);
    // Not a single device call is allowed, which also rules out setting the matrices and putting
    // them back.
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(before, Matrices());
}

TEST_F(SkyboxTest, TheCamerasSkyComesFromItsEnabledSkyboxElseTheRenderSettings)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    objects.push_back(settings);
    // The context keeps a plain pointer, so it is set to null at the end of the test, before the
    // fixture destroys the settings.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    Material* global = MakeSkyMaterial(1);
    Material* own = MakeSkyMaterial(6);
    settings->SetSkyboxMaterial(global);
    EXPECT_EQ(global, GetCameraSkyboxMaterial(*camera));

    Skybox* skybox = NewTestObject<Skybox>();
    EXPECT_TRUE(skybox->GetEnabled()) << "made enabled";
    camera->GetGameObject().AddComponentInternal(skybox);
    EXPECT_EQ(global, GetCameraSkyboxMaterial(*camera)) << "no material of its own";
    skybox->SetMaterial(own);
    EXPECT_EQ(own, GetCameraSkyboxMaterial(*camera));
    skybox->SetEnabled(false);
    EXPECT_EQ(global, GetCameraSkyboxMaterial(*camera)) << "a disabled Skybox is ignored";
    skybox->SetEnabled(true);
    Material* gone = MakeSkyMaterial(6);
    skybox->SetMaterial(gone);
    // The material is destroyed by hand below, so its two entries, the last ones in objects, are
    // dropped to keep the destructor from destroying them again.
    objects.pop_back();
    objects.pop_back();
    // Fetched first, because the material can't be asked for its shader once it is destroyed.
    Shader* goneShader = gone->GetShader();
    DestroySingleObject(gone);
    DestroySingleObject(goneShader);
    EXPECT_EQ(global, GetCameraSkyboxMaterial(*camera)) << "a deleted material falls back";

    // Through the installed seams, Camera::DrawSkybox draws the chosen material.
    const CameraRenderServices saved = GetCameraRenderServices();
    // Changes the process-wide camera services; the copy saved above is put back after the draw.
    InstallSkyboxRendering();
    skybox->SetMaterial(own);
    vbo.draws.clear();
    camera->DrawSkybox(false);
    // Six chunks identify the Skybox's own six-pass material. The one-pass material of the
    // settings would draw in immediate mode and leave no chunk.
    EXPECT_EQ(6u, vbo.draws.size());
    GetCameraRenderServices() = saved;
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);

    // Stored form: the behaviour's fields, then the material reference with flag 0x800.
    TypeTree tree;
    BuildObjectTree(*skybox, tree);
    EXPECT_EQ("Skybox", tree.m_Type);
    EXPECT_EQ("PPtr<Material>", FindField(tree, "m_CustomSkybox").m_Type);
    EXPECT_EQ(0x800, FindField(tree, "m_CustomSkybox").m_MetaFlag & 0x800);
    const ByteArray bytes = WriteObject(*skybox);
    Skybox* loaded = NewTestObject<Skybox>();
    objects.push_back(loaded);
    // The reader must consume exactly as many bytes as were written, so no field is missed or read
    // twice.
    EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
    EXPECT_EQ(own, loaded->GetMaterial());
}
