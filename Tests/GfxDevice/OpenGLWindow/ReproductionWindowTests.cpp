// The reproduction log in a window: the built player records a game (Fixtures/ReproducedMover.desc)
// under X while the test presses space through XTest, moves the pointer and takes the input focus
// away once; playing the log back writes the same numbered screenshots, pixel for pixel, with the
// main-thread and with the threaded device, writes none when screenshots are disabled, and goes
// on to the end when its screenshots cannot be written; a log edited to press space one frame later replays to the same pictures before that
// frame and to other ones after it.
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/GfxDevice/OpenGLWindow/PlayerProcess.h"
#include "Tests/GfxDevice/OpenGLWindow/PngPicture.h"
#include "Tests/GfxDevice/OpenGLWindow/ReproductionGame.h"
#include "Tests/GfxDevice/OpenGLWindow/XScreenshot.h"
#include "Tests/GfxDevice/OpenGLWindow/XWindowCover.h"
#include "Tests/Utilities/PollUntil.h"
#include "Tests/WinPlayer/Display/PlayerChild.h"
#include "Tests/WinPlayer/Display/XDialogDriver.h"

namespace ReproductionWindowTestsFile
{
constexpr size_t kLogBytes = kReproductionLogBytes;
// Far beyond a loaded machine's start-up of the runtime and Mesa.
constexpr double kStartSeconds = 120.0;
constexpr int kSpaceKey = 32;
constexpr int kScreenshotKey = 286;

void Sleep50ms() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// One frame of "Reproduction.log" as far as the tests read it: the Input record's key sets and its
// cursor-lock number, and where the key-down set's line lies in the text.
struct LoggedFrame
{
    std::vector<int> held, down;
    int allowCursorLock = -1;
    size_t downLineStart = 0, downLineEnd = 0;
};

std::vector<int> ReadKeyLine(const std::string& line)
{
    std::istringstream in(line);
    int count = 0;
    in >> count;
    std::vector<int> codes;
    for (int code = 0; in >> code;)
        codes.push_back(code);
    return codes;
}

std::vector<LoggedFrame> ReadFrames(const std::string& log)
{
    std::vector<LoggedFrame> frames;
    size_t begin = 0;
    for (size_t end = log.find("EndOfFrame"); end != std::string::npos; end = log.find("EndOfFrame", begin))
    {
        LoggedFrame frame;
        const size_t input = log.find("Input\n", begin);
        if (input != std::string::npos && input < end)
        {
            const size_t held = log.find('\n', input + 6) + 1;
            const size_t down = log.find('\n', held) + 1;
            const size_t up = log.find('\n', down) + 1;
            frame.held = ReadKeyLine(log.substr(held, down - 1 - held));
            frame.down = ReadKeyLine(log.substr(down, up - 1 - down));
            frame.downLineStart = down;
            frame.downLineEnd = up - 1;
            // Then the mouse's line and the typed text's line; the cursor-lock number follows.
            const size_t mouse = log.find('\n', up) + 1;
            const size_t text = log.find('\n', mouse) + 1;
            const size_t flag = log.find('\n', text) + 1;
            if (flag != 0 && flag < end)
                frame.allowCursorLock = std::atoi(log.c_str() + flag);
        }
        frames.push_back(frame);
        begin = end + 10;
    }
    return frames;
}

bool Has(const std::vector<int>& codes, int code)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

std::string KeyLine(const std::vector<int>& codes)
{
    std::string line = std::to_string(codes.size()) + " ";
    for (int code : codes)
        line += std::to_string(code) + " ";
    return line;
}

struct Recording
{
    std::map<int, std::string> images;
    std::string stream, log;
    bool exitedZero = false;
};

// Records the game with the device option while the test drives the window: a space press, the
// pointer moving across the window, the focus taken away and given back, a second space press;
// the window is closed once the game has run 5 s.
void Record(ReproductionGame& game, const char* device, Recording& recording)
{
    const pid_t pid = game.Start("-recordInput\n", device);
    ASSERT_NE(0, pid);
    XWindowCover x;
    const auto logged = [&](const char* line) {
        return PollUntil([&] { return ReadTextFile(game.Log(), kLogBytes).find(line) != std::string::npos; },
                         Sleep50ms, kStartSeconds);
    };
    // A frame from the given one on whose input record carries the cursor-lock number.
    const auto recordedFlag = [&](int flag, size_t from) {
        return PollUntil(
            [&] {
                const std::vector<LoggedFrame> frames = ReadFrames(ReadTextFile(game.Stream(), kLogBytes));
                for (size_t i = from; i < frames.size(); ++i)
                    if (frames[i].allowCursorLock == flag)
                        return true;
                return false;
            },
            Sleep50ms, kStartSeconds);
    };
    [&] {
        ASSERT_TRUE(logged("Reproduced mover started")) << ReadTextFile(game.Log(), kLogBytes);
        ASSERT_TRUE(PollUntil([&] { return x.FocusWindowOfProcess(int(pid)); }, Sleep50ms, kStartSeconds));
        XWindowShot window;
        ASSERT_TRUE(FindXWindowByTitle("Reproduced Mover", window));
        // A second first: a few screenshots show the frames before the first press.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        PressXKey("space");
        for (int step = 0; step < 10; ++step)
        {
            MoveXPointer(window.x + 200 + step * 20, window.y + 240);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        // Inactive until a frame recorded so (the log reaches the file a frame later), then
        // active again until a frame says so.
        const size_t activeUpTo = ReadFrames(ReadTextFile(game.Stream(), kLogBytes)).size();
        ASSERT_TRUE(x.FocusElsewhere());
        ASSERT_TRUE(recordedFlag(0, activeUpTo)) << "no frame recorded while the window was inactive";
        const size_t inactiveUpTo = ReadFrames(ReadTextFile(game.Stream(), kLogBytes)).size();
        ASSERT_TRUE(x.FocusWindowOfProcess(int(pid)));
        ASSERT_TRUE(recordedFlag(1, inactiveUpTo)) << "no frame recorded once the window was active again";
        PressXKey("space");
        ASSERT_TRUE(logged("Reproduced mover ran 5 s")) << ReadTextFile(game.Log(), kLogBytes);
    }();
    PollUntil([&] { return CloseXWindowOfProcess(int(pid)); }, Sleep50ms, 30.0);
    bool ended = false;
    recording.exitedZero = WaitForPlayerExitZero(pid, 60.0, &ended);
    recording.log = ReadTextFile(game.Log(), kLogBytes);
    recording.stream = ReadTextFile(game.Stream(), kLogBytes);
    recording.images = TakeImages(game.Images());
}

struct Playback
{
    std::map<int, std::string> images;
    std::string log;
    bool ended = false, exitedZero = false;
};

// Plays the folder's log back with the device option; the run is bounded by the log's length
// (a generous allowance a frame on top of the start-up), never by a fixed time.
Playback Play(ReproductionGame& game, const char* device, const std::string& options = "-reproduceInput\n")
{
    Playback playback;
    const size_t frames = ReadFrames(ReadTextFile(game.Stream(), kLogBytes)).size();
    const pid_t pid = game.Start(options, device);
    if (pid == 0)
        return playback;
    playback.exitedZero = WaitForPlayerExitZero(pid, kStartSeconds + double(frames), &playback.ended);
    playback.log = ReadTextFile(game.Log(), kLogBytes);
    playback.images = TakeImages(game.Images());
    return playback;
}

void ExpectSameImages(const Recording& recording, const Playback& playback, const char* what)
{
    EXPECT_TRUE(playback.ended) << what << ": the playback did not end\n" << playback.log;
    EXPECT_TRUE(playback.exitedZero) << what << "\n" << playback.log;
    EXPECT_NE(std::string::npos, playback.log.find("Successfully reached end of reproduction log")) << what;
    EXPECT_EQ(std::string::npos, playback.log.find("Exception")) << what << "\n" << playback.log;
    ASSERT_EQ(recording.images.size(), playback.images.size()) << what;
    for (const auto& image : recording.images)
    {
        const auto played = playback.images.find(image.first);
        ASSERT_NE(playback.images.end(), played) << what << ": no image " << image.first;
        EXPECT_EQ("", ComparePngPictures(image.second, played->second)) << what << ": image " << image.first;
    }
}

TEST(ReproductionWindow, ARecordedRunReplaysToTheSamePicturesOnEitherDeviceAndAnEditedOneDoesNot)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test runs under xvfb-run when xvfb is installed)";
    ReproductionGame game;
    ASSERT_TRUE(game.Prepare(VORNA_REPRODUCED_MOVER_DESCRIPTION));
    Recording recording;
    Record(game, "-force-gfx-st", recording);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(recording.exitedZero) << recording.log;

    // The log holds the presses and the focus change: frames of the inactive window carry 0.
    const std::vector<LoggedFrame> frames = ReadFrames(recording.stream);
    ASSERT_GT(frames.size(), 20u) << recording.stream.substr(0, 2000);
    int presses = 0, disallowed = 0, allowed = 0;
    std::vector<size_t> screenshotFrames;
    std::string flags;  // the cursor-lock numbers by frame, for the messages
    for (size_t i = 0; i < frames.size(); ++i)
    {
        flags += std::to_string(frames[i].allowCursorLock);
        presses += Has(frames[i].down, kSpaceKey);
        disallowed += frames[i].allowCursorLock == 0;
        allowed += frames[i].allowCursorLock == 1;
        if (Has(frames[i].held, kScreenshotKey))
            screenshotFrames.push_back(i);
    }
    EXPECT_EQ(2, presses);
    EXPECT_GT(disallowed, 0) << "no frame recorded while the window was inactive: " << flags;
    EXPECT_GT(allowed, 0) << flags;
    EXPECT_EQ(size_t(allowed + disallowed), frames.size()) << "every frame carries 0 or 1: " << flags;
    // A screenshot key every half second of real time: about 10 in 5 s of game time. The image
    // asked for in frame n is taken in frame n + 1, so a key recorded in the frames the window
    // was closed in may have no image: that key is left out, in the recording and the replays.
    EXPECT_GE(recording.images.size(), 6u);
    if (recording.images.size() + 1 == screenshotFrames.size() && screenshotFrames.back() + 3 >= frames.size())
        screenshotFrames.pop_back();
    EXPECT_EQ(screenshotFrames.size(), recording.images.size()) << frames.size() << " frames recorded";

    ExpectSameImages(recording, Play(game, "-force-gfx-st"), "main-thread device");
    ExpectSameImages(recording, Play(game, "-force-gfx-mt"), "threaded device");

    // Without screenshots the replay writes no automatic image (the script asks for none).
    const Playback withoutImages = Play(game, "-force-gfx-st", "-reproduceInput\n-disableScreenshots\n");
    EXPECT_TRUE(withoutImages.exitedZero) << withoutImages.log;
    EXPECT_NE(std::string::npos, withoutImages.log.find("Successfully reached end of reproduction log"));
    EXPECT_TRUE(withoutImages.images.empty()) << withoutImages.images.size() << " images";

    // Screenshots that cannot be written (a file stands where the folder was): each is reported
    // and the playback goes on to the end.
    rmdir(game.Images().c_str());
    ReproductionGame::WriteTextFile(game.Images(), "not a folder");
    const Playback unwritable = Play(game, "-force-gfx-st");
    EXPECT_TRUE(unwritable.exitedZero) << unwritable.log;
    EXPECT_NE(std::string::npos, unwritable.log.find("Failed to store screen shot")) << unwritable.log;
    EXPECT_NE(std::string::npos, unwritable.log.find("Successfully reached end of reproduction log"));
    unlink(game.Images().c_str());
    mkdir(game.Images().c_str(), 0755);

    // The first press one frame later: the key-down sets of its frame and the next are edited.
    size_t pressed = 0;
    while (pressed < frames.size() && !Has(frames[pressed].down, kSpaceKey))
        ++pressed;
    ASSERT_LT(pressed + 1, frames.size());
    ASSERT_FALSE(Has(frames[pressed + 1].down, kSpaceKey));
    std::vector<int> downAt = frames[pressed].down, downAfter = frames[pressed + 1].down;
    downAt.erase(std::find(downAt.begin(), downAt.end(), kSpaceKey));
    downAfter.insert(std::upper_bound(downAfter.begin(), downAfter.end(), kSpaceKey), kSpaceKey);
    std::string edited = recording.stream;
    const LoggedFrame& next = frames[pressed + 1];
    edited.replace(next.downLineStart, next.downLineEnd - next.downLineStart, KeyLine(downAfter));
    const LoggedFrame& at = frames[pressed];
    edited.replace(at.downLineStart, at.downLineEnd - at.downLineStart, KeyLine(downAt));
    ReproductionGame::WriteTextFile(game.Stream(), edited);

    // A screenshot asked for in frame n shows frame n + 1: those before the edited frame are
    // equal, those of the edited frame and after differ (the square's lift stays changed).
    const Playback changed = Play(game, "-force-gfx-st");
    EXPECT_TRUE(changed.exitedZero) << changed.log;
    ASSERT_EQ(recording.images.size(), changed.images.size());
    int before = 0, after = 0;
    for (size_t n = 0; n < screenshotFrames.size(); ++n)
    {
        const auto played = changed.images.find(int(n));
        ASSERT_NE(changed.images.end(), played) << n;
        const std::string difference = ComparePngPictures(recording.images.at(int(n)), played->second);
        if (screenshotFrames[n] + 1 < pressed)
        {
            ++before;
            EXPECT_EQ("", difference) << "image " << n << " shows a frame before the edited one";
        }
        else if (screenshotFrames[n] >= pressed)
        {
            ++after;
            EXPECT_NE("", difference) << "image " << n << " shows a frame after the edited one";
        }
    }
    EXPECT_GT(after, 0) << "no image after the edited frame";
    EXPECT_GE(before + after, 1);
}

}  // namespace ReproductionWindowTestsFile
