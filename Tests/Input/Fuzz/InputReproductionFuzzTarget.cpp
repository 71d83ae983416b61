// Fuzz target: the reproduction log's "Input" record read into an input manager. The first
// byte picks the log version (1-6), the rest is the record's text. Malformed records end
// playback through the abort, which here returns instead of ending the process.
// Built for libFuzzer with VORNA_LIBFUZZER; otherwise driven by the tests.
#include <cstdint>
#include <sstream>
#include <string>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ReproductionLogStream.h"

namespace
{
void ReturnFromAbort(int) {}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static InputManager s_Input(MemLabelId(kMemManagerId), kCreateObjectDefault);
    ReproductionLogServices services = GetReproductionLogServices();
    services.exitProcess = &ReturnFromAbort;
    SetReproductionLogServices(services);
    const int version = 1 + data[0] % 6;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    s_Input.ReadReproductionInput(in, version);
    // Every query stays inside the key sets whatever was read.
    int code = 0;
    s_Input.FindKeyDownThisFrame(code);
    s_Input.GetAnyKey();
    s_Input.InputEndFrame();
    return 0;
}
