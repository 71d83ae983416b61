// VornaEngine.Random from C#: seeding, the first values of a known state, what each range
// consumes, the ends of the uniform float, the shapes, the same sequence in another
// process, and the main-thread guard.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <set>
#include <string>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Math/Random.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Calls the C# RandomCalls methods and checks them against the engine's global generator, which
// both sides share. Since that state outlives a call, a test seeds it or sets its four words
// before expecting exact values, then reads the words to see whether a call has drawn. The helpers
// pack arguments by address and unbox the results.
class RandomBindingsTest : public BindingCallTest
{
protected:
    RandomBindingsTest() : BindingCallTest("RandomCalls") {}

    template<class T>
    T Unbox(const char* name, void** arguments = nullptr)
    {
        MonoObject* result = Invoke(name, arguments);
        // The boxed bytes are read as T, so T has to match the C# return type exactly. Without a
        // result object the answer is T(), which is 0 for numbers.
        return result != nullptr ? *static_cast<T*>(mono_object_unbox(result)) : T();
    }
    int Seed(int seed)
    {
        void* arguments[] = { &seed };
        return Unbox<int>("Seed", arguments);
    }
    float Range(float min, float max)
    {
        void* arguments[] = { &min, &max };
        return Unbox<float>("Range", arguments);
    }
    int RangeInt(int min, int max)
    {
        void* arguments[] = { &min, &max };
        return Unbox<int>("RangeInt", arguments);
    }
    std::string Sequence(int seed)
    {
        void* arguments[] = { &seed };
        return Call("Sequence", arguments);
    }
};

TEST_F(RandomBindingsTest, SeedZeroGivesTheKnownStateAndFirstValue)
{
    EXPECT_EQ(Seed(0), 0);
    const Rand& r = GetGlobalRandom();
    EXPECT_EQ(r.GetWord(0), 0u);
    // Each word is the previous one times 1812433253 plus 1, modulo 2^32. From 0 that gives 1,
    // then 1812433254, then 1900727103.
    EXPECT_EQ(r.GetWord(1), 1u);
    EXPECT_EQ(r.GetWord(2), 1812433254u);
    EXPECT_EQ(r.GetWord(3), 1900727103u);
    // t = 0, so the first raw value is w ^ (w >> 19) = 1900727103 ^ 3625 = 1900725526.
    const float expected = float(4900118.0 * double(float(1.0 / 8388607.0)));
    // The mask keeps the low 23 bits, and the result is scaled by 1 / 8388607, here to about
    // 0.584. The expected value rounds the reciprocal to float first, as the exact comparison
    // needs.
    EXPECT_EQ(1900725526u & 8388607u, 4900118u);
    EXPECT_EQ(Unbox<float>("Value"), expected);
    EXPECT_EQ(GetGlobalRandom().GetWord(3), 1900725526u);
    // After one draw the seed reads the new word x, the old y.
    Seed(0);
    EXPECT_EQ(Unbox<int>("SeedAfterDraw"), 1);
}

TEST_F(RandomBindingsTest, EqualBoundsConsumeOnlyForFloats)
{
    Seed(0);
    EXPECT_EQ(Range(5.0f, 5.0f), 5.0f);
    // A draw moves the words down by one place. Seed 0 starts with 0 and 1, so word 0 reads 1
    // after a draw and 0 when nothing was drawn.
    EXPECT_EQ(GetGlobalRandom().GetWord(0), 1u);
    Seed(0);
    EXPECT_EQ(RangeInt(5, 5), 5);
    EXPECT_EQ(GetGlobalRandom().GetWord(0), 0u);
    // u = 0 gives max, u = 1 gives min.
    GetGlobalRandom().SetState(0, 0, 0, 0);
    EXPECT_EQ(Range(2.0f, 7.0f), 7.0f);
    // 0x7FFFF0 >> 19 is 15, and 0x7FFFF0 ^ 15 is 0x7FFFFF, or 8388607. All 23 low bits are set,
    // which makes u equal to 1.
    GetGlobalRandom().SetState(0, 0, 0, 0x7FFFF0u);
    EXPECT_EQ(Range(2.0f, 7.0f), 2.0f);
}

TEST_F(RandomBindingsTest, IntegerRangesExcludeTheFarEnd)
{
    Seed(42);
    std::set<int> downwards;
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(RangeInt(0, 1), 0);
        // With the bounds reversed the first is still included and the second excluded: 3, 2 and 1
        // occur, 0 does not. The fixed seed makes it repeatable that all three turn up in 200
        // draws.
        downwards.insert(RangeInt(3, 0));
    }
    EXPECT_EQ(downwards, std::set<int>({ 1, 2, 3 }));
    // The whole int range: the difference is taken in unsigned 32 bits.
    GetGlobalRandom().SetState(0, 0, 0, 0x7FFFF0u);
    // The span is 4294967295, which no int can hold. The raw value 8388607 is below it and is
    // added to the minimum unchanged, giving -2139095041.
    const int wide = RangeInt(-2147483647 - 1, 2147483647);
    EXPECT_EQ(wide, int(0x7FFFF0u ^ 0xFu) + (-2147483647 - 1));
}

TEST_F(RandomBindingsTest, TheUniformFloatReachesBothEnds)
{
    // Next raw values with low bits 0 and 8388607: x = 0 gives t = 0, raw = w ^ (w >> 19).
    GetGlobalRandom().SetState(0, 0, 0, 0);
    EXPECT_EQ(Unbox<float>("Value"), 0.0f);
    GetGlobalRandom().SetState(0, 0, 0, 0x7FFFF0u);
    EXPECT_EQ(Unbox<float>("Value"), 1.0f);
}

TEST_F(RandomBindingsTest, ShapesLieOnTheSphereAndRotationsKeepWPositive)
{
    Seed(7);
    int draws = 500;
    void* arguments[] = { &draws };
    const std::string shapes = Call("Shapes", arguments);
    // The answer is a number and a flag with one space between them. The number is the largest
    // error allowed on the lengths, so it is compared with a tolerance and the flag as text.
    const size_t space = shapes.find(' ');
    ASSERT_NE(space, std::string::npos) << shapes;
    EXPECT_LE(std::stod(shapes.substr(0, space)), 1e-6) << shapes;
    EXPECT_EQ(shapes.substr(space + 1), "True");
}

// This is the child process's half of the next test and is skipped in a normal run. The seed and
// the "sequence: " prefix must stay the same as there.
TEST_F(RandomBindingsTest, DISABLED_PrintSequence)
{
    std::printf("sequence: %s\n", Sequence(20261215).c_str());
}

TEST_F(RandomBindingsTest, OneSeedGivesOneSequenceInTwoProcesses)
{
    const std::string here = Sequence(20261215);
    EXPECT_EQ(Sequence(20261215), here);
    EXPECT_NE(Sequence(20261216), here);
    // popen starts a shell, for which /proc/self would be the wrong program, so the path uses this
    // process's id. The filter limits the child to the printing test; otherwise it would start
    // children of its own.
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=RandomBindingsTest.DISABLED_PrintSequence 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    // The child's output also has the test framework's lines, so the marker is searched for. It is
    // 10 characters long, and the sequence runs from there to the end of the line.
    const size_t start = output.find("sequence: ");
    ASSERT_NE(start, std::string::npos) << output;
    EXPECT_EQ(output.substr(start + 10, output.find('\n', start) - start - 10), here);
}

TEST_F(RandomBindingsTest, AnotherThreadIsRefusedWithTheGuardsText)
{
    const std::string guard = "get_value  can only be called from the main thread.\n"
                              "Constructors and field initializers will be executed from the loading thread when "
                              "loading a scene.\nDon't use this function in the constructor or field initializers, "
                              "instead move initialization code to the Awake or Start function.";
    LogCapture log;
    EXPECT_EQ(Call("ValueOnAnotherThread", nullptr), "ArgumentException:" + guard);
    EXPECT_TRUE(log.Contains(guard.c_str())) << log.Text();
}

TEST_F(RandomBindingsTest, TheTableHoldsTheCallsInOrder)
{
    const char* const expected[] = {
        "get_seed", "set_seed", "Range", "RandomRangeInt", "get_value", "get_insideUnitSphere", "GetRandomUnitCircle",
        "get_onUnitSphere", "get_rotation", "get_rotationUniform",
    };
    const InternalCallTable& table = GetInternalCallTable(30);
    size_t count = 0;
    // The name list ends with a null entry. A table without names counts as 0 and fails the
    // assertion below.
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // The counts must match before the loop, which would otherwise read past the end of expected.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.Random::") + expected[i]);
}
}
