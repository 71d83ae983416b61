/*
 * Brings up an OpenGL window context with identity matrices, shader parsing and dynamic batching
 * for tests that draw flat colours, and undoes it all afterwards. The helpers need a completed
 * SetUp, since they parse shaders and read from that context. What they make is recorded in two
 * lists, which TearDown walks to destroy it.
 */
#include "Tests/Camera/OpenGL/FlatColourGLTest.h"
#include <cmath>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

void FlatColourGLTest::SetUp()
{
    if (!gl.IsValid())
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    ASSERT_TRUE(gl.MakeClearedWindowContext(size));
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    gl.Device().SetProjectionMatrix(identity);
    gl.Device().SetViewMatrix(identity);
    gl.Device().SetWorldMatrix(identity);
    gGraphicsCaps.hasFixedFunction = true;
    CreateBuiltinTextures();
    Prismel::InitPrismel();
    InstallReferencedShaderLookup();
    settings = NewTestObject<BuildSettings>();
    settings->m_EnableDynamicBatching = true;
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
}

void FlatColourGLTest::TearDown()
{
    // GoogleTest calls TearDown even when SetUp has skipped, so the same check keeps it from
    // undoing steps that never ran.
    if (!gl.IsValid())
        return;
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(settings);
    for (Vorna::GameObject* go : made)
        DestroyHierarchy(go);
    // Backwards, so a material goes before the shader it was made from; with an empty list the
    // condition fails at once and i is not used.
    for (size_t i = objects.size(); i-- > 0;)
        DestroySingleObject(objects[i]);
    DestroySingleObject(GetDefaultShader());
    CleanupShaders();
    Prismel::SetReferencedShaderLookup(nullptr);
    CleanupBuiltinTextures();
    ReleaseWindowGraphicsContext();
}

Material* FlatColourGLTest::MakeMaterial(const char* colour)
{
    const std::string text = std::string("Shader \"GL/Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { ConstantColor ") +
                             colour + " combine constant } } } }";
    Shader* shader = CreateShaderFromText(text.c_str(), 0);
    if (shader == nullptr)
        return nullptr;
    // Recorded before the material is made, so the shader is still destroyed if that step returns
    // null.
    objects.push_back(shader);
    Material* material = Material::CreateMaterial(*shader, 0);
    if (material != nullptr)
        objects.push_back(material);
    return material;
}

Vorna::GameObject* FlatColourGLTest::MakeObject(const char* name)
{
    Vorna::GameObject* go = MakeGameObject(name);
    made.push_back(go);
    return go;
}

std::vector<unsigned char> FlatColourGLTest::ReadFrame()
{
    // Rows of four-byte pixels need no padding at OpenGL's default pack alignment of 4; a side of
    // 64 gives 64 * 64 * 4 = 16384 bytes.
    std::vector<unsigned char> frame(size_t(size) * size_t(size) * 4);
    gGL.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}
