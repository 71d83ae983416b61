// Screenshots against a device whose reads write a known pattern and cameras kept by the
// test: request handling, the super-size interleave, the camera offsets, the texture
// sharpening and its restoration, and the failures.
#include <gtest/gtest.h>
#include <png.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>
#include <sys/stat.h>
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ScreenshotPNG.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace CaptureScreenshotTests
{

namespace
{
// Each read fills the tile with (px, py, read index, 255); the read of index failAt fails.
class PatternReadDevice : public RecordingGfxDevice
{
public:
    int reads = 0;
    // Indices start at 0, so -1 matches no read and nothing fails.
    int failAt = -1;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override
    {
        // The base class records the call, which is what CallsNamed finds later; its result is not
        // used.
        RecordingGfxDevice::CaptureScreenshot(left, bottom, width, height, rgba32);
        // The read is counted before the failure check, so a failing read is included: with failAt
        // 2, reads ends at 3.
        const int index = reads++;
        if (index == failAt)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Rows are packed with no padding and start at the bottom of the window. In a tile
                // 5 wide, pixel (2, 1) starts at byte (1 x 5 + 2) x 4 = 28.
                UInt8* pixel = rgba32 + (y * width + x) * 4;
                pixel[0] = UInt8(x);
                pixel[1] = UInt8(y);
                // The largest factor, 16, makes 256 reads, so the last index is 255 and still fits
                // the byte.
                pixel[2] = UInt8(index);
                pixel[3] = 255;
            }
        return true;
    }
};

// The state of one camera as the services below see it. The normalized and the pixel rectangle are
// independent here: setting the first does not recompute the second, so a test fills in both as it
// needs them.
struct FakeCamera
{
    Rectf viewport;
    Rectf pixels;
    bool orthographic = false;
    // True while the projection is the computed one; storing a matrix clears it and a reset sets
    // it again. Tests use it to see that a capture ended with a reset and not with a matrix left
    // in place.
    bool implicitProjection = true;
    Matrix4x4f projection;
    std::vector<Matrix4x4f> stored; // every SetProjectionMatrix
    // Counts accesses made through Find after the camera was destroyed; a capture that checks for
    // existence first leaves it at 0.
    int callsWhileDestroyed = 0;
    bool destroyed = false;
};

std::map<int, FakeCamera> gCameras;
Rectf gWindow;
// The ids reported as on screen, in this order. It is separate from gCameras, so a test may list
// them in another order than the map's.
std::vector<int> gOrder;
// Runs before gRenders goes up, so the first render of a test has index 0. Tests use it to change
// the scene in the middle of a capture.
std::function<void(int)> gOnRender; // called with the render's index
int gRenders = 0;

// Gives each camera and element its own value, so a mixed-up camera or index is noticed. The
// values are multiples of 1/8 and exact in a float: camera 7, element 8 is 708 x 0.125 = 88.5.
Matrix4x4f ComputedProjection(int id)
{
    Matrix4x4f m;
    for (int k = 0; k < 16; ++k)
        m.m_Data[k] = float(id * 100 + k) * 0.125f;
    return m;
}

// Null for an unknown id and for a destroyed camera, but just the second is counted as a wrong
// access.
FakeCamera* Find(int id)
{
    auto found = gCameras.find(id);
    if (found == gCameras.end())
        return nullptr;
    if (found->second.destroyed)
    {
        ++found->second.callsWhileDestroyed;
        return nullptr;
    }
    return &found->second;
}

// Services that work on gCameras, gOrder and gWindow. For a camera that is unknown or destroyed
// the setters do nothing and the getters return a default value, so a wrong access shows in the
// counter and not as a crash.
ScreenshotCameraServices FakeCameraServices()
{
    ScreenshotCameraServices s;
    s.getWindowRect = [] { return gWindow; };
    s.getOnScreenCameras = [](dynamic_array<int>& ids) {
        for (int id : gOrder)
            ids.push_back(id);
    };
    // Looks in the map directly and not through Find, because asking whether a destroyed camera
    // exists is allowed and must not raise its counter.
    s.exists = [](int id) {
        auto found = gCameras.find(id);
        return found != gCameras.end() && !found->second.destroyed;
    };
    s.getNormalizedViewportRect = [](int id) { return Find(id) != nullptr ? Find(id)->viewport : Rectf(); };
    s.setNormalizedViewportRect = [](int id, const Rectf& r) {
        if (FakeCamera* c = Find(id))
            c->viewport = r;
    };
    // Replaces whatever matrix was stored with the computed one, without adding to the stored
    // list, so that list holds the capture's own matrices alone.
    s.resetProjectionMatrix = [](int id) {
        if (FakeCamera* c = Find(id))
        {
            c->implicitProjection = true;
            c->projection = ComputedProjection(id);
        }
    };
    s.getScreenViewportRect = [](int id) { return Find(id) != nullptr ? Find(id)->pixels : Rectf(); };
    s.isOrthographic = [](int id) { return Find(id) != nullptr && Find(id)->orthographic; };
    s.getProjectionMatrix = [](int id) { return Find(id) != nullptr ? Find(id)->projection : Matrix4x4f(); };
    s.setProjectionMatrix = [](int id, const Matrix4x4f& m) {
        if (FakeCamera* c = Find(id))
        {
            c->implicitProjection = false;
            c->projection = m;
            c->stored.push_back(m);
        }
    };
    return s;
}

// A missing file reads as an empty vector.
std::vector<UInt8> ReadFile(const EngineString& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<UInt8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last path handed to the host transfer. It shows the final form of a requested path, after a
// relative one was made absolute.
EngineString gSentPath;

// Puts the pattern device, the fake cameras and a counting render callback in place of the real
// ones, and takes them out again afterwards. The services and the counters are global, so both the
// constructor and the destructor are needed to keep one test from affecting the next.
class ScreenshotTest : public testing::Test
{
protected:
    // m_Scope is the last member, so the device is already constructed when it becomes current,
    // and the scope ends before the device is destroyed.
    ScreenshotTest() : m_Scope(&device)
    {
        gCameras.clear();
        gOrder.clear();
        gOnRender = nullptr;
        gRenders = 0;
        // A small window with unequal sides, so that swapped width and height give a different
        // picture.
        gWindow = Rectf(0, 0, 5, 3);
        gSentPath = EngineString();
        SetScreenshotCameraServices(FakeCameraServices());
        PlayerLoopCameraServices camera;
        camera.renderCameras = [] {
            if (gOnRender)
                gOnRender(gRenders);
            ++gRenders;
        };
        SetPlayerLoopServices(camera);
        GetImageFileServices().transferFileToHost = [](const EngineString& path, const UInt8*, size_t) {
            gSentPath = path;
        };
        Texture::SetGlobalAnisoLimits(-1, -1);
    }
    ~ScreenshotTest() override
    {
        // This has to come first, while the fake services and the device are still in place for
        // the leftover request to run on.
        UpdateCaptureScreenshot(); // drops any request a failed case left
        SetScreenshotCameraServices(ScreenshotCameraServices());
        SetPlayerLoopServices(PlayerLoopCameraServices());
        GetImageFileServices().transferFileToHost = nullptr;
        Texture::SetGlobalAnisoLimits(-1, -1);
    }

    PatternReadDevice device;
    TempFolder folder;

private:
    ScopedGfxDevice m_Scope;
};
}

// A factor of n takes n x n reads and gives an image n times as large on each side. Values below 1
// count as 1 and values above 16 as 16, so 40 gives 256 reads and an 80 x 48 image.
TEST_F(ScreenshotTest, FactorIsClampedAndSetsTheImageSize)
{
    struct Case { int requested, reads, scale; };
    const Case cases[] = { { 0, 1, 1 }, { 1, 1, 1 }, { -3, 1, 1 }, { 2, 4, 2 }, { 3, 9, 3 }, { 40, 256, 16 } };
    for (const Case& c : cases)
    {
        // The same path is used for each case, so each shot also replaces the file of the one
        // before.
        device.reads = 0;
        const EngineString path = folder.Sub("shot.png");
        QueueScreenshot(path, c.requested);
        UpdateCaptureScreenshot();
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_EQ(c.reads, device.reads) << c.requested;
        const DecodedPNG png = DecodeScreenshotPNG(ReadFile(path));
        EXPECT_TRUE(png.rgb) << c.requested;
        EXPECT_EQ(5 * c.scale, png.width) << c.requested;
        EXPECT_EQ(3 * c.scale, png.height) << c.requested;
    }
}

// The blue channel holds the read index and is 0 throughout, since there is a single read. File
// row 0 must hold read row 2.
TEST_F(ScreenshotTest, FactorOneReadsTheWindowRectangleTopRowFirstInTheFile)
{
    gWindow = Rectf(2.75f, 1.5f, 5.9f, 3.2f); // truncated to 2, 1, 5, 3
    QueueScreenshot(folder.Sub("one.png"), 1);
    UpdateCaptureScreenshot();
    // Comparing the whole list also proves that there was one read and no more.
    EXPECT_EQ(std::vector<std::string>{ "CaptureScreenshot(2, 1, 5, 3)" }, device.CallsNamed("CaptureScreenshot"));
    const DecodedPNG png = DecodeScreenshotPNG(ReadFile(folder.Sub("one.png")));
    ASSERT_EQ(5, png.width);
    // The file's first row is the read's last (the top of the window).
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PNGPixel(png, x, row), (std::array<int, 3>{ x, 2 - row, 0 })) << x << ", " << row;
}

TEST_F(ScreenshotTest, EveryRequestOfAFrameIsTakenAndPathsAreMadeAbsolute)
{
    // Two in one frame give two files; the same path twice is one file of the later factor.
    QueueScreenshot(folder.Sub("first.png"), 0);
    QueueScreenshot(folder.Sub("second.png"), 3);
    // Replaces the request above it. With factor 3 still in force the total would be 1 + 9 = 10
    // reads; the expected 2 shows that the later factor won.
    QueueScreenshot(folder.Sub("second.png"), 0);
    EXPECT_TRUE(IsScreenshotPending());
    UpdateCaptureScreenshot();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_EQ(2, device.reads);
    EXPECT_TRUE(std::ifstream(folder.Sub("first.png").c_str()).good());
    EXPECT_TRUE(std::ifstream(folder.Sub("second.png").c_str()).good());
    // The last path sent is the second one, so the requests are handled in the order they were
    // queued.
    EXPECT_EQ(folder.Sub("second.png"), gSentPath);
    {
        // Requests 0 to 15 fill the queue, and number 16 is refused with a message when it is
        // queued, not when the frame is captured. The sixteen before it are still written.
        LogCapture log;
        for (int i = 0; i < 17; ++i)
            QueueScreenshot(folder.Sub(("many" + std::to_string(i) + ".png").c_str()), 0);
        EXPECT_TRUE(log.Contains(("Failed to store screen shot '" + std::string(folder.Sub("many16.png").c_str()) +
                                 "': 16 are already requested for this frame.").c_str()));
        UpdateCaptureScreenshot();
        EXPECT_TRUE(std::ifstream(folder.Sub("many15.png").c_str()).good());
        EXPECT_FALSE(std::ifstream(folder.Sub("many16.png").c_str()).good());
    }

    // A relative path lands in the current directory; "/x" and "C:x" are kept as given.
    char saved[4096];
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end of the test.
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir(folder.Path().c_str()));
    char here[4096];
    // Asked for again because getcwd returns the path with links resolved, which may differ in
    // spelling from the temporary folder's own path.
    ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
    QueueScreenshot("rel.png", 0);
    UpdateCaptureScreenshot();
    EXPECT_EQ(EngineString(here) + "/rel.png", gSentPath);
    EXPECT_TRUE(std::ifstream((std::string(here) + "/rel.png").c_str()).good());
    // On this system the first names a plain file in the current directory. The second points into
    // a folder that is not there, yet its path still reaches the host transfer unchanged.
    const char* kept[] = { "C:x", "/nonexistent-folder-for-shots/x" };
    for (const char* path : kept)
    {
        LogCapture log;
        QueueScreenshot(path, 0);
        UpdateCaptureScreenshot();
        EXPECT_EQ(EngineString(path), gSentPath);
    }
    ASSERT_EQ(0, chdir(saved));
}

namespace
{
// Kept in a global because the data path callback is a plain function that can carry no state.
EngineString s_ShotDataFolder;
EngineString ShotDataFolder() { return s_ShotDataFolder; }
}

// A FIFO, a link (to a file or dangling) and a file of the game's data folder are refused with
// a clear error before anything is captured; nothing outside changes and nothing blocks.
TEST_F(ScreenshotTest, PathsThatWouldWriteThroughOrOverSomethingElseAreRefused)
{
    const std::string base = folder.Path().c_str();
    const std::string data = base + "/Game_Data";
    ASSERT_EQ(0, mkdir(data.c_str(), 0700));
    const std::string mainData = data + "/mainData", outside = base + "/outside.png";
    ASSERT_EQ(0, mkdir((data + "/Managed").c_str(), 0700));
    const std::string assembly = data + "/Managed/Game.dll";
    // The known content lets the end of the test prove that none of the three was written to.
    for (const std::string& file : {mainData, outside, assembly})
        std::ofstream(file.c_str()) << "kept";
    // Opening a FIFO for writing blocks until something reads from it, so a capture that simply
    // opened the path would hang the test.
    ASSERT_EQ(0, mkfifo((base + "/fifo.png").c_str(), 0600));
    ASSERT_EQ(0, symlink(outside.c_str(), (base + "/link.png").c_str()));
    // The target does not exist. Writing through this link would create it, which the last check
    // of the test looks for.
    ASSERT_EQ(0, symlink((base + "/made-by-link.png").c_str(), (base + "/dangling.png").c_str()));
    s_ShotDataFolder = data.c_str();
    SetDataPathCallbacks(&ShotDataFolder, nullptr);
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir(data.c_str()));  // the player runs in its data folder

    struct Case
    {
        // The path as requested, the absolute path expected in the message, and the reason that
        // follows it.
        std::string path, shown, reason;
    };
    // The relative paths are joined to the current directory and shown as they are, with ".." left
    // in. The file reached through "../Game_Data" must still be recognised as one of the data
    // folder's, so comparing the text of the paths would not be enough.
    const Case cases[] = {
        {base + "/fifo.png", base + "/fifo.png", "is not a regular file"},
        {base + "/link.png", base + "/link.png", "is a link"},
        {base + "/dangling.png", base + "/dangling.png", "is a link"},
        {"mainData", data + "/mainData", "is a file of the game's data folder"},
        {"../Game_Data/mainData", data + "/../Game_Data/mainData", "is a file of the game's data folder"},
        {"Managed/Game.dll", data + "/Managed/Game.dll", "is a file of the game's data folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LogCapture log;
        device.reads = 0;
        QueueScreenshot(c.path.c_str(), 0);
        UpdateCaptureScreenshot();
        // No read at all means the refusal came before the capture and not when the file was
        // stored.
        EXPECT_EQ(0, device.reads);
        EXPECT_TRUE(log.Contains(("Failed to store screen shot '" + c.shown + "': it " + c.reason + ".").c_str()));
    }
    // A new file in the data folder may still be made (relative paths land there), and replaced.
    for (int frame = 0; frame < 2; ++frame)
    {
        // In the second round new.png already exists in the data folder, as mainData does, but it
        // came from a screenshot and may be replaced.
        LogCapture log;
        QueueScreenshot("new.png", 0);
        UpdateCaptureScreenshot();
        EXPECT_TRUE(std::ifstream((data + "/new.png").c_str()).good());
        EXPECT_FALSE(log.Contains("Failed")) << frame;
    }
    ASSERT_EQ(0, chdir(saved));
    SetDataPathCallbacks(nullptr, nullptr);
    std::string text;
    // The content is checked after all the cases, so damage done by one of them is found even if
    // its message was right.
    std::getline(std::ifstream(mainData.c_str()), text);
    EXPECT_EQ("kept", text);
    std::getline(std::ifstream(outside.c_str()), text);
    EXPECT_EQ("kept", text);
    std::getline(std::ifstream(assembly.c_str()), text);
    EXPECT_EQ("kept", text);
    EXPECT_FALSE(std::ifstream((base + "/made-by-link.png").c_str()).good());
}

TEST_F(ScreenshotTest, NothingHappensWithoutARequest)
{
    UpdateCaptureScreenshot();
    EXPECT_EQ(0, device.reads);
    // A frame that is not rendered never calls the step: the request waits.
    QueueScreenshot(folder.Sub("later.png"), 0);
    // The request stays pending for as long as the step is not called; the next update then takes
    // it.
    EXPECT_TRUE(IsScreenshotPending());
    UpdateCaptureScreenshot();
    EXPECT_TRUE(std::ifstream(folder.Sub("later.png").c_str()).good());
}

// Checks one capture of factor 2 from three sides: where each tile's pixels land, which projection
// each camera had for each tile, and what is left on the cameras afterwards.
TEST_F(ScreenshotTest, SuperSizeInterleavesTheTilesAndOffsetsEveryCamera)
{
    // With factor 2 a 4 x 3 window makes an 8 x 6 image from four reads.
    gWindow = Rectf(0, 0, 4, 3);
    // Camera 7 is a perspective camera over the full window and camera 9 an orthographic one over
    // a part of it. Their pixel sizes differ, so offsets taken from the window or from the wrong
    // camera would not match.
    gCameras[7].viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    gCameras[7].pixels = Rectf(0, 0, 200, 100);
    gCameras[9].viewport = Rectf(0.5f, 0.25f, 0.5f, 0.5f);
    gCameras[9].pixels = Rectf(100, 25, 100, 50);
    gCameras[9].orthographic = true;
    for (auto& entry : gCameras)
        entry.second.projection = ComputedProjection(entry.first);
    gOrder = { 9, 7 };
    // A script moves a camera's rectangle while the tiles render.
    gOnRender = [](int) { gCameras[7].viewport = Rectf(0.1f, 0.1f, 0.2f, 0.2f); };
    QueueScreenshot(folder.Sub("big.png"), 2);
    UpdateCaptureScreenshot();

    const DecodedPNG png = DecodeScreenshotPNG(ReadFile(folder.Sub("big.png")));
    ASSERT_EQ(8, png.width);
    ASSERT_EQ(6, png.height);
    // Tile (i, j) is read number i x 2 + j; its (px, py) sits at (px x 2 + j, py x 2 + i) counted
    // from the bottom, so at file row 5 - (py x 2 + i).
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int py = 0; py < 3; ++py)
                for (int px = 0; px < 4; ++px)
                    EXPECT_EQ(PNGPixel(png, px * 2 + j, 5 - (py * 2 + i)), (std::array<int, 3>{ px, py, i * 2 + j }))
                        << i << j << px << py;

    // Offsets for n = 2, at the sub-pixels' centres: column 0 gives -0.25 / (w / 2), column 1 +0.25 / (w / 2).
    const double perspectiveX[2] = { -0.25 / 100.0, 0.25 / 100.0 }, perspectiveY[2] = { -0.25 / 50.0, 0.25 / 50.0 };
    // The same offsets for camera 9, which is 100 x 50 pixels: half of that is 50 and 25, so
    // column 1 gives 0.25 / 50 = 0.005.
    const double orthoX[2] = { -0.25 / 50.0, 0.25 / 50.0 }, orthoY[2] = { -0.25 / 25.0, 0.25 / 25.0 };
    const Matrix4x4f p7 = ComputedProjection(7), p9 = ComputedProjection(9);
    // One matrix for each of the four tiles. The reset at the end does not go into this list.
    ASSERT_EQ(4u, gCameras[7].stored.size());
    ASSERT_EQ(4u, gCameras[9].stored.size());
    for (int tile = 0; tile < 4; ++tile)
    {
        const int i = tile / 2, j = tile % 2;
        const Matrix4x4f& a = gCameras[7].stored[tile];
        const Matrix4x4f& b = gCameras[9].stored[tile];
        // A perspective offset goes into the elements multiplied by z, so that it stays constant
        // after the division by w. For tile 1, i is 0 and j is 1, and element 8 becomes 88.5 +
        // 0.0025. The offset is applied to the computed matrix each time; offsets that added up
        // from tile to tile would fail here.
        EXPECT_FLOAT_EQ(float(p7.m_Data[8] + perspectiveX[j]), a.m_Data[8]) << tile;
        EXPECT_FLOAT_EQ(float(p7.m_Data[9] + perspectiveY[i]), a.m_Data[9]) << tile;
        EXPECT_EQ(p7.m_Data[12], a.m_Data[12]);
        // An orthographic projection has no division by depth, so the offset goes into the
        // translation. It is subtracted where the perspective one is added: there w is -z, which
        // turns the sign around, and both pictures move the same way.
        EXPECT_FLOAT_EQ(float(p9.m_Data[12] - orthoX[j]), b.m_Data[12]) << tile;
        EXPECT_FLOAT_EQ(float(p9.m_Data[13] - orthoY[i]), b.m_Data[13]) << tile;
        EXPECT_EQ(p9.m_Data[8], b.m_Data[8]);
    }
    // Afterwards: saved rectangles and computed projections.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), gCameras[7].viewport);
    // The saved rectangle returns even for camera 7, whose rectangle the render callback overwrote
    // during each tile.
    EXPECT_EQ(Rectf(0.5f, 0.25f, 0.5f, 0.5f), gCameras[9].viewport);
    for (auto& entry : gCameras)
    {
        EXPECT_TRUE(entry.second.implicitProjection);
        // All 16 floats, 64 bytes, must match exactly. Taking the offset off again could leave a
        // rounding error, while a reset gives the computed matrix back bit for bit.
        EXPECT_EQ(0, std::memcmp(ComputedProjection(entry.first).m_Data, entry.second.projection.m_Data, 64));
    }
}

// Camera 4 goes away during the second render, after its matrices for tiles 0 and 1 were stored,
// hence 2 against the 4 of camera 3. The capture still finishes and writes its file.
TEST_F(ScreenshotTest, CameraDestroyedMidCaptureIsSkipped)
{
    gCameras[3].pixels = Rectf(0, 0, 5, 3);
    gCameras[4].pixels = Rectf(0, 0, 5, 3);
    gOrder = { 3, 4 };
    gOnRender = [](int render) {
        if (render == 1)
            gCameras[4].destroyed = true;
    };
    QueueScreenshot(folder.Sub("gone.png"), 2);
    UpdateCaptureScreenshot();
    EXPECT_EQ(4u, gCameras[3].stored.size());
    EXPECT_EQ(2u, gCameras[4].stored.size());
    // Existence has to be asked again before each use, also when the cameras are restored at the
    // end, or this would not be 0.
    EXPECT_EQ(0, gCameras[4].callsWhileDestroyed);
    EXPECT_TRUE(std::ifstream(folder.Sub("gone.png").c_str()).good());
}

// A capture above factor 1 lowers the mip bias and forces anisotropic filtering while it renders.
// The values are read inside the render callback, since after the update they are already
// restored.
TEST_F(ScreenshotTest, SuperSizeSharpensMipMappedTexturesAndRestoresThem)
{
    Texture2D* mipped = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(mipped->InitTexture(4, 4, kTexFormatRGBA32));
    // Created with a single mip level, so a bias has nothing to act on and its value must stay at
    // 0.5.
    Texture2D* flat = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    mipped->GetSettings().m_MipBias = 0.25f;
    flat->GetSettings().m_MipBias = 0.5f;
    // Limits that differ from the defaults, so that restoring is told apart from resetting.
    Texture::SetGlobalAnisoLimits(3, 7);
    // Static, so that the render callback can reach them without capturing anything.
    static Texture2D* s_Mipped;
    static Texture2D* s_Flat;
    static float s_During[2];
    static int s_Aniso[2];
    s_Mipped = mipped;
    s_Flat = flat;
    gOnRender = [](int) {
        s_During[0] = s_Mipped->GetSettings().m_MipBias;
        s_During[1] = s_Flat->GetSettings().m_MipBias;
        Texture::GetGlobalAnisoLimits(s_Aniso[0], s_Aniso[1]);
    };
    struct Case { int factor; float bias; };
    // -log2(n) - 1
    const Case cases[] = { { 2, 0.25f - 2.0f }, { 4, 0.25f - 3.0f }, { 3, float(0.25 + float(-std::log2(3.0) - 1.0)) } };
    for (const Case& c : cases)
    {
        QueueScreenshot(folder.Sub("sharp.png"), c.factor);
        UpdateCaptureScreenshot();
        EXPECT_FLOAT_EQ(c.bias, s_During[0]) << c.factor;
        EXPECT_EQ(0.5f, s_During[1]);
        EXPECT_EQ(16, s_Aniso[0]);
        EXPECT_EQ(16, s_Aniso[1]);
        // Compared exactly, so the old value must be put back as saved; adding the change back
        // could be off by a rounding error.
        EXPECT_EQ(0.25f, mipped->GetSettings().m_MipBias);
        EXPECT_EQ(0.5f, flat->GetSettings().m_MipBias);
        int minAniso = 0, maxAniso = 0;
        Texture::GetGlobalAnisoLimits(minAniso, maxAniso);
        EXPECT_EQ(3, minAniso);
        EXPECT_EQ(7, maxAniso);
    }
    DestroySingleObject(mipped);
    DestroySingleObject(flat);
}

// Covers a failing read and a failing store, each with a plain and a super-size capture. Whatever
// fails, the outcome must be the same: one message, no file, no pending request, and textures and
// cameras as they were before.
TEST_F(ScreenshotTest, FailuresLogAndDropTheRequest)
{
    Texture2D* mipped = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(mipped->InitTexture(4, 4, kTexFormatRGBA32));
    mipped->GetSettings().m_MipBias = 0.25f;
    gCameras[5].pixels = Rectf(0, 0, 5, 3);
    gCameras[5].viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    gOrder = { 5 };
    // Moves the camera during the render, so the rectangle is right afterwards only if the failing
    // capture restored it too.
    gOnRender = [](int) { gCameras[5].viewport = Rectf(0.3f, 0.3f, 0.3f, 0.3f); };
    struct Case { int factor, failAt; const char* path; const char* message; int reads; };
    // The reads show how far each capture got. In the second case the read of index 2 fails, so
    // the fourth tile is not read; in the last one all four tiles are read before the missing
    // folder stops the store.
    const Case cases[] = {
        { 0, 0, "a.png", "Failed to capture screen shot", 1 },
        { 2, 2, "b.png", "Failed to capture screen shot", 3 },  // a broken tile ends the capture
        { 0, -1, "missing/c.png", "Failed to store screen shot", 1 },
        { 2, -1, "missing/d.png", "Failed to store screen shot", 4 },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        device.reads = 0;
        device.failAt = c.failAt;
        QueueScreenshot(folder.Sub(c.path), c.factor);
        UpdateCaptureScreenshot();
        EXPECT_TRUE(log.Contains(c.message)) << c.path;
        // A single line in total: a failed capture must not go on to report a failed store as
        // well.
        EXPECT_EQ(1u, log.Lines().size()) << log.Text();
        EXPECT_EQ(c.reads, device.reads) << c.path;
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_FALSE(std::ifstream(folder.Sub(c.path).c_str()).good()) << c.path;
        EXPECT_EQ(0.25f, mipped->GetSettings().m_MipBias);
        EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), gCameras[5].viewport);
        EXPECT_TRUE(gCameras[5].implicitProjection);
    }
    DestroySingleObject(mipped);
}

// Each side would be 64000 pixels, and 64000 x 64000 x 4 is 16,384,000,000 bytes, more than 32
// bits can count. A size worked out in 32 bits would wrap around and could look acceptable.
TEST_F(ScreenshotTest, ResultTooLargeFailsWithoutReading)
{
    // 16 x 4000 on each side at 4 bytes is far beyond what an image may hold.
    gWindow = Rectf(0, 0, 4000, 4000);
    gOrder = {};
    LogCapture log;
    QueueScreenshot(folder.Sub("huge.png"), 16);
    UpdateCaptureScreenshot();
    EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    EXPECT_EQ(0, device.reads);
    // The size is checked before the first tile is rendered, so an impossible request costs no
    // rendering, and it is dropped instead of being tried again in the next frame.
    EXPECT_EQ(0, gRenders);
    EXPECT_FALSE(IsScreenshotPending());
}
}  // namespace CaptureScreenshotTests
