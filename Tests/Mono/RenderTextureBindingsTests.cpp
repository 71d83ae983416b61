// VornaEngine.RenderTexture from scripts: depth bits, the setters refused once created, the
// shape flags, surfaces handed out for destroyed and fresh textures, the temporary pool, the
// engine-wide switch, the active target and the texel offset of half-texel devices.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Render texture support is forced on in the global caps, so that creation does not depend on the
// machine running the tests. The device kind is a parameter because the texel offset differs
// between devices.
class RenderTextureBindingsTest : public BindingCallTest
{
protected:
    // m_SavedCaps is copied in the initialiser list, before the body changes the global caps;
    // copying later would save the forced values.
    explicit RenderTextureBindingsTest(GfxDeviceKind kind = kGfxDeviceKindOpenGL)
        : BindingCallTest("RenderTextureCalls"), m_Device(kind), m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.maxRenderTextureSize = 2048;
        gGraphicsCaps.npotRT = 2;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        InitializeRenderBufferManager();
    }
    // The body runs before the members are destroyed, so the recording device is still in place
    // while the target is dropped and the pool emptied. The enabled switch is global and has to be
    // turned back on for whichever test follows.
    ~RenderTextureBindingsTest() override
    {
        RenderTexture::SetActive(nullptr);
        RenderTexture::SetEnabled(true);
        GetRenderBufferManager().Cleanup();
        gGraphicsCaps = m_SavedCaps;
    }

    // Textures with hide flags are not handed to the test world; the others are listed there to be
    // destroyed with it.
    RenderTexture* Adopt(MonoObject* wrapper)
    {
        RenderTexture* texture = ScriptingObjectToObject<RenderTexture>(wrapper);
        if (texture != nullptr && !texture->GetHideFlags())
            world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    RenderTexture* Make(int width, int height, int depth = 24)
    {
        int32_t args[] = { width, height, depth };
        void* arguments[] = { &args[0], &args[1], &args[2] };
        RenderTexture* texture = Adopt(Invoke("Make", arguments));
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    // The result is not adopted, since temporary buffers belong to the pool, which the destructor
    // empties.
    RenderTexture* Temporary(int width, int height, int depth)
    {
        int32_t args[] = { width, height, depth };
        void* arguments[] = { &args[0], &args[1], &args[2] };
        return ScriptingObjectToObject<RenderTexture>(Invoke("Temporary", arguments));
    }
    // The boxed result is read as a single byte, so name must be a method that returns bool.
    bool Flag(const char* name, Object* texture)
    {
        void* arguments[] = { Wrap(texture) };
        return *static_cast<mono_byte*>(mono_object_unbox(Invoke(name, arguments)));
    }
    void Run(const char* name, MonoObject* argument)
    {
        void* arguments[] = { argument };
        Invoke(name, arguments);
    }
    ScriptingRenderBuffer Buffer(const char* name, MonoObject* wrapper)
    {
        void* arguments[] = { wrapper };
        MonoObject* boxed = Invoke(name, arguments);
        // When no boxed value comes back the ID is -1, which cannot be mistaken for the screen's
        // buffer with its ID of 0.
        return boxed != nullptr ? *static_cast<ScriptingRenderBuffer*>(mono_object_unbox(boxed)) : ScriptingRenderBuffer{ -1, nullptr };
    }

    RecordingGfxDevice m_Device;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

// Runs on a Direct3D 9 device, where pixel centres and texel centres lie half a texel apart.
class HalfTexelRenderTextureBindingsTest : public RenderTextureBindingsTest
{
protected:
    HalfTexelRenderTextureBindingsTest() : RenderTextureBindingsTest(kGfxDeviceKindD3D9) {}
};
}

TEST_F(RenderTextureBindingsTest, DepthBitsReadBackAsTheFormatTheyStore)
{
    RenderTexture* texture = Make(64, 64, 0);
    // Zero and below give no depth, 1 to 16 give 16 bits and more than 16 gives 24. So 17 reads
    // back as 24, 8 as 16, -5 as 0 and 32 as 24.
    const std::vector<int32_t> values = { 24, 17, 8, -5, 16, 1, 0, 32 };
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), values.size());
    std::copy(values.begin(), values.end(), GetScriptingArrayData<int32_t>(array));
    void* arguments[] = { Wrap(texture), array };
    EXPECT_EQ(Call("Depths", arguments), "24 24 16 0 16 16 0 24");
    // The last value set was 32, which is held as format 2, the 24-bit one.
    EXPECT_EQ(texture->GetDepthFormat(), 2);
}

TEST_F(RenderTextureBindingsTest, DescriptionSettersAreRefusedOnceCreatedExceptUnchangedFlags)
{
    RenderTexture* texture = Make(64, 32);
    ASSERT_TRUE(Flag("Create", texture));
    ASSERT_TRUE(Flag("IsCreated", texture));
    {
        // Each capture has its own block, so the second one starts empty and cannot see the resize
        // message.
        LogCapture log;
        Run("SameWidth", Wrap(texture));
        EXPECT_NE(log.Text().find("Resizing of render texture that is loaded not supported!"), std::string::npos)
            << log.Text();
    }
    {
        LogCapture log;
        Run("SameMipMap", Wrap(texture));
        EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(texture->GetWidth(), 64);
}

TEST_F(RenderTextureBindingsTest, PowerOfTwoAndShapeFlags)
{
    // Both sides must be powers of two: 3 x 4 fails on its width alone. A side of 1 counts, being
    // 2 to the power 0, so 256 x 1 passes.
    struct Case
    {
        int width, height;
        const char* answer;
    } cases[] = { { 256, 1, "True True" }, { 256, 100, "False False" }, { 3, 4, "False False" } };
    for (const Case& c : cases)
        EXPECT_EQ(Call1("PowerOfTwo", Wrap(Make(c.width, c.height))), c.answer) << c.width << " x " << c.height;
    EXPECT_EQ(Call1("Shape", Wrap(Make(16, 16))), "True False | False False");
}

TEST_F(RenderTextureBindingsTest, BuffersOfADestroyedTextureAreTheScreensAndAFreshOneIsCreated)
{
    RenderTexture* dead = Make(16, 16);
    // The wrapper is taken while the texture is alive. After the destruction its ID leads nowhere,
    // and the native pointer must not be used again.
    MonoObject* wrapper = Wrap(dead);
    DestroyObjectImmediate(dead);
    const ScriptingRenderBuffer none = Buffer("ColorBuffer", wrapper);
    EXPECT_EQ(none.m_RenderTextureInstanceID, 0);
    EXPECT_EQ(none.m_BufferPtr, nullptr);

    RenderTexture* fresh = Make(16, 16);
    // Making a texture only describes it; the surfaces appear when something needs them. Here
    // asking for the colour buffer is what creates them.
    ASSERT_FALSE(fresh->IsCreated());
    const ScriptingRenderBuffer color = Buffer("ColorBuffer", Wrap(fresh));
    EXPECT_TRUE(fresh->IsCreated());
    EXPECT_EQ(color.m_RenderTextureInstanceID, fresh->GetInstanceID());
    EXPECT_EQ(color.m_BufferPtr, fresh->GetColorSurfaceHandle());
    const ScriptingRenderBuffer depth = Buffer("DepthBuffer", Wrap(fresh));
    EXPECT_EQ(depth.m_BufferPtr, fresh->GetDepthSurfaceHandle());
    // Make asks for 24 depth bits unless told otherwise, so a real depth surface is expected.
    EXPECT_NE(depth.m_BufferPtr, nullptr);
}

TEST_F(RenderTextureBindingsTest, TemporaryBuffersComeBackFromThePoolMarkedAndForeignOnesAreRefused)
{
    RenderTexture* first = Temporary(128, 64, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDepthFormat(), 1);
    EXPECT_FALSE(first->GetContentsDisposable());  // a new buffer starts unmarked
    Run("Release", Wrap(first));
    // Same size and depth as the released buffer, so the pool hands back the very same object.
    EXPECT_EQ(Temporary(128, 64, 16), first);
    EXPECT_TRUE(first->GetContentsDisposable());   // a reused one takes the script's mark
    EXPECT_EQ(Temporary(0, 64, 16), nullptr);

    // Made by the script itself and not by the pool, so releasing it as a temporary is refused
    // with a message.
    RenderTexture* own = Make(8, 8);
    LogCapture log;
    Run("Release", Wrap(own));
    Run("Release", nullptr);
    EXPECT_NE(log.Text().find("Attempting to release RenderTexture that were not gotten as a temp buffer"),
              std::string::npos)
        << log.Text();
}

TEST_F(RenderTextureBindingsTest, SwitchingRenderTexturesOffReleasesEverySurface)
{
    RenderTexture* a = Make(32, 32);
    RenderTexture* b = Make(16, 16);
    ASSERT_TRUE(Flag("Create", a));
    // The second texture is never created explicitly: becoming the active target does it. Both
    // routes must be undone by the switch.
    EXPECT_EQ(Call1("Active", Wrap(b)), "16");
    ASSERT_TRUE(b->IsCreated());
    mono_byte off = 0;
    void* arguments[] = { &off };
    EXPECT_EQ(Call("SetEnabled", arguments), "False");
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // While the switch is off, creating fails rather than quietly bringing a surface back.
    EXPECT_FALSE(Flag("Create", a));
    mono_byte on = 1;
    void* again[] = { &on };
    EXPECT_EQ(Call("SetEnabled", again), "True");
    EXPECT_EQ(Call1("Active", nullptr), "screen");
}

TEST_F(RenderTextureBindingsTest, TexelOffsetIsZeroWithoutLookingAtTheTexture)
{
    // On this device the answer is zero without reading the texture's size, which is why null
    // raises nothing.
    EXPECT_EQ(Call1("TexelOffset", nullptr), "0 0");
    EXPECT_EQ(Call1("TexelOffset", Wrap(Make(4, 8))), "0 0");
}

TEST_F(HalfTexelRenderTextureBindingsTest, TexelOffsetIsHalfATexelAndANullTextureRaises)
{
    EXPECT_EQ(Call1("TexelOffset", nullptr), "NullReferenceException:");
    // Half a texel is 0.5 / 4 = 0.125 across and 0.5 / 8 = 0.0625 down. The size has to be read
    // for this, so null raises here.
    EXPECT_EQ(Call1("TexelOffset", Wrap(Make(4, 8))), "0.125 0.0625");
}
