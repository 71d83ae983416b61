#pragma once
// A camera's whole render on the desktop OpenGL device (Mesa, surfaceless EGL) for the image-effect
// and pre-pass tests: the forward and pre-pass loops, light culling, image filters, temporary
// textures of the current camera and a script mapper for the built-in shaders; scenes of meshes
// with materials made from shader text, a camera into a 64 x 64 (or larger) render texture, its
// frame read back. A case may move onto the OpenGL ES 2.0 or 1.1 device to draw the same scene there.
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
class Light;
class GLES11TestContext;
class GLES20GfxDevice;
class GLES20TestContext;
class GfxDevice;
class Material;
class Mesh;
class QualitySettings;
class RenderManager;
class RenderTexture;
class ScriptMapper;
class ScopedGfxDevice;
class Shader;

class CameraPipelineGLTest : public testing::Test
{
protected:
    static const int kSize = 64;
    void SetUp() override;
    void TearDown() override;
    // Everything the case made is released and the pipeline set up again on the OpenGL ES 2.0
    // device (Mesa's strict ES 2.0 context under MESA_GLES_VERSION_OVERRIDE=2.0). False when Mesa
    // gave no ES context.
    bool SwitchToGLES20();
    // The same on the OpenGL ES 1.1 device (Mesa's client-version-1 context, probed afresh).
    bool SwitchToGLES11();

    // Parsed and kept until the end of the case; null (with a failure) when it does not parse.
    Shader* MakeShader(const char* text);
    // Also found by name through the script mapper.
    Shader* AddMappedShader(const char* text);
    Material* MakeMaterial(const std::string& text);
    // A quad facing -z at z 0 over [x0, x1] x [y0, y1], normals towards the camera.
    Mesh* MakeQuadMesh(float x0, float y0, float x1, float y1);
    void MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& at, const Quaternionf& rotation);
    // An enabled light of the type (Light::kPoint, ...) at the position and rotation (a spot light
    // shines along the rotated +z).
    Light* MakeLight(int type, const Vector3f& at, const Quaternionf& rotation, float range, const ColorRGBAf& color,
                     float intensity);
    // An enabled camera at the origin looking along +z, clearing to the colour, into a new square
    // target of that size (also the render manager's window).
    Camera* MakeCamera(const ColorRGBAf& background, int depthFormat, int size = kSize);
    // The target cleared to black (so that a pass that wrote nothing shows), the camera culled and
    // rendered; the target's RGBA bytes, bottom row first.
    std::vector<unsigned char> RenderAndRead(Camera& camera);
    // The target's RGBA bytes as they stand, bottom row first.
    std::vector<unsigned char> ReadTarget();

    void StartPipeline();
    void StopPipeline();

    GLTestDevice gl;
    bool started = false;
    GLES20TestContext* esContext = nullptr;
    GLES11TestContext* es11Context = nullptr;
    GfxDevice* esDevice = nullptr;
    ScopedGfxDevice* esScope = nullptr;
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
