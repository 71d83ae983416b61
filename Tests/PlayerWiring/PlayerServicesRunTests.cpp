// Games of the tests' own run by the built player in batch mode: the sample's scene with its
// scripted object running a probe script, so that what the player's set-up installs is what
// the scripts get (scripted primitives, clips from a download served on 127.0.0.1).
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Tests/Export/TestHttpServer.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/WinPlayer/PlayerProcess.h"

namespace PlayerServicesRunLocal
{
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE"};

// "Game" beside "Game_Data": the sample's runtime and assemblies with the probes' assembly,
// and the sample's scene whose scripted object runs the probe class instead of its mover.
struct ProbeGame
{
    TempFolder temp;
    std::string Root() const { return temp.Path().c_str(); }
    std::string Executable() const { return Root() + "/Game"; }
    std::string DataFolder() const { return Root() + "/Game_Data"; }
    std::string Log() const { return DataFolder() + "/output_log.txt"; }

    bool Build(const char* probeClass)
    {
        if (!CopyPlayerExecutable(Executable()) || mkdir(DataFolder().c_str(), 0755) != 0)
            return false;
        const std::string sample = VORNA_SAMPLE_DATA_FOLDER;
        const std::string managed = DataFolder() + "/Managed";
        bool linked = symlink((sample + "/Mono").c_str(), (DataFolder() + "/Mono").c_str()) == 0 &&
                      mkdir(managed.c_str(), 0755) == 0;
        if (DIR* folder = opendir((sample + "/Managed").c_str()))
        {
            while (dirent* entry = readdir(folder))
                if (entry->d_name[0] != '.')
                    linked = linked && symlink((sample + "/Managed/" + entry->d_name).c_str(),
                                               (managed + "/" + entry->d_name).c_str()) == 0;
            closedir(folder);
        }
        linked = linked && symlink(VORNA_SERVICE_PROBES_DLL, (managed + "/PlayerServiceProbes.dll").c_str()) == 0;
        if (!linked)
            return false;

        std::string description = ReadTextFile(VORNA_SAMPLE_DESCRIPTION);
        const struct
        {
            const char* from;
            std::string to;
        } edits[] = {
            {"set m_ClassName \"Mover\"\nset m_AssemblyName \"SampleGame.dll\"\n",
             std::string("set m_ClassName \"") + probeClass + "\"\nset m_AssemblyName \"PlayerServiceProbes.dll\"\n"},
            {"add m_AssemblyNames \"SampleGame.dll\"\n",
             "add m_AssemblyNames \"SampleGame.dll\"\nadd m_AssemblyNames \"PlayerServiceProbes.dll\"\n"},
            {"set step 0.25\n", ""},
            {"set expectedX 12\n", ""},
        };
        for (const auto& edit : edits)
        {
            const size_t at = description.find(edit.from);
            EXPECT_NE(std::string::npos, at) << edit.from;
            if (at == std::string::npos)
                return false;
            description.replace(at, std::strlen(edit.from), edit.to);
        }
        const std::string path = Root() + "/game.desc";
        WriteTextFile(path, description);
        const PlayerRun build =
            RunPlayer(VORNA_DATA_FOLDER_BUILDER, {path, DataFolder(), "SampleGame.dll", "PlayerServiceProbes.dll"});
        EXPECT_EQ(0, build.exitCode) << build.errors;
        return build.exitCode == 0;
    }
};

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

// 16-bit mono PCM in a RIFF WAVE file.
std::string MakeWAV(const std::vector<int16_t>& samples, int rate)
{
    std::string bytes;
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    bytes += "RIFF";
    put(36 + dataSize, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // one channel
    put(uint32_t(rate), 4);
    put(uint32_t(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(dataSize, 4);
    for (int16_t sample : samples)
        put(uint16_t(sample), 2);
    return bytes;
}

TEST(PlayerServicesRun, AClipFromADownloadPlaysItsSamples)
{
    ProbeGame game;
    ASSERT_TRUE(game.Build("AudioDownloadProbe"));
    ClearProxyEnvironment();
    const std::string files = game.Root() + "/served";
    ASSERT_EQ(0, mkdir(files.c_str(), 0755));
    std::vector<int16_t> samples(8000, 0);
    samples[0] = 16384;   // 0.5
    samples[1] = -8192;   // -0.25
    samples[2] = 32767;
    samples[3] = -32768;  // -1
    WriteTextFile(files + "/tone.wav", MakeWAV(samples, 8000));
    TestHttpServerOptions options;
    options.filesFolder = files;
    TestHttpServer server(options);
    ASSERT_TRUE(server.IsRunning());

    std::vector<std::string> environment = kNoDisplay;
    environment.push_back("VORNA_AUDIO_URL=" + server.URL("/files/tone.wav"));
    const PlayerRun run = RunPlayerUntilLogged(game.Executable(), {"-batchmode", "-no-dialogs"}, environment,
                                               game.Log(), "Audio clip: ", 120.0);
    const std::string log = ReadTextFile(game.Log());
    const std::string clip = LoggedAfter(log, "Audio clip: ");
    EXPECT_EQ(0u, clip.find("8000 samples, 1 channel, 8000 Hz, ready True, first 0.5 -0.25 ")) << log;
    EXPECT_NE(std::string::npos, clip.find(" -1")) << log;
    EXPECT_EQ("8000 samples", LoggedAfter(log, "Audio clip property: ")) << log;
    EXPECT_EQ(std::string::npos, log.find("Exception")) << log;
}
}  // namespace PlayerServicesRunLocal
