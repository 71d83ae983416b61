// Grab passes: named grab textures grabbed once per frame, unnamed ones grabbed anew with the
// previous one returned, the pool given everything back at the end of the camera, the global
// binding with eye-linear texgen and the clip-to-texture matrix, and no camera doing nothing.
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Shaders/GrabTextures.h"
#include "Tests/Shaders/PassTestSupport.h"

namespace
{
// Kept at namespace scope so that the camera callback, a lambda without captures, can read it and
// a test can change it after the fixture is set up. The layout is column by column: element 12 is
// column 3, row 0.
float s_Projection[16];

// Stands in for a camera through two service callbacks and starts the render buffer manager that
// lends the grab textures. Tests read the manager's taken and free counts to follow who holds a
// texture.
class GrabPassTest : public PassTest
{
protected:
    GrabPassTest()
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRT = 2;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        // Elements 0, 5, 10 and 15 form the diagonal, so this is the identity. It is set again for
        // each test, because one of them changes the array.
        for (int i = 0; i < 16; ++i)
            s_Projection[i] = i % 5 == 0 ? 1.0f : 0.0f;
        GetRenderTextureServices().getCurrentCamera = [](float* width, float* height, bool* hdr) {
            *width = 320.4f;
            *height = 239.6f;
            *hdr = false;
            return true;
        };
        GetRenderTextureServices().getCurrentCameraView = [](float rect[4], float projection[16]) {
            // The fractional size separates rounding from truncation: 239.6 becomes 240, where
            // cutting it off would give 239.
            rect[0] = 10.0f;
            rect[1] = 20.0f;
            rect[2] = 320.4f;
            rect[3] = 239.6f;
            std::memcpy(projection, s_Projection, sizeof(s_Projection));
            return true;
        };
        InitializeRenderBufferManager();
    }
    ~GrabPassTest() override
    {
        // The grab textures are forgotten before the manager that lent them is cleaned up.
        // Resetting the services last removes the callbacks, so they do not carry over into other
        // tests.
        Prismel::ForgetGrabTextures();
        CleanupRenderBufferManager();
        GetRenderTextureServices() = RenderTextureServices();
    }
    Prismel::Pass* NamedGrab(const char* name)
    {
        Prismel::Pass* pass = NewPass(Prismel::Pass::kKindGrab);
        pass->SetGrabTextureName(FastPropertyName(name));
        return pass;
    }
};
}

TEST_F(GrabPassTest, NamedTextureIsGrabbedOncePerFrame)
{
    Prismel::Pass* first = NamedGrab("_PT_Backdrop");
    Prismel::Pass* second = NamedGrab("_PT_Backdrop");
    device.ClearCalls();
    // Both passes use one name, so the first ApplyPass grabs and the second finds the texture
    // already there.
    EXPECT_EQ(nullptr, first->ApplyPass(nullptr));
    EXPECT_EQ(nullptr, second->ApplyPass(nullptr));
    const std::vector<std::string> grabs = device.CallsNamed("GrabIntoRenderTexture");
    ASSERT_EQ(1u, grabs.size());
    // The camera's pixel rectangle, sizes rounded to the nearest integer.
    EXPECT_EQ("GrabIntoRenderTexture(ptr, ptr, 10, 20, 320, 240)", grabs[0]);
    EXPECT_EQ(1, Prismel::GetNamedGrabTextureCount());
    EXPECT_EQ(1, GetRenderBufferManager().GetTakenCount());

    // The texture is bound globally, bilinear, with the grabbed size.
    Prismel::TexEnv* env = global.GetTexEnv(FastPropertyName("_PT_Backdrop"));
    ASSERT_NE(nullptr, env);
    EXPECT_TRUE(env->HasTexture());
    EXPECT_EQ(kTexGenEyeLinear, env->GetTexGen());

    // The end of the camera returns it; the next frame grabs again.
    Prismel::ReleaseGrabTextures();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    EXPECT_EQ(1, GetRenderBufferManager().GetFreeCount());
    EXPECT_EQ(0, Prismel::GetNamedGrabTextureCount());
    first->ApplyPass(nullptr);
    EXPECT_EQ(2u, device.CallsNamed("GrabIntoRenderTexture").size());
}

TEST_F(GrabPassTest, UnnamedGrabsGrabAnewAndReturnThePreviousTexture)
{
    Prismel::Pass* first = NewPass(Prismel::Pass::kKindGrab);
    Prismel::Pass* second = NewPass(Prismel::Pass::kKindGrab);
    device.ClearCalls();
    first->ApplyPass(nullptr);
    EXPECT_EQ(1, GetRenderBufferManager().GetTakenCount());
    second->ApplyPass(nullptr);
    EXPECT_EQ(2u, device.CallsNamed("GrabIntoRenderTexture").size());
    // Two textures exist by now: the second grab's is still taken and the first one's is back in
    // the pool. Any number of unnamed grabs thus holds one texture at a time.
    EXPECT_EQ(1, GetRenderBufferManager().GetTakenCount());
    EXPECT_EQ(1, GetRenderBufferManager().GetFreeCount());
    // Both bind the default name.
    EXPECT_NE(nullptr, global.GetTexEnv(FastPropertyName("_GrabTexture")));
    Prismel::ReleaseGrabTextures();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(GrabPassTest, TextureMatrixMapsClipSpaceThroughTheProjection)
{
    // A projection that moves x by 3 in clip space: (B x P) column 3, row 0 is 0.5 * 3 + 0.5.
    s_Projection[12] = 3.0f;
    // s is the expected y scale, element 5 of the matrix. Its sign depends on whether the device
    // flips when it renders into a texture; the offset of 0.5 in element 13 is the same for both.
    struct Case { GfxDeviceKind kind; float s; } cases[] = {
        { kGfxDeviceKindOpenGL, 0.5f },   // renders into textures without flipping
        { kGfxDeviceKindD3D9, -0.5f },
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice local(c.kind);
        ScopedGfxDevice scope(&local);
        // Each device gets its own texture name, because the global sheet outlives the loop and
        // would otherwise still hold the entry of the previous case.
        Prismel::Pass* pass = NamedGrab(c.kind == kGfxDeviceKindOpenGL ? "_PT_GL" : "_PT_D3D");
        pass->ApplyPass(nullptr);
        Prismel::TexEnv* env = global.GetTexEnv(FastPropertyName(c.kind == kGfxDeviceKindOpenGL ? "_PT_GL" : "_PT_D3D"));
        ASSERT_NE(nullptr, env);
        const float* m = env->GetOwnMatrix();
        // Elements 12 to 14 are the translation: x is 0.5 * 3 + 0.5 = 2, while y and z get only
        // the 0.5 that moves the range -1 to 1 onto 0 to 1.
        const float expected[16] = { 0.5f, 0, 0, 0, 0, c.s, 0, 0, 0, 0, 0.5f, 0, 2.0f, 0.5f, 0.5f, 1.0f };
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(expected[i], m[i]) << "element " << i << " kind " << c.kind;
        EXPECT_FALSE(env->IsIdentityMatrix());
        Prismel::ReleaseGrabTextures();
        // The pool is emptied while the local device is still installed, so no texture made on it
        // is left for the next device.
        GetRenderBufferManager().Cleanup();
    }
    // A device that inverts its projection also takes +0.5.
    RecordingGfxDevice d3d(kGfxDeviceKindD3D9);
    ScopedGfxDevice scope(&d3d);
    d3d.SetInvertProjectionMatrix(true);
    Prismel::Pass* pass = NamedGrab("_PT_Inverted");
    pass->ApplyPass(nullptr);
    EXPECT_FLOAT_EQ(0.5f, global.GetTexEnv(FastPropertyName("_PT_Inverted"))->GetOwnMatrix()[5]);
    Prismel::ReleaseGrabTextures();
    GetRenderBufferManager().Cleanup();
}

TEST_F(GrabPassTest, WithoutACameraNothingHappens)
{
    // Only the view callback is removed; the other one still reports a camera. Without the view
    // there is no rectangle to grab, so the pass must not take a texture from the pool either.
    GetRenderTextureServices().getCurrentCameraView = nullptr;
    Prismel::Pass* pass = NamedGrab("_PT_NoCamera");
    device.ClearCalls();
    EXPECT_EQ(nullptr, pass->ApplyPass(nullptr));
    EXPECT_TRUE(device.CallsNamed("GrabIntoRenderTexture").empty());
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    // The name has no entry in the global sheet, so the pass stopped before binding anything.
    EXPECT_EQ(nullptr, global.FindTexEnv(FastPropertyName("_PT_NoCamera").index));
}

TEST_F(ShaderPropertyTest, TextureSetGlobalPropertyBindsAndResetsTheMatrix)
{
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    const FastPropertyName name("_PT_GlobalTex");
    Prismel::TexEnv& env = global.GetOrCreateTexEnv(name);
    // The scale and the matrix name give the entry state left over from earlier use. Binding the
    // texture has to reset both, to the identity and to -1, or the new texture would be sampled
    // with the old transform.
    env.SetScale(2.0f, 2.0f);
    env.SetMatrixName(FastPropertyName("_PT_GlobalTexMatrix").index);
    texture->SetGlobalProperty(name);
    Prismel::TexEnv* bound = global.GetTexEnv(name);
    ASSERT_NE(nullptr, bound);
    EXPECT_EQ(texture->GetTextureID(), bound->GetTextureID());
    EXPECT_TRUE(bound->IsIdentityMatrix());
    EXPECT_EQ(-1, bound->GetMatrixName());
    DestroySingleObject(texture);

    // Before the global sheet exists nothing happens.
    Prismel::SetGlobalProperties(nullptr);
    Texture2D* other = NewTexture<Texture2D>();
    other->SetGlobalProperty(name);
    DestroySingleObject(other);
}
