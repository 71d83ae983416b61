// Image effects on the desktop OpenGL device (Mesa, surfaceless EGL): a camera draws two flat quads
// over its background into a 64 x 64 render texture; a native effect that blits through an
// inverting material turns that frame into 255 minus each value, and one that blits with the
// built-in "Hidden/BlitCopy" (found through the script mapper) leaves it as it was.
#include <cstdlib>
#include <set>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/CameraPipelineGLTest.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
Material* s_EffectMaterial = nullptr;

void BlitThroughEffectMaterial(Object*, Object* source, Object* destination)
{
    ImageFilters::BlitMaterial(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination),
                               *s_EffectMaterial, -1, true);
}

void BlitCopyEffect(Object*, Object* source, Object* destination)
{
    ImageFilters::BlitCopy(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination));
}

class ImageEffectGL : public CameraPipelineGLTest
{
protected:
    Material* MakeFlat(const char* colour)
    {
        return MakeMaterial(std::string("Shader \"GL/Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { ConstantColor ") +
                            colour + " combine constant } } } }");
    }
    // Two quads at z = 5 over the background; the effect's behaviour is a component on the camera.
    Camera* MakeScene()
    {
        MakeMeshObject(MakeQuadMesh(-2, -2, 0.5f, 1), MakeFlat("(0.9, 0.3, 0.1, 1)"), Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1));
        MakeMeshObject(MakeQuadMesh(0.2f, -1, 2, 2), MakeFlat("(0.15, 0.7, 0.55, 1)"), Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1));
        Camera* camera = MakeCamera(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1);
        effect = NewTestObject<TestListener>();
        camera->GetGameObject().AddComponentInternal(effect);
        return camera;
    }
    // Pixels whose RGB differs from what expected(c) gives for the reference by more than tolerance.
    template<class F>
    static int CountWrong(const std::vector<unsigned char>& reference, const std::vector<unsigned char>& frame,
                          int tolerance, F expected)
    {
        int wrong = 0;
        for (size_t p = 0; p < reference.size(); p += 4)
        {
            bool bad = false;
            for (int c = 0; c < 3; ++c)
                bad |= std::abs(int(frame[p + c]) - expected(int(reference[p + c]))) > tolerance;
            wrong += bad;
        }
        return wrong;
    }
    static size_t DistinctColours(const std::vector<unsigned char>& frame)
    {
        std::set<unsigned> colours;
        for (size_t p = 0; p < frame.size(); p += 4)
            colours.insert(unsigned(frame[p]) << 16 | unsigned(frame[p + 1]) << 8 | frame[p + 2]);
        return colours.size();
    }

    TestListener* effect = nullptr;  // stands for the effect's behaviour
};
}  // namespace

TEST_F(ImageEffectGL, AnInvertingEffectTurnsTheFrameInto255MinusEachValue)
{
    Camera* camera = MakeScene();
    const std::vector<unsigned char> plain = RenderAndRead(*camera);
    ASSERT_GE(DistinctColours(plain), 3u) << "the background and both quads";

    s_EffectMaterial = MakeMaterial(
        "Shader \"GL/Invert\" { Properties { _MainTex (\"\", 2D) = \"white\" { } } SubShader { Pass { ZTest Always Cull Off "
        "ZWrite Off Fog { Mode Off } SetTexture [_MainTex] { combine one - texture } } } }");
    ASSERT_NE(nullptr, s_EffectMaterial);
    camera->AddImageFilter(ImageFilter{effect, &BlitThroughEffectMaterial, false, false});
    const std::vector<unsigned char> inverted = RenderAndRead(*camera);
    EXPECT_EQ(0, CountWrong(plain, inverted, 2, [](int v) { return 255 - v; }));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageEffectGL, TheBuiltinCopyLeavesTheFrameAsItWas)
{
    ASSERT_NE(nullptr, AddMappedShader(GetBuiltinBlitCopyShaderText()));
    Camera* camera = MakeScene();
    const std::vector<unsigned char> plain = RenderAndRead(*camera);
    camera->AddImageFilter(ImageFilter{effect, &BlitCopyEffect, false, false});
    const std::vector<unsigned char> copied = RenderAndRead(*camera);
    EXPECT_EQ(0, CountWrong(plain, copied, 1, [](int v) { return v; }));
}
