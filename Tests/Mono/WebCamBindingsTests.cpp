// VornaEngine.WebCamTexture's and VornaEngine.Cursor's internal calls reached from C#: device
// records, creation with the requested settings, playback over a scripted capture source, pixel
// reads of the current frame and of a stopped camera, and the cursor picture.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/VideoInput/VideoInput.h"
#include "PlatformDependent/Win/Cursor.h"
#include "PlatformDependent/Win/WebCamTexture.h"
#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kNotRunning[] = "Cannot get pixels when webcam is not running";

// Devices by name, each delivering one 4 x 2 frame per poll whose pixel (x, y) has bytes
// (A, R, G, B) = (255, 10 x, 10 y + 100, 7).
class FrameSource : public VideoInputSource
{
public:
    // A device's index is its place here. Tests change the list between calls, and CountDevices
    // and GetDeviceName follow at once.
    std::vector<std::string> names;
    std::vector<uint8_t> frame;
    // Index of the open device, or -1 when none is open. Tests read it to tell a paused camera,
    // which stays open, from a stopped one.
    int opened = -1;
    FrameSource()
    {
        // Rows go in from y = 0, four bytes a pixel, 32 bytes in all. Pixel (3, 1) starts at byte
        // (1 * 4 + 3) * 4 = 28 and holds 255, 30, 110, 7.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                frame.insert(frame.end(), { 255, uint8_t(10 * x), uint8_t(10 * y + 100), 7 });
    }
    int CountDevices() override { return int(names.size()); }
    EngineString GetDeviceName(int device) override { return names[size_t(device)].c_str(); }
    void SetIdealFramerate(int, int) override {}
    bool OpenDevice(int device, int, int) override
    {
        opened = device;
        return true;
    }
    void GetDeliveredSize(int, int& width, int& height) override
    {
        width = 4;
        height = 2;
    }
    int PollFrame(int, const uint8_t*& pixels, int& width, int& height) override
    {
        // Hands out the member's own buffer, not a copy, so the source has to outlive whoever
        // reads the pointer.
        pixels = frame.data();
        width = 4;
        height = 2;
        return 1;
    }
    void CloseDevice(int) override { opened = -1; }
};

// Drives the script side through Invoke and Call while a scripted source stands in for the
// cameras. The source is installed globally, so construction and destruction have to leave it in a
// known state for the next test.
class WebCamBindingsTest : public BindingCallTest
{
protected:
    WebCamBindingsTest() : BindingCallTest("WebCamCalls"), m_Scope(&m_Device)
    {
        SetVideoInputSource(&source);
        GetUserAuthorizationManager().Authorize(kAuthorizeWebCam);
    }
    ~WebCamBindingsTest() override
    {
        // Textures go first, while the source is still installed and the graphics device still
        // exists: the members are destroyed only after this body has run.
        world.DestroyAll();
        SetVideoInputSource(nullptr);
        WebCamDeviceList refreshed;
        WebCamTexture::GetWebCamDevices(refreshed, true); // the next test counts its own devices
    }
    void SetCameras(std::vector<std::string> names)
    {
        // Changing the names alone does not renew the device list that WebCamTexture keeps, so it
        // is fetched again with the refresh argument set.
        source.names = std::move(names);
        WebCamDeviceList devices;
        WebCamTexture::GetWebCamDevices(devices, true);
    }
    // A texture made by the script's constructor (no device name: the default one).
    WebCamTexture* Make(const char* device = nullptr, int width = 0, int height = 0, int fps = 0)
    {
        // Mono takes a reference argument as the object pointer itself and a value argument by its
        // address. The by-value parameters live until the call returns, so their addresses stay
        // good.
        void* arguments[] = { device != nullptr ? CreateScriptingString(device) : nullptr, &width, &height, &fps };
        WebCamTexture* texture = static_cast<WebCamTexture*>(GetScriptingObjectCachedPtr(Invoke("Make", arguments)));
        // Registered by id so that the destructor's DestroyAll removes it. A failed creation is
        // returned as null for the test to assert on.
        if (texture != nullptr)
            world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    // One helper for single pixels and for blocks: a block passes x, y, width and height, a single
    // pixel leaves c and d at 0.
    std::string Call4(const char* name, WebCamTexture* t, int a, int b, int c = 0, int d = 0)
    {
        void* arguments[] = { Wrap(t), &a, &b, &c, &d };
        return Call(name, arguments);
    }
    std::string Pixels32(WebCamTexture* t, int length)
    {
        // A length of -1 asks for a new array, any other length offers an array of that size to be
        // filled; the True or False in the answer tells which.
        void* arguments[] = { Wrap(t), &length };
        return Call("Pixels32", arguments);
    }

    FrameSource source;
    // Declared before m_Scope, which is built with its address and, by reverse order of
    // destruction, is gone before it.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
};

TEST_F(WebCamBindingsTest, DevicesAreListedAnewWithUniqueNames)
{
    source.names = { "N", "N", "Cam" };
    // Both devices report "N" to the engine; the " 1" is added when the list is made, so that a
    // name picks out one device.
    EXPECT_EQ(Call("Devices", nullptr), "3, N True, N 1 True, Cam True");
    source.names.clear();
    EXPECT_EQ(Call("Devices", nullptr), "0");
}

TEST_F(WebCamBindingsTest, CreationStoresTheRequestAndAnEmptyNameReportsTheFirstDevice)
{
    SetCameras({ "Front", "Back" });
    WebCamTexture* plain = Make();
    ASSERT_NE(plain, nullptr);
    // The string holds the name, the requested width, height and rate, then three state values
    // that read False 0 False while nothing plays.
    EXPECT_EQ(Call1("Settings", Wrap(plain)), "Front, 0 0 0, False 0 False");
    // The stored name stays empty: "Front" was looked up at the moment of reading. That is why the
    // same texture reports something else once the cameras are gone.
    EXPECT_EQ(plain->GetDevice(), "");
    WebCamTexture* asked = Make("Back", 640, 480, 30);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(Call1("Settings", Wrap(asked)), "Back, 640 480 30, False 0 False");
    // Stored unchanged, whatever the values.
    void* change[] = { Wrap(asked), CreateScriptingString("Elsewhere") };
    EXPECT_EQ(Call("Change", change), "Elsewhere, -3 7 12.5, False 0 False");
    SetCameras({});
    EXPECT_EQ(Call1("Settings", Wrap(plain)), "no camera available., 0 0 0, False 0 False");
}

// Takes one texture through stopped, playing, paused and stopped again, because the same read
// calls answer differently in each state.
TEST_F(WebCamBindingsTest, PixelsOfTheCurrentFrameAndOfAStoppedCamera)
{
    SetCameras({ "Cam" });
    WebCamTexture* t = Make("Cam", 4, 2, 0);
    ASSERT_NE(t, nullptr);
    {
        // Stopped: transparent black, arrays of the asked size left empty, each read logged.
        LogCapture log;
        EXPECT_EQ(Call4("Pixel", t, 1, 1), "0 0 0 0");
        EXPECT_EQ(Call4("Pixels", t, 0, 0, 2, 1), "2, 0 0 0 0, 0 0 0 0");
        EXPECT_TRUE(log.Contains(kNotRunning)) << log.Text();
    }
    EXPECT_EQ(Call1("Play", Wrap(t)), "True");
    EXPECT_EQ(source.opened, 0);
    // Brings the source's frame into the playing texture, so it has to come before the reads
    // below.
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_EQ(Call1("Settings", Wrap(t)), "Cam, 4 2 0, True 0 True");
    // A new capture, opened after the first has closed, so that the messages of the stopped reads
    // do not count here.
    LogCapture log;
    struct Case { int x, y; std::string expected; };
    // Red 10 x, green 10 y + 100, blue 7, opaque; the default wrap mode repeats.
    const Case pixels[] = { { 0, 0, "0 100 7 255" }, { 3, 1, "30 110 7 255" }, { 5, 0, "10 100 7 255" },
                            { -1, -1, "30 110 7 255" } };
    // Coordinates wrap at 4 x 2: x = 5 becomes 1, giving red 10, and (-1, -1) becomes (3, 1),
    // giving red 30 and green 110.
    for (const Case& c : pixels)
        EXPECT_EQ(Call4("Pixel", t, c.x, c.y), c.expected) << c.x << " " << c.y;
    // A block is read row by row from its lower y: x = 1 and 2 at y = 0, then the same two at y =
    // 1.
    EXPECT_EQ(Call4("Pixels", t, 1, 0, 2, 2), "4, 10 100 7 255, 20 100 7 255, 10 110 7 255, 20 110 7 255");
    EXPECT_EQ(Call4("Pixels", t, 0, 0, 0, 5), "0");
    // A count beyond 32 bits and negative sizes give no array.
    EXPECT_EQ(Call4("Pixels", t, 0, 0, 65536, 65536), "null");
    EXPECT_EQ(Call4("Pixels", t, 0, 0, -2, 3), "null");
    // Color32 elements in the picture's order, bottom row first.
    EXPECT_EQ(Pixels32(t, -1), "8 False, 0 100 7 255, 10 100 7 255, 20 100 7 255, 30 100 7 255, 0 110 7 255");
    EXPECT_EQ(Pixels32(t, 8).substr(0, 6), "8 True");
    // Still empty, so neither the good reads nor the refused sizes above logged anything.
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(Pixels32(t, 1000), "null");
    EXPECT_TRUE(log.Contains("Input color array length needs to match width * height, but 1000 != 4 * 2")) << log.Text();
    EXPECT_EQ(Call1("Pause", Wrap(t)), "False");
    EXPECT_EQ(source.opened, 0);
    EXPECT_EQ(Call1("Stop", Wrap(t)), "False");
    EXPECT_EQ(source.opened, -1);
    // Stopped, a given array comes back untouched.
    EXPECT_EQ(Pixels32(t, 8), "8 True, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0");
}

// Calls the cursor binding with a ScreenManager of its own in place of the global one.
class CursorBindingsTest : public BindingCallTest
{
protected:
    CursorBindingsTest() : BindingCallTest("WebCamCalls"), m_Scope(&m_Device)
    {
        // Saved before the replacement, so the destructor can put it back; m_Screen dies with the
        // fixture and must not stay installed.
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Screen.SetMouseInsideWindow(true);
    }
    ~CursorBindingsTest() override
    {
        // Cursors are dropped first, while the textures they were made from and the test's screen
        // manager are still there.
        CursorManager::CleanupCursors();
        SetScreenManager(m_Previous);
        world.DestroyAll();
    }
    void SetCursor(MonoObject* texture, float x, float y, int mode)
    {
        void* arguments[] = { texture, &x, &y, &mode };
        Invoke("SetCursor", arguments);
    }
    Texture2D* MakeTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
        texture->Reset();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        world.objects.push_back(texture->GetInstanceID());
        return texture;
    }

private:
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    ScreenManager m_Screen;
    ScreenManager* m_Previous = nullptr;
};

TEST_F(CursorBindingsTest, TheScriptsTextureHotspotAndModeReachTheCursorManager)
{
    Texture2D* texture = MakeTexture();
    SetCursor(Wrap(texture), 3.0f, 4.0f, CursorManager::kCursorSoftware);
    EXPECT_EQ(CursorManager::Get().GetSoftwareCursorTexture(), texture);
    EXPECT_EQ(CursorManager::Get().GetCursorHotspot().x, 3.0f);
    EXPECT_EQ(CursorManager::Get().GetCursorHotspot().y, 4.0f);
    // Null, and a wrapper naming an object of another class, bring the default cursor back.
    SetCursor(nullptr, 1.0f, 1.0f, CursorManager::kCursorSoftware);
    EXPECT_EQ(CursorManager::Get().GetSoftwareCursorTexture(), nullptr);
    // Sets the texture again, so that the null expected next comes from the wrong-class wrapper
    // and is not left over from the null call.
    SetCursor(Wrap(texture), 3.0f, 4.0f, CursorManager::kCursorSoftware);
    SetCursor(WrapperOfID("Texture2D", world.MakeGameObject("NotATexture")->GetInstanceID()), 0.0f, 0.0f,
              CursorManager::kCursorSoftware);
    EXPECT_EQ(CursorManager::Get().GetSoftwareCursorTexture(), nullptr);
    // The hardware mode makes a cursor of the texture: no software texture.
    SetCursor(Wrap(texture), 2.0f, 2.0f, CursorManager::kCursorAuto);
    EXPECT_EQ(CursorManager::Get().GetSoftwareCursorTexture(), nullptr);
    EXPECT_NE(::GetCursor(), nullptr);
}
}
