/*
 * Checks how PlayerSettings stores, reads back, converts and applies its values.
 * FillDistinctValues gives an object recognisable contents, WriteObject or WriteObjectBigEndian
 * turns it into bytes, and ReadWith feeds such bytes to one of four readers, so one test body
 * covers both byte orders and both the streamed and the safe path. Further tests install plain
 * functions as services, or put the object in its manager context slot, to see what it hands to
 * the engine. Slot and services outlive a single test, so a test that fills them empties them
 * again, the slot before its settings object is destroyed.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Misc/SettingsTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Every serialized field away from its default.
void FillDistinctValues(PlayerSettings& s)
{
    s.m_AndroidProfiler = true;
    s.m_DefaultScreenOrientation = 3;
    s.m_TargetDevice = 5;
    s.m_TargetGlesGraphics = 7;
    // 4 passes through the readers unchanged. A stored 1 or 2 would come back as 6 or 0, and the
    // byte comparison after a round trip would fail.
    s.m_TargetResolution = 4;
    s.m_AccelerometerFrequency = 30;
    s.m_CompanyName = "Co";
    s.m_ProductName = "Prod1";
    // The same 42 is looked for again as the file ID in the stored bytes and as the one ID the
    // remapping test visits.
    s.m_DefaultCursor.SetInstanceID(42);
    // Both numbers are exact in binary floating point, so the tests can compare them with plain
    // equality.
    s.m_CursorHotspot = Vector2f(1.5f, -2.25f);
    s.m_DefaultScreenWidth = 1280;
    s.m_DefaultScreenHeight = 720;
    s.m_DefaultScreenWidthWeb = 640;
    s.m_DefaultScreenHeightWeb = 480;
    s.m_RenderingPath = 2;
    s.m_ActiveColorSpace = 1;
    s.m_MTRendering = false;
    s.m_UseDX11 = true;
    s.m_IOSShowActivityIndicatorOnLoading = 11;
    s.m_AndroidShowActivityIndicatorOnLoading = 12;
    s.m_DisplayResolutionDialog = 2;
    s.m_AllowedAutorotateToPortrait = false;
    s.m_AllowedAutorotateToPortraitUpsideDown = false;
    s.m_AllowedAutorotateToLandscapeRight = false;
    s.m_AllowedAutorotateToLandscapeLeft = false;
    s.m_UseOSAutorotation = false;
    s.m_Use32BitDisplayBuffer = false;
    s.m_Use24BitDepthBuffer = true;
    s.m_DefaultIsFullScreen = true;
    s.m_RunInBackground = true;
    s.m_CaptureSingleScreen = true;
    s.m_OverrideIPodMusic = true;
    s.m_EnableHWStatistics = false;
    s.m_UsePlayerLog = false;
    s.m_StripPhysics = true;
    s.m_ResizableWindow = true;
    s.m_XboxSkinOnGPU = false;
    s.m_XboxEnableAvatar = true;
    s.m_XboxEnableKinect = true;
    s.m_XboxEnableKinectAutoTracking = true;
    s.m_XboxEnableFitness = true;
    s.m_MacFullscreenMode = 1;
    // Four different bytes with the top bit set: a wrong byte order or a signed conversion changes
    // the value.
    s.m_XboxSpeechDB = 0xA1B2C3D4u;
    s.m_XboxEnableHeadOrientation = true;
    s.m_WiiHio2Usage = 9;
    s.m_WiiLoadingScreenRectPlacement = 4;
    s.m_WiiLoadingScreenBackground = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f);
    s.m_WiiLoadingScreenPeriod = 250;
    s.m_WiiLoadingScreenFileName = "";
    s.m_WiiLoadingScreenRect = Rectf(1.0f, 2.0f, 3.0f, 4.0f);
    s.m_SupportedAspectRatios.m_Ratios[AspectRatios::kOthers] = false;
    s.m_SupportedAspectRatios.m_Ratios[AspectRatios::k5x4] = false;
    // 23 characters, stored as a 4-byte length, the text and one padding byte, which makes the 28
    // bytes at the end of the layout.
    s.m_IPhoneBundleIdentifier = "com.Company.ProductName";
}

// Copies four bytes in the machine's own byte order; memcpy works at offsets that are not aligned
// for an int. Nothing checks the range, so the caller must know that offset + 4 lies within the
// data.
int ReadInt(const ByteArray& data, size_t offset)
{
    int value = 0;
    std::memcpy(&value, data.data() + offset, 4);
    return value;
}

// Owns one produced PlayerSettings and destroys it at the end of the scope. Pass it on by
// reference: a copy would hold the same pointer and destroy the object a second time.
struct SettingsObject
{
    PlayerSettings* object = ProduceObject<PlayerSettings>();
    ~SettingsObject() { DestroySingleObject(object); }
    PlayerSettings& operator*() { return *object; }
    PlayerSettings* operator->() { return object; }
};

// The readers of stored settings: streamed little- and big-endian, and the safe reader over both.
enum Reader { kStreamed, kStreamedSwapped, kSafe, kSafeSwapped };
// Listed in enum order, so the number a failed check prints (0 to 3) tells which reader it was.
const Reader kReaders[] = {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped};

// Serializes source afresh for each call and reads the result into target. The streamed readers
// rely on the bytes alone, while the safe readers also get a type tree that describes them.
void ReadWith(Reader reader, PlayerSettings& source, PlayerSettings& target)
{
    if (reader == kStreamed)
        ReadObject(target, WriteObject(source));
    else if (reader == kStreamedSwapped)
        ReadObject(target, WriteObjectBigEndian(source), true);
    else
    {
        // Built from source, because the tree has to describe the object whose bytes are read, not
        // the target.
        TypeTree tree;
        BuildObjectTree(source, tree);
        // The flag must match the writer chosen below it: big-endian bytes go with swapped = true,
        // native ones with false.
        const bool swapped = reader == kSafeSwapped;
        SafeReadObject(target, tree, swapped ? WriteObjectBigEndian(source) : WriteObject(source), swapped);
    }
}
}

TEST(PlayerSettings, DefaultsAreTheDocumentedOnes)
{
    SettingsObject s;
    EXPECT_EQ(s->m_TargetDevice, 2);
    EXPECT_EQ(s->m_AccelerometerFrequency, 60);
    EXPECT_EQ(s->m_DefaultScreenWidth, 1024);
    EXPECT_EQ(s->m_DefaultScreenHeight, 768);
    EXPECT_EQ(s->m_DefaultScreenWidthWeb, 960);
    EXPECT_EQ(s->m_DefaultScreenHeightWeb, 600);
    EXPECT_EQ(s->m_RenderingPath, 1);
    EXPECT_TRUE(s->m_MTRendering);
    EXPECT_EQ(s->m_DisplayResolutionDialog, 1);
    EXPECT_TRUE(s->m_UsePlayerLog);
    EXPECT_EQ(s->m_WiiLoadingScreenBackground, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(s->m_IPhoneBundleIdentifier, "com.Company.ProductName");
    // Covers the five flags, Others included, so by default no aspect ratio is turned away.
    for (bool ratio : s->m_SupportedAspectRatios.m_Ratios)
        EXPECT_TRUE(ratio);
    EXPECT_STREQ(s->GetName(), "PlayerSettings");
}

// Pins the stored bytes and the type tree for one filled object. Inserting, removing or reordering
// a field moves the offsets after it, so a change here means that data stored earlier no longer
// fits the streamed reader.
TEST(PlayerSettings, StoredLayoutHasTheDocumentedOffsetsAndAlignment)
{
    SettingsObject s;
    FillDistinctValues(*s);
    const ByteArray data = WriteObject(*s);
    // Worked out by hand from the field table: bool+pad 4, five ints 24, "Co" 8, "Prod1" 12,
    // cursor 8, hotspot 8, six ints 24, two bools+pad 4, three ints 12, seven bools+pad 8,
    // thirteen bools+pad 16, int, UInt32, bool+pad 12, two ints 8, colour 16, int 4,
    // empty string 4, rect 16, aspect ratios 8, a 23-character string 28.
    ASSERT_EQ(data.size(), 220u);
    EXPECT_EQ(data[0], 1);
    // 4 bytes for the first bool with its padding, then three ints: 4 + 3 * 4 = 16.
    EXPECT_EQ(ReadInt(data, 16), 4) << "targetResolution";
    // Five ints follow the first 4 bytes, so the string starts at 4 + 5 * 4 = 24.
    EXPECT_EQ(ReadInt(data, 24), 2) << "companyName length";
    // "Co" takes 4 + 2 + 2 padding = 8 bytes and "Prod1" 4 + 5 + 3 = 12, so the cursor starts at
    // 24 + 8 + 12 = 44.
    EXPECT_EQ(ReadInt(data, 44), 42) << "defaultCursor file ID";
    EXPECT_EQ(ReadInt(data, 60), 1280) << "defaultScreenWidth";
    // Six ints from 60 end at 84, two padded bools at 88, and two more ints come first: 88 + 2 * 4
    // = 96.
    EXPECT_EQ(ReadInt(data, 96), 2) << "displayResolutionDialog";
    // The block of thirteen bools starts at 108, after seven bools padded to 8 bytes from 100.
    // This is its sixth entry, and it is 0 because the fill turned the player log off.
    EXPECT_EQ(data[113], 0) << "usePlayerLog";
    EXPECT_EQ(data[114], 1) << "stripPhysics";
    // ReadInt returns a signed int, in which this value is negative; the cast makes the comparison
    // unsigned on both sides.
    EXPECT_EQ(unsigned(ReadInt(data, 128)), 0xA1B2C3D4u) << "xboxSpeechDB";
    // "4:3", "5:4", "16:10", "16:9", "Others" at 184.
    EXPECT_EQ(data[184], 1);
    // The stored order differs from the order in memory: Others is the first flag in the array but
    // the last of the five bytes. 5:4 at 185 and Others at 188 are the two flags the fill switched
    // off.
    EXPECT_EQ(data[185], 0);
    EXPECT_EQ(data[188], 0);
    // Five flag bytes are padded to eight, so the last string begins at 184 + 8 = 192 with its
    // length.
    EXPECT_EQ(ReadInt(data, 192), 23);

    TypeTree tree;
    BuildObjectTree(*s, tree);
    EXPECT_EQ(tree.m_Type, "PlayerSettings");
    EXPECT_EQ(tree.m_Version, 2);
    // One child per field set by FillDistinctValues, with the aspect ratios counted as a single
    // child that has its own children.
    EXPECT_EQ(tree.m_Children.size(), 52u);
    EXPECT_EQ(FindField(tree, "defaultCursor").m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(FindField(tree, "cursorHotspot").m_Type, "Vector2f");
    EXPECT_EQ(FindField(tree, "wiiLoadingScreenBackground").m_Type, "ColorRGBA");
    EXPECT_EQ(FindField(tree, "wiiLoadingScreenRect").m_Version, 2);
    EXPECT_EQ(FindField(tree, "m_SupportedAspectRatios").m_Type, "AspectRatios");
    EXPECT_EQ(FindField(tree, "m_SupportedAspectRatios").m_Children.front().m_Name, "4:3");
    EXPECT_EQ(FindField(tree, "xboxSpeechDB").m_Type, "UInt32");
}

// Writes a filled object, reads it back in four ways and compares. The named checks give readable
// failures for a few fields; the byte comparison at the end covers the rest.
TEST(PlayerSettings, EveryReaderRestoresWhatWasWritten)
{
    SettingsObject source;
    FillDistinctValues(*source);
    const ByteArray expected = WriteObject(*source);
    for (Reader reader : kReaders)
    {
        SettingsObject target;
        ReadWith(reader, *source, *target);
        EXPECT_EQ(target->m_ProductName, "Prod1") << reader;
        EXPECT_EQ(target->m_DefaultCursor.GetInstanceID(), 42) << reader;
        EXPECT_EQ(target->m_CursorHotspot, Vector2f(1.5f, -2.25f)) << reader;
        EXPECT_EQ(target->m_WiiLoadingScreenRect, Rectf(1.0f, 2.0f, 3.0f, 4.0f)) << reader;
        EXPECT_EQ(target->m_XboxSpeechDB, 0xA1B2C3D4u) << reader;
        EXPECT_FALSE(target->m_SupportedAspectRatios.m_Ratios[AspectRatios::k5x4]) << reader;
        EXPECT_TRUE(target->m_SupportedAspectRatios.m_Ratios[AspectRatios::k16x9]) << reader;
        // Writing the target again and comparing with the first bytes catches a field that a
        // reader skipped or misplaced, without a check per field.
        const ByteArray again = WriteObject(*target);
        EXPECT_EQ(std::vector<unsigned char>(again.begin(), again.end()),
                  std::vector<unsigned char>(expected.begin(), expected.end()))
            << "every field restored by reader " << reader;
    }
}

// Pairs are the stored value and the value after reading: 1 becomes 6, 2 becomes 0, and 0, 3 and 6
// stay. The results 6 and 0 map to themselves, so storing and reading a converted object again
// changes nothing.
TEST(PlayerSettings, StoredTargetResolutionIsConvertedByEveryReader)
{
    const int cases[][2] = {{0, 0}, {1, 6}, {2, 0}, {3, 3}, {6, 6}};
    for (Reader reader : kReaders)
        for (const auto& c : cases)
        {
            SettingsObject source, target;
            source->m_TargetResolution = c[0];
            ReadWith(reader, *source, *target);
            EXPECT_EQ(target->m_TargetResolution, c[1]) << "stored " << c[0] << " reader " << reader;
        }
}

// The rendering path is held to 0..2 and the colour space to 0..1. For example, 7 and -3 become 2
// and 0, and -1 and 5 become 0 and 1, while values already in range stay.
TEST(PlayerSettings, CheckConsistencyClampsRenderingPathAndColorSpace)
{
    const int cases[][4] = {
        // rendering path, colour space -> expected
        {7, -3, 2, 0}, {-1, 5, 0, 1}, {0, 0, 0, 0}, {2, 1, 2, 1}, {1, -1, 1, 0}};
    for (const auto& c : cases)
    {
        SettingsObject s;
        s->m_RenderingPath = c[0];
        s->m_ActiveColorSpace = c[1];
        s->CheckConsistency();
        EXPECT_EQ(s->m_RenderingPath, c[2]);
        EXPECT_EQ(s->m_ActiveColorSpace, c[3]);
    }
}

TEST(PlayerSettings, OldWebScreenFieldNamesFillTheRenamedFields)
{
    SettingsObject source;
    source->m_DefaultScreenWidthWeb = 800;
    source->m_DefaultScreenHeightWeb = 500;
    const ByteArray data = WriteObject(*source);
    TypeTree renamed;
    BuildObjectTree(*source, renamed);
    // Only the name in the tree changes, not the bytes. This imitates data stored under the old
    // name, and the safe reader is the one that matches fields by name.
    FindField(renamed, "defaultScreenWidthWeb").m_Name = "defaultWebScreenWidth";
    FindField(renamed, "defaultScreenHeightWeb").m_Name = "defaultWebScreenHeight";
    SettingsObject target;
    SafeReadObject(*target, renamed, data);
    EXPECT_EQ(target->m_DefaultScreenWidthWeb, 800);
    EXPECT_EQ(target->m_DefaultScreenHeightWeb, 500);

    // A name without a registered rename is not taken for the field.
    TypeTree unknown;
    BuildObjectTree(*source, unknown);
    FindField(unknown, "defaultScreenWidthWeb").m_Name = "webWidth";
    SettingsObject untouched;
    SafeReadObject(*untouched, unknown, data);
    // The width keeps its default because no field claims "webWidth". The height is still found
    // after it, since the tree tells the reader how many bytes to pass over.
    EXPECT_EQ(untouched->m_DefaultScreenWidthWeb, 960);
    EXPECT_EQ(untouched->m_DefaultScreenHeightWeb, 500);
}

// A size is supported if the flag of a listed ratio close to width / height is on. Others decides
// only when no listed ratio is close, or when a zero size gives no ratio at all; it does not
// rescue a listed ratio whose flag is off.
TEST(PlayerSettings, AspectRatioTest)
{
    // flags in memory order: Others, 4:3, 5:4, 16:10, 16:9
    struct Case { int width, height; bool flags[5]; bool expected; };
    const Case cases[] = {
        {1280, 1024, {true, true, false, true, true}, false},   // 1.25: 5:4 off, Others does not apply
        {1366, 768, {false, false, false, false, true}, true},  // 1.7786 counts as 16:9
        {1366, 768, {true, true, true, true, false}, false},
        {800, 600, {false, true, false, false, false}, true},
        {1280, 800, {true, true, true, false, true}, false},     // 1.6 with 16:10 off
        {2560, 1080, {true, false, false, false, false}, true},  // 2.37 is no listed ratio
        {2560, 1080, {false, true, true, true, true}, false},
        {0, 0, {true, false, false, false, false}, true},        // no ratio: Others
        {1024, 0, {false, true, true, true, true}, false},
        // 1.29 lies within 0.05 of both 4:3 (0.043) and 5:4 (0.04): either flag lists it.
        {129, 100, {false, false, true, false, false}, true},
        {129, 100, {false, true, false, false, false}, true},
        {129, 100, {true, false, false, false, false}, false},
    };
    for (const Case& c : cases)
    {
        // A new object per case, so no flag carries over from the case before.
        SettingsObject s;
        for (int i = 0; i < AspectRatios::kRatioCount; ++i)
            s->m_SupportedAspectRatios.m_Ratios[i] = c.flags[i];
        EXPECT_EQ(s->IsSupportedAspectRatio(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

namespace
{
// -1 plays the part of "no colour space set yet"; 0 already counts as set.
int s_ColorSpace = -1;
int s_SetCalls = 0;
// An address that is never dereferenced. It differs from null, so a test can tell "not called"
// from "called without a texture".
Object* s_CursorTexture = reinterpret_cast<Object*>(1);
Vector2f s_CursorHotspot;
int GetColorSpace() { return s_ColorSpace; }
void SetColorSpace(int value) { s_ColorSpace = value; ++s_SetCalls; }
void InitializeCursor(Object* texture, const Vector2f& hotspot) { s_CursorTexture = texture; s_CursorHotspot = hotspot; }

// Installs the three functions above for one scope and puts back an empty set of services
// afterwards, so later tests do not call into these statics.
struct ServicesScope
{
    ServicesScope()
    {
        PlayerSettingsServices services;
        services.getActiveColorSpace = &GetColorSpace;
        services.setActiveColorSpace = &SetColorSpace;
        services.initializeCursor = &InitializeCursor;
        SetPlayerSettingsServices(services);
    }
    ~ServicesScope() { SetPlayerSettingsServices(PlayerSettingsServices()); }
};
}

TEST(PlayerSettings, AwakeSetsTheColorSpaceOnlyWhenNoneIsSet)
{
    ServicesScope services;
    SettingsObject s;
    s->m_ActiveColorSpace = 1;
    s_ColorSpace = -1;
    s_SetCalls = 0;
    s->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(s_ColorSpace, 1);
    // 0 is a valid colour space, so the second load must leave it alone although the settings ask
    // for 1. The call count staying at 1 confirms that the setter was not run again.
    s_ColorSpace = 0;
    s->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(s_ColorSpace, 0) << "an already set colour space stays";
    EXPECT_EQ(s_SetCalls, 1);
}

TEST(PlayerSettings, PostInitializationInstallsTheDefaultCursor)
{
    ServicesScope services;
    SettingsObject s;
    s->m_CursorHotspot = Vector2f(3.0f, 4.0f);
    s_CursorTexture = reinterpret_cast<Object*>(1);
    Object::CallPostInitializeClass();
    EXPECT_EQ(s_CursorTexture, reinterpret_cast<Object*>(1)) << "no settings loaded: nothing installed";

    SetManagerPtrInContext(ManagerContext::kPlayerSettings, s.object);
    Object::CallPostInitializeClass();
    EXPECT_EQ(s_CursorTexture, nullptr) << "no default cursor: the system arrow";
    EXPECT_EQ(s_CursorHotspot, Vector2f(3.0f, 4.0f));
    // Empties the slot while the object still exists; otherwise the context would keep a pointer
    // to a destroyed object.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
}

// Without loaded settings the log query answers -1, which is distinct from 0 (off) and 1 (on), and
// the name query returns false and leaves its output strings as they were.
TEST(PlayerSettings, CoreCallbacksAnswerFromTheLoadedSettings)
{
    EngineString company = "unchanged", product;
    EXPECT_EQ(PlayerSettingsUsePlayerLog(), -1);
    EXPECT_FALSE(PlayerSettingsCompanyAndProductName(company, product));
    EXPECT_EQ(company, "unchanged");

    SettingsObject s;
    s->m_CompanyName = "Acme";
    s->m_ProductName = "Rocket";
    s->m_UsePlayerLog = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, s.object);
    EXPECT_EQ(PlayerSettingsUsePlayerLog(), 0);
    s->m_UsePlayerLog = true;
    EXPECT_EQ(PlayerSettingsUsePlayerLog(), 1);
    EXPECT_TRUE(PlayerSettingsCompanyAndProductName(company, product));
    EXPECT_EQ(company, "Acme");
    EXPECT_EQ(product, "Rocket");
    EXPECT_EQ(GetPlayerSettingsPtr(), s.object);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
}

TEST(PlayerSettings, RemappingVisitsOnlyTheDefaultCursor)
{
    // Notes each ID it is asked about and answers 1000, so the test sees both which references are
    // visited and that the answer is written back.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int> seen;
        int GenerateInstanceID(int oldInstanceID, int) override { seen.push_back(oldInstanceID); return 1000; }
    } recorder;
    SettingsObject s;
    FillDistinctValues(*s);
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    s->VirtualRedirectTransfer(remap);
    // Equality with a one-element list also rules out a second visit to the cursor.
    EXPECT_EQ(recorder.seen, std::vector<int>{42});
    EXPECT_EQ(s->m_DefaultCursor.GetInstanceID(), 1000);
}

// Sending the object through the byte-swapping writer gives no bytes at all. ReadWith gets its
// swapped input from WriteObjectBigEndian instead.
TEST(PlayerSettings, ByteSwappingWriterStoresNothing)
{
    SettingsObject s;
    const ByteArray data =
        WriteWith<true>([&](StreamedBinaryWrite<true>& transfer) { s->VirtualRedirectTransfer(transfer); });
    EXPECT_EQ(data.size(), 0u);
}

TEST(PlayerSettings, TruncatedDataNeverReadsPastTheEnd)
{
    SettingsObject source;
    FillDistinctValues(*source);
    const ByteArray full = WriteObject(*source);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // Cuts at telling places of the 220 bytes: nothing at all, inside the padding of the first
    // bool, inside the padding after "Co", one byte into the seven bools, and just before the
    // final padding byte.
    for (size_t size : {size_t(0), size_t(3), size_t(30), size_t(101), size_t(219)})
    {
        ByteArray cut;
        cut.assign(full.begin(), full.begin() + size);
        SettingsObject safe;
        SafeReadObject(*safe, tree, cut);
        EXPECT_EQ(safe->m_IPhoneBundleIdentifier, "com.Company.ProductName") << "last field lies past the end " << size;
        // The hotspot occupies bytes 52 to 59, so it is complete from a size of 60 on; this
        // applies to the cuts at 101 and 219.
        if (size >= 60)
        {
            EXPECT_EQ(safe->m_CursorHotspot, Vector2f(1.5f, -2.25f)) << "fields before the cut are read " << size;
        }
        // Opened after the safe read, so the message found must come from the streamed reader.
        // Even the cut at 219, which lacks only padding, is reported.
        LogCapture log;
        SettingsObject streamed;
        ReadObject(*streamed, cut);
        EXPECT_TRUE(log.Contains("is corrupted!")) << "the streamed reader reports the short data " << size;
    }
}
