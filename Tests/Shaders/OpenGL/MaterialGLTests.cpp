// Materials on the desktop OpenGL device on Mesa (surfaceless EGL, no display needed): a
// full-screen quad mesh drawn through its shared buffer with the bindings Material::SetPass
// returns shows the pass's colour, also after the shaders were reloaded for a new window
// context; a shader that does not parse draws with the error shader.
// A failing case writes its frame as a PNG into the test's temporary folder and names it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/VBO.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"
#include "Tests/Utilities/TempDirectory.h"

namespace
{
const int kSize = 32;

void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterMeshClass();
}
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterClasses));

class MaterialGL : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gl.Device().SetProjectionMatrix(identity);
        gl.Device().SetViewMatrix(identity);
        gl.Device().SetWorldMatrix(identity);
        gGraphicsCaps.hasFixedFunction = true;
        // The player's defaults for texture properties nothing was assigned to.
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        mesh = CreateObjectFromCode<Mesh>();
        const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(corners, 4);
        ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kTopologyTriangles));
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        // Everything holding device objects goes while the device is still there.
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        Prismel::SetReferencedShaderLookup(nullptr);
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }

    // A material of a shader made from the text; both destroyed with the fixture.
    Material* MakeMaterial(const char* text)
    {
        Shader* shader = CreateShaderFromText(text, 0);
        if (shader == nullptr)
            return nullptr;
        objects.push_back(shader);
        Material* material = Material::CreateMaterial(*shader, 0);
        if (material != nullptr)
            objects.push_back(material);
        return material;
    }

    // Clears to black, draws the quad with the first pass of the active subshader of the
    // material and reads the frame back. A pixel more than 2 off the expected colour fails the
    // case and writes the frame to a PNG named in the failure.
    void ExpectQuadColour(const char* what, Material* material, const unsigned char expected[4])
    {
        ASSERT_NE(material, nullptr) << what;
        const float black[4] = {0, 0, 0, 0};
        gl.Device().Clear(kGfxClearAll, black, 1.0f, 0);
        const ShaderChannelBindings* bindings = material->SetPass(0, material->GetShader()->GetActiveSubShaderIndex());
        ASSERT_NE(bindings, nullptr) << what;
        VBO* vbo = mesh->GetSharedVBO(bindings->GetSourceMask());
        ASSERT_NE(vbo, nullptr) << what;
        vbo->DrawVBO(*bindings, 0, 6, kPrimitiveTriangles, 0, 4);

        std::vector<unsigned char> frame(size_t(kSize) * kSize * 4);
        gGL.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        // The quad covers the whole frame: every pixel shows the colour.
        int off = -1;
        for (int pixel = 0; pixel < kSize * kSize && off < 0; ++pixel)
            for (int i = 0; i < 4; ++i)
                if (std::abs(int(frame[size_t(pixel) * 4 + i]) - int(expected[i])) > 2)
                    off = pixel;
        if (off < 0)
            return;
        const std::string folder = MakeTempDirectory("material-gl");
        const std::string path = folder + "/" + what + ".png";
        // OpenGL reads the bottom row first, as the image writer stores rows.
        const ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, frame.data());
        const bool written = !folder.empty() && WritePNGFile(image, EngineString(path.c_str()));
        const unsigned char* got = &frame[size_t(off) * 4];
        ADD_FAILURE() << what << ": pixel (" << off % kSize << ", " << off / kSize << ") is (" << int(got[0]) << ", "
                      << int(got[1]) << ", " << int(got[2]) << ", " << int(got[3]) << "), expected (" << int(expected[0]) << ", "
                      << int(expected[1]) << ", " << int(expected[2]) << ", " << int(expected[3]) << "); frame "
                      << (written ? path : std::string("not written"));
    }

    GLTestDevice gl;
    Mesh* mesh = nullptr;
    std::vector<Object*> objects;
};
}

const char kRedText[] = "Shader \"GL/Red\" { SubShader { Pass { Cull Off "
                       "SetTexture [_Dummy] { ConstantColor (1, 0, 0, 1) combine constant } } } }";
const unsigned char kRed[4] = {255, 0, 0, 255};

TEST_F(MaterialGL, ConstantColourPassDrawsRedAndAShaderThatDoesNotParseDrawsMagenta)
{
    ExpectQuadColour("red", MakeMaterial(kRedText), kRed);

    // The closing brace of the shader is missing.
    LogCapture log;
    const unsigned char magenta[4] = {255, 0, 255, 255};
    Material* broken = MakeMaterial("Shader \"GL/Broken\" { SubShader { Pass { Cull Off } }");
    ExpectQuadColour("broken", broken, magenta);
    EXPECT_FALSE(broken->GetShader()->IsSupported());
    EXPECT_TRUE(log.Contains("Unsupported: GL/Broken")) << log.Text();
}

TEST_F(MaterialGL, MaterialsDrawAgainAfterTheShadersAreReloadedForANewWindowContext)
{
    Material* red = MakeMaterial(kRedText);
    ExpectQuadColour("before the reload", red, kRed);
    // As after a display change: the window context is replaced, then every shader parsed again.
    ReleaseWindowGraphicsContext();
    ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
    ReloadAllShaders();
    EXPECT_TRUE(red->GetShader()->IsSupported());
    ExpectQuadColour("after the reload", red, kRed);
}
