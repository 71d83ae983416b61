// VornaEngine.Texture and VornaEngine.Texture2D from scripts: creation refused without a
// leftover object, the readable check before any argument, pixel arrays and their sizes,
// wrap modes, PNG encoding decoded by libpng, image loading, atlas packing and screen reads
// (recorded, and from the desktop OpenGL device on Mesa).
#include <png.h>
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Graphics/ImageCodecFixtures.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Expected text of a script call that throws: the exception's class name, a colon, then its
// message. The 'T' is the name Make gives its textures, so this constant fits textures made
// through Make.
const char kNotReadable[] =
    "VornaException:Texture 'T' is not readable, the texture memory can not be accessed from scripts. You can make the "
    "texture readable in the Texture Import Settings.";

// Instance IDs of the live Texture2D objects, sorted so that two snapshots compare equal whatever
// order the search returns them in.
std::vector<int> LiveTextures()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Texture2D::GetClassIDStatic(), &ids, true);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Runs the script class TextureCalls against a recording device, so a test can check which device
// calls a binding made without a real GPU. The graphics caps are global, so they are saved on
// entry and put back on exit; a test may change them freely.
class TextureBindingsTest : public BindingCallTest
{
protected:
    // Members are built in declaration order, not in the order written here: the device exists
    // before the scope takes its address, and the caps are saved after the scope is in place.
    TextureBindingsTest() : BindingCallTest("TextureCalls"), m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps) {}
    // This body runs before the members are destroyed, so the caps are back while the scope and
    // its device still exist.
    ~TextureBindingsTest() override { gGraphicsCaps = m_SavedCaps; }

    // A texture made by the script's constructor, named "T", destroyed with the world.
    Texture2D* Make(int width, int height, int format = kTexFormatARGB32, bool mipmap = false)
    {
        int32_t args[] = { width, height, format };
        // A managed bool argument is read as one byte, so the flag gets its own mono_byte. Value
        // arguments are passed by address, and these locals must outlive the Invoke call.
        mono_byte mips = mipmap;
        void* arguments[] = { &args[0], &args[1], &args[2], &mips };
        MonoObject* wrapper = Invoke("Make", arguments);
        Texture2D* texture = ScriptingObjectToObject<Texture2D>(wrapper);
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
        {
            texture->SetName("T");
            // Recording the ID hands the texture's cleanup to the world; a test must not destroy
            // it as well.
            world.objects.push_back(texture->GetInstanceID());
        }
        return texture;
    }
    // Returns the script's answer as text: a description such as "8x8 RGB24 mips 1", or the
    // exception text when creation is refused. Unlike Make, it registers nothing with the world.
    std::string Create(int width, int height, int format, bool mipmap)
    {
        int32_t args[] = { width, height, format };
        mono_byte mips = mipmap;
        void* arguments[] = { &args[0], &args[1], &args[2], &mips };
        return Call("Create", arguments);
    }
    MonoArray* ArrayResult(const char* name, void** arguments)
    {
        return reinterpret_cast<MonoArray*>(Invoke(name, arguments));
    }
    // Copies the elements straight into the managed array's storage, so T must have the same size
    // and layout as klass's element type. An empty vector gives an array of length zero.
    template<class T>
    MonoArray* NewArray(MonoClass* klass, const std::vector<T>& elements)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), klass, elements.size());
        std::copy(elements.begin(), elements.end(), GetScriptingArrayData<T>(array));
        return array;
    }
    // Reads the pixels through the script's GetPixels32 and copies them out, so the result no
    // longer depends on the managed array.
    std::vector<PackedColor32> Pixels32(Texture2D* texture)
    {
        void* arguments[] = { Wrap(texture) };
        MonoArray* array = ArrayResult("GetPixels32", arguments);
        const PackedColor32* data = GetScriptingArrayData<PackedColor32>(array);
        return std::vector<PackedColor32>(data, data + GetScriptingArrayLength(array));
    }
    // The array is as long as colors, with no check against the texture's size; the wrong-length
    // test relies on this.
    void SetPixels32(Texture2D* texture, const std::vector<PackedColor32>& colors)
    {
        void* arguments[] = { Wrap(texture), NewArray(GetCommonScriptingClasses().color32, colors) };
        Invoke("SetPixels32", arguments);
    }

    // Must stay declared before m_Scope, which keeps to its address: the device is then built
    // first and destroyed last.
    RecordingGfxDevice m_Device;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
};

// Pixel i of a w x h test picture, opaque except every third pixel.
PackedColor32 PicturePixel(int i)
{
    PackedColor32 c;
    // The casts wrap modulo 256: for i = 7, red is 259 - 256 = 3 and green is 255 - 77 = 178.
    // Green steps by an odd number, so no two of the first 256 pixels are equal and a misplaced
    // pixel shows up.
    c.r = UInt8(i * 37);
    c.g = UInt8(255 - i * 11);
    c.b = UInt8(i * 5 + 3);
    c.a = i % 3 == 0 ? 128 : 255;
    return c;
}
std::vector<PackedColor32> Picture(int count)
{
    std::vector<PackedColor32> pixels(count);
    for (int i = 0; i < count; ++i)
        pixels[i] = PicturePixel(i);
    return pixels;
}
bool SameColor(const PackedColor32& a, const PackedColor32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}

TEST_F(TextureBindingsTest, CreationRefusesOutOfRangeSidesAndInvalidFormatsLeavingNoObject)
{
    const std::string refused = "VornaException:Failed to create texture because of invalid parameters.";
    struct Case
    {
        int width, height, format;
        // Null means the creation must be refused with the text above. The 10001 and 10000 rows
        // pin the largest side from both directions.
        const char* answer;
    } cases[] = {
        { 10001, 4, kTexFormatARGB32, nullptr },
        { -1, 4, kTexFormatARGB32, nullptr },
        { 4, 10001, kTexFormatRGB24, nullptr },
        { 4, 4, 14, nullptr },
        { 4, 4, 0, nullptr },
        { 10000, 1, kTexFormatARGB32, "10000x1 ARGB32 mips 1" },
        { 8, 8, kTexFormatRGB24, "8x8 RGB24 mips 1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        // Taken anew for each case. The accepted cases are held to the same list, so the script's
        // Create must leave no texture behind on success either.
        const std::vector<int> before = LiveTextures();
        LogCapture log;
        EXPECT_EQ(Create(c.width, c.height, c.format, false), c.answer ? c.answer : refused);
        EXPECT_EQ(LiveTextures(), before);
    }
    // The longer side sets the count: 16, 8, 4, 2, 1 makes five levels, with the height staying at
    // 1 once it gets there.
    EXPECT_EQ(Create(16, 4, kTexFormatARGB32, true), "16x4 ARGB32 mips 5");
}

TEST_F(TextureBindingsTest, UnreadableTextureRaisesBeforeAnyArgumentIsLookedAt)
{
    Texture2D* texture = Make(4, 4);
    void* arguments[] = { Wrap(texture) };
    // The script joins six refused calls with bars, and each must give the same text. Another
    // message in any place would mean that an argument was examined before the readable flag.
    const std::string expected = std::string(kNotReadable) + "|" + kNotReadable + "|" + kNotReadable + "|" +
                                 kNotReadable + "|" + kNotReadable + "|" + kNotReadable;
    EXPECT_EQ(Call("Unreadable", arguments), expected);
    // The test doesn't clear the flag itself, so this shows that the script call did.
    EXPECT_FALSE(texture->GetIsReadable());
}

TEST_F(TextureBindingsTest, PixelArraySizesFollowTheBlockAndTheMipLevel)
{
    Texture2D* small = Make(5, 3, kTexFormatARGB32, true);
    Texture2D* square = Make(16, 16, kTexFormatARGB32, true);
    struct Case
    {
        Texture2D* texture;
        int x, y, w, h, mip;
        // Two lengths: the array for the requested block, then the one for the whole mip level. At
        // level 0 the 5 x 3 texture gives 15 as the second. "null" means no array at all, while a
        // block with a zero side gives an empty one. 65536 x 65536 is 2^32, which would wrap to 0
        // in 32 bits and pass for empty.
        const char* answer;
    } cases[] = {
        { small, 0, 0, 65536, 65536, 0, "null 15" },   // the block's count overflows 32 bits
        { small, 0, 0, -1, 4, 0, "null 15" },          // negative sides give no array
        { small, 0, 0, 4, -1, 0, "null 15" },
        { small, 0, 0, 0, 7, 0, "0 15" },
        { small, 0, 0, 1, 1, 2, "1 1" },               // 5 x 3 at level 2 is 1 x 1
        { square, 0, 0, 4, 4, 2, "16 16" },            // 16 x 16 at level 2 is 4 x 4
        { square, 14, 14, 4, 4, 0, "16 256" },         // out of bounds: logged, zeros returned
    };
    // One capture spans all the cases, because the out-of-bounds message is looked for after the
    // loop.
    LogCapture log;
    for (const Case& c : cases)
    {
        int32_t args[] = { c.x, c.y, c.w, c.h, c.mip };
        void* arguments[] = { Wrap(c.texture), &args[0], &args[1], &args[2], &args[3], &args[4] };
        EXPECT_EQ(Call("Counts", arguments), c.answer) << c.w << " x " << c.h << " mip " << c.mip;
    }
    EXPECT_NE(log.Text().find("Texture rectangle is out of bounds (14 + 4 > 16)"), std::string::npos) << log.Text();
    // A compressed texture decodes whole 4 x 4 blocks; only the level's 6 x 2 pixels reach the array.
    gGraphicsCaps.hasS3TCCompression = true;
    // The caps flag has to be set before this DXT1 texture is made. Its 6 x 2 pixels occupy two
    // blocks, 8 x 4 = 32 decoded pixels, of which 12 may come back.
    Texture2D* compressed = Make(6, 2, kTexFormatDXT1, false);
    EXPECT_EQ(Pixels32(compressed).size(), 12u);
}

TEST_F(TextureBindingsTest, SetPixelOutsideWrapsWithRepeatAndClampsWithClamp)
{
    struct Case
    {
        int wrap, readX;
    } cases[] = { { kTexWrapRepeat, 3 }, { kTexWrapClamp, 0 } };
    for (const Case& c : cases)
    {
        Texture2D* texture = Make(4, 2);
        texture->SetWrapMode(c.wrap);
        // Overwrites all 4 x 2 = 8 pixels first, so red found afterwards comes from SetThenGet.
        SetPixels32(texture, std::vector<PackedColor32>(8));
        // The write position, then the read position. On a row of 4, x = -1 lands on 3 when
        // repeating and on 0 when clamping.
        int32_t args[] = { -1, 0, c.readX, 0 };
        void* arguments[] = { Wrap(texture), &args[0], &args[1], &args[2], &args[3] };
        EXPECT_EQ(Call("SetThenGet", arguments), "1 0 0 1") << "wrap " << c.wrap;
        // The other end of the row is untouched.
        const std::vector<PackedColor32> pixels = Pixels32(texture);
        const int other = c.readX == 3 ? 0 : 3;
        EXPECT_EQ(pixels[other].r, 0) << "wrap " << c.wrap;
        // Row 0 comes first in the array, so x serves directly as the index.
        EXPECT_EQ(pixels[c.readX].r, 255) << "wrap " << c.wrap;
    }
}

TEST_F(TextureBindingsTest, Pixels32RoundTripAndAWrongLengthChangesNothing)
{
    Texture2D* texture = Make(3, 2);
    const std::vector<PackedColor32> picture = Picture(6);
    SetPixels32(texture, picture);
    std::vector<PackedColor32> read = Pixels32(texture);
    ASSERT_EQ(read.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameColor(read[i], picture[i])) << i;
    LogCapture log;
    // Five colors for six pixels: the whole write must be dropped, and without a log message,
    // since the capture begins just before it.
    SetPixels32(texture, Picture(5));
    read = Pixels32(texture);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SameColor(read[i], picture[i])) << i;
    EXPECT_EQ(log.Text(), "");
}

TEST_F(TextureBindingsTest, EncodeToPNGDecodesWithLibpngLastRowFirstAndLoadImageGivesThePixelsBack)
{
    // Unequal, odd sides, so swapped dimensions or rows in the wrong order cannot go unnoticed.
    const int w = 5, h = 3;
    Texture2D* texture = Make(w, h);
    const std::vector<PackedColor32> picture = Picture(w * h);
    SetPixels32(texture, picture);
    void* arguments[] = { Wrap(texture) };
    MonoArray* png = ArrayResult("EncodeToPNG", arguments);
    ASSERT_NE(png, nullptr);
    const UInt8* bytes = GetScriptingArrayData<UInt8>(png);
    const std::vector<uint8_t> file(bytes, bytes + GetScriptingArrayLength(png));
    int fileWidth = 0, fileHeight = 0;
    const std::vector<uint8_t> rgba = ReadPNGSimplified(file, &fileWidth, &fileHeight);
    ASSERT_EQ(fileWidth, w);
    ASSERT_EQ(fileHeight, h);
    // File row r is texture row h - 1 - r.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // For y = 0 this is row 2 of the picture, entries 10 to 14.
            const PackedColor32& expected = picture[(h - 1 - y) * w + x];
            const uint8_t* got = &rgba[(y * w + x) * 4];
            EXPECT_TRUE(got[0] == expected.r && got[1] == expected.g && got[2] == expected.b && got[3] == expected.a)
                << x << ", " << y;
        }

    // Starts at 2 x 2, so the 5 x 3 size checked below proves that LoadImage resized the texture.
    Texture2D* loaded = Make(2, 2);
    void* load[] = { Wrap(loaded), png };
    // The bool result arrives boxed; unboxing gives the address of its single byte.
    EXPECT_TRUE(*static_cast<mono_byte*>(mono_object_unbox(Invoke("LoadImage", load))));
    EXPECT_EQ(loaded->GetDataWidth(), w);
    EXPECT_EQ(loaded->GetDataHeight(), h);
    const std::vector<PackedColor32> back = Pixels32(loaded);
    ASSERT_EQ(back.size(), picture.size());
    // Indices match without a flip here: loading undoes the row reversal made by encoding.
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(SameColor(back[i], picture[i])) << i;
}

TEST_F(TextureBindingsTest, LoadImageAnswersFalseWithThePlaceholderWhenNoDecoderAcceptsTheBytes)
{
    // A valid PNG whose header claims 20000 x 20000, one cut short, and bytes of no image.
    PNGFixture small;
    small.width = 4;
    small.height = 4;
    small.colorType = PNG_COLOR_TYPE_RGB;
    small.samples = MakePattern(4, 4, 3, 1);
    std::vector<uint8_t> huge = WritePNG(small);
    // 20000 is 0x4e20, stored big-endian as PNG requires.
    const uint8_t side[4] = { 0x00, 0x00, 0x4e, 0x20 };
    // The 8-byte signature and the header chunk's 4-byte length and 4-byte type come first, which
    // puts the width at offset 16 and the height at 20.
    std::copy(side, side + 4, huge.begin() + 16);
    std::copy(side, side + 4, huge.begin() + 20);
    std::vector<uint8_t> truncated = WritePNG(small);
    // Signature and header chunk take 8 + 25 = 33 bytes, so the cut at 30 falls inside the header
    // chunk's checksum.
    truncated.resize(30);
    const std::vector<uint8_t> garbage = { 'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2, 3 };
    for (const std::vector<uint8_t>* bytes : std::vector<const std::vector<uint8_t>*>{ &huge, &truncated, &garbage })
    {
        // A new 2 x 2 ARGB32 texture for each input, so the 8 x 8 RGB24 placeholder can't be left
        // over from the previous one.
        Texture2D* texture = Make(2, 2);
        LogCapture log;
        void* load[] = { Wrap(texture), NewArray(GetCommonScriptingClasses().byteClass, *bytes) };
        EXPECT_FALSE(*static_cast<mono_byte*>(mono_object_unbox(Invoke("LoadImage", load)))) << bytes->size();
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataHeight(), 8);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    }
}

TEST_F(TextureBindingsTest, PackTexturesGivesZeroRectanglesToNullAndUnreadableElements)
{
    Texture2D* atlas = Make(4, 4);
    Texture2D* readable = Make(8, 8);
    Texture2D* unreadable = Make(8, 8);
    unreadable->SetIsReadable(false);
    MonoArray* textures = mono_array_new(mono_domain_get(), world.manager->FindClass("Texture2D", "VornaEngine"), 3);
    MonoObject** elements = GetScriptingArrayData<MonoObject*>(textures);
    elements[0] = nullptr;
    elements[1] = Wrap(unreadable);
    elements[2] = Wrap(readable);
    LogCapture log;
    void* arguments[] = { Wrap(atlas), textures };
    MonoArray* rects = ArrayResult("Pack", arguments);
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(rects), 3u);
    const Rectf* r = GetScriptingArrayData<Rectf>(rects);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(r[i].x == 0 && r[i].y == 0 && r[i].width == 0 && r[i].height == 0) << i;
    // The skipped elements keep their places in the result, so the readable texture's rectangle is
    // still at index 2.
    EXPECT_GT(r[2].width, 0.0f);
    const std::string text = log.Text();
    const std::string message = "Texture atlas needs textures to have Readable flag set!";
    ASSERT_NE(text.find(message), std::string::npos) << text;
    // Searching again from just past the first match must fail: the message is logged once,
    // although two elements were passed over.
    EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << text;
}

TEST_F(TextureBindingsTest, ReadPixelsTruncatesTheSourceAndShrinksItByANegativeX)
{
    AllowScriptScreenReadingForTests();
    Texture2D* texture = Make(32, 32);
    // Truncation goes toward zero: -10.7 becomes -10, where rounding down would give -11 and one
    // column fewer.
    Rectf source(-10.7f, 0.9f, 20.0f, 4.0f);
    int32_t dest[] = { 3, 2 };
    void* arguments[] = { Wrap(texture), &source, &dest[0], &dest[1] };
    // Drops whatever making the texture recorded.
    m_Device.ClearCalls();
    LogCapture log;
    EXPECT_EQ(Call("ReadPixels", arguments), "read");
    // x -10, y 0 after truncation: 20 - 10 = 10 columns land at column 3.
    EXPECT_EQ(m_Device.CallsNamed("ReadbackImage"), std::vector<std::string>{ "ReadbackImage(0, 0, 10, 4, 3, 2)" });

    DisallowScriptScreenReading();
    m_Device.ClearCalls();
    EXPECT_EQ(Call("ReadPixels", arguments),
              "SecurityException:Reading from the screen is not allowed when you have used a downloaded texture without "
              "proper crossdomain.xml authorization");
    // The refusal must come before the device is touched, not merely before the pixels are
    // returned.
    EXPECT_TRUE(m_Device.CallsNamed("ReadbackImage").empty());
    // The fixture doesn't restore this switch, so the test leaves reading allowed itself.
    AllowScriptScreenReadingForTests();
}

TEST_F(TextureBindingsTest, SamplerSettingsAndNullTextures)
{
    Texture2D* texture = Make(4, 8);
    void* arguments[] = { Wrap(texture) };
    // 77 is stored as given, with no clamping. The last two numbers equal 1/4 and 1/8, the
    // reciprocals of the texture's sides.
    EXPECT_EQ(Call("Settings", arguments), "Point Clamp 77 -0.5 0.25 0.125");
    EXPECT_EQ(texture->GetAnisoLevel(), 77);
    // Two calls on a null texture, each raising the exception with an empty message.
    EXPECT_EQ(Call("NullTexture", nullptr), "NullReferenceException:|NullReferenceException:");
}

namespace
{
// Uses a real OpenGL device in place of the recording one, because this test compares actual
// pixels.
class ScreenReadGLTest : public BindingCallTest
{
protected:
    ScreenReadGLTest() : BindingCallTest("TextureCalls") {}
    GLTestDevice gl;
};
}

// A 4 x 4 checkerboard of 4-pixel cells cleared into the window, read by a script and encoded:
// libpng decodes the file to the same pixels, the window's top row first.
TEST_F(ScreenReadGLTest, ReadPixelsOfTheScreenThenEncodeToPNGGivesTheScreensPixels)
{
    if (!gl.IsValid())
        GTEST_SKIP() << "no OpenGL context on Mesa";
    const int kSize = 16, kCell = 4;
    ASSERT_TRUE(gl.MakeClearedWindowContext(kSize));
    AllowScriptScreenReadingForTests();
    GfxDevice& device = gl.Device();
    // Both colors have full blue and alpha, so red and green alone tell the cells apart.
    const float white[4] = { 1, 1, 1, 1 }, blue[4] = { 0, 0, 1, 1 };
    for (int cy = 0; cy < kSize / kCell; ++cy)
        for (int cx = 0; cx < kSize / kCell; ++cx)
        {
            // Confines the clear to one cell; without it each clear would paint the whole window.
            device.SetScissorRect(cx * kCell, cy * kCell, kCell, kCell);
            device.Clear(kGfxClearColor, (cx + cy) % 2 == 0 ? white : blue, 1.0f, 0);
        }
    // Otherwise the scissor would stay on the last cell, at 12, 12.
    device.DisableScissor();

    int32_t size = kSize;
    void* arguments[] = { &size };
    LogCapture log;
    MonoArray* png = reinterpret_cast<MonoArray*>(Invoke("ReadScreen", arguments));
    ASSERT_NE(png, nullptr) << log.Text();
    const UInt8* bytes = GetScriptingArrayData<UInt8>(png);
    int width = 0, height = 0;
    const std::vector<uint8_t> rgba =
        ReadPNGSimplified(std::vector<uint8_t>(bytes, bytes + GetScriptingArrayLength(png)), &width, &height);
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x)
        {
            // File row 0 is window row 15, in cell row 3, so the file's top left pixel is blue (0
            // + 3 is odd) and its bottom left is white. An image left upside down would fail on
            // the first pixel.
            const int windowY = kSize - 1 - row;  // GL rows count from the bottom
            const bool isWhite = (x / kCell + windowY / kCell) % 2 == 0;
            const uint8_t* p = &rgba[(row * kSize + x) * 4];
            ASSERT_TRUE(p[0] == (isWhite ? 255 : 0) && p[1] == (isWhite ? 255 : 0) && p[2] == 255 && p[3] == 255)
                << x << ", " << row << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
        }
}
