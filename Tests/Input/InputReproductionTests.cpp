/*
 * Covers the text form of recorded input, from the number and string helpers up to whole frames
 * written by one InputManager and read by another. The frame tests share a fixture that swaps the
 * process exit for a recorder, so a failed read can be checked by its return value, its exit code
 * and its log text. Both the reproduction log services and the input services are global, so they
 * are set for a test and put back to defaults afterwards.
 */
#include <sstream>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/ReproductionLogStream.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// -1 means that no exit was requested; a failed read is expected to leave 1 here.
int s_ExitCode = -1;
void RecordExit(int code) { s_ExitCode = code; }

struct InputReproductionTest : testing::Test
{
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    void SetUp() override
    {
        s_ExitCode = -1;
        ReproductionLogServices services;
        // RecordExit returns to its caller, so the test goes on to see ReadReproductionInput
        // return false.
        services.exitProcess = &RecordExit;
        SetReproductionLogServices(services);
        // Two axes give four numbers on a record's axis line, a value and a raw value for each,
        // which is why the handwritten records below begin with "0 0 0 0".
        input.GetAxes().resize(2);
    }
    void TearDown() override { SetReproductionLogServices(ReproductionLogServices()); }
};
}

TEST(ReproductionLogStream, FloatsAreQuantisedToThousandths)
{
    const struct
    {
        float value;
        const char* written;
        float after;
    } cases[] = {
        {1.2344f, "1234", 1.234f}, {1.2345f, "1235", 1.235f}, {-0.0004f, "0", 0.0f},
        {-0.0006f, "-1", -0.001f}, {-1.5f, "-1500", -1.5f}, {0.0f, "0", 0.0f},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        float value = c.value;
        WriteReproductionFloat(out, value);
        EXPECT_EQ(c.written, out.str()) << c.value;
        // Writing also changes the caller's variable to the rounded value, so the recording run
        // carries on with the number that playback will read: 1.2345 is written as 1235 and
        // becomes 1.235.
        EXPECT_EQ(c.after, value) << c.value;
    }
    std::ostringstream out;
    WriteReproductionString(out, "A\xC3\xA9");
    // The byte count comes first, then each byte as a signed number: 0xC3 is 195 - 256 = -61 and
    // 0xA9 is 169 - 256 = -87.
    EXPECT_EQ("3 65 -61 -87\n", out.str());
    std::istringstream in(out.str() + " -2 1");
    EngineString text;
    ASSERT_TRUE(ReadReproductionString(in, text));
    EXPECT_EQ("A\xC3\xA9", text);
    EXPECT_FALSE(ReadReproductionString(in, text)) << "negative length";
    std::istringstream shortText("5 65 66");
    EXPECT_FALSE(ReadReproductionString(shortText, text));
    std::istringstream tags("Other Input");
    EXPECT_FALSE(ReadReproductionTag("Input", tags));
    EXPECT_TRUE(ReadReproductionTag("Other", tags)) << "a failed tag test leaves the stream where it was";
}

TEST_F(InputReproductionTest, RecordRoundTripsAndQuantisesTheLiveValues)
{
    input.GetAxes()[0].SetValue(0.12345f);
    input.GetAxes()[1].SetRawValue(-1.0f);
    input.SetKeyState(13, true);
    input.SetKeyState(569, true);
    input.SetKeyState(0, true);
    // Ending the frame clears the earlier presses from the down set but leaves the keys held. The
    // record therefore lists 0, 32 and 569 as held, only 32 as pressed and only 13 as released.
    input.InputEndFrame();
    input.SetKeyState(13, false);
    input.SetKeyState(32, true);
    // The z of 7 does not appear in the expected text, which has only the x and y of the delta.
    input.SetMouseDelta(Vector3f(1.0f, -2.5f, 7.0f));
    input.SetMousePosition(100.25f, 3.0f);
    input.AppendInputString("hi");
    std::ostringstream out;
    input.WriteReproductionInput(out);
    EXPECT_EQ("Input\n123 0 0 -1000 \n"
              "3 0 32 569 \n1 32 \n1 13 \n"
              "1000 -2500 100250 3000 0 0\n"
              "2 104 105\n1 ",
              out.str());
    EXPECT_EQ(0.123f, input.GetAxes()[0].GetValue());

    InputManager played{MemLabelId(kMemManagerId), kCreateObjectDefault};
    played.GetAxes().resize(2);
    // Key 300 is not in the record, so the equal key sets below show that reading replaces the old
    // state instead of adding to it.
    played.SetKeyState(300, true);
    bool allow = true;
    InputServices services;
    static bool* s_Allow = nullptr;
    s_Allow = &allow;  // set on every run: the lambda below cannot capture
    services.setAllowCursorLock = [](bool value) { *s_Allow = value; };
    SetInputServices(services);
    // Swaps the final "1 " for "0 ", so that allow, which starts as true, can only become false
    // through the callback.
    std::istringstream in(out.str().substr(0, out.str().size() - 2) + "0 ");
    ASSERT_TRUE(played.ReadReproductionInput(in, 6));
    SetInputServices(InputServices());
    EXPECT_FALSE(allow);
    EXPECT_EQ(0.123f, played.GetAxes()[0].GetValue());
    EXPECT_EQ(-1.0f, played.GetAxes()[1].m_RawValue);
    EXPECT_EQ(input.GetCurrentKeyState(), played.GetCurrentKeyState());
    EXPECT_EQ(input.GetKeyDownSet(), played.GetKeyDownSet());
    EXPECT_EQ(input.GetKeyUpSet(), played.GetKeyUpSet());
    EXPECT_EQ(-2.5f, played.GetMouseDelta().y);
    EXPECT_EQ(100.25f, played.GetMousePositionX());
    EXPECT_EQ("hi", played.GetInputString());
    EXPECT_EQ(-1, s_ExitCode);
}

TEST_F(InputReproductionTest, OldVersionsKeepTheTypedTextAsTheRestOfALine)
{
    std::istringstream in("Input\n0 0 0 0 \n0 \n0 \n0 \n0 0 0 0 0 0 typed text\n\nEndOfFrame");
    ASSERT_TRUE(input.ReadReproductionInput(in, 2));
    EXPECT_EQ("typed text", input.GetInputString());
    std::string next;
    in >> next;
    EXPECT_EQ("EndOfFrame", next);
}

TEST_F(InputReproductionTest, MalformedRecordsEndPlaybackWithoutWritingOutsideTheKeySets)
{
    // After the wrong tag come a count of 571, codes one past either end of 0 to 569, a negative
    // count, a key list that stops early, a letter among the axis numbers and a text length of 9
    // with two codes behind it.
    const struct
    {
        const char* record;
        const char* message;
    } cases[] = {
        {"Time 0", "Failed to read: Input"},
        {"Input\n0 0 0 0 \n571 1 2 3", "Error reading reproduce log"},
        {"Input\n0 0 0 0 \n1 570 \n0 \n0 \n", "Error reading reproduce log"},
        {"Input\n0 0 0 0 \n1 -1 \n0 \n0 \n", "Error reading reproduce log"},
        {"Input\n0 0 0 0 \n-1 \n0 \n0 \n", "Error reading reproduce log"},
        {"Input\n0 0 0 0 \n2 5 \n", "Error reading reproduce log"},
        {"Input\n0 0 x", "Error reading reproduce log"},
        {"Input\n0 0 0 0 \n0 \n0 \n0 \n0 0 0 0 0 0\n9 1 2", "Error reading reproduce log"},
    };
    for (const auto& c : cases)
    {
        // Reset for each case, or the 1 left by the case before would hide a missing exit call.
        s_ExitCode = -1;
        LogCapture log;
        std::istringstream in(c.record);
        EXPECT_FALSE(input.ReadReproductionInput(in, 6)) << c.record;
        EXPECT_EQ(1, s_ExitCode) << c.record;
        EXPECT_TRUE(log.Contains(c.message)) << c.record;
        EXPECT_TRUE(log.Contains("Frame: 0")) << c.record;
        EXPECT_TRUE(log.Contains("Aborting Reproduction playback")) << c.record;
    }
}

TEST_F(InputReproductionTest, TheCursorLockNumberIsHandedOnAsNotZeroFromVersionFiveOn)
{
    static int s_Handed;  // -1: not handed; else the value handed
    InputServices services;
    services.setAllowCursorLock = [](bool value) { s_Handed = value ? 1 : 0; };
    SetInputServices(services);
    const std::string record = "Input\n0 0 0 0 \n0 \n0 \n0 \n0 0 0 0 0 0\n0\n";
    const struct
    {
        const char* flag;
        int version, handed;
    } cases[] = {
        {"0 ", 6, 0}, {"1 ", 6, 1}, {"2 ", 6, 1}, {"-1 ", 5, 1}, {"0 ", 4, -1},
    };
    for (const auto& c : cases)
    {
        s_Handed = -1;
        std::istringstream in(record + c.flag + "EndOfFrame");
        EXPECT_TRUE(input.ReadReproductionInput(in, c.version)) << c.flag << c.version;
        EXPECT_EQ(c.handed, s_Handed) << c.flag << c.version;
        std::string next;
        in >> next;
        EXPECT_EQ(c.version >= 5 ? "EndOfFrame" : std::string(c.flag, 1), next) << c.flag << c.version;
    }
    s_Handed = -1;
    LogCapture log;
    // The record stops right before the flag, so the read must fail without calling the callback.
    std::istringstream cut(record);
    EXPECT_FALSE(input.ReadReproductionInput(cut, 6));
    EXPECT_EQ(-1, s_Handed);
    EXPECT_EQ(1, s_ExitCode);
    EXPECT_TRUE(log.Contains("Error reading reproduce log"));
    SetInputServices(InputServices());
}
