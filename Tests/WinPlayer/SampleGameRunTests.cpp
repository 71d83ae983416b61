// The built player on data folders written by the project's data-folder tool: the bundled
// sample game starts (global managers, managed runtime, null device), loads its first level
// and its scripted object moves and, in batch mode, quits the player; broken "mainData" files
// end start-up with the documents' texts and exit code 1, never a crash.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <thread>
#include "PlayerProcess.h"
#include "StoredReferences.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/NavMesh/PathFinding/NavQuery.h"
#include "Runtime/Network/Peer/NetworkPeer.h"
#include "Runtime/Network/Peer/PeerMessageIDs.h"
#include "Tests/Profiler/FrameRecordReader.h"
#include "Tests/Utilities/NetworkNamespace.h"
#include "Tools/DevelopmentHost/DevelopmentHostSession.h"
#include "Tools/DataFolderBuilder/NavMeshFiller.h"
#include "Tests/Mono/AssemblyImageLayout.h"
#include "Tests/PlatformDependent/Win/SpecialFiles.h"
#include "Tests/Network/StandInProcess.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/DataFolderBuilder.h"

namespace
{
// The number of checks the sample's registry lists for both its levels (its script's kExpected
// and kExpectedShowcase), read from the script itself so that a scene added to the sample needs
// no change here.
int SampleListedChecks()
{
    const std::string description = VORNA_SAMPLE_DESCRIPTION;
    const std::string script =
        ReadTextFile(description.substr(0, description.rfind('/')) + "/SampleGameScripts/SampleChecks.cs");
    int count = 0;
    for (const char* list : {"kExpected = {", "kExpectedShowcase = {"})
    {
        const size_t begin = script.find(list), end = script.find("};", begin);
        if (begin == std::string::npos || end == std::string::npos)
            return -1;
        for (size_t at = script.find('"', begin); at < end; at = script.find('"', script.find('"', at + 1) + 1))
            ++count;
    }
    return count;
}

// The summary of a sample run where every listed check (and a network role's, roles of them)
// reported, with failed of them failed, and missing listed ones that never reported.
std::string SampleSummary(int roles, int failed = 0, int missing = 0)
{
    return "Sample checks: " + std::to_string(SampleListedChecks() + roles - failed - missing) + " held, " +
           std::to_string(failed) + " failed, " + std::to_string(missing) + " missing";
}

bool FileExists(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0;
}

// Copies each regular file of one folder into another (not their subfolders), or only the
// data folder's serialized files when serializedOnly (not what earlier runs left there, their logs).
bool CopyRegularFiles(const std::string& from, const std::string& to, bool serializedOnly = false)
{
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr)
        return false;
    bool copied = true;
    while (dirent* entry = readdir(folder))
    {
        struct stat info = {};
        const std::string path = from + "/" + entry->d_name;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            (serializedOnly && !IsDataFolderFileName(entry->d_name)))
            continue;
        WriteTextFile(to + "/" + entry->d_name, ReadTextFile(path));
        copied = copied && FileExists(to + "/" + entry->d_name);
    }
    closedir(folder);
    return copied;
}

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE"};

// "Game" beside "Game_Data", whose runtime folders are those of the built sample.
struct SampleGameFolder
{
    // With an extra assembly, "Managed" holds the sample's assemblies and that one.
    explicit SampleGameFolder(const char* extraAssembly = nullptr, const char* executableName = "Game") : name(executableName)
    {
        CopyPlayerExecutable(Executable());
        mkdir(DataFolder().c_str(), 0755);
        const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
        EXPECT_EQ(0, symlink((sample + "/Mono").c_str(), (DataFolder() + "/Mono").c_str()));
        if (extraAssembly == nullptr)
        {
            EXPECT_EQ(0, symlink((sample + "/Managed").c_str(), (DataFolder() + "/Managed").c_str()));
            return;
        }
        const std::string managed = DataFolder() + "/Managed";
        mkdir(managed.c_str(), 0755);
        if (DIR* folder = opendir((sample + "/Managed").c_str()))
        {
            while (dirent* entry = readdir(folder))
            {
                if (entry->d_name[0] != '.')
                {
                    EXPECT_EQ(0, symlink((sample + "/Managed/" + entry->d_name).c_str(),
                                         (managed + "/" + entry->d_name).c_str()));
                }
            }
            closedir(folder);
        }
        const std::string extra = extraAssembly;
        EXPECT_EQ(0, symlink(extra.c_str(), (managed + "/" + extra.substr(extra.rfind('/') + 1)).c_str()));
    }
    // The sample's own serialized files ("mainData", shared assets, built-in resources), which
    // the build wrote with the data-folder tool from the sample's description: copies, so that a
    // case may change them, and the same bytes a fresh run of the tool on that description gives.
    bool UseSampleData() const
    {
        const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
        bool copied = CopyRegularFiles(sample, DataFolder(), true);
        mkdir((DataFolder() + "/Resources").c_str(), 0755);
        copied = CopyRegularFiles(sample + "/Resources", DataFolder() + "/Resources") && copied;
        // The asset bundle the showcase's bundle scenes load.
        mkdir((DataFolder() + "/StreamingAssets").c_str(), 0755);
        copied = CopyRegularFiles(sample + "/StreamingAssets", DataFolder() + "/StreamingAssets") && copied;
        EXPECT_TRUE(copied && FileExists(DataFolder() + "/mainData")) << "the sample's data folder is incomplete";
        return copied && FileExists(DataFolder() + "/mainData");
    }
    std::string Root() const { return std::string(temp.Path().c_str()); }
    std::string Executable() const { return Root() + "/" + name; }
    std::string DataFolder() const { return Executable() + "_Data"; }
    std::string Log() const { return DataFolder() + "/output_log.txt"; }

    // Writes "mainData" (and the level's shared assets) from a description with the
    // data-folder tool, which runs the folder's managed runtime with the sample's scripts.
    bool WriteMainData(const std::string& description,
                       const std::vector<std::string>& assemblies = {"SampleGame.dll"}) const
    {
        const std::string path = Root() + "/game.desc";
        WriteTextFile(path, description);
        std::vector<std::string> arguments = {path, DataFolder()};
        arguments.insert(arguments.end(), assemblies.begin(), assemblies.end());
        const PlayerRun build = RunPlayer(VORNA_DATA_FOLDER_BUILDER, arguments);
        EXPECT_EQ(build.exitCode, 0) << build.errors;
        return build.exitCode == 0;
    }
    TempFolder temp;
    std::string name;
};

std::string SampleDescriptionWithout(int localID)
{
    const std::string sample = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
    const std::string line = "object " + std::to_string(localID) + " ";
    // Only the first such line: the global manager's (later files reuse path IDs).
    std::string out;
    size_t start = 0;
    bool removed = false;
    while (start < sample.size())
    {
        size_t end = sample.find('\n', start);
        end = end == std::string::npos ? sample.size() : end + 1;
        if (removed || sample.compare(start, line.size(), line) != 0)
            out.append(sample, start, end - start);
        else
            removed = true;
        start = end;
    }
    return out;
}
}

// The lines of the log that start with prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (size_t start = log.find(prefix); start != std::string::npos; start = log.find(prefix, start + 1))
        if (start == 0 || log[start - 1] == '\n')
            lines.push_back(log.substr(start, log.find('\n', start) - start));
    return lines;
}

// The corner path from the sample agent's start to its target, computed here from the sample's
// navigation tile (relative to the mesh's origin); empty when the tile does not load.
std::vector<std::pair<Vector3f, unsigned char>> SampleNavCorners()
{
    std::vector<std::pair<Vector3f, unsigned char>> out;
    const std::vector<unsigned char> blob = SampleNavMeshBlob();
    NavMeshTileSet* tileSet = NavMeshTileSet::Allocate();
    NavQuery* query = NavQuery::Create();
    const Vector3f o = SampleNavMeshOrigin();
    if (!NavMeshStatusFailed(tileSet->LoadFromSetData(blob.data(), blob.size())) &&
        !NavMeshStatusFailed(query->Init(tileSet, 256)))
    {
        const NavMeshQueryFilter filter;
        const Vector3f extents(0.02f, 0.05f, 0.02f);
        const Vector3f start = o + Vector3f(0.05f, 0, 0.05f), target = o + Vector3f(0.85f, 0, 0.05f);
        PolygonRef startRef = 0, targetRef = 0;
        Vector3f startPoint, targetPoint;
        query->LocatePoly(start, extents, filter, &startRef, &startPoint);
        query->LocatePoly(target, extents, filter, &targetRef, &targetPoint);
        PolygonRef path[16];
        int count = 0;
        query->BeginPathSearch(startRef, targetRef, startPoint, targetPoint, &filter);
        query->StepPathSearch(1000, nullptr);
        query->TakePathResult(path, &count, 16);
        Vector3f corners[8];
        unsigned char flags[8];
        int corner = 0;
        query->BuildCornerPath(startPoint, targetPoint, path, count, corners, flags, nullptr, &corner, 8);
        for (int i = 0; i < corner; ++i)
            out.emplace_back(corners[i] - o, flags[i]);
    }
    NavQuery::Destroy(query);
    tileSet->Destroy();
    return out;
}

TEST(SampleGameRun, ItsScriptedObjectMovesByTheScenesStepAndQuitsThePlayer)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 60.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_FALSE(run.stopped) << "the script's Application.Quit did not end the player\n" << log;
    EXPECT_EQ(0, run.exitCode) << run.errors << log;
    EXPECT_NE(std::string::npos, log.find("Initialize engine version: 4.1.3f3")) << log;
    // Every entry has its text: no empty line stands before an entry's one-space line.
    EXPECT_EQ(std::string::npos, log.find("\n\n \n(Filename:")) << log;
    EXPECT_NE(std::string::npos, log.find("Forcing GfxDevice: 4\n")) << log;
    EXPECT_NE(std::string::npos, log.find("    Renderer: Null Device\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Begin MonoManager ReloadAssembly")) << log;
    // The sample's Mono manager lists the engine and the game assembly; both load into the child domain.
    EXPECT_NE(std::string::npos, log.find("Managed/VornaEngine.dll into Vorna Child Domain\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Managed/SampleGame.dll into Vorna Child Domain\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("VornaEditor.dll")) << log;
    EXPECT_NE(std::string::npos, log.find("- Completed reload, in ")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
    // Every check of the sample reported and held before the registry quit the player.
    EXPECT_EQ(LinesStartingWith(log, "Sample checks: "), std::vector<std::string>{SampleSummary(0)})
        << log;
    EXPECT_EQ(std::string::npos, log.find("Sample check ")) << log;
    EXPECT_EQ(LinesStartingWith(log, "Mover stands at "),
              std::vector<std::string>{"Mover stands at x = 12 after 40 frames, expected 12"})
        << log;
    // The GUI text's script set its text and evaluated a black-to-white gradient halfway.
    EXPECT_NE(std::string::npos, log.find("GUI text: Hello\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Gradient at 0.5: 127 127 127 255\n")) << log;
    // The mover's looping tone (the data-folder tool's clip) plays when its script checks it.
    EXPECT_NE(std::string::npos, log.find("Audio source playing SampleTone: 22050 Hz, 22050 samples\n")) << log;
    // The level's shader and material load and parse on the null device.
    EXPECT_EQ(std::string::npos, log.find("Unsupported: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("Default Shader has errors! Something is wrong.")) << log;

    // The sway rig's Animator bound its generic avatar and played its controller: its watcher
    // checked Box every frame against the clips at the states' times and the transition's weight
    // (an exception otherwise), set "Go" at 0.5 s, saw the transition and then Move, and watched
    // Move into its second cycle (the level plays for more than 6 s).
    EXPECT_EQ(LinesStartingWith(log, "Animator avatar "), std::vector<std::string>{"Animator avatar isValid True, isHuman False"})
        << log;
    EXPECT_EQ(LinesStartingWith(log, "Animator parameter "), std::vector<std::string>{"Animator parameter Speed: 1 set to 0.5"})
        << log;
    EXPECT_EQ(LinesStartingWith(log, "Animator watched at frame ").size(), 3u) << log;
    const std::vector<std::string> transition = LinesStartingWith(log, "Animator in transition at frame ");
    ASSERT_EQ(1u, transition.size()) << log;
    int transitionFrame = 0;
    float idleTime = 0.0f, moveTime = 0.0f, weight = -1.0f;
    ASSERT_EQ(std::sscanf(transition[0].c_str(), "Animator in transition at frame %d: Idle at %f -> Move at %f, weight %f",
                          &transitionFrame, &idleTime, &moveTime, &weight),
              4)
        << transition[0];
    EXPECT_GE(idleTime, 0.5f) << transition[0];
    EXPECT_GE(weight, 0.0f) << transition[0];
    EXPECT_LT(weight, 1.0f) << transition[0];
    EXPECT_EQ(LinesStartingWith(log, "Animator went "), std::vector<std::string>{"Animator went Idle -> Move"}) << log;
    EXPECT_LT(log.find("Animator in transition at frame "), log.find("Animator went Idle -> Move")) << log;
    const std::vector<std::string> looped = LinesStartingWith(log, "Animator looped at frame ");
    ASSERT_EQ(1u, looped.size()) << log;
    int loopFrame = 0;
    float loopTime = 0.0f, loopX = 0.0f;
    ASSERT_EQ(std::sscanf(looped[0].c_str(), "Animator looped at frame %d: Move at %f, Box x %f", &loopFrame, &loopTime, &loopX), 3)
        << looped[0];
    EXPECT_GT(loopFrame, transitionFrame) << looped[0];
    EXPECT_GE(loopTime, 1.5f) << looped[0];
    EXPECT_NEAR(loopX, 1.0f + (loopTime - std::floor(loopTime)), 2e-4f) << looped[0];
    EXPECT_EQ(std::string::npos, log.find("Animator watcher")) << log;

    // The navigation agent crossed the off-mesh link and arrived within its stopping distance
    // (0.02) of the path's end, facing the path's last leg.
    const std::vector<std::pair<Vector3f, unsigned char>> corners = SampleNavCorners();
    ASSERT_GE(corners.size(), 2u);
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [](const std::pair<Vector3f, unsigned char>& c) {
        return (c.second & kCornerOffMesh) != 0;
    }));
    EXPECT_EQ(SampleNavMeshLinkRef(), 24u);    // the OffMeshLink component's m_DtPolyRef in the sample
    const std::vector<std::string> arrived = LinesStartingWith(log, "NavMeshAgent arrived at (");
    ASSERT_EQ(arrived.size(), 1u) << log;
    float x, y, z, fx, fz;
    int frames;
    ASSERT_EQ(std::sscanf(arrived[0].c_str(), "NavMeshAgent arrived at (%f, %f, %f) facing (%f, %f) after %d frames", &x,
                          &y, &z, &fx, &fz, &frames),
              6)
        << arrived[0];
    const Vector3f end = corners.back().first;
    EXPECT_LE(Magnitude(Vector3f(x, y, z) - end), 0.02f + 1e-3f) << arrived[0];
    EXPECT_GE(x, 0.5f) << "beyond the gap that only the link crosses: " << arrived[0];
    EXPECT_GT(frames, 0) << arrived[0];
    const Vector3f leg = end - corners[corners.size() - 2].first;
    const float legLength = std::sqrt(leg.x * leg.x + leg.z * leg.z);
    EXPECT_GT((fx * leg.x + fz * leg.z) / legLength, std::cos(0.35f)) << arrived[0];

    // The legacy emitter's particles fell onto the ground and bounced: its counter heard the
    // world collider's messages, at most one per living particle (rate 10 x life 2) a frame.
    EXPECT_EQ(LinesStartingWith(log, "Legacy particles hit the ground at frame ").size(), 1u) << log;
    const std::vector<std::string> totals = LinesStartingWith(log, "Legacy particle collisions: ");
    ASSERT_EQ(totals.size(), 1u) << log;
    int collisions = 0, particleFrames = 0;
    ASSERT_EQ(std::sscanf(totals[0].c_str(), "Legacy particle collisions: %d by frame %d", &collisions, &particleFrames), 2)
        << totals[0];
    EXPECT_GE(collisions, 1) << totals[0];
    EXPECT_LE(collisions, 21 * particleFrames) << totals[0];

    // The particle system beside them bounced its falling particles off the ground: one rose again,
    // and at frame 120 none is below the ground's top (falling freely they would be metres below).
    EXPECT_EQ(LinesStartingWith(log, "Particle system bounced off the ground at frame ").size(), 1u) << log;
    const std::vector<std::string> falling = LinesStartingWith(log, "Particle system at frame 120: ");
    ASSERT_EQ(falling.size(), 1u) << log;
    int fallingCount = 0;
    float lowest = 0.0f;
    ASSERT_EQ(std::sscanf(falling[0].c_str(), "Particle system at frame 120: %d particles, the lowest at %f", &fallingCount,
                          &lowest),
              2)
        << falling[0];
    EXPECT_GT(fallingCount, 5) << falling[0];
    EXPECT_GT(lowest, -0.01f) << falling[0];

    // At frame 40 both emitters hold what their rates and lifetimes give for the time played: the
    // system 20 a second living 2 s, the legacy emitter 10 a second living 2 s (a frame's emission
    // either side of the read).
    const std::vector<std::string> counts = LinesStartingWith(log, "Particles at frame 40: ");
    ASSERT_EQ(counts.size(), 1u) << log;
    int systemCount = -1, legacyCount = -1;
    float played = 0.0f;
    ASSERT_EQ(std::sscanf(counts[0].c_str(), "Particles at frame 40: system %d, legacy %d, time %f", &systemCount,
                          &legacyCount, &played),
              3)
        << counts[0];
    const float living = std::min(played, 2.0f);
    EXPECT_NEAR(float(systemCount), 20.0f * living, 2.5f) << counts[0];
    EXPECT_NEAR(float(legacyCount), 10.0f * living, 2.5f) << counts[0];

    // The particle system's script had the profiler write 300 frames, each with the frame loop's
    // particle update.
    std::vector<ReadFrameRecord> profiled;
    ASSERT_EQ("", ReadDataLog(ReadLogFile(game.DataFolder() + "/particles-profile.txt.data"), profiled));
    EXPECT_EQ(300u, profiled.size());
    size_t withUpdate = 0;
    for (const ReadFrameRecord& frame : profiled)
        withUpdate += std::any_of(frame.samples.begin(), frame.samples.end(),
                                  [](const ReadFrameRecord::Sample& s) { return s.name == "ParticleSystem.Update"; });
    EXPECT_EQ(profiled.size(), withUpdate);
}

namespace
{
// The words of each record of a binary frame log (a 32-bit byte count before each record).
std::vector<std::vector<uint32_t>> DataLogRecordWords(const std::string& bytes)
{
    std::vector<std::vector<uint32_t>> records;
    size_t at = 0;
    uint32_t size = 0;
    while (at + 4 <= bytes.size() && (std::memcpy(&size, bytes.data() + at, 4), at + 4 + size <= bytes.size()))
    {
        std::vector<uint32_t> words(size / 4);
        if (!words.empty())
            std::memcpy(words.data(), bytes.data() + at + 4, words.size() * 4);
        records.push_back(std::move(words));
        at += 4 + size;
    }
    return records;
}
}  // namespace

TEST(SampleGameRun, AHostThatNeverReadsCannotKeepTheQuittingPlayerWaiting)
{
    // Inside a network namespace of its own, a "development host" on the direct-connect port takes
    // the sample's connection and never reads from it (with the smallest receive buffer), so the
    // player's forwarded log and profiler frames back up. The sample still ends by itself once its
    // checks are done: the wait for the host to take the data gives up at its deadline and says so.
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    WriteTextFile(game.DataFolder() + "/PlayerConnectionConfigFile", "connect 127.0.0.1");
    const std::string report = game.Root() + "/hostile-host.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        EnterNetworkNamespaceOrExit();
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1, smallest = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof(smallest));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(54999);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener, 4) != 0)
            _exit(3);
        int accepted = -1;
        std::thread host([&] {
            // Switches the profiler on, so the player sends a frame every frame, and never reads.
            accepted = accept(listener, nullptr, nullptr);
            const uint32_t enable = 1;
            unsigned char message[12] = {uint8_t(DevelopmentHost::kMessageMagic),
                                         uint8_t(DevelopmentHost::kMessageMagic >> 8),
                                         uint8_t(DevelopmentHost::kEnableProfilerMessage), 0, 4, 0, 0, 0};
            std::memcpy(message + 8, &enable, 4);
            if (accepted >= 0)
                send(accepted, message, sizeof(message), MSG_NOSIGNAL);
        });
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 300.0);
        WriteTextFile(report, "exit " + std::to_string(run.exitCode) + "\nstopped " + std::to_string(run.stopped) +
                                  "\naccepted " + std::to_string(accepted >= 0) + "\n");
        shutdown(listener, SHUT_RDWR);
        host.join();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (NoNetworkNamespace(WEXITSTATUS(status)))
        GTEST_SKIP() << "no network namespace can be made here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadTextFile(report), log = ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, text.find("accepted 1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("stopped 0\n")) << "the player did not end by itself\n" << text;
    EXPECT_NE(std::string::npos, text.find("exit 0\n")) << text << log.substr(0, 3000);
    EXPECT_NE(std::string::npos, log.find("Sample checks: ")) << log.substr(0, 3000);
    EXPECT_NE(std::string::npos, log.find("Waiting for finish gave up after"))
        << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

TEST(SampleGameRun, ADevelopmentHostFindsTheListeningSampleAndReceivesItsLogAndProfiledFrames)
{
    // Inside a network namespace of its own (nothing leaves the machine, no port is shared with
    // another run) the sample listens with its announcement, script debugging on; the host
    // stand-in finds it, connects, switches the profiler on and reads until the player says
    // goodbye.
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    WriteTextFile(game.DataFolder() + "/PlayerConnectionConfigFile", "listen 77 1 1 0");
    const std::string frames = game.Root() + "/host-frames.data", lines = game.Root() + "/host-lines.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        EnterNetworkNamespaceOrExit();
        DevelopmentHost::Session session;
        DevelopmentHost::Announcement announcement;
        std::string error;
        std::thread host([&] {
            if (!DevelopmentHost::WaitForAnnouncement("127.0.0.1", 240.0, announcement, error))
                return;
            const int socket = DevelopmentHost::ConnectTo("127.0.0.1", announcement.port, 30.0, error);
            if (socket >= 0)
                DevelopmentHost::RunSession(socket, 300.0, session, [](const std::string&) {});
        });
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 300.0);
        host.join();
        std::string framesBytes;
        for (const std::vector<uint32_t>& words : session.frameWords)
        {
            const uint32_t size = uint32_t(words.size() * 4);
            framesBytes.append(reinterpret_cast<const char*>(&size), 4);
            framesBytes.append(reinterpret_cast<const char*>(words.data()), size);
        }
        WriteTextFile(frames, framesBytes);
        std::string text = "exit " + std::to_string(run.exitCode) + "\nquit " + std::to_string(session.sawQuit) + "\n" +
                           "guid " + std::to_string(announcement.guid) + "\nerror " + error + "\n";
        for (const std::string& problem : session.errors)
            text += "problem " + problem + "\n";
        for (const std::string& line : session.logLines)
            text += "line " + line + "\n";
        text += "errors " + run.errors.substr(0, 4000) + "\n";
        WriteTextFile(lines, text);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (NoNetworkNamespace(WEXITSTATUS(status)))
        GTEST_SKIP() << "no network namespace with a multicast route can be made here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string report = ReadTextFile(lines), log = ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, report.find("exit 0\n")) << report.substr(report.find("errors ")) << log.substr(0, 3000);
    EXPECT_NE(std::string::npos, report.find("quit 1\n")) << "no goodbye message\n" << report.substr(0, 2000);
    EXPECT_EQ(std::string::npos, report.find("problem ")) << report.substr(0, 4000);
    // The configuration asks for script debugging: the runtime's debugger agent listens at the
    // port given by the announced player identifier.
    unsigned long guid = 0;
    const size_t guidAt = report.find("guid ");
    ASSERT_NE(std::string::npos, guidAt);
    guid = std::strtoul(report.c_str() + guidAt + 5, nullptr, 10);
    EXPECT_NE(0u, guid);
    EXPECT_NE(std::string::npos,
              log.find("Using monoOptions --debugger-agent=transport=dt_socket,address=127.0.0.1:" +
                       std::to_string(56000 + guid % 1000) + ",server=y,suspend=n\n"))
        << guid << "\n" << log.substr(0, 3000);
    // The scripts' lines reach the host in the order they were logged, from the level's first
    // frames (the player waited for the host) to its quit.
    size_t at = 0;
    for (const char* line : {"line Sample running", "line Sample frame 5", "line Legacy particle collisions: "})
    {
        at = report.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << " not received in order\n" << report.substr(0, 4000);
    }

    const std::string frameBytes = ReadLogFile(frames);
    std::vector<ReadFrameRecord> received;
    ASSERT_EQ("", ReadDataLog(frameBytes, received));
    ASSERT_GE(received.size(), 3u) << report.substr(0, 2000);
    // Each frame under its root sample, which has no marker, with the frame loop's samples.
    for (const ReadFrameRecord& frame : received)
    {
        ASSERT_FALSE(frame.samples.empty());
        EXPECT_FALSE(frame.samples[0].hasMarker) << frame.samples[0].name;
        EXPECT_TRUE(std::any_of(frame.samples.begin(), frame.samples.end(),
                                [](const ReadFrameRecord::Sample& s) { return s.name == "ParticleSystem.Update"; }));
    }
    // The frames the sample's script had logged reached the host too, word for word and in order
    // (all of them unless the player says it skipped some for a slow host).
    const std::vector<std::vector<uint32_t>> sent = DataLogRecordWords(frameBytes);
    const std::vector<std::vector<uint32_t>> logged =
        DataLogRecordWords(ReadLogFile(game.DataFolder() + "/particles-profile.txt.data"));
    ASSERT_GE(logged.size(), 300u);
    size_t matched = 0, next = 0;
    for (const std::vector<uint32_t>& record : logged)
    {
        const auto at = std::find(sent.begin() + long(next), sent.end(), record);
        if (at == sent.end())
            continue;
        ++matched;
        next = size_t(at - sent.begin()) + 1;
    }
    const bool skipped = log.find("Skipping profile frame") != std::string::npos;
    if (!skipped && log.find("Timed out. Continuing without host connection.") == std::string::npos)
        EXPECT_EQ(logged.size(), matched) << "of " << sent.size() << " frames received";
    else
        EXPECT_GE(matched, 3u) << "of " << sent.size() << " frames received";
}

namespace
{
// A UDP port of 127.0.0.1 that was free a moment ago (0 when none could be had).
int FreeUdpPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        close(probe);
    return port;
}

// The position of the sample's networked cube from the log line that starts with prefix.
bool NetworkedCubeAt(const std::string& log, const std::string& prefix, Vector3f& at)
{
    const std::vector<std::string> lines = LinesStartingWith(log, prefix);
    return lines.size() == 1 && std::sscanf(lines[0].c_str() + prefix.size(), "(%f, %f, %f)", &at.x, &at.y, &at.z) == 3;
}
}

// The sample's server and client folders, and a free port for them to meet on.
struct SampleServerAndClient
{
    SampleGameFolder server, client;
    int freePort = FreeUdpPort();
    std::string port = std::to_string(freePort);
    std::string clientLog = client.DataFolder() + "/client_log.txt";
    PlayerRun serverRun, clientRun;
    bool Prepare() { return server.UseSampleData() && client.UseSampleData() && freePort != 0; }
    // The server, run in a thread of its own into serverRun.
    std::thread Serve()
    {
        return std::thread([this] {
            serverRun = RunPlayer(server.Executable(), {"-batchmode", "-no-dialogs", "-netserver", port}, kNoDisplay, 240.0);
        });
    }
    // Whether another program took the port meanwhile (the run then shows nothing).
    bool PortTaken(const std::string& serverText) const
    {
        return serverText.find("Network server on port " + port + ": CreateSocketOrThreadFailure") != std::string::npos;
    }
    // Both players ended by themselves with exit code 0 and every check of each held.
    void ExpectBothHeld(const std::string& serverText, const std::string& clientText) const
    {
        EXPECT_FALSE(serverRun.stopped) << serverText;
        EXPECT_FALSE(clientRun.stopped) << clientText;
        EXPECT_EQ(0, serverRun.exitCode) << serverText;
        EXPECT_EQ(0, clientRun.exitCode) << clientText;
        const std::vector<std::string> allHeld = {SampleSummary(1)};
        EXPECT_EQ(LinesStartingWith(clientText, "Sample checks: "), allHeld) << clientText;
        EXPECT_EQ(LinesStartingWith(serverText, "Sample checks: "), allHeld) << serverText;
    }
};

TEST(SampleGameRun, StatusMessagesForgedByAPeerLeaveTheSampleServerAndItsClientRunning)
{
    // While the sample's client plays with the server, a third peer connects to the server and
    // sends it every status identifier the peer layer raises, alone and behind a time stamp (a
    // forged "connection lost" would have the server drop a player that stays). It stays until
    // the client has left, then closes its connection; the server's and the client's checks all
    // hold, and the server names the forgery once.
    SampleServerAndClient games;
    ASSERT_TRUE(games.Prepare());
    SampleGameFolder &server = games.server, &client = games.client;
    const int freePort = games.freePort;
    const std::string &port = games.port, &clientLog = games.clientLog;
    PlayerRun& clientRun = games.clientRun;
    std::thread serving = games.Serve();
    std::atomic<bool> clientDone(false);
    std::thread joining([&] {
        const std::vector<std::string> arguments = {"-batchmode", "-no-dialogs", "-logfile", clientLog,
                                                    "-netclient", port};
        clientRun = RunPlayer(client.Executable(), arguments, kNoDisplay, 240.0);
        clientDone = true;
    });
    NetworkPeer forger;
    ASSERT_TRUE(forger.Startup(1, 0));
    SystemAddress serverAddress;
    bool connected = false, forged = false;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    bool connecting = false;
    while (!clientDone && elapsed() < 200.0)
    {
        if (!connected && !connecting && elapsed() > 3.0)
            connecting = forger.Connect("127.0.0.1", uint16_t(freePort), "", 0, 4, 500);
        while (Packet* packet = forger.Receive())
        {
            if (packet->length > 0 && packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
            {
                connected = true;
                serverAddress = packet->systemAddress;
            }
            else if (packet->length > 0 && packet->data[0] == ID_CONNECTION_ATTEMPT_FAILED)
                connecting = false; // the server is not up yet: try again
            forger.DeallocatePacket(packet);
        }
        if (connected && !forged)
        {
            forged = true;
            const uint8_t statuses[] = {ID_CONNECTION_REQUEST_ACCEPTED, ID_CONNECTION_ATTEMPT_FAILED,
                                        ID_ALREADY_CONNECTED, ID_NEW_INCOMING_CONNECTION,
                                        ID_NO_FREE_INCOMING_CONNECTIONS, ID_DISCONNECTION_NOTIFICATION,
                                        ID_CONNECTION_LOST, ID_CONNECTION_BANNED, ID_INVALID_PASSWORD,
                                        ID_MODIFIED_PACKET};
            for (uint8_t status : statuses)
            {
                const uint8_t plain[2] = {status, 1};
                forger.Send(plain, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
                const uint8_t stamped[11] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 9, status, 1};
                forger.Send(stamped, sizeof(stamped), HIGH_PRIORITY, RELIABLE_ORDERED, 0, serverAddress, false);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    joining.join();
    if (connected)
        forger.CloseConnection(serverAddress, true);
    for (int i = 0; i < 50; ++i) // lets the notice leave
    {
        while (Packet* packet = forger.Receive())
            forger.DeallocatePacket(packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    forger.Shutdown(500);
    serving.join();
    const std::string serverText = ReadTextFile(server.Log()), clientText = ReadTextFile(clientLog);
    if (games.PortTaken(serverText))
        GTEST_SKIP() << "port " << port << " was taken meanwhile";
    EXPECT_TRUE(forged) << "the forging peer never connected\n" << serverText.substr(0, 3000);
    games.ExpectBothHeld(serverText, clientText);
    size_t dropped = 0;
    for (size_t at = serverText.find("Dropped status message"); at != std::string::npos;
         at = serverText.find("Dropped status message", at + 1))
        ++dropped;
    EXPECT_EQ(dropped, 1u) << "named once for the forging connection\n" << serverText;
}

TEST(SampleGameRun, TheSampleClientJoinsDuringAFloodOfConnectionsThatHandshakeAndStaySilent)
{
    // Once the sample's server is up, one process floods it on 127.0.0.1 with connections that
    // finish the peer layer's handshake and then send nothing, at the rate of 2,000 in 30 s: 1,000
    // attempts in 15 s, or on until the client has joined (at most 2,000), each left open until the
    // server drops it, at most 64 open at a time. The sample's client, started 3 s into the flood,
    // joins within a few seconds of its first attempt and both players' checks hold (the silent
    // connections never become players).
    SampleServerAndClient games;
    ASSERT_TRUE(games.Prepare());
    std::thread serving = games.Serve();
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    };
    const auto launched = std::chrono::steady_clock::now();
    while (ReadTextFile(games.server.Log()).find("Network server on port ") == std::string::npos && since(launched) < 120.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const int kAttempts = 1000, kOpenAtMost = 64;
    const double kAttemptsPerSecond = 2000.0 / 30.0;
    std::vector<std::unique_ptr<NetworkPeer>> open;
    int attempts = 0, handshaken = 0;
    std::atomic<bool> clientDone(false);
    std::thread joining;
    double firstAttempt = -1, joined = -1;
    const auto flooding = std::chrono::steady_clock::now();
    while ((attempts < kAttempts || !clientDone) && since(flooding) < 200.0)
    {
        // The flood goes on until the client has joined (at most the issue's 2,000 attempts).
        const int planned = joined < 0 ? 2 * kAttempts : kAttempts;
        while (attempts < planned && attempts < since(flooding) * kAttemptsPerSecond)
        {
            std::unique_ptr<NetworkPeer> peer(new NetworkPeer);
            ++attempts;
            if (peer->Startup(1, 0) && peer->Connect("127.0.0.1", uint16_t(games.freePort), "", 0, 2, 1000))
                open.push_back(std::move(peer));
        }
        for (size_t i = 0; i < open.size();)
        {
            bool ended = false;
            while (Packet* packet = open[i]->Receive())
            {
                if (packet->length > 0 && packet->data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
                    ++handshaken;
                else if (packet->length > 0)
                    ended = true;  // refused, dropped or failed: its place goes to the next attempt
                open[i]->DeallocatePacket(packet);
            }
            if (ended)
                open.erase(open.begin() + std::ptrdiff_t(i));
            else
                ++i;
        }
        while (open.size() > size_t(kOpenAtMost))
            open.erase(open.begin());
        if (!joining.joinable() && since(flooding) > 3.0)
            joining = std::thread([&] {
                games.clientRun = RunPlayer(games.client.Executable(),
                                            {"-batchmode", "-no-dialogs", "-logfile", games.clientLog, "-netclient", games.port},
                                            kNoDisplay, 240.0);
                clientDone = true;
            });
        if (joining.joinable() && joined < 0)
        {
            const std::string text = ReadTextFile(games.clientLog);
            if (firstAttempt < 0 && text.find("Network client of port ") != std::string::npos)
                firstAttempt = since(flooding);
            if (text.find("OnConnectedToServer\n") != std::string::npos)
                joined = since(flooding);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    open.clear();
    if (joining.joinable())
        joining.join();
    serving.join();
    const std::string serverText = ReadTextFile(games.server.Log()), clientText = ReadTextFile(games.clientLog);
    if (games.PortTaken(serverText))
        GTEST_SKIP() << "port " << games.port << " was taken meanwhile";
    std::printf("%d attempts, %d finished the handshake; the client joined %.1f s after its first attempt\n", attempts,
                handshaken, joined - firstAttempt);
    EXPECT_GE(attempts, kAttempts);
    EXPECT_GE(handshaken, attempts / 2) << "few of the flood's connections finished the handshake";
    ASSERT_GE(firstAttempt, 0.0) << clientText;
    ASSERT_GE(joined, 0.0) << "the client never joined\n" << clientText;
    EXPECT_LE(joined - firstAttempt, 10.0) << clientText;
    games.ExpectBothHeld(serverText, clientText);
}

TEST(SampleGameRun, ASecondPlayerJoinsTheNetworkedCubeAndSeesItWhereTheServerLeftIt)
{
    // The client joins by the server's port, or finds the server in the host list of a master
    // server (the stand-in, a process on 127.0.0.1) with which the server's script registered.
    for (const bool byMasterServer : {false, true})
    {
        SCOPED_TRACE(byMasterServer ? "through the master server" : "by port");
        SampleGameFolder server, client;
        ASSERT_TRUE(server.UseSampleData());
        ASSERT_TRUE(client.UseSampleData());
        std::unique_ptr<StandInProcess> masterServer;
        if (byMasterServer)
        {
            masterServer.reset(new StandInProcess(VORNA_MASTER_SERVER_STAND_IN));
            ASSERT_NE(masterServer->GetPort(), 0) << masterServer->Output();
        }
        const int freePort = FreeUdpPort();
        ASSERT_NE(freePort, 0);
        const std::string port = std::to_string(freePort);
        const std::string clientLog = client.DataFolder() + "/client_log.txt";
        std::vector<std::string> serverArguments = {"-batchmode", "-no-dialogs", "-netserver", port};
        std::vector<std::string> clientArguments = {"-batchmode", "-no-dialogs", "-logfile", clientLog};
        if (byMasterServer)
        {
            const std::string masterServerPort = std::to_string(masterServer->GetPort());
            serverArguments.insert(serverArguments.end(), {"-masterserver", masterServerPort});
            clientArguments.insert(clientArguments.end(), {"-masterserver", masterServerPort});
        }
        else
            clientArguments.insert(clientArguments.end(), {"-netclient", port});
        PlayerRun clientRun;
        std::thread joining([&] { clientRun = RunPlayer(client.Executable(), clientArguments, kNoDisplay, 240.0); });
        const PlayerRun serverRun = RunPlayer(server.Executable(), serverArguments, kNoDisplay, 240.0);
        joining.join();
        const std::string serverText = ReadTextFile(server.Log());
        const std::string clientText = ReadTextFile(clientLog);
        if (serverText.find("Network server on port " + port + ": CreateSocketOrThreadFailure") != std::string::npos)
        {
            std::printf("port %s was taken meanwhile: this way is not checked\n", port.c_str());
            continue;
        }
        EXPECT_FALSE(serverRun.stopped) << serverText;
        EXPECT_FALSE(clientRun.stopped) << clientText;
        EXPECT_EQ(0, serverRun.exitCode) << serverRun.errors << serverText;
        EXPECT_EQ(0, clientRun.exitCode) << clientRun.errors << clientText;
        EXPECT_NE(std::string::npos, serverText.find("Network server on port " + port + ": NoError\n")) << serverText;
        if (byMasterServer)
        {
            EXPECT_NE(std::string::npos, clientText.find("Joining \"Networked cube\" on port " + port +
                                                         " from the master server's list: NoError\n"))
                << clientText;
        }
        EXPECT_NE(std::string::npos, clientText.find("OnConnectedToServer\n")) << clientText;
        // The client's RPC ran on both players: on the server as sent by player 1.
        EXPECT_NE(std::string::npos, serverText.find("Networked cube coloured (0.0000, 1.0000, 0.0000) by player 1\n")) << serverText;
        EXPECT_NE(std::string::npos, clientText.find("Networked cube coloured (0.0000, 1.0000, 0.0000) by player ")) << clientText;
        Vector3f onServer, onClient;
        ASSERT_TRUE(NetworkedCubeAt(serverText, "Networked cube on the server at ", onServer)) << serverText;
        ASSERT_TRUE(NetworkedCubeAt(clientText, "Networked cube on the client at ", onClient)) << clientText;
        EXPECT_NEAR(onServer.x, 3.0f, 1e-3f);
        EXPECT_NEAR(onServer.y, 3.0f, 1e-3f);
        EXPECT_LE(Magnitude(onClient - onServer), 1e-3f) << "client " << onClient.x << " server " << onServer.x;
        EXPECT_EQ(std::string::npos, serverText.find("Exception")) << serverText;
        EXPECT_EQ(std::string::npos, clientText.find("Exception")) << clientText;
        // Both ran every check, the network role's too; the server's ended when the client had
        // left after reporting its summary, and the server's own physics checks ran before.
        const std::vector<std::string> allHeld = {SampleSummary(1)};
        EXPECT_EQ(LinesStartingWith(clientText, "Sample checks: "), allHeld) << clientText;
        EXPECT_EQ(LinesStartingWith(serverText, "Sample checks: "), allHeld) << serverText;
        EXPECT_EQ(LinesStartingWith(serverText, "Network client left "),
                  std::vector<std::string>{"Network client left after colouring the cube, reporting \"" + allHeld[0] + "\""})
            << serverText;
        EXPECT_EQ(LinesStartingWith(serverText, "Cart after 200 steps: ").size(), 1u) << serverText;
        EXPECT_EQ(LinesStartingWith(serverText, "Door after 200 steps: ").size(), 1u) << serverText;
    }
}

TEST(SampleGameRun, AClientKilledEarlyFailsTheServersNetworkCheckAndTheServerEndsItsOwnChecks)
{
    SampleServerAndClient games;
    ASSERT_TRUE(games.Prepare());
    SampleGameFolder &server = games.server, &client = games.client;
    const std::string &port = games.port, &clientLog = games.clientLog;
    // The client is killed as soon as it has joined: it never says goodbye, and the server only
    // learns of it when the connection times out.
    PlayerRun clientRun;
    std::thread joining([&] {
        clientRun = RunPlayerUntilLogged(client.Executable(), {"-batchmode", "-no-dialogs", "-netclient", port, "-logfile", clientLog},
                                         kNoDisplay, clientLog, "OnConnectedToServer\n", 240.0, SIGKILL);
    });
    const PlayerRun serverRun = RunPlayer(server.Executable(), {"-batchmode", "-no-dialogs", "-netserver", port}, kNoDisplay, 240.0);
    joining.join();
    const std::string serverText = ReadTextFile(server.Log());
    if (serverText.find("Network server on port " + port + ": CreateSocketOrThreadFailure") != std::string::npos)
        GTEST_SKIP() << "port " << port << " was taken meanwhile";
    EXPECT_TRUE(clientRun.stopped) << ReadTextFile(clientLog);
    EXPECT_FALSE(serverRun.stopped) << serverText;
    EXPECT_EQ(0, serverRun.exitCode) << serverRun.errors << serverText;
    EXPECT_EQ(LinesStartingWith(serverText, "Sample checks: "), std::vector<std::string>{SampleSummary(1, 1)})
        << serverText;
    const std::vector<std::string> failed = LinesStartingWith(serverText, "Sample check failed: ");
    ASSERT_EQ(failed.size(), 1u) << serverText;
    EXPECT_EQ(0u, failed[0].find("Sample check failed: Network server: Network client left ")) << failed[0];
    EXPECT_NE(std::string::npos, failed[0].find(", before reporting its checks")) << failed[0];
    EXPECT_EQ(LinesStartingWith(serverText, "Cart after 200 steps: ").size(), 1u) << serverText;
    EXPECT_EQ(LinesStartingWith(serverText, "Raycast down hit ").size(), 1u) << serverText;
}

namespace
{
struct ClassRow
{
    const char* name;
    int id;
    int super;
};
const ClassRow kClassRows[] = {
#define VORNA_TEST_CLASS_ROW(id, name, super, abstract) {#name, id, super},
    VORNA_CLASS_TABLE(VORNA_TEST_CLASS_ROW)
#undef VORNA_TEST_CLASS_ROW
};

const ClassRow* ClassRowOf(int classID)
{
    for (const ClassRow& row : kClassRows)
        if (row.id == classID)
            return &row;
    return nullptr;
}

// Whether the class (by the class table) is the named one or derives from it.
bool ClassDerivesFrom(int classID, const std::string& base)
{
    for (const ClassRow* row = ClassRowOf(classID); row != nullptr; row = ClassRowOf(row->super))
        if (base == row->name)
            return true;
    return false;
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// One stored reference field pointed at an object of a class it does not name.
struct WrongReference
{
    StoredReference field;
    StoredObject target;
    int family;       // the game object the field's object belongs to (or the object itself)
    bool structural;  // what ties the family together: without it the rest of the family may not run
};

// Every reference field of the file's objects (the first object of each layout that has it, the
// first element of an array), each pointed at the first game object, transform or terrain data of
// the file in turn, whichever its field does not name. Fields that name any object cannot be wrong.
std::vector<WrongReference> WrongReferencesOf(const std::vector<StoredObject>& objects,
                                              const std::vector<StoredReference>& references)
{
    std::vector<StoredObject> targets;
    for (const int classID : {CLASS_GameObject, CLASS_Transform, CLASS_TerrainData})
        for (const StoredObject& object : objects)
            if (object.classID == classID)
            {
                targets.push_back(object);
                break;
            }
    std::map<int, int> gameObjectOf;
    for (const StoredReference& ref : references)
        if (EndsWith(ref.field, ".m_GameObject") && ref.fileID == 0)
            gameObjectOf[ref.pathID] = ref.targetPathID;
    std::vector<WrongReference> out;
    std::set<std::pair<int, std::string>> seen;
    size_t turn = 0;
    for (const StoredReference& ref : references)
    {
        if (ref.className == "Object" || ref.className == "EditorExtension" || !seen.insert({ref.typeID, ref.field}).second)
            continue;
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const StoredObject& target = targets[(turn + i) % targets.size()];
            if (ClassDerivesFrom(target.classID, ref.className))
                continue;
            const auto owner = gameObjectOf.find(ref.pathID);
            const bool structural = EndsWith(ref.field, ".m_GameObject") || EndsWith(ref.field, ".m_Component.Array[].second") ||
                                    EndsWith(ref.field, ".m_Script") || EndsWith(ref.field, ".m_Father") ||
                                    EndsWith(ref.field, ".m_Children.Array[]");
            out.push_back({ref, target, owner != gameObjectOf.end() ? owner->second : ref.pathID, structural});
            break;
        }
        ++turn;
    }
    return out;
}

// Runs of several wrong references each, so that every one is still used: a family's structural
// field (its game object, component list, script, parent or children) goes into a run of its own
// for that family; the family's other fields share one run without a structural one of it.
std::vector<std::vector<WrongReference>> RunsOf(const std::vector<WrongReference>& wrong)
{
    std::vector<std::vector<WrongReference>> runs;
    std::vector<std::set<int>> structuralFamilies, otherFamilies;
    for (const WrongReference& w : wrong)
    {
        size_t run = 0;
        while (run < runs.size() && (structuralFamilies[run].count(w.family) != 0 ||
                                     (w.structural && otherFamilies[run].count(w.family) != 0)))
            ++run;
        if (run == runs.size())
        {
            runs.emplace_back();
            structuralFamilies.emplace_back();
            otherFamilies.emplace_back();
        }
        runs[run].push_back(w);
        (w.structural ? structuralFamilies : otherFamilies)[run].insert(w.family);
    }
    return runs;
}
}

TEST(SampleGameRun, EachStoredReferencePointedAtAnotherClassReadsAsNoneAndThePlayerEndsCleanly)
{
    // Every reference field of the sample's "mainData" (as the data-folder tool wrote it) is
    // pointed at an object of a class it does not name, several fields a run, four players at a
    // time. Each run plays the level to its summary and quits by itself: no signal, no crash
    // report, no sanitizer report; a reference to another class is named at most once, and a
    // behaviour whose script reference names another class is the documents' missing script.
    const std::string sample = ReadTextFile(std::string(VORNA_SAMPLE_DATA_FOLDER) + "/mainData");
    std::vector<StoredObject> objects;
    std::vector<StoredReference> references;
    std::string error;
    ASSERT_TRUE(ReadStoredReferences(sample, objects, references, error)) << error;
    const std::vector<WrongReference> wrong = WrongReferencesOf(objects, references);
    // The sample's managers and level store about a hundred reference fields (per class and layout).
    ASSERT_GE(wrong.size(), 80u);
    const std::vector<std::vector<WrongReference>> runs = RunsOf(wrong);
    std::printf("%zu stored reference fields in %zu runs\n", wrong.size(), runs.size());

    struct Outcome
    {
        PlayerRun run;
        std::string log;
    };
    std::vector<Outcome> outcomes(runs.size());
    // The folders (each a copy of the player) are made before any player starts: a copy still
    // open for writing in a forked player could not be run.
    std::vector<std::unique_ptr<SampleGameFolder>> folders;
    for (int w = 0; w < 4; ++w)
    {
        folders.emplace_back(new SampleGameFolder);
        ASSERT_TRUE(folders.back()->UseSampleData());
    }
    std::atomic<size_t> next(0);
    std::vector<std::thread> workers;
    for (const std::unique_ptr<SampleGameFolder>& folder : folders)
        workers.emplace_back([&] {
            const SampleGameFolder& game = *folder;
            for (size_t i = next++; i < runs.size(); i = next++)
            {
                std::string data = sample;
                for (const WrongReference& r : runs[i])
                {
                    const int32_t local[2] = {0, r.target.pathID};
                    std::memcpy(&data[r.field.offset], local, sizeof(local));
                }
                WriteTextFile(game.DataFolder() + "/mainData", data);
                unlink(game.Log().c_str());
                outcomes[i].run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 150.0);
                outcomes[i].log = ReadTextFile(game.Log());
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    for (size_t i = 0; i < runs.size(); ++i)
    {
        std::string fields;
        bool script = false;
        for (const WrongReference& r : runs[i])
        {
            fields += "\n  " + r.field.field + " of object " + std::to_string(r.field.pathID) + " -> a " +
                      ClassRowOf(r.target.classID)->name;
            script = script || EndsWith(r.field.field, ".m_Script");
        }
        SCOPED_TRACE("run " + std::to_string(i) + ":" + fields);
        const Outcome& o = outcomes[i];
        EXPECT_FALSE(o.run.stopped) << o.log;
        EXPECT_EQ(0, o.run.exitCode) << o.run.errors << o.log;
        EXPECT_EQ(std::string::npos, o.log.find("Crash!!!")) << o.log;
        for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"})
            EXPECT_EQ(std::string::npos, o.run.errors.find(report)) << o.run.errors;
        EXPECT_EQ(LinesStartingWith(o.log, "Sample checks: ").size(), 1u) << o.log;
        const std::vector<std::string> named = LinesStartingWith(o.log, "A reference to a ");
        EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size()) << "named once\n" << o.log;
        if (script)
        {
            EXPECT_NE(std::string::npos, o.log.find("The referenced script on this Behaviour is missing!")) << o.log;
        }
    }
}

TEST(SampleGameRun, TheLevelsShaderIsParsedWhenItLoads)
{
    // The same scene with its shader's text cut short: the player says so when the level loads.
    SampleGameFolder game;
    std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
    const std::string pass = "SubShader { Pass { Color [_Color] } }";
    const size_t at = description.find(pass);
    ASSERT_NE(std::string::npos, at);
    description.replace(at, pass.size(), "SubShader { Pass { Color [_Color }");
    ASSERT_TRUE(game.WriteMainData(description));
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay,
                                               game.Log(), "Unsupported: Sample/Color\n", 60.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, log.find("Unsupported: Sample/Color\n")) << log;
}


TEST(SampleGameRun, ThePhysicsLevelSettlesItsBodiesAndPrintsTheSamePositionsOnEveryRun)
{
    // The level's watcher checks the fall and the resting heights itself (an exception
    // otherwise) and quits after 300 fixed steps; the simulation is the same on every run.
    std::vector<std::string> previous;
    for (int run = 0; run < 2; ++run)
    {
        SampleGameFolder game;
        ASSERT_TRUE(game.UseSampleData());
        const PlayerRun player = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 60.0);
        const std::string log = ReadTextFile(game.Log());
        EXPECT_EQ(0, player.exitCode) << log;
        EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
        EXPECT_EQ(LinesStartingWith(log, "Trigger entered by "), std::vector<std::string>{"Trigger entered by Ball"});
        // The clip sampler posed its object at three times (the script checks each position against
        // the clip's keys): x follows the keys inside the clip and holds the last key past its end.
        EXPECT_EQ(LinesStartingWith(log, "Clip sampled at "),
                  std::vector<std::string>({ "Clip sampled at 0.25: position (0.2500, 0.0000, 0.0000)",
                                             "Clip sampled at 0.5: position (0.5000, 0.0000, 0.0000)",
                                             "Clip sampled at 2.5: position (1.0000, 0.0000, 0.0000)" }))
            << log;
        // The cube's Animation plays its looping clip from the level's start; its watcher checks the
        // pose against the clip's keys at the frame's time (an exception otherwise) at frames 10, 20, 30.
        const std::vector<std::string> watched = LinesStartingWith(log, "Clip watched at frame ");
        ASSERT_EQ(3u, watched.size()) << log;
        for (size_t i = 0; i < watched.size(); ++i)
            EXPECT_EQ(0u, watched[i].find("Clip watched at frame " + std::to_string(10 * (i + 1)) + ": time ")) << watched[i];
        // The upper box lands on the lower one (the normal up at it within 0.001, checked by the script).
        EXPECT_EQ(LinesStartingWith(log, "Collision entered by "),
                  std::vector<std::string>{"Collision entered by LowerBox: 4 contacts, normal (0.000, 1.000, 0.000)"})
            << log;
        // The box dropped on the mesh collider's cube rests on its top (the script checks 0.02).
        EXPECT_EQ(1u, LinesStartingWith(log, "MeshBox rests at (").size()) << log;
        // A ray down from y = 10 meets the upper box's top at y = 2 (the script checks 0.02).
        const std::vector<std::string> ray = LinesStartingWith(log, "Raycast down hit ");
        ASSERT_EQ(ray.size(), 1u) << log;
        EXPECT_EQ(0u, ray[0].find("Raycast down hit UpperBox at distance 8.0")) << ray[0];
        // The character controller walked into the wall: the hit names it, and after 100 fixed
        // steps it stands at the face minus radius and skin (the script checks 0.01).
        EXPECT_EQ(LinesStartingWith(log, "Walker hit "),
                  std::vector<std::string>{"Walker hit Wall, normal (-1.000, 0.000, 0.000)"})
            << log;
        const std::vector<std::string> walker = LinesStartingWith(log, "Walker after ");
        ASSERT_EQ(walker.size(), 1u) << log;
        EXPECT_EQ(0u, walker[0].find("Walker after 100 steps at x -3.88")) << walker[0];
        // The second controller walked up the mesh collider's ramp onto the platform at its top
        // (the script checks the height within 0.05 and that the ramp's mesh was touched).
        const std::vector<std::string> ramp = LinesStartingWith(log, "Ramp walker after ");
        ASSERT_EQ(ramp.size(), 1u) << log;
        EXPECT_NE(std::string::npos, ramp[0].find("(expected y 3.13), it touched Ramp")) << ramp[0];
        // The ray down onto the sine terrain meets sample (21, 10): its stored value over 32766
        // of the 8-unit height (the formula's sine and cosine, rounded as a height write rounds).
        const std::vector<std::string> terrain = LinesStartingWith(log, "Terrain hit under sample (21, 10) at height ");
        ASSERT_EQ(terrain.size(), 1u) << log;
        const double pi = 3.14159265358979323846;
        const double normalized = 0.5 + 0.4 * std::sin(2 * pi * 21 / 128) * std::cos(2 * pi * 10 / 128);
        const double expectedHeight = std::floor(normalized * 32766 + 0.5) * 8.0 / 32766.0;
        EXPECT_NEAR(expectedHeight, std::stod(terrain[0].substr(terrain[0].rfind(' ') + 1)), 2e-3) << terrain[0];
        // The stored terrain lacks its alphamaps: loading makes them before anything reads them.
        EXPECT_EQ(std::string::npos, log.find("splatdatabase alphamap")) << log;
        // The terrain editor's hill (0.9 stored as 29489 of 32766), painted splat, two trees and
        // grass (two in cell 49, none in cell 50) read back a frame later, and the ray down onto
        // the hill's top through the rebuilt collider.
        EXPECT_EQ(LinesStartingWith(log, "Terrain edit read back: "),
                  std::vector<std::string>{"Terrain edit read back: hill 0.9000 0.9000, splat 1 weight 1.000, 2 trees at "
                                           "(0.80, 0.80) of prototype 0, grass 2 0"})
            << log;
        const std::vector<std::string> hill = LinesStartingWith(log, "Terrain hill hit at height ");
        ASSERT_EQ(hill.size(), 1u) << log;
        EXPECT_NEAR(29489.0 * 8.0 / 32766.0, std::stod(hill[0].substr(hill[0].rfind(' ') + 1)), 2e-3) << hill[0];
        std::vector<std::string> positions = LinesStartingWith(log, "Physics after ");
        ASSERT_EQ(positions.size(), 2u) << log;
        EXPECT_EQ(0u, positions[0].find("Physics after 20 steps: LowerBox (0.000000000, 2.17596"));
        // The cart drove forward on its four wheels (the script checks it moved and that every
        // wheel is on the ground), each spring carrying about a quarter of its 981 N, the rear a
        // little more while it speeds up; its line joins the positions that repeat on every run.
        const std::vector<std::string> cart = LinesStartingWith(log, "Cart after 200 steps: forward ");
        ASSERT_EQ(cart.size(), 1u) << log;
        EXPECT_NE(std::string::npos, cart[0].find("FrontLeft 24")) << cart[0];
        EXPECT_NE(std::string::npos, cart[0].find("RearRight 24")) << cart[0];
        positions.push_back(cart[0]);
        if (run == 1)
        {
            EXPECT_EQ(positions, previous);
        }
        previous = positions;
    }
}

TEST(SampleGameRun, AFailedOrMissingCheckIsNamedByTheSummaryThatEndsTheRun)
{
    // The scene's step (0.25 from x = 2) takes the mover to 12 in its 40 frames, not to 13; the
    // door's watcher, disabled, never reports. The other checks still run, and the summary that
    // ends the run names the failed or the missing one.
    const struct
    {
        const char* from;
        const char* to;
        int failed;
        int missing;
        const char* named;
        const char* reported; // the failed check's own line when it reported, if it did
    } cases[] = {
        {"set expectedX 12\n", "set expectedX 13\n", 1, 0,
         "Sample check failed: Mover: Mover stands at x = 12 after 40 frames, expected 13",
         "Sample check Mover failed: Mover stands at x = 12 after 40 frames, expected 13\n"},
        {"ref m_Script doorWatcherClass\nref m_GameObject door\nset m_Enabled true\n",
         "ref m_Script doorWatcherClass\nref m_GameObject door\nset m_Enabled false\n",
         0, 1, "Sample check missing: Door", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.named);
        SampleGameFolder game;
        std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
        const size_t at = description.find(c.from);
        ASSERT_NE(std::string::npos, at);
        description.replace(at, std::strlen(c.from), c.to);
        ASSERT_TRUE(game.WriteMainData(description));
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 120.0);
        const std::string log = ReadTextFile(game.Log());
        EXPECT_FALSE(run.stopped) << "the sample's checks did not end the player\n" << log;
        EXPECT_EQ(0, run.exitCode) << run.errors << log;
        EXPECT_EQ(LinesStartingWith(log, "Sample checks: "), std::vector<std::string>{SampleSummary(0, c.failed, c.missing)}) << log;
        std::vector<std::string> named = LinesStartingWith(log, "Sample check failed: ");
        for (const std::string& line : LinesStartingWith(log, "Sample check missing: "))
            named.push_back(line);
        EXPECT_EQ(named, std::vector<std::string>{c.named}) << log;
        if (c.reported != nullptr)
        {
            EXPECT_NE(std::string::npos, log.find(c.reported)) << log;
        }
        // The physics checks, the last ones, ran all the same.
        EXPECT_EQ(LinesStartingWith(log, "Cart after 200 steps: ").size(), 1u) << log;
        EXPECT_EQ(LinesStartingWith(log, "Raycast down hit ").size(), 1u) << log;
    }
}

// The sample's scene with its scripted object running a class of the test scripts instead of the mover.
std::string TestScriptDescription(const char* className)
{
    std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
    const struct
    {
        const char* from;
        const char* to;
    } edits[] = {
        { "set m_ClassName \"Mover\"\n", nullptr },
        { "set m_AssemblyName \"SampleGame.dll\"\n", "set m_AssemblyName \"QuitTests.dll\"\n" },
        { "add m_AssemblyNames \"SampleGame.dll\"\n",
          "add m_AssemblyNames \"SampleGame.dll\"\nadd m_AssemblyNames \"QuitTests.dll\"\n" },
        { "set step 0.25\n", "" },
        { "set expectedX 12\n", "" },
    };
    const std::string script = std::string("set m_ClassName \"") + className + "\"\n";
    for (const auto& edit : edits)
    {
        const size_t at = description.find(edit.from);
        EXPECT_NE(std::string::npos, at) << edit.from;
        if (at != std::string::npos)
            description.replace(at, std::strlen(edit.from), edit.to != nullptr ? edit.to : script.c_str());
    }
    return description;
}

TEST(SampleGameRun, AQuitCancelledInOnApplicationQuitKeepsThePlayerRunningAndTheNextQuitAsksAgain)
{
    SampleGameFolder game(VORNA_QUIT_SCRIPTS_DLL);
    ASSERT_TRUE(game.WriteMainData(TestScriptDescription("QuitCanceller"), {"SampleGame.dll", "QuitTests.dll"}));
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 60.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_FALSE(run.stopped) << "the second Application.Quit did not end the player\n" << log;
    EXPECT_EQ(0, run.exitCode) << run.errors << log;
    size_t at = 0;
    for (const char* line : { "Quit asked in frame 5\n", "OnApplicationQuit 1 after frame 5\n",
                              "Quit asked in frame 10\n", "OnApplicationQuit 2 after frame 10\n" })
    {
        at = log.find(line, at);
        EXPECT_NE(std::string::npos, at) << line << log;
        if (at == std::string::npos)
            break;
    }
    EXPECT_EQ(std::string::npos, log.find("OnApplicationQuit 3")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
}

namespace
{
// The probe's lines of a log, in order.
std::vector<std::string> ProbeLines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = log.find("Probe ", at)) != std::string::npos)
    {
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The capture of a reproduction run: 8-bit stereo PCM at 22050 Hz, its left and right RMS
// (around the unsigned midpoint) after the first skip frames.
struct AudioCapture
{
    bool read = false;
    int rate = 0, channels = 0, bits = 0;
    size_t frames = 0;
    double left = 0.0, right = 0.0;
};
AudioCapture ReadAudioCapture(const std::string& path, size_t skip)
{
    AudioCapture capture;
    const std::string bytes = ReadTextFile(path);
    auto word = [&](size_t at, int n) {
        unsigned v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return capture;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const size_t size = word(at + 4, 4);
        const size_t body = at + 8;
        if (bytes.compare(at, 4, "fmt ") == 0 && body + 16 <= bytes.size())
        {
            capture.channels = int(word(body + 2, 2));
            capture.rate = int(word(body + 4, 4));
            capture.bits = int(word(body + 14, 2));
        }
        else if (bytes.compare(at, 4, "data") == 0 && capture.channels == 2 && capture.bits == 8)
        {
            const size_t available = std::min(size, bytes.size() - body);
            capture.frames = available / 2;
            double sum[2] = {0.0, 0.0};
            for (size_t f = skip; f < capture.frames; ++f)
                for (int c = 0; c < 2; ++c)
                {
                    const double v = (static_cast<unsigned char>(bytes[body + f * 2 + size_t(c)]) - 128.0) / 128.0;
                    sum[c] += v * v;
                }
            const double n = capture.frames > skip ? double(capture.frames - skip) : 1.0;
            capture.left = std::sqrt(sum[0] / n);
            capture.right = std::sqrt(sum[1] / n);
            capture.read = true;
        }
        at = body + size + (size & 1);
    }
    return capture;
}

// A reproduction run of the player with a private TEMP holding the instructions.
PlayerRun RunReproduction(const SampleGameFolder& game, const std::string& folder, const std::string& options)
{
    const std::string instructions = game.Root() + "/temp/VornaGlobalPlaybackInstructions.log";
    mkdir((game.Root() + "/temp").c_str(), 0700);
    WriteTextFile(instructions, folder + "\n" + options);
    chmod(instructions.c_str(), 0600);
    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("TEMP=" + game.Root() + "/temp");
    return RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, environment, 90.0);
}

// A queued screenshot that is never taken leaves its number unused, so names can have gaps.
void RemoveFiles(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
}

int CountFiles(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}
}

TEST(SampleGameRun, AReproductionLogRecordsTheRunAndPlaysItBackFrameByFrame)
{
    SampleGameFolder game(VORNA_QUIT_SCRIPTS_DLL);
    ASSERT_TRUE(game.WriteMainData(TestScriptDescription("ReproductionProbe"), {"SampleGame.dll", "QuitTests.dll"}));
    const std::string folder = game.Root() + "/reproduction";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/Images").c_str(), 0755);

    const PlayerRun record = RunReproduction(game, folder, "-recordInput\n");
    const std::string recorded = ReadTextFile(folder + "/PlayerComplete.log");
    EXPECT_FALSE(record.stopped) << recorded;
    EXPECT_EQ(0, record.exitCode) << record.errors << recorded;
    EXPECT_FALSE(FileExists(game.Root() + "/temp/VornaGlobalPlaybackInstructions.log"));
    EXPECT_NE(std::string::npos, recorded.find("Begin MonoManager ReloadAssembly")) << "the log from start-up on";
    const std::string stream = ReadTextFile(folder + "/Reproduction.log");
    EXPECT_EQ("Version 6\n", stream.substr(0, 10));
    EXPECT_NE(std::string::npos, stream.find("RealTime ")) << stream.substr(0, 400);
    const std::vector<std::string> recordedProbes = ProbeLines(recorded);
    ASSERT_EQ(20u, recordedProbes.size()) << recorded;

    // The recorded run's sound: the mover's tone from where it stands, heard by the camera's
    // listener. The level's script leaves it at x = 2; seen from the camera it stands to the right,
    // so the right channel carries the tone at full pan gain and the left at 1 - pan.
    const AudioCapture capture = ReadAudioCapture(folder + "/Audio/audio_output.wav", 4096);
    ASSERT_TRUE(capture.read) << "no capture of the recorded run";
    EXPECT_EQ(22050, capture.rate);
    EXPECT_GT(capture.frames, 8192u);
    const Quaternionf camera(0.24684011f, -0.290459498f, 0.0778283879f, 0.921219834f);
    const Vector3f toMover = Vector3f(2, 0, 0) - Vector3f(1.49019529f, 1.5f, -2.12821944f);
    const float pan = Dot(toMover, RotateVectorByQuat(camera, Vector3f(1, 0, 0))) / Magnitude(toMover);
    ASSERT_GT(pan, 0.3f);
    EXPECT_GT(capture.right, 0.05) << "the tone is heard";
    EXPECT_NEAR(1.0 - pan, capture.left / capture.right, 0.1 * (1.0 - pan)) << capture.left << " " << capture.right;

    // The automatic screenshots and the script's one; the playback starts on an empty folder.
    const int recordedImages = CountFiles(folder + "/Images");
    EXPECT_GE(recordedImages, 1);
    RemoveFiles(folder + "/Images");
    EXPECT_EQ(0, CountFiles(folder + "/Images"));

    // The input of frame 5 is edited to hold space down: playback shows the edited input. The
    // held set may already hold the screenshot key the recorder injects every half second.
    std::string edited = stream;
    size_t frame = 0;
    for (int i = 0; i < 4; ++i)
        frame = edited.find("EndOfFrame", frame) + 1;
    const size_t input = edited.find("Input\n", frame);
    const size_t keys = edited.find('\n', input + 6) + 1;
    const size_t keysEnd = edited.find('\n', keys);
    ASSERT_NE(std::string::npos, keysEnd) << edited.substr(input, 200);
    std::istringstream held(edited.substr(keys, keysEnd - keys));
    int count = -1;
    held >> count;
    std::vector<int> codes;
    for (int code = 0; held >> code;)
        codes.push_back(code);
    ASSERT_EQ(size_t(count), codes.size()) << edited.substr(input, 200);
    ASSERT_EQ(codes.end(), std::find(codes.begin(), codes.end(), 32)) << edited.substr(input, 200);
    codes.insert(std::upper_bound(codes.begin(), codes.end(), 32), 32);
    std::string line = std::to_string(codes.size()) + " ";
    for (int code : codes)
        line += std::to_string(code) + " ";
    edited.replace(keys, keysEnd - keys, line);
    WriteTextFile(folder + "/Reproduction.log", edited);

    const PlayerRun playback = RunReproduction(game, folder, "-reproduceInput\n-disableScreenshots\n");
    const std::string played = ReadTextFile(folder + "/PlayerComplete.log");
    EXPECT_FALSE(playback.stopped) << played;
    EXPECT_EQ(0, playback.exitCode) << playback.errors << played;
    EXPECT_NE(std::string::npos, played.find("Successfully reached end of reproduction log")) << played;
    EXPECT_TRUE(FileExists(folder + "/Reproduction.log"));
    std::vector<std::string> expected = recordedProbes;
    const size_t flag = expected[4].find(" False ");
    ASSERT_NE(std::string::npos, flag) << expected[4];
    expected[4].replace(flag, 7, " True ");
    EXPECT_EQ(expected, ProbeLines(played)) << played;
    EXPECT_EQ(std::string::npos, played.find("Exception")) << played;
    EXPECT_EQ(std::string::npos, played.find("Error reading reproduce")) << played;
    EXPECT_EQ(1, CountFiles(folder + "/Images")) << "-disableScreenshots leaves only the script's request";
    EXPECT_TRUE(FileExists(folder + "/Images/0.png"));
}

// In batch mode the debugger-attach message has no box: it goes to standard error and the
// player goes on into its frames.
TEST(SampleGameRun, TheAttachMessageGoesToStandardErrorInBatchMode)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("VORNA_GIVE_CHANCE_TO_ATTACH_DEBUGGER=1");
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode"}, environment, game.Log(),
                                               "Sample frame 5\n", 120.0);
    EXPECT_TRUE(run.stopped) << ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, run.errors.find("You can attach a debugger now if you want\n")) << run.errors;
}

TEST(SampleGameRun, ACrashWritesTheReportBesideTheExecutable)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    // A segmentation fault sent to the player while it runs its frames: the managed runtime's
    // handler (installed after the crash handler) passes it on, the report is written, the player
    // ends by it.
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-silent-crashes"}, kNoDisplay,
                                               game.Log(), "Sample frame 5\n", 60.0, SIGSEGV);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(128 + SIGSEGV, run.exitCode) << run.errors;
    std::string folder;
    if (DIR* root = opendir(game.Root().c_str()))
    {
        while (dirent* entry = readdir(root))
            if (std::string(entry->d_name).rfind("Crash_", 0) == 0)
                folder = game.Root() + "/" + entry->d_name;
        closedir(root);
    }
    ASSERT_FALSE(folder.empty());
    const std::string errorLog = ReadTextFile(folder + "/error.log");
    EXPECT_EQ(0u, errorLog.find("Vorna Player [version: Vorna 4.1.3f3_")) << errorLog.substr(0, 200);
    EXPECT_NE(std::string::npos, errorLog.find("caused an Access Violation (0xc0000005)")) << errorLog.substr(0, 400);
    // A signal sent by another process is no memory fault: no read or write line.
    EXPECT_EQ(std::string::npos, errorLog.find("caused an access violation.")) << errorLog.substr(0, 800);
    EXPECT_NE(std::string::npos, ReadTextFile(folder + "/output_log.txt").find("**** Crash! ****\n"));
    const std::string log = ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, log.find("Crash!!!\n")) << log;
    EXPECT_NE(std::string::npos, log.find("========== END OF STACKTRACE ===========")) << log;
    // The main thread was running frames: its stack goes through the message loop down to the
    // player's entry. The signal may find the thread inside a system library built without frame
    // pointers (an mmap, say), whose frame pointer register holds anything: then the walk ends
    // after the interrupted function, which is the one frame listed. Inside an internal call from
    // a script the walk goes on into the managed runtime's own frames (listed without function
    // names), whose frame chain need not lead back to the player's.
    const size_t stack = log.find("========== OUTPUTING STACK TRACE ==================");
    const size_t end = log.find("========== END OF STACKTRACE ===========");
    ASSERT_TRUE(stack != std::string::npos && end != std::string::npos) << log;
    const std::string frames = log.substr(stack, end - stack);
    const size_t frameCount = size_t(std::count(frames.begin(), frames.end(), '\n')) - 3;
    if (frameCount > 1 && frames.find("(function-name not available)") == std::string::npos)
    {
        for (const char* name : {"RunMainMessageLoop", "PlayerWinMain"})
            EXPECT_NE(std::string::npos, frames.find(name)) << name << "\n" << frames;
    }
    EXPECT_GE(frameCount, 1u) << frames;
}

TEST(SampleGameRun, WindowedStartDrawsThroughOpenGL)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const std::vector<std::string> environment = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE",
                                                  "SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=1"};
    struct Case { std::vector<std::string> arguments; bool forced; } cases[] = {
        {{"-no-dialogs"}, false}, {{"-no-dialogs", "-force-opengl"}, true},
    };
    for (const Case& c : cases)
    {
        std::remove(game.Log().c_str());
        // Mono's reload begins after the device's whole start-up block has been logged.
        const PlayerRun run = RunPlayerUntilLogged(game.Executable(), c.arguments, environment, game.Log(),
                                                   "Begin MonoManager ReloadAssembly", 60.0);
        const std::string log = ReadTextFile(game.Log());
        EXPECT_TRUE(run.stopped) << "exit code " << run.exitCode << "\n" << run.errors << log;
        EXPECT_EQ(c.forced, log.find("Forcing GfxDevice: 0\n") != std::string::npos) << log;
        EXPECT_EQ(!c.forced, log.find("D3D9 initialization failed, trying OpenGL\n") != std::string::npos) << log;
        EXPECT_NE(std::string::npos, log.find("OpenGL:\n    Version:  OpenGL 4.5 [4.5 (Compatibility Profile) Mesa ")) << log;
        EXPECT_NE(std::string::npos, log.find("    Renderer: llvmpipe")) << log;
        EXPECT_NE(std::string::npos, log.find("    Vendor:   ")) << log;
        EXPECT_NE(std::string::npos, log.find("    VRAM:     64 MB (via fallback)\n")) << log;
        const size_t wgl = log.find("    WGL extensions: ");
        EXPECT_NE(std::string::npos, wgl) << log;
        EXPECT_EQ(std::string::npos, log.find("    WGL extensions: ", wgl + 1)) << log;
        EXPECT_EQ(std::string::npos, log.find("Couldn't setup OpenGL")) << log;
    }
}

// Forced onto the threaded client: the OpenGL device runs on the worker and the level plays its
// frames until the physics watcher has logged its 300th step (the windowed player is stopped then).
TEST(SampleGameRun, TheForcedThreadedDevicePlaysTheLevel)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const std::vector<std::string> environment = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE",
                                                  "SDL_VIDEODRIVER=offscreen", "LP_NUM_THREADS=1"};
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-no-dialogs", "-force-gfx-mt"}, environment,
                                               game.Log(), "Physics after 300 steps", 60.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_TRUE(run.stopped) << "exit code " << run.exitCode << "\n" << run.errors << log;
    EXPECT_NE(std::string::npos, log.find("GfxDevice: creating device client; threaded=1\n")) << log;
    EXPECT_NE(std::string::npos, log.find("    Renderer: llvmpipe")) << log;
    EXPECT_EQ(LinesStartingWith(log, "Physics after ").size(), 2u) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
    EXPECT_EQ(std::string::npos, log.find("BeforeDrawCall should be called on real device")) << log;
    EXPECT_EQ(std::string::npos, log.find("Gfx command not handled")) << log;
}

TEST(SampleGameRun, MissingGlobalManagerEndsStartUp)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.WriteMainData(SampleDescriptionWithout(7)));
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 30.0);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(1, run.exitCode);
    // Standard output and standard error go to the log once it is open.
    const std::string log = ReadTextFile(game.Log());
    EXPECT_NE(std::string::npos, log.find("Could not preload global game manager #6")) << log;
}

TEST(SampleGameRun, TruncatedMainDataEndsStartUpWithoutACrash)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const std::string mainData = ReadTextFile(game.DataFolder() + "/mainData");
    for (size_t length : {size_t(10), size_t(40), mainData.size() / 2, mainData.size() - 1})
    {
        WriteTextFile(game.DataFolder() + "/mainData", mainData.substr(0, length));
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode"}, kNoDisplay, 30.0);
        EXPECT_EQ(1, run.exitCode) << length << " bytes\n" << run.output << run.errors;
        EXPECT_NE(std::string::npos, ReadTextFile(game.Log()).find("Failed to initialize player")) << length << " bytes";
    }
}

TEST(SampleGameRun, AGameObjectLayoutWhoseComponentListCannotBeReadLoadsFreeComponentsAndRuns)
{
    // One byte of the game object's stored layout changed: "m_Component" is read as another
    // field, so every loaded game object has no component list. Its components stay free (they
    // used to reach the first frame's renderers and scripts through game objects without a
    // transform, and the player died by a segmentation fault).
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    std::string mainData = ReadTextFile(game.DataFolder() + "/mainData");
    const size_t name = mainData.find("m_Component");
    ASSERT_NE(std::string::npos, name);
    mainData[name + 5] = '\xd2';
    WriteTextFile(game.DataFolder() + "/mainData", mainData);
    // Nothing quits the player now (its scripts are free components): it runs until stopped, a
    // few seconds after the fault used to end it in its first frames.
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 6.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_TRUE(run.stopped || run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.errors << log;
    EXPECT_EQ(std::string::npos, log.find("Crash!!!")) << log;
}

TEST(SampleGameRun, AFifoInPlaceOfMainDataEndsStartUpInsteadOfWaiting)
{
    SampleGameFolder game;
    ASSERT_EQ(0, mkfifo((game.DataFolder() + "/mainData").c_str(), 0600));
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 30.0);
    EXPECT_FALSE(run.stopped) << "start-up waited for a writer on the FIFO";
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("Error: Failed to initialize player")) << run.errors;
}

TEST(SampleGameRun, ABrokenEngineAssemblyEndsStartUp)
{
    // Without the engine assembly no script can run: start-up ends through the fatal path
    // instead of turning empty frames, and damage the runtime would trust is refused first.
    const std::string sampleManaged = std::string(VORNA_SAMPLE_DATA_FOLDER) + "/Managed";
    const std::vector<unsigned char> engine = assemblyimage::ReadImage(sampleManaged + "/VornaEngine.dll");
    ASSERT_GT(engine.size(), 1024u);
    const assemblyimage::MetadataLayout layout(engine);
    const size_t moduleName = assemblyimage::ModuleRow(engine, layout) + 2;
    struct Case
    {
        const char* what;
        bool managedFolder;
        bool engineFile;
        size_t keep; // bytes of the engine assembly kept (0: all)
        bool damageModuleName;
        bool fifo = false;
    } cases[] = {
        {"no Managed folder", false, false, 0, false},
        {"no engine assembly", true, false, 0, false},
        {"empty engine assembly", true, true, size_t(-1), false},
        {"truncated engine assembly", true, true, engine.size() / 2, false},
        {"engine assembly whose module name lies beyond its string heap", true, true, 0, true},
        {"a FIFO in place of the engine assembly", true, false, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SampleGameFolder game;
        ASSERT_TRUE(game.UseSampleData());
        const std::string managed = game.DataFolder() + "/Managed";
        ASSERT_EQ(0, unlink(managed.c_str()));
        if (c.managedFolder)
        {
            ASSERT_EQ(0, mkdir(managed.c_str(), 0755));
            WriteTextFile(managed + "/SampleGame.dll", ReadTextFile(sampleManaged + "/SampleGame.dll"));
        }
        if (c.fifo)
        {
            ASSERT_EQ(0, mkfifo((managed + "/VornaEngine.dll").c_str(), 0600));
        }
        if (c.engineFile)
        {
            std::vector<unsigned char> image(engine);
            if (c.keep == size_t(-1))
                image.clear();
            else if (c.keep != 0)
                image.resize(c.keep);
            if (c.damageModuleName) // a 2-byte string index, or 4 once the string heap outgrows 64 KB
                for (size_t k = 0; k < ((engine[layout.Data(engine, "#~") + 6] & 1) != 0 ? 4u : 2u); ++k)
                    image[moduleName + k] = 0xFF;
            WriteTextFile(managed + "/VornaEngine.dll", std::string(image.begin(), image.end()));
        }
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 30.0);
        EXPECT_FALSE(run.stopped) << c.what << ": the player ran on without its engine assembly";
        EXPECT_EQ(1, run.exitCode) << c.what;
        EXPECT_NE(std::string::npos, run.errors.find("Error: Failed to initialize player\n\nDetails:\n"
                                                     "Loading script assembly \"Managed/VornaEngine.dll\" failed!"))
            << c.what << "\n" << run.errors;
        EXPECT_NE(std::string::npos,
                  ReadTextFile(game.Log()).find("Loading script assembly \"Managed/VornaEngine.dll\" failed!"))
            << c.what;
    }
}

TEST(SampleGameRun, AMissingOrDamagedBuiltinResourcesFileIsReportedOnceAndThePlayerGoesOn)
{
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const std::string resources = game.DataFolder() + "/Resources/vorna default resources";
    const std::string real = ReadTextFile(game.DataFolder() + "/Resources/vorna default resources");
    ASSERT_GT(real.size(), 64u);
    std::string mutated = real;
    mutated[4] = mutated[5] = mutated[6] = mutated[7] = '\xFF'; // the header's file size
    struct Case
    {
        std::string what;
        std::function<bool()> make;
        const char* reason; // null: the real file, no error
    };
    std::vector<Case> cases = {
        {"the real file", [&] { WriteTextFile(resources, real); return true; }, nullptr},
        {"deleted", [] { return true; }, "it does not exist"},
        {"empty", [&] { WriteTextFile(resources, ""); return true; }, "it is not a readable serialized file"},
        {"truncated", [&] { WriteTextFile(resources, real.substr(0, real.size() / 3)); return true; },
         "it is not a readable serialized file"},
        {"mutated", [&] { WriteTextFile(resources, mutated); return true; }, "it is not a readable serialized file"},
    };
    for (const SpecialFileCase& c : kSpecialFileCases)
        cases.push_back({c.what, [&resources, c] { return MakeSpecialFile(resources, c.form); }, "it is not a regular file"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rmdir(resources.c_str());
        std::remove(resources.c_str());
        ASSERT_TRUE(c.make());
        const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 120.0);
        EXPECT_FALSE(run.stopped) << "start-up waited on the built-in resources file";
        EXPECT_EQ(0, run.exitCode) << run.errors;
        const std::string log = ReadTextFile(game.Log());
        const std::string prefix = "The built-in resources file '" + resources + "' could not be loaded: ";
        const size_t first = log.find(prefix);
        if (c.reason == nullptr)
        {
            EXPECT_EQ(std::string::npos, first) << log;
            continue;
        }
        ASSERT_NE(std::string::npos, first) << log;
        EXPECT_EQ(0, log.compare(first + prefix.size(), std::strlen(c.reason) + 1, std::string(c.reason) + "."))
            << log.substr(first, 200);
        EXPECT_EQ(std::string::npos, log.find(prefix, first + 1)) << "reported more than once";
    }
}

TEST(SampleGameRun, ASpecialFileInPlaceOfTheMonoConfigurationOrAGameAssemblyIsReportedAndNeverWaitedOn)
{
    // The player keeps running in these cases (the sample's scripts or its runtime configuration
    // are gone), so each run ends once the scripts were loaded.
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    // Folders of links of their own, so that one entry can be replaced.
    auto linkEntries = [&](const std::string& relative, const std::vector<std::string>& entries) {
        const std::string folder = game.DataFolder() + relative;
        const std::string sample = std::string(VORNA_SAMPLE_DATA_FOLDER) + relative;
        unlink(folder.c_str());
        mkdir(folder.c_str(), 0755);
        for (const std::string& entry : entries)
            EXPECT_EQ(0, symlink((sample + "/" + entry).c_str(), (folder + "/" + entry).c_str())) << entry;
    };
    linkEntries("/Mono", {"lib", "mono.dll", "libmonosgen-2.0.so.1"});
    linkEntries("/Mono/etc", {});
    linkEntries("/Mono/etc/mono", {"4.5"});
    linkEntries("/Managed", {"VornaEngine.dll", "SampleGame.dll"});
    const std::string config = game.DataFolder() + "/Mono/etc/mono/config";
    const std::string assembly = game.DataFolder() + "/Managed/SampleGame.dll";
    // The runtime opens the assembly's native image itself as it loads the assembly.
    const std::string image = assembly + ".so";
    for (const SpecialFileCase& c : kSpecialFileCases)
    {
        struct Place
        {
            std::string path;
            std::string error; // empty: the place counts as empty, with no error
        } places[] = {
            {config, "The Mono configuration file '" + config + "' is not used: it is not a regular file."},
            {assembly, c.form == SpecialFile::kFolder ? std::string()
                                                      : std::string("Loading script assembly \"Managed/SampleGame.dll\" failed!")},
            {image, "The native image '" + image + "' is not used: it is not a regular file; its assembly is not loaded."},
        };
        for (const Place& place : places)
        {
            SCOPED_TRACE(std::string(c.what) + " at " + place.path);
            const std::string original = std::string(VORNA_SAMPLE_DATA_FOLDER) +
                                         (place.path == config ? "/Mono/etc/mono/config"
                                                               : "/Managed/" + place.path.substr(place.path.rfind('/') + 1));
            ASSERT_TRUE(MakeSpecialFile(place.path, c.form));
            std::remove(game.Log().c_str());
            const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay,
                                                       game.Log(), "- Completed reload", 120.0);
            const std::string log = ReadTextFile(game.Log());
            EXPECT_NE(std::string::npos, log.find("- Completed reload")) << "start-up did not reach the scripts\n" << log;
            if (!place.error.empty())
            {
                EXPECT_NE(std::string::npos, log.find(place.error)) << log;
            }
            EXPECT_EQ(place.path != config, log.find("SampleGame.dll into") == std::string::npos) << log;
            rmdir(place.path.c_str());
            std::remove(place.path.c_str());
            // A build without native images has none to put back.
            if (place.path != image || FileExists(original))
            {
                ASSERT_EQ(0, symlink(original.c_str(), place.path.c_str()));
            }
        }
    }
}

TEST(SampleGameRun, NativeImagesThatDoNotMatchTheirAssembliesAreRefusedAndTheSamplePlaysAsWithoutThem)
{
    // Corlib's image is the engine assembly's, the engine's the game's, the game's bytes that are
    // no library (without native images in this build, bytes that are no library in all three
    // places): the runtime refuses each and compiles the methods itself.
    SampleGameFolder game;
    ASSERT_TRUE(game.UseSampleData());
    const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
    auto linkEntries = [&](const std::string& relative, const std::vector<std::string>& entries) {
        const std::string folder = game.DataFolder() + relative;
        unlink(folder.c_str());
        mkdir(folder.c_str(), 0755);
        for (const std::string& entry : entries)
            EXPECT_EQ(0, symlink((sample + relative + "/" + entry).c_str(), (folder + "/" + entry).c_str())) << entry;
    };
    linkEntries("/Mono", {"etc", "mono.dll", "libmonosgen-2.0.so.1"});
    linkEntries("/Mono/lib", {"libmono-native.so"});
    linkEntries("/Mono/lib/mono", {"gac"});
    linkEntries("/Mono/lib/mono/4.5", {"mscorlib.dll"});
    linkEntries("/Managed", {"VornaEngine.dll", "VornaEngine.dll.mdb", "SampleGame.dll", "SampleGame.dll.mdb"});
    const std::string notALibrary = "\x7f" "ELF, but no library";
    auto imageOf = [&](const char* assembly) {
        const std::string path = sample + "/Managed/" + assembly + ".so";
        return FileExists(path) ? ReadTextFile(path) : notALibrary;
    };
    WriteTextFile(game.DataFolder() + "/Mono/lib/mono/4.5/mscorlib.dll.so", imageOf("VornaEngine.dll"));
    WriteTextFile(game.DataFolder() + "/Managed/VornaEngine.dll.so", imageOf("SampleGame.dll"));
    WriteTextFile(game.DataFolder() + "/Managed/SampleGame.dll.so", notALibrary);
    const PlayerRun run = RunPlayer(game.Executable(), {"-batchmode", "-no-dialogs"}, kNoDisplay, 60.0);
    const std::string log = ReadTextFile(game.Log());
    EXPECT_FALSE(run.stopped) << "the script's Application.Quit did not end the player\n" << log;
    EXPECT_EQ(0, run.exitCode) << run.errors << log;
    EXPECT_NE(std::string::npos, log.find("Managed/SampleGame.dll into Vorna Child Domain\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
    EXPECT_NE(std::string::npos, log.find("GUI text: Hello\n")) << log;
    EXPECT_EQ(LinesStartingWith(log, "Animator went "), std::vector<std::string>{"Animator went Idle -> Move"}) << log;
    // The scripts' frames keep their files and lines.
    EXPECT_NE(std::string::npos, log.find("VornaEngine.Debug:Log(Object) (at ")) << log;
}

namespace
{
// A run of the sample's script (Tools/play-sample.sh) on a folder of its own: "VornaPlayer"
// beside "VornaPlayer_Data", the sample's data as the build wrote it unless a description is
// given, and the development host stand-in beside them.
struct SampleScriptFolder
{
    explicit SampleScriptFolder(const std::string& description = std::string()) : game(nullptr, "VornaPlayer")
    {
        ready = description.empty() ? game.UseSampleData() : game.WriteMainData(description);
        EXPECT_EQ(0, symlink(VORNA_DEVELOPMENT_HOST, (game.Root() + "/VornaDevelopmentHost").c_str()));
    }
    SampleGameFolder game;
    bool ready = false;
};

struct ScriptRun
{
    int exitCode = -1;       // -1: still running at the time limit (then killed)
    std::string output;      // standard output and error
    double secondsToEnd = 0; // from the signal (when one was sent) to the script's and players' end
    bool playersLeft = false; // a player of the folder still ran after the script ended
};

// The processes whose executable lies in folder.
std::vector<pid_t> ProcessesRunningFrom(const std::string& folder)
{
    std::vector<pid_t> found;
    if (DIR* proc = opendir("/proc"))
    {
        while (dirent* entry = readdir(proc))
        {
            char target[4096];
            const std::string link = std::string("/proc/") + entry->d_name + "/exe";
            const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
            if (n > 0 && std::string(target, size_t(n)).compare(0, folder.size() + 1, folder + "/") == 0)
                found.push_back(pid_t(std::atoi(entry->d_name)));
        }
        closedir(proc);
    }
    return found;
}

// Runs the script on the folder in a process group of its own, as a terminal's foreground job:
// SIGINT at its default. With a signal, it is sent to the whole group (SIGINT, as Ctrl+C does)
// or to the script alone (any other) once the file at markerPath holds marker. In a network
// namespace of its own where one can be made, so that no port is shared with another run; when
// one is required and cannot be made, exit code 100 or 101 says so.
ScriptRun RunSampleScript(const SampleScriptFolder& folder, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, bool requireOwnNetwork = false, int signal = 0,
                          const std::string& markerPath = std::string(), const std::string& marker = std::string())
{
    ScriptRun run;
    const std::string outputPath = folder.game.Root() + "/script-output.txt";
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0)
    {
        setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (unshare(CLONE_NEWNET) == 0)
        {
            if (std::system("ip link set lo up 2>/dev/null") != 0)
                _exit(kNoNetworkNamespaceSetup);
        }
        else if (requireOwnNetwork)
            _exit(kNoNetworkNamespace);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE", "VORNA_SAMPLE_WINDOWED", "VORNA_SAMPLE_HOST"})
            unsetenv(name);
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        std::vector<std::string> words = {"sh", VORNA_PLAY_SAMPLE_SCRIPT, folder.game.Root()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv("/bin/sh", argv.data());
        _exit(127);
    }
    setpgid(child, child);
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    auto signalledAt = start;
    bool signalled = signal == 0;
    int status = 0;
    bool ended = false;
    while (!ended && seconds(start) < 300.0)
    {
        if (!signalled && ReadTextFile(markerPath).find(marker) != std::string::npos)
        {
            signalled = true;
            signalledAt = std::chrono::steady_clock::now();
            if (signal == SIGINT)
                kill(-child, signal);
            else
                kill(child, signal);
        }
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended)
    {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    else
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The players end with the script, at most a moment after it.
    while (!ProcessesRunningFrom(folder.game.Root()).empty() && seconds(signalledAt) < 60.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.secondsToEnd = seconds(signalledAt);
    for (const pid_t left : ProcessesRunningFrom(folder.game.Root()))
    {
        run.playersLeft = true;
        kill(left, SIGKILL);
    }
    run.output = ReadTextFile(outputPath);
    return run;
}
}  // namespace

TEST(SampleScript, JudgesTheRunByEveryChecksSummaryOnTheServerAndTheClient)
{
    // As built, every check holds on both players: the script prints both summaries and exits 0.
    {
        SampleScriptFolder folder;
        ASSERT_TRUE(folder.ready);
        const ScriptRun run = RunSampleScript(folder, {}, {});
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("The player: " + SampleSummary(1) + "\n")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("The network client: " + SampleSummary(1) + "\n"))
            << run.output;
        EXPECT_FALSE(run.playersLeft);
        // The client ran from its own folder: its profile log is its own.
        EXPECT_TRUE(FileExists(folder.game.Root() + "/sample-client/VornaPlayer_Data/particles-profile.txt.data"));
    }
    // One expected value changed: that check fails on both players, the script names it and exits 1.
    {
        std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
        const size_t expected = description.find("set expectedX 12\n");
        ASSERT_NE(std::string::npos, expected);
        description.replace(expected, 16, "set expectedX 13");
        SampleScriptFolder folder(description);
        ASSERT_TRUE(folder.ready);
        const ScriptRun run = RunSampleScript(folder, {}, {});
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("The player: " + SampleSummary(1, 1) + "\n")) << run.output;
        EXPECT_NE(std::string::npos,
                  run.output.find("  Sample check failed: Mover: Mover stands at x = 12 after 40 frames, expected 13\n"))
            << run.output;
    }
}

TEST(SampleScript, ALogFileInAMissingFolderIsReadFromStandardOutput)
{
    SampleScriptFolder folder;
    ASSERT_TRUE(folder.ready);
    const std::string log = folder.game.Root() + "/no such folder/log.txt";
    const ScriptRun run = RunSampleScript(folder, {"-logfile", log}, {});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The player could not open its log at " + log +
                                                 "; it wrote its log to standard output (above, kept in "))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("The player: " + SampleSummary(1) + "\n")) << run.output;
}

TEST(SampleScript, CtrlCOrTerminatingTheScriptEndsBothPlayers)
{
    // Once both play the level: the client's colour reached the server.
    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT to the group" : "SIGTERM to the script");
        SampleScriptFolder folder;
        ASSERT_TRUE(folder.ready);
        const ScriptRun run = RunSampleScript(folder, {}, {}, false, signal, folder.game.Log(), "Networked cube coloured ");
        EXPECT_EQ(128 + signal, run.exitCode) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Stopped: the players were ended.")) << run.output;
        EXPECT_FALSE(run.playersLeft) << run.secondsToEnd << " s\n" << run.output;
        std::printf("the script and both players ended %.3f s after the signal\n", run.secondsToEnd);
    }
}

TEST(SampleScript, WithTheDevelopmentHostOnlyTheServerConnectsAndEachLineArrivesOnce)
{
    // In a network namespace of its own: the host stand-in's fixed port is shared with no other run.
    SampleScriptFolder folder;
    ASSERT_TRUE(folder.ready);
    const ScriptRun run = RunSampleScript(folder, {}, {"VORNA_SAMPLE_HOST=1"}, true);
    if (NoNetworkNamespace(run.exitCode))
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The stand-in's file holds each entry as the log entry and as the console text; the script
    // shows the log entries, each once, all from the one player.
    const std::string host = ReadTextFile(folder.game.Root() + "/development-host.txt");
    for (const char* prefix : {"[player 1] log: Sample frame 5", "[player 1] console: Sample frame 5"})
        EXPECT_EQ(LinesStartingWith(host, prefix), std::vector<std::string>{prefix}) << host.substr(0, 4000);
    const std::string shown = run.output.substr(std::min(run.output.size(), run.output.find("The development host stand-in printed")));
    EXPECT_EQ(LinesStartingWith(shown, "[player 1] log: Sample frame 5"), std::vector<std::string>{"[player 1] log: Sample frame 5"})
        << shown.substr(0, 4000);
    EXPECT_EQ(LinesStartingWith(shown, "[player 1] log: Sample checks: "),
              std::vector<std::string>{"[player 1] log: " + SampleSummary(1)})
        << shown.substr(0, 4000);
    EXPECT_EQ(std::string::npos, shown.find("console: ")) << shown.substr(0, 4000);
    EXPECT_EQ(std::string::npos, host.find("[player 2]")) << host.substr(0, 4000);
    EXPECT_NE(std::string::npos, host.find("[player 1] the player said goodbye")) << host.substr(0, 4000);
    // The configuration stays the script's own: it is gone again.
    EXPECT_FALSE(FileExists(folder.game.DataFolder() + "/PlayerConnectionConfigFile"));
}
