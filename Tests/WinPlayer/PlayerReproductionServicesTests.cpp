// The player's reproduction-log wiring: the frame loop and start-up reach the log, the
// shell's run-in-background consults it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <string>
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerReproductionServices.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlayerProcess.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// The lambda installed as getRunInBackground captures nothing, so it reads its value from here.
int s_StoredRunInBackground = 0;
}

TEST(PlayerReproductionServices, ARecordingLogDrivesTheLoopAndForcesRunInBackground)
{
    // Both service tables are copied before anything is installed and put back at the end, so
    // other tests in this program find them unchanged.
    const PlayerShellServices shell = GetPlayerShellServices();
    const EngineInitializationServices engine = GetEngineInitializationServices();
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer serves just to tell whether TEMP was set.
    const char* oldTemp = std::getenv("TEMP");
    const std::string savedTemp = oldTemp != nullptr ? oldTemp : "";
    TempFolder temp;
    const std::string root = temp.Path().c_str();
    setenv("TEMP", root.c_str(), 1);
    const std::string instructions = root + "/VornaGlobalPlaybackInstructions.log";
    // The first line names the folder where Reproduction.log is expected below, the second asks
    // for recording.
    WriteTextFile(instructions, root + "\n-recordInput\n");
    chmod(instructions.c_str(), 0600);

    InstallPlayerReproductionServices();
    ASSERT_NE(nullptr, GetEngineInitializationServices().initializeReproductionLog);
    GetPlayerShellServices().getRunInBackground = [] { return s_StoredRunInBackground; };
    // A stored 0 with no active log gives false, the baseline for the forced value further down.
    s_StoredRunInBackground = 0;
    EXPECT_FALSE(GetPlayerRunInBackground());

    GetEngineInitializationServices().initializeReproductionLog();
    ASSERT_TRUE(GetPlayerLoopServices().reproduction.isActive());
    EXPECT_EQ(kReproductionRecord, GetPlayerLoopServices().reproduction.getMode());
    EXPECT_TRUE(GetPlayerRunInBackground()) << "forced on while the log records";
    // A negative stored value means there are no settings, and that wins over the recording log,
    // which is still active here.
    s_StoredRunInBackground = -1;
    EXPECT_FALSE(GetPlayerRunInBackground()) << "no player settings: off";
    GetPlayerLoopServices().reproduction.endOfFrame();
    GetEngineInitializationServices().closeReproductionLog();
    // One endOfFrame call leaves one EndOfFrame entry straight after the version header. The file
    // is read after the log is closed, when its content is complete.
    EXPECT_EQ("Version 6EndOfFrame", ReadTextFile(root + "/Reproduction.log"));

    ResetReproductionLogForTests();
    CloseLogFile();
    VornaWebStream::SetReproductionLogActiveCallback(nullptr);  // installed with the rest
    ResetPlayerLoopServices();
    SetEngineInitializationServices(engine);
    GetPlayerShellServices() = shell;
    // A TEMP that was unset is removed again instead of being left as an empty string.
    if (oldTemp != nullptr)
        setenv("TEMP", savedTemp.c_str(), 1);
    else
        unsetenv("TEMP");
}
