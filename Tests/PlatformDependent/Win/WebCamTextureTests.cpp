// WebCamTexture over a scripted capture source: device names made unique, device choice and
// its errors, the user's authorization, the delivered size, frames into the recording device's
// upload (with the spare column and row repeated), capture failures, pause and the frame rate.
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "PlatformDependent/Win/WebCamTexture.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class ScriptedCameras : public VideoInputSource
{
public:
    std::vector<std::string> names;
    int deliveredWidth = 320, deliveredHeight = 240;
    int idealFramerate = -1, opens = 0, closes = 0, openedDevice = -1;
    int preferredWidth = 0, preferredHeight = 0;
    // Each poll takes the next state (1: the frame below, at frameWidth x frameHeight); 0 once empty.
    std::deque<int> polls;
    std::vector<uint8_t> frame;
    int frameWidth = 320, frameHeight = 240;

    int CountDevices() override { return int(names.size()); }
    EngineString GetDeviceName(int device) override { return names[size_t(device)].c_str(); }
    void SetIdealFramerate(int, int fps) override { idealFramerate = fps; }
    bool OpenDevice(int device, int width, int height) override
    {
        ++opens;
        openedDevice = device;
        preferredWidth = width;
        preferredHeight = height;
        return true;
    }
    void GetDeliveredSize(int, int& width, int& height) override
    {
        width = deliveredWidth;
        height = deliveredHeight;
    }
    int PollFrame(int, const uint8_t*& pixels, int& width, int& height) override
    {
        if (polls.empty())
            return 0;
        const int state = polls.front();
        polls.pop_front();
        pixels = frame.data();
        width = frameWidth;
        height = frameHeight;
        return state;
    }
    void CloseDevice(int) override { ++closes; }
};

// Keeps the bytes of each partial 2D upload.
class SubUploadDevice : public UploadCapturingDevice
{
public:
    std::vector<UInt8> lastBytes;
    int lastWidth = 0, lastHeight = 0, subUploads = 0;
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
        ++subUploads;
        lastBytes.assign(srcData, srcData + srcSize);
        lastWidth = width;
        lastHeight = height;
        UploadCapturingDevice::UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                                      colorSpace);
    }
};

class WebCamTextureTest : public TextureTest
{
protected:
    WebCamTextureTest() : m_Scope(&subDevice)
    {
        SetVideoInputSource(&cameras);
        GetUserAuthorizationManager().Authorize(kAuthorizeWebCam);
    }
    ~WebCamTextureTest() override
    {
        for (WebCamTexture* texture : m_Textures)
            DestroySingleObject(texture);
        SetVideoInputSource(nullptr);
        WebCamDeviceList refreshed;
        WebCamTexture::GetWebCamDevices(refreshed, true); // the next test counts its own devices
    }
    WebCamTexture* NewWebCam()
    {
        WebCamTexture* texture = NewTexture<WebCamTexture>();
        m_Textures.push_back(texture);
        return texture;
    }
    // The scripted devices, listed anew as the scripts' device list does.
    void SetCameras(std::vector<std::string> names)
    {
        cameras.names = std::move(names);
        WebCamDeviceList devices;
        WebCamTexture::GetWebCamDevices(devices, true);
    }
    // Frame pixels: bytes (A, R, G, B) = (0xFF, x, y, 7) for x, y below 256.
    void MakeFrame(int width, int height)
    {
        cameras.frameWidth = width;
        cameras.frameHeight = height;
        cameras.frame.assign(size_t(width) * size_t(height) * 4, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &cameras.frame[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = 0xFF;
                p[1] = uint8_t(x);
                p[2] = uint8_t(y);
                p[3] = 7;
            }
    }

    ScriptedCameras cameras;
    SubUploadDevice subDevice;

private:
    ScopedGfxDevice m_Scope;
    std::vector<WebCamTexture*> m_Textures;
};
} // namespace

TEST_F(WebCamTextureTest, DevicesOfOneNameAreNumberedAndTheNumberedNameOpensItsDevice)
{
    SetCameras({"N", "N", "N", "Other"});
    WebCamDeviceList devices;
    WebCamTexture::GetWebCamDevices(devices, false);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].name, "N");
    EXPECT_EQ(devices[1].name, "N 1");
    EXPECT_EQ(devices[2].name, "N 2");
    EXPECT_EQ(devices[3].name, "Other");
    EXPECT_TRUE(devices[1].isFrontFacing);

    WebCamTexture* texture = NewWebCam();
    texture->SetDevice("N 1");
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_EQ(cameras.openedDevice, 1);
}

TEST_F(WebCamTextureTest, MakeUniqueNameTakesTheFirstFreeNumber)
{
    WebCamDeviceList earlier(3);
    earlier[0].name = "Cam";
    earlier[1].name = "Cam 2";
    earlier[2].name = "Other";
    EXPECT_EQ(WebCamTexture::MakeUniqueWebCamName("Cam", earlier), "Cam 1");
    EXPECT_EQ(WebCamTexture::MakeUniqueWebCamName("New", earlier), "New");
    earlier.resize(4);
    earlier[3].name = "Cam 1";
    EXPECT_EQ(WebCamTexture::MakeUniqueWebCamName("Cam", earlier), "Cam 3");
}

TEST_F(WebCamTextureTest, PlayWithoutADeviceLogsAndStaysStopped)
{
    const struct
    {
        std::vector<std::string> names;
        const char* requested;
        const char* error;
    } cases[] = {
        {{}, "", "No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                 "applications (like Skype)."},
        {{"A"}, "X", "Cannot find webcam device X."},
    };
    for (const auto& c : cases)
    {
        SetCameras(c.names);
        WebCamTexture* texture = NewWebCam();
        texture->SetDevice(c.requested);
        LogCapture log;
        texture->Play();
        EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        EXPECT_FALSE(texture->IsPlaying());
        EXPECT_FALSE(texture->IsCapturing());
        EXPECT_EQ(cameras.opens, 0);
    }
}

TEST_F(WebCamTextureTest, DeliveredSizeSizesTheBufferAndFramesReachTheUpload)
{
    SetCameras({"A"});
    cameras.deliveredWidth = 320;
    cameras.deliveredHeight = 240;
    MakeFrame(320, 240);
    WebCamTexture* texture = NewWebCam();
    texture->SetRequestedWidth(640);
    texture->SetRequestedHeight(480);
    texture->Play();
    ASSERT_TRUE(texture->IsCapturing());
    EXPECT_EQ(cameras.preferredWidth, 640);
    EXPECT_EQ(cameras.preferredHeight, 480);
    EXPECT_EQ(texture->GetVideoWidth(), 320);
    EXPECT_EQ(texture->GetVideoHeight(), 240);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), texture->GetTextureWidth() * texture->GetTextureHeight() * 4);

    cameras.polls = {0};
    const int before = subDevice.subUploads;
    texture->Update();
    EXPECT_EQ(subDevice.subUploads, before) << "no new frame, no upload";
    cameras.polls = {1};
    texture->Update();
    ASSERT_EQ(subDevice.subUploads, before + 1);
    const int bufferWidth = texture->GetBufferWidth(), bufferHeight = texture->GetBufferHeight();
    ASSERT_EQ(subDevice.lastWidth, bufferWidth);
    ASSERT_EQ(subDevice.lastBytes.size(), size_t(bufferWidth) * size_t(bufferHeight) * 4);
    auto pixel = [&](int x, int y) {
        const UInt8* p = &subDevice.lastBytes[(size_t(y) * size_t(bufferWidth) + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0xFF, 0, 0, 7}));
    EXPECT_EQ(pixel(200, 100), (std::vector<int>{0xFF, 200, 100, 7}));
    EXPECT_EQ(pixel(319, 239), (std::vector<int>{0xFF, 319 & 0xFF, 239, 7}));
    // 320 x 240 leaves a spare column and row inside a texture of either kind (321 <= 512, 241 <= 256).
    ASSERT_EQ(bufferWidth, 321);
    ASSERT_EQ(bufferHeight, 241);
    EXPECT_EQ(pixel(320, 17), pixel(319, 17)) << "the spare column repeats the last one";
    EXPECT_EQ(pixel(45, 240), pixel(45, 239)) << "the spare row repeats the last one";
}

TEST_F(WebCamTextureTest, FailedOrMissizedCaptureLogsOnceAndStops)
{
    const struct
    {
        int state, width, height;
    } cases[] = {{-1, 320, 240}, {1, 640, 480}, {1, 319, 240}};
    for (const auto& c : cases)
    {
        SetCameras({"A"});
        WebCamTexture* texture = NewWebCam();
        texture->Play();
        ASSERT_TRUE(texture->IsCapturing());
        MakeFrame(c.width, c.height);
        cameras.polls = {c.state, c.state};
        const int uploads = subDevice.subUploads;
        LogCapture log;
        texture->Update();
        texture->Update();
        int errors = 0;
        for (const CapturedLine& line : log.Lines())
            errors += line.text.find("Error capturing camera feed. Maybe the camera has been disconnected?") != std::string::npos;
        EXPECT_EQ(errors, 1) << c.state << " " << c.width << "x" << c.height;
        EXPECT_FALSE(texture->IsCapturing());
        EXPECT_FALSE(texture->IsPlaying());
        EXPECT_EQ(texture->GetImageBuffer(), nullptr);
        EXPECT_EQ(subDevice.subUploads, uploads);
    }
}

TEST_F(WebCamTextureTest, PauseKeepsTheDeviceAndPlayAfterItSetsNothingUp)
{
    SetCameras({"A"});
    WebCamTexture* texture = NewWebCam();
    texture->Play();
    texture->Pause();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_TRUE(texture->IsCapturing());
    EXPECT_EQ(cameras.closes, 0);
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_EQ(cameras.opens, 1);
    texture->Stop();
    EXPECT_EQ(cameras.closes, 1);
    EXPECT_FALSE(texture->IsCapturing());
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
}

TEST_F(WebCamTextureTest, RequestedFrameRateIsPassedOnlyWhenAboveZero)
{
    SetCameras({"A"});
    const struct
    {
        float requested;
        int passed;
    } cases[] = {{30.0f, 30}, {0.0f, -1}};
    for (const auto& c : cases)
    {
        cameras.idealFramerate = -1;
        WebCamTexture* texture = NewWebCam();
        texture->SetRequestedFPS(c.requested);
        texture->Play();
        EXPECT_EQ(cameras.idealFramerate, c.passed) << c.requested;
        texture->Stop();
    }
}

TEST_F(WebCamTextureTest, TheDefaultSourceListsNoDevice)
{
    SetVideoInputSource(nullptr);
    WebCamDeviceList devices;
    WebCamTexture::GetWebCamDevices(devices, true);
    EXPECT_TRUE(devices.empty());
}

TEST(WebCamTextureAuthorization, WithoutTheUsersAuthorizationNothingOpens)
{
    // The authorization is process-wide and cannot be taken back: the case runs in a fresh process
    // that allowed nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptedCameras fresh;
            fresh.names = {"A"};
            SetVideoInputSource(&fresh);
            const bool authorized = GetUserAuthorizationManager().HasUserAuthorization(kAuthorizeWebCam);
            WebCamTexture* texture = CreateObjectFromCode<WebCamTexture>();
            LogCapture log;
            texture->Play();
            const bool ok = log.Contains("Cannot use web cam, since the user has not authorized this!") &&
                            !texture->IsPlaying() && fresh.opens == 0;
            std::exit(!authorized && ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
