#pragma once
// A camera's whole render on the desktop OpenGL device (Mesa, surfaceless EGL) for the image-effect
// and pre-pass tests: the forward and pre-pass loops, light culling, image filters, temporary
// textures of the current camera and a script mapper for the built-in shaders; scenes of meshes
// with materials made from shader text, a camera into a 64 x 64 render texture, its frame read back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

class Camera;
class Material;
class Mesh;
class QualitySettings;
class RenderManager;
class RenderTexture;
class ScriptMapper;
class Shader;

class CameraPipelineGLTest : public testing::Test
{
protected:
    static const int kSize = 64;
    void SetUp() override;
    void TearDown() override;

    // Parsed and kept until the end of the case; null (with a failure) when it does not parse.
    Shader* MakeShader(const char* text);
    // Also found by name through the script mapper.
    Shader* AddMappedShader(const char* text);
    Material* MakeMaterial(const std::string& text);
    // A quad facing -z at z 0 over [x0, x1] x [y0, y1], normals towards the camera.
    Mesh* MakeQuadMesh(float x0, float y0, float x1, float y1);
    void MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& at, const Quaternionf& rotation);
    // An enabled camera at the origin looking along +z, clearing to the colour, into a new 64 x 64 target.
    Camera* MakeCamera(const ColorRGBAf& background, int depthFormat);
    // The target cleared to black (so that a pass that wrote nothing shows), the camera culled and
    // rendered; the target's RGBA bytes, bottom row first.
    std::vector<unsigned char> RenderAndRead(Camera& camera);

    GLTestDevice gl;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* previousGlobals = nullptr;
    RenderTextureServices savedTextureServices;
    MonoBehaviourHostServices savedHost;
    RenderManager* manager = nullptr;
    QualitySettings* quality = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderTexture* target = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};
