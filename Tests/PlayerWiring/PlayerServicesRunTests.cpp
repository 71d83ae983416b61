// Games of the tests' own run by the built player: the sample's scene with its scripted object
// running a probe script (batch mode), or a scene of one camera, a light and the probe script
// (windowed, drawn by OpenGL on Mesa), so that what the player's set-up installs is what the
// scripts get: scripted primitives, clips from a download served on 127.0.0.1, super-size
// screenshots.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Tests/Audio/AudioTestFixtures.h"
#include "Tests/Export/TestHttpServer.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"
#include "Tests/PlayerWiring/ProbeGame.h"
#include "Tests/WinPlayer/PlayerProcess.h"

namespace PlayerServicesRunLocal
{
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE"};

// The rest of the line of the log that starts with prefix (empty when none).
std::string LoggedAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + prefix.size();
    return log.substr(start, log.find('\n', start) - start);
}

TEST(PlayerServicesRun, AScriptedCubeHasTheBuiltinMeshMaterialAndAColliderARayHits)
{
    ProbeGame game;
    ASSERT_TRUE(game.Build("PrimitiveProbe"));
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay,
                                               game.Log(), "Primitive cube hit by a ray: ", 120.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_EQ("Cube", LoggedAfter(log, "Primitive cube mesh: ")) << log;
    EXPECT_EQ("Default-Diffuse", LoggedAfter(log, "Primitive cube material: ")) << log;
    EXPECT_EQ("2", LoggedAfter(log, "Primitive capsule height: ")) << log;
    // The ray from z -10 meets the unit cube's front face.
    EXPECT_EQ("at z -0.5", LoggedAfter(log, "Primitive cube hit by a ray: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
}

TEST(PlayerServicesRun, ClipsFromADownloadStreamWhileItArrivesAndPlayTheirSamplesOnceItFinished)
{
    ProbeGame game;
    ASSERT_TRUE(game.Build("AudioDownloadProbe"));
    ClearProxyEnvironment();
    const std::string files = game.Root() + "/served";
    ASSERT_EQ(0, mkdir(files.c_str(), 0755));
    std::vector<SInt16> samples(8000, 0);
    samples[0] = 16384;   // 0.5
    samples[1] = -8192;   // -0.25
    samples[2] = 32767;
    samples[3] = -32768;  // -1
    const std::vector<UInt8> wav = MakeWAV(samples, 1, 8000);
    WriteTextFile(files + "/tone.wav", std::string(wav.begin(), wav.end()));
    const std::vector<UInt8> ogg = MakeOgg(1, 22050, 22050);
    WriteTextFile(files + "/tone.ogg", std::string(ogg.begin(), ogg.end()));
    TestHttpServerOptions options;
    options.filesFolder = files;
    TestHttpServer server(options);
    ASSERT_TRUE(server.IsRunning());

    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("VORNA_AUDIO_URL=" + server.URL("/files/tone.wav"));
    environment.push_back("VORNA_AUDIO_STREAM_URL=" + server.URL("/files/tone.ogg"));
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-no-dialogs"}, environment,
                                               game.Log(), "Audio clip: ", 120.0);
    const std::string log = ReadTextFile(game.Log());
    const std::string clip = LoggedAfter(log, "Audio clip: ");
    EXPECT_EQ(0u, clip.find("8000 samples, 1 channel, 8000 Hz, ready True, first 0.5 -0.25 ")) << log;
    EXPECT_NE(std::string::npos, clip.find(" -1")) << log;
    EXPECT_EQ("8000 samples", LoggedAfter(log, "Audio clip property: ")) << log;
    EXPECT_EQ("made", LoggedAfter(log, "Audio stream clip: ")) << log;
    EXPECT_EQ("True", LoggedAfter(log, "Audio stream clip ready: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
}
// A picture of a game's screenshot file.
struct Picture
{
    std::vector<unsigned char> rgb;
    unsigned width = 0, height = 0;
    const unsigned char* At(unsigned x, unsigned y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPicture(const std::string& path, Picture& picture)
{
    std::string error;
    const bool decoded = DecodePngToRgb(ReadTextFile(path), picture.rgb, picture.width, picture.height, error);
    EXPECT_TRUE(decoded) << path << ": " << error;
    return decoded;
}

// Runs the probe scene windowed (offscreen, drawn by Mesa) until the probe asked for its
// screenshots; the pictures are then in the game's root folder.
void RunScreenshotProbe(ProbeGame& game, const std::vector<std::string>& options, bool bar)
{
    std::vector<std::string> environment = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE",
                                            "SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=1"};
    if (bar)
        environment.push_back("VORNA_PROBE_BAR=1");
    std::vector<std::string> arguments = {"-no-dialogs"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    RunPlayerUntilLogged(game.Executable(), arguments, environment, game.Log(), "Probe screenshots asked for", 120.0);
}

TEST(PlayerServicesRun, AScriptedCubeIsDrawnWithTheDefaultDiffuseMaterial)
{
    ProbeGame game;
    ASSERT_TRUE(game.Build("ScreenshotProbe", false));
    RunScreenshotProbe(game, {}, false);
    Picture picture;
    ASSERT_TRUE(ReadPicture(game.Root() + "/plain.png", picture)) << ReadTextFile(game.Log());
    ASSERT_EQ(640u, picture.width);
    ASSERT_EQ(480u, picture.height);
    // The face towards the camera, lit head-on: white x (ambient 0.2 + 2 x 0.25 x N.L 1) = 0.7.
    const unsigned char* centre = picture.At(320, 240);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(0.7 * 255.0, double(centre[c]), 2.0) << "channel " << c;
    const unsigned char* corner = picture.At(5, 5);
    EXPECT_EQ(0, corner[0] + corner[1] + corner[2]) << "the background is the camera's black";
}

// Where the bar crosses each row: the brightness-weighted mean x of the row (-1 where the row
// shows nothing).
std::vector<double> BarCentres(const Picture& picture)
{
    std::vector<double> centres(picture.height, -1.0);
    for (unsigned y = 0; y < picture.height; ++y)
    {
        double sum = 0.0, weighted = 0.0;
        for (unsigned x = 0; x < picture.width; ++x)
        {
            const double value = picture.At(x, y)[0];
            sum += value;
            weighted += value * (x + 0.5);
        }
        if (sum > 0.0)
            centres[y] = weighted / sum;
    }
    return centres;
}

// The mean and the largest distance in pixels between the bar's crossings of the rows both show.
struct CentreDistance
{
    double mean = 0.0, largest = 0.0;
    int rows = 0;
};
CentreDistance CompareCentres(const std::vector<double>& a, const std::vector<double>& b)
{
    CentreDistance distance;
    double total = 0.0;
    for (size_t y = 0; y < a.size() && y < b.size(); ++y)
    {
        if (a[y] < 0.0 || b[y] < 0.0)
            continue;
        const double d = std::abs(a[y] - b[y]);
        total += d;
        distance.largest = std::max(distance.largest, d);
        ++distance.rows;
    }
    distance.mean = distance.rows > 0 ? total / distance.rows : 0.0;
    return distance;
}

TEST(PlayerServicesRun, ASuperSizeScreenshotOfAThinBarMatchesARenderAtTwiceTheSize)
{
    ProbeGame game;
    ASSERT_TRUE(game.Build("ScreenshotProbe", false));
    // Small enough that twice the size fits the offscreen display's largest mode.
    RunScreenshotProbe(game, {"-screen-width", "400", "-screen-height", "300"}, true);
    Picture plain, super;
    ASSERT_TRUE(ReadPicture(game.Root() + "/plain.png", plain)) << ReadTextFile(game.Log());
    ASSERT_TRUE(ReadPicture(game.Root() + "/super.png", super)) << ReadTextFile(game.Log());
    ASSERT_EQ(400u, plain.width);
    ASSERT_EQ(800u, super.width);
    ASSERT_EQ(600u, super.height);
    ProbeGame large;
    ASSERT_TRUE(large.Build("ScreenshotProbe", false));
    RunScreenshotProbe(large, {"-screen-width", "800", "-screen-height", "600"}, true);
    Picture twice;
    ASSERT_TRUE(ReadPicture(large.Root() + "/plain.png", twice)) << ReadTextFile(large.Log());
    ASSERT_EQ(800u, twice.width);
    ASSERT_EQ(600u, twice.height);

    Picture enlarged;
    enlarged.width = plain.width * 2;
    enlarged.height = plain.height * 2;
    enlarged.rgb.resize(size_t(enlarged.width) * enlarged.height * 3);
    for (unsigned y = 0; y < enlarged.height; ++y)
        for (unsigned x = 0; x < enlarged.width; ++x)
            std::memcpy(&enlarged.rgb[(size_t(y) * enlarged.width + x) * 3], plain.At(x / 2, y / 2), 3);

    // The bar's crossings of the rows: an enlargement keeps them in steps of two rows (and half a
    // window pixel off), the renders at the sub-pixel offsets place every row's own.
    const std::vector<double> reference = BarCentres(twice);
    const CentreDistance fromEnlarged = CompareCentres(BarCentres(enlarged), reference);
    const CentreDistance fromTwice = CompareCentres(BarCentres(super), reference);
    std::printf("bar crossings off the render at twice the size: enlargement %.3f (at most %.3f), super size %.3f (at "
                "most %.3f), over %d rows\n",
                fromEnlarged.mean, fromEnlarged.largest, fromTwice.mean, fromTwice.largest, fromTwice.rows);
    ASSERT_GT(fromTwice.rows, 500) << "the bar crosses the picture";
    EXPECT_LT(fromTwice.mean, 0.2);
    EXPECT_LT(fromTwice.largest, 1.0);
    EXPECT_GT(fromEnlarged.mean, fromTwice.mean + 0.3) << "the super-size picture is only an enlargement";
}
}  // namespace PlayerServicesRunLocal
