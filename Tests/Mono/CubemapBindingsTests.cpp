// VornaEngine.Cubemap and VornaEngine.Texture3D from scripts: creation refused with the texture
// operation's reason and no leftover object, array sizes per mip level, faces outside 0 - 5,
// face and volume round trips, the readable check and the level data of a volume.
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The text each refused case expects back from the script call. It is the same for a bad size,
// range or format, so the actual reason has to be looked for in the log.
const char kRefused[] = "VornaException:Failed to create texture because of invalid parameters.";

// The ids are sorted so that two snapshots compare equal with == whatever order the objects are
// found in.
std::vector<int> LiveTextures()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &ids, true);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Member order matters here: m_Scope takes the address of m_Device, so the device is declared
// first and is destroyed after the scope that uses it.
class CubemapBindingsTest : public BindingCallTest
{
protected:
    // m_SavedCaps is copied in the initialiser list, before the body switches the two flags on, so
    // the destructor puts back the values from before the change.
    CubemapBindingsTest() : BindingCallTest("CubemapCalls"), m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasCubeTextures = true;
        gGraphicsCaps.has3DTextures = true;
    }
    ~CubemapBindingsTest() override { gGraphicsCaps = m_SavedCaps; }

    // Turns a script wrapper into its native texture and records the instance ID in world.objects.
    // The name "T" is the one the unreadable-texture message is compared with. A null texture
    // fails the test but is still returned, because EXPECT does not stop the test.
    template<class T>
    T* Adopt(MonoObject* wrapper)
    {
        T* texture = ScriptingObjectToObject<T>(wrapper);
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
        {
            texture->SetName("T");
            world.objects.push_back(texture->GetInstanceID());
        }
        return texture;
    }
    Cubemap* MakeCubemap(int size, bool mipmap)
    {
        // Value arguments are passed by address, and a managed bool takes one byte, hence the
        // mono_byte copy. It has to stay alive until Invoke returns.
        mono_byte mips = mipmap;
        void* arguments[] = { &size, &mips };
        return Adopt<Cubemap>(Invoke("MakeCubemap", arguments));
    }
    Texture3D* MakeVolume(int width, int height, int depth, bool mipmap)
    {
        mono_byte mips = mipmap;
        void* arguments[] = { &width, &height, &depth, &mips };
        return Adopt<Texture3D>(Invoke("MakeVolume", arguments));
    }
    // The script method must return a 32-bit int, because its boxed result is read in place as
    // int32_t.
    int Int(const char* name, void** arguments) { return *static_cast<int32_t*>(mono_object_unbox(Invoke(name, arguments))); }
    MonoArray* Colors(const std::vector<ColorRGBAf>& colors)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().color, colors.size());
        // The floats are copied straight into the managed array, so the script colour and
        // ColorRGBAf must share one memory layout.
        std::copy(colors.begin(), colors.end(), GetScriptingArrayData<ColorRGBAf>(array));
        return array;
    }
    std::vector<ColorRGBAf> Read(MonoArray* array)
    {
        const ColorRGBAf* data = GetScriptingArrayData<ColorRGBAf>(array);
        // Copies the pixels out, so the result no longer depends on the managed array.
        return std::vector<ColorRGBAf>(data, data + GetScriptingArrayLength(array));
    }

private:
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

// Distinct colours a byte texture stores exactly (multiples of 1/255).
std::vector<ColorRGBAf> Ramp(int count, int seed)
{
    std::vector<ColorRGBAf> colors(count);
    // With count 16 and seed 9, pixel 0 is (9, 0, 9, 255) / 255 and pixel 1 is (16, 3, 9, 254) /
    // 255. Red steps by 7 modulo 256, so it repeats only after 256 pixels.
    for (int i = 0; i < count; ++i)
        colors[i] = ColorRGBAf(float((i * 7 + seed) % 256) / 255.0f, float((i * 3) % 256) / 255.0f,
                               float(seed % 256) / 255.0f, float(255 - i % 256) / 255.0f);
    return colors;
}
bool Same(const ColorRGBAf& a, const ColorRGBAf& b)
{
    // No tolerance is needed: the colours compared are multiples of 1/255, which a byte texture
    // must give back as the same floats.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}

TEST_F(CubemapBindingsTest, CreationIsRefusedWithTheOperationsReasonAndLeavesNoObject)
{
    struct Case
    {
        // Selects the script method and its argument list. A cube uses only width and format; its
        // height and depth serve just the trace text.
        bool volume;
        int width, height, depth, format;
        // Each refused case breaks one rule: 16384 is a power of two, so only its range can be at
        // fault, and the 4 x 4 x 4 volume can fail only by its format.
        const char* reason;
        const char* answer;
    } cases[] = {
        { false, 48, 0, 0, kTexFormatRGBA32, "Texture has non-power of two size", nullptr },
        { false, 16384, 0, 0, kTexFormatRGBA32, "Texture has out of range widht / height", nullptr },
        { false, 64, 0, 0, kTexFormatRGBA32, nullptr, "64x64 RGBA32" },
        { true, 16, 16, 12, kTexFormatRGBA32, "Texture3D has non-power of two size", nullptr },
        { true, 2048, 1, 1, kTexFormatRGBA32, "Texture3D has out of range widht / height / depth", nullptr },
        { true, 4, 4, 4, kTexFormatDXT5, "Invalid texture foramt for Texture3D", nullptr },
        { true, 8, 4, 2, kTexFormatRGBA32, nullptr, "8x4x2 RGBA32" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.volume ? "volume " : "cube ") << c.width << " x " << c.height << " x "
                                        << c.depth << " format " << c.format);
        // Taken anew for each case. The comparison at the end covers accepted cases too, so a
        // texture the script did create must be gone again when Call returns.
        const std::vector<int> before = LiveTextures();
        LogCapture log;
        int32_t args[] = { c.width, c.height, c.depth, c.format };
        mono_byte mips = 1;
        // The cube call takes size, format and mips, so args[1] and args[2] are skipped. Both
        // lists are built, and c.volume decides which one is used.
        void* cube[] = { &args[0], &args[3], &mips };
        void* volume[] = { &args[0], &args[1], &args[2], &args[3], &mips };
        const std::string answer = c.volume ? Call("CreateVolume", volume) : Call("CreateCubemap", cube);
        EXPECT_EQ(answer, c.answer ? c.answer : kRefused);
        if (c.reason != nullptr)
        {
            EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
        }
        EXPECT_EQ(LiveTextures(), before);
    }
}

TEST_F(CubemapBindingsTest, ArraySizesFollowTheMipLevel)
{
    Cubemap* cube = MakeCubemap(64, true);
    struct Case
    {
        // Mip 3 of a 64 cube is 8 x 8 = 64 colours. Mip 6 is the last level with 1 x 1, and mip 7,
        // past the chain, still counts 1.
        int mip, count;
    } cubeCases[] = { { 0, 4096 }, { 3, 64 }, { 6, 1 }, { 7, 1 } };
    LogCapture log;
    for (const Case& c : cubeCases)
    {
        int32_t face = 0, mip = c.mip;
        void* arguments[] = { Wrap(cube), &face, &mip };
        EXPECT_EQ(Int("CubeCount", arguments), c.count) << "mip " << c.mip;
    }
    Texture3D* volume = MakeVolume(8, 4, 2, true);
    // Every side halves but stops at 1: 8 x 4 x 2 becomes 4 x 2 x 1 = 8, then 2 x 1 x 1 = 2, then
    // 1.
    Case volumeCases[] = { { 0, 64 }, { 1, 8 }, { 2, 2 }, { 3, 1 } };
    for (const Case& c : volumeCases)
    {
        int32_t mip = c.mip;
        void* arguments[] = { Wrap(volume), &mip };
        EXPECT_EQ(Int("VolumeCount", arguments), c.count) << "mip " << c.mip;
    }
}

TEST_F(CubemapBindingsTest, FacesOutsideZeroToFiveAreRefusedWithoutAccess)
{
    Cubemap* cube = MakeCubemap(4, false);
    // All six faces get the same 4 x 4 = 16 colours, so a stray write to any face shows up in the
    // final comparison.
    const std::vector<ColorRGBAf> before = Ramp(16, 9);
    for (int face = 0; face < 6; ++face)
    {
        int32_t f = face;
        void* fill[] = { Wrap(cube), &f, Colors(before) };
        Invoke("FillFace", fill);
    }
    struct Case
    {
        int face;
        // A null answer selects the whole-face fill instead of SetThenGet. Reading a face out of
        // range answers white, while the valid face 3 gives back the green that was set.
        const char* answer;
        const char* message;
    } cases[] = {
        { 6, "1 1 1 1", "SetPixel called on an undefined image (valid values are 0 - 5" },
        { -1, "1 1 1 1", "GetPixel called on an undefined image (valid values are 0 - 5" },
        { 7, nullptr, "SetPixels called on an undefined image (valid values are 0 - 5" },
        { 3, "0 1 0 1", nullptr },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        int32_t face = c.face, x = 1, y = 2;
        if (c.answer != nullptr)
        {
            void* arguments[] = { Wrap(cube), &face, &x, &y };
            EXPECT_EQ(Call("SetThenGet", arguments), c.answer) << c.face;
        }
        else
        {
            // Seed 1 gives other blue values than the seed 9 used before, so a fill that landed on
            // some face would be noticed.
            void* fill[] = { Wrap(cube), &face, Colors(Ramp(16, 1)) };
            Invoke("FillFace", fill);
        }
        if (c.message != nullptr)
        {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        }
    }
    // Only face 3's pixel (1, 2) changed.
    for (int face = 0; face < 6; ++face)
    {
        int32_t f = face;
        void* arguments[] = { Wrap(cube), &f };
        const std::vector<ColorRGBAf> now = Read(reinterpret_cast<MonoArray*>(Invoke("Face", arguments)));
        ASSERT_EQ(now.size(), 16u);
        // Pixels are stored row by row: x = 1, y = 2 on a face 4 wide is index 2 * 4 + 1 = 9.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(face == 3 && i == 2 * 4 + 1 ? Same(now[i], ColorRGBAf(0, 1, 0, 1)) : Same(now[i], before[i]))
                << "face " << face << " pixel " << i;
    }
}

TEST_F(CubemapBindingsTest, VolumePixelsRoundTripAndTheLevelDataHoldsEveryLevel)
{
    Texture3D* volume = MakeVolume(4, 2, 2, false);
    // 4 x 2 x 2 is 16 pixels, so the ramp fills the only level exactly.
    const std::vector<ColorRGBAf> colors = Ramp(16, 40);
    void* fill[] = { Wrap(volume), Colors(colors) };
    Invoke("FillVolume", fill);
    void* read[] = { Wrap(volume) };
    const std::vector<ColorRGBAf> back = Read(reinterpret_cast<MonoArray*>(Invoke("Volume", read)));
    ASSERT_EQ(back.size(), colors.size());
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(Same(back[i], colors[i])) << i;

    // 32^3 with mips: (32768 + 4096 + 512 + 64 + 8 + 1) pixels of 4 bytes.
    Texture3D* large = MakeVolume(32, 32, 32, true);
    // 32 halves five times down to 1, which makes six levels. Together they hold 37449 pixels, and
    // 37449 * 4 = 149796 bytes.
    EXPECT_EQ(large->CountMipmaps(), 6);
    EXPECT_EQ(large->GetDataSize(), 149796u);
}

TEST_F(CubemapBindingsTest, ApplyCanMakeACubemapUnreadableAndThenPixelCallsRaise)
{
    Cubemap* cube = MakeCubemap(8, true);
    void* arguments[] = { Wrap(cube) };
    // Call hands the script's exception back as type and message. The 'T' in it is the name Adopt
    // gave the texture.
    EXPECT_EQ(Call("Unreadable", arguments),
              "VornaException:Texture 'T' is not readable, the texture memory can not be accessed from scripts. You can "
              "make the texture readable in the Texture Import Settings.");
    EXPECT_TRUE(cube->GetIsUnreloadable());
}
