// Fuzz target: a whole "Reproduction.log" played back frame by frame (header, "Time",
// "RealTime", "Input" with its cursor-lock number, end tags) through the log's own file reader in
// a private folder.
// Malformed logs end playback through the abort, which here returns instead of ending the
// process. Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests.
#include <cstdint>
#include <string>
#include "Runtime/Input/InputServices.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ReproductionLog.h"
#include "Tests/Misc/ReproductionLogTestSupport.h"

namespace
{
// What playback handed to the screen manager; only received (reading must survive).
bool s_FuzzedAllowCursorLock = true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReproductionLogFixture run;
    run.SetUp();
    InputServices input;
    input.setAllowCursorLock = [](bool allow) { s_FuzzedAllowCursorLock = allow; };
    SetInputServices(input);
    ReproductionLogFixture::WriteFile(run.Folder() + "/Reproduction.log",
                                      std::string(reinterpret_cast<const char*>(data), size));
    run.WriteInstructions("-reproduceInput\n");
    InitializeReproductionLog();
    for (int frame = 0; frame < 64 && !ReproductionEndReached() && run.ExitCode() < 0; ++frame)
        run.RunFrame(frame * 0.02, [&] { run.Time().GetRealtime(); });
    run.TearDown();
    SetInputServices(InputServices());
    return 0;
}
