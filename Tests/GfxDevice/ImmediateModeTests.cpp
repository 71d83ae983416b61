/*
 * Runs the shared immediate mode contract against the recording device, then checks that device's
 * call order, the matrix stack and the comment lookup. The stack tests observe refusals through
 * the log, using a capture object that routes messages into a list for as long as it lives.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/FindOggComment.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Tests/GfxDevice/Support/ImmediateModeContract.inl"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

namespace ImmediateModeTests
{

namespace
{
GfxDevice* MakeRecordingDevice() { return new RecordingGfxDevice(); }
// Deletes through the base pointer, matching the maker above; the contract suite receives the two
// as a pair.
void DeleteRecordingDevice(GfxDevice* device) { delete device; }
}
INSTANTIATE_TEST_SUITE_P(RecordingDevice, ImmediateModeContract,
                         testing::Values(ImmediateDeviceMaker{&MakeRecordingDevice, &DeleteRecordingDevice}));

namespace
{
std::vector<std::string>* s_Log = nullptr;
// Only one capture may be alive at a time, because the handler finds its list through a single
// static pointer.
struct LogCapture
{
    std::vector<std::string> lines;
    LogCapture()
    {
        s_Log = &lines;
        SetLogEntryHandler([](const char* message, const char*, int) { s_Log->push_back(message); }, false);
    }
    ~LogCapture()
    {
        // The handler is removed before the pointer is cleared; in the other order a message in
        // between would be pushed through null.
        SetLogEntryHandler(nullptr, false);
        s_Log = nullptr;
    }
};

TEST(RecordingImmediateMode, EndCallsBeforeDrawCallWithTheImmediateFlagThenDraws)
{
    RecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveQuads);
    for (int v = 0; v < 4; ++v)
        device.ImmediateVertex(0, 0, 0);
    // Drops the begin and vertex records, leaving only what ending the batch produces.
    device.ClearCalls();
    device.ImmediateEnd();
    const std::vector<std::string> expected = { "ImmediateEnd()", "BeforeDrawCall(true)", "DrawImmediate(2, 4)" };
    EXPECT_EQ(device.calls, expected);
}

// Tags a matrix with a number: the x translation is element 12 of the column-major array, which is
// where the test reads it back.
Matrix4x4f Numbered(float n)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(n, 0, 0));
    return m;
}

// A reset stack has depth 1, so fifteen pushes reach 16 and the next is logged and dropped. Pop
// brings back the matrix given to the matching Push: the first leaves depth 15 and x = 14, the
// fifteenth depth 1 and x = 0. The last entry cannot be popped.
TEST(MatrixStack, FifteenPushesFillTheStackAndTheSixteenthIsRefused)
{
    LogCapture log;
    MatrixStack stack;
    stack.Reset();
    for (int i = 0; i < 15; ++i)
        stack.Push(Numbered(float(i)));
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_TRUE(log.lines.empty());
    stack.Push(Numbered(99));
    EXPECT_EQ(stack.GetDepth(), 16);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Matrix stack full depth reached");
    // Pops return the matching pushes, last first.
    for (int i = 14; i >= 0; --i)
    {
        stack.Pop();
        EXPECT_EQ(stack.GetMatrix().GetPtr()[12], float(i));
    }
    EXPECT_EQ(stack.GetDepth(), 1);
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 1);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Matrix stack empty");
}

TEST(MatrixStack, TheScriptStacksStartReset)
{
    // Only a lower bound is checked, since this stack is shared and is not reset here.
    EXPECT_GE(GetViewMatrixStack().GetDepth(), 1);
    MatrixStack& world = GetWorldMatrixStack();
    world.Reset();
    EXPECT_TRUE(world.GetMatrix().IsIdentity());
    EXPECT_NE(&GetViewMatrixStack(), &GetProjectionMatrixStack());
}

// The match index counts from zero and a null entry is skipped. The tag must be followed directly
// by the equals sign, so "DURATIONX=9" does not count as a third match.
TEST(FindOggComment, FindsTheNthMatchCaseSensitively)
{
    const char* comments[] = { "duration=1", "DURATION=2.5", "TITLE=x", nullptr, "DURATION=7", "DURATIONX=9" };
    EXPECT_STREQ(FindOggComment(comments, 6, "DURATION", 0), "2.5");
    EXPECT_STREQ(FindOggComment(comments, 6, "DURATION", 1), "7");
    EXPECT_EQ(FindOggComment(comments, 6, "DURATION", 2), nullptr);
    EXPECT_EQ(FindOggComment(comments, 6, "Title", 0), nullptr);
    EXPECT_STREQ(FindOggComment(comments, 6, "TITLE", 0), "x");
}
}
}  // namespace ImmediateModeTests
