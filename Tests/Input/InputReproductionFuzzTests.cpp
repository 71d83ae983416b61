/*
 * Records one input frame, then feeds it and 3000 randomly damaged copies to the fuzz entry point
 * in the same process, expecting 0 back each time. The generator's seed is fixed, so a failing
 * round can be repeated.
 */
#include <random>
#include <sstream>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Tests/Utilities/LogCapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(InputReproductionFuzz, RecordReaderSurvivesSeedsAndMutations)
{
    // A recorded frame of the default axes as the seed.
    InputManager recorder{MemLabelId(kMemManagerId), kCreateObjectDefault};
    recorder.SetKeyState(97, true);
    recorder.SetKeyState(569, true);
    recorder.AppendInputString("ok");
    std::ostringstream out;
    recorder.WriteReproductionInput(out);
    std::string seed = std::string(1, char(5)) + out.str();

    LogCapture quiet; // malformed records log by design
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
    const char* const tokens[] = {" 571 ", " -1 ", " 570 ", " 2147483647 ", " 99999999999 ", " x ", "\n", " 0 "};
    std::mt19937 random(77);
    for (int round = 0; round < 3000; ++round)
    {
        std::string mutated = seed;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // Offsets start at 1, so these edits never touch byte 0, which gets its own random
            // value after the loop. With 2 bytes left the offset is 1 + (n % 1) = 1.
            const size_t at = 1 + random() % (mutated.size() - 1);
            switch (random() % 4)
            {
            case 0: mutated[at] = char(random()); break;
            case 1: mutated.resize(at); break;
            case 2: mutated.insert(at, tokens[random() % 8]); break;
            default: mutated.erase(at, 1 + random() % 8); break;
            }
            // Cutting or erasing at offset 1 can leave byte 0 alone, and the next edit would then
            // take a remainder by zero.
            if (mutated.size() < 2)
                mutated = seed;
        }
        mutated[0] = char(random());
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size()));
    }
    SetReproductionLogServices(ReproductionLogServices());
}
