/*
 * Checks that calls written between BeginRecording and EndRecording reach the device as the same
 * calls made directly would, once for each Call of the resulting list. Every test runs against a
 * client created with kGfxCreateDeviceThreaded and against one created without it. Expected logs
 * mostly come from Direct, which runs the calls on a fresh device. Property lookups go through the
 * global sheet that the fixture swaps in, so a test can change values between recording and
 * calling. Device state read straight from the fixture is preceded by fixture.Calls() or
 * FinishRendering(), since a worker may still be running the commands.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Runtime/GfxDevice/threaded/RecordedCommandList.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"

namespace RecordedListClientTests
{

// Recorded command lists made and replayed through the client (both modes) over the recording
// device: the device's call log, against the same calls made directly, is the oracle.
namespace
{
const float kRed[4] = { 1, 0, 0, 1 };
const float kGreen[4] = { 0, 1, 0, 1 };
const float kMatrix[16] = { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1 };

// The client current, with a global sheet of the test's own.
class RecordedLists : public testing::TestWithParam<bool>
{
protected:
    // savedGlobals is read in the initialiser list, before the body installs the test's sheet, so
    // it holds the previous one.
    RecordedLists()
        : fixture(GetParam() ? kGfxCreateDeviceThreaded : 0), scope(fixture.client),
          savedGlobals(Prismel::GetGlobalProperties())
    {
        Prismel::SetGlobalProperties(&globals);
    }
    // A destructor body runs before the members are destroyed, so the global pointer has left
    // globals by the time that sheet goes away.
    ~RecordedLists() override { Prismel::SetGlobalProperties(savedGlobals); }

    // What a direct recording device logs for the calls.
    static std::vector<std::string> Direct(void (*calls)(GfxDevice&))
    {
        // The parameter is a plain function pointer, so only lambdas without captures convert to
        // it. That is why the colours and the matrix live at namespace scope.
        RecordingGfxDevice direct(kGfxDeviceKindNull);
        calls(direct);
        return direct.calls;
    }
    GfxClientDevice& Client() { return *fixture.client; }
    // Ends the recording, which must succeed.
    GfxDisplayList* End()
    {
        // ASSERT macros return void and cannot be used in this function. The EXPECTs let execution
        // go on, so a null can reach the caller, and tests add their own ASSERT_NE before using
        // the list.
        GfxDisplayList* list = nullptr;
        EXPECT_TRUE(Client().EndRecording(&list));
        EXPECT_NE(list, nullptr);
        return list;
    }

    // Must stay ahead of scope, which is built from fixture.client. Members are destroyed in
    // reverse, so scope ends while the client still exists.
    ClientOverRecording fixture;
    ScopedGfxDevice scope;
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* savedGlobals;
};

TEST_P(RecordedLists, AListRunsNothingUntilCalledThenReplaysItsCallsEachTime)
{
    ASSERT_NE(fixture.client, nullptr);
    ASSERT_TRUE(Client().BeginRecording(0));
    // The refused call must also leave the first recording open: the three calls below and End()
    // still belong to it.
    EXPECT_FALSE(Client().BeginRecording(0));  // recordings do not nest
    Client().SetColor(kRed);
    Client().SetWorldMatrix(kMatrix);
    Client().DisableLights(1);
    GfxDisplayList* list = End();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(fixture.Calls().empty());
    fixture.Real().ClearCalls();
    list->Call();
    list->Call();
    const std::vector<std::string> once = Direct([](GfxDevice& d) {
        d.SetColor(kRed);
        d.SetWorldMatrix(kMatrix);
        d.DisableLights(1);
    });
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(fixture.Calls(), twice);
    // After the recording, calls reach the device again.
    Client().SetColor(kGreen);
    // The log still holds both replays, so only its last entry is compared.
    EXPECT_EQ(fixture.Calls().back(), Direct([](GfxDevice& d) { d.SetColor(kGreen); }).back());
    list->Release();
}

TEST_P(RecordedLists, FogIsUntouchedWithoutAFogCommandAndFollowsTheLastOneRecorded)
{
    ASSERT_NE(fixture.client, nullptr);
    // end is set as well as mode, so that the later check shows the whole fog state surviving a
    // call, not just the mode.
    GfxFogParams linear;
    linear.mode = kFogLinear;
    linear.end = 40;
    Client().EnableFog(linear);

    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetColor(kRed);
    GfxDisplayList* withoutFog = End();
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().DisableFog();
    GfxDisplayList* disabling = End();
    GfxFogParams exp2;
    exp2.mode = kFogExp2;
    exp2.density = 0.25f;
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().EnableFog(exp2);
    GfxDisplayList* enabling = End();

    // Fog commands were recorded since the first EnableFog. Setting linear fog again gives the
    // first call a known state to preserve.
    Client().EnableFog(linear);
    withoutFog->Call();
    // Nothing waits for the device between Call and this read, so the client has to report the
    // list's fog as soon as Call returns, in threaded mode too.
    EXPECT_EQ(Client().GetFogParams().mode, kFogLinear);
    EXPECT_EQ(Client().GetFogParams().end, 40.0f);
    disabling->Call();
    EXPECT_EQ(Client().GetFogParams().mode, kFogDisabled);
    enabling->Call();
    EXPECT_EQ(Client().GetFogParams().mode, kFogExp2);
    EXPECT_EQ(Client().GetFogParams().density, 0.25f);
    withoutFog->Release();
    disabling->Release();
    enabling->Release();
}

TEST_P(RecordedLists, ARecordedUploadGivesNoListAndRunsOnceWhenCalledAfterRecording)
{
    ASSERT_NE(fixture.client, nullptr);
    const UInt8 pixels[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().UploadTexture2D(41, kTexDim2D, pixels, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    int sentinel = 0;
    // Starts as a non-null pointer so that the null check below proves EndRecording writes the
    // result on failure. It is only compared, never dereferenced.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&sentinel);
    EXPECT_FALSE(Client().EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    // The upload itself was not lost.
    EXPECT_EQ(fixture.Calls().size(), 1u);
    EXPECT_EQ(fixture.Real().lastUploadData, std::vector<UInt8>(pixels, pixels + 4));

    // Called after recording: what was recorded runs once before the list is discarded.
    fixture.Real().ClearCalls();
    ASSERT_TRUE(Client().BeginRecording(1));
    Client().SetColor(kRed);
    Client().UploadTexture2D(42, kTexDim2D, pixels, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    EXPECT_FALSE(Client().EndRecording(&list));
    EXPECT_EQ(list, nullptr);
    const std::vector<std::string> calls = fixture.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // SetColor was written first but is logged second: it stayed in the recording while the upload
    // went ahead to the device. rfind with position 0 is a prefix test, so the upload's other
    // arguments are not compared.
    EXPECT_EQ(calls[0].rfind("UploadTexture2D(42", 0), 0u);  // ran when written
    EXPECT_EQ(calls[1], Direct([](GfxDevice& d) { d.SetColor(kRed); })[0]);
}

TEST_P(RecordedLists, GlobalValuesAreReadAtEachCallAndMaterialValuesAreKept)
{
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName global("_RecordedGlobalTint"), own("_RecordedOwnTint"), alpha("_RecordedGlobalAlpha");
    globals.SetVector(global, kRed);
    globals.SetFloat(alpha, 0.25f);
    Prismel::PropertyValueSheet material;
    material.SetVector(own, kRed);
    ASSERT_TRUE(Client().BeginRecording(0));
    // The material holds only own. The lookups of global and alpha therefore fall through to the
    // global sheet, while own is found in the material.
    Client().SetColorFromProperty(Prismel::VectorProperty(global), &material);
    Client().SetColorFromProperty(Prismel::VectorProperty(own), &material);
    Client().SetBlendStateWithProperty(nullptr, Prismel::FloatProperty(alpha), &material);
    GfxDisplayList* list = End();
    ASSERT_NE(list, nullptr);

    // All three values change between the recording and the call, so the log shows when each one
    // was read. The globals give green and 0.75 from the call; own gives the red it had while
    // recording.
    globals.SetVector(global, kGreen);
    globals.SetFloat(alpha, 0.75f);
    material.SetVector(own, kGreen);
    list->Call();
    const std::vector<std::string> expected = Direct([](GfxDevice& d) {
        d.SetColor(kGreen);
        d.SetColor(kRed);
        d.SetBlendState(nullptr, 0.75f);
    });
    EXPECT_EQ(fixture.Calls(), expected);
    list->Release();
}

// A vertex program that applies nothing. The test reads the parameter bytes the device was given,
// so no real program is needed.
class MatrixProgram : public GpuProgram
{
public:
    MatrixProgram() { m_Type = kShaderProgramVertex; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

TEST_P(RecordedLists, AGlobalMatrixMissingAtTheCallIsTheIdentity)
{
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName name("_RecordedGlobalMatrix");
    globals.SetMatrix(name, 16, kMatrix);
    MatrixProgram program;
    Prismel::ProgramVariant variant;
    variant.SetGpuProgram(&program);
    variant.GetParamsForFogMode(0)->AddMatrixParam("_RecordedGlobalMatrix", 0, 4, 4, -1);
    variant.GetParamsForFogMode(0)->PrepareNameIndex();
    // The empty initialiser leaves every stage other than the vertex one null.
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &variant;
    Prismel::PropertyValueSheet material;

    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetShaders(programs, &material);
    // While recording, the client answers from the recording's own stages, although nothing has
    // been sent to the device yet.
    EXPECT_TRUE(Client().IsShaderActive(kShaderVertex));
    GfxDisplayList* list = End();
    ASSERT_NE(list, nullptr);
    // The recording's stages become the client's when the list is called.
    EXPECT_FALSE(Client().IsShaderActive(kShaderVertex));

    // Waits for the device first, as the buffer is filled by the replay. The matrix follows the
    // first 4 bytes, so the expected size is 4 + 16 * 4 = 68. With any other size the values stay
    // at -1, which matches neither kMatrix nor the identity, and the comparison fails.
    auto matrixOfLastCall = [this]() {
        fixture.client->FinishRendering();
        const std::vector<UInt8>& bytes = fixture.Real().lastParamBuffers[kShaderVertex];
        std::vector<float> values(16, -1.0f);
        if (bytes.size() == 4 + 64)
            std::memcpy(values.data(), bytes.data() + 4, 64);
        return values;
    };
    list->Call();
    EXPECT_TRUE(Client().IsShaderActive(kShaderVertex));
    EXPECT_EQ(matrixOfLastCall(), std::vector<float>(kMatrix, kMatrix + 16));

    Prismel::PropertyValueSheet withoutMatrix;
    // The same list now looks the name up in a sheet without it. The identity must be written over
    // kMatrix from the previous call; leaving the old bytes in place would fail the check below.
    Prismel::SetGlobalProperties(&withoutMatrix);
    list->Call();
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    EXPECT_EQ(matrixOfLastCall(), std::vector<float>(identity, identity + 16));
    list->Release();
}

TEST_P(RecordedLists, AListCalledWhileRecordingReplaysInsideTheOuterAndStaysReferencedByIt)
{
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName global("_RecordedNestedTint");
    globals.SetVector(global, kRed);
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetColorFromProperty(Prismel::VectorProperty(global), nullptr);
    RecordedCommandList* inner = static_cast<RecordedCommandList*>(End());
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(Client().BeginRecording(0));
    // Called during a recording, so the call becomes part of the outer list instead of running.
    inner->Call();
    Client().SetWireframe(true);
    GfxDisplayList* outer = End();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner->GetReferenceCount(), 2);  // the caller's and the outer list's

    // Changed after both recordings: the inner list's lookup has to happen when the outer list is
    // called, giving green and not red.
    globals.SetVector(global, kGreen);
    outer->Call();
    outer->Call();
    const std::vector<std::string> once = Direct([](GfxDevice& d) {
        d.SetColor(kGreen);
        d.SetWireframe(true);
    });
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(fixture.Calls(), twice);
    // Two replays leave the count as it was, so each gives back what it takes. fixture.Calls()
    // above has to come first, because a replay drops its reference only when it has run.
    EXPECT_EQ(inner->GetReferenceCount(), 2);
    outer->Release();
    // Destroying the outer list gives up its hold on the inner one, from 2 to 1.
    EXPECT_EQ(inner->GetReferenceCount(), 1);
    inner->Release();
}

// A released list is emptied and kept: the next recording gets it back and replays only its own
// calls, with no fog, property or inner-list state of the earlier recording.
TEST_P(RecordedLists, AReleasedListIsEmptiedAndServesTheNextRecording)
{
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName global("_RecordedReusedTint");
    globals.SetVector(global, kRed);
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetWireframe(true);
    RecordedCommandList* inner = static_cast<RecordedCommandList*>(End());
    ASSERT_NE(inner, nullptr);
    GfxFogParams linear;
    linear.mode = kFogLinear;
    ASSERT_TRUE(Client().BeginRecording(0));
    // This recording holds one of each kind of extra state, a property lookup, a fog change and an
    // inner list, so that anything left over can show in the second recording.
    Client().SetColorFromProperty(Prismel::VectorProperty(global), nullptr);
    Client().EnableFog(linear);
    inner->Call();
    GfxDisplayList* first = End();
    ASSERT_NE(first, nullptr);
    first->Call();
    fixture.Calls();  // the replay has run and dropped its reference
    // The count is static and shared with other tests, so the checks compare against this value
    // instead of a fixed number.
    const size_t spares = RecordedCommandList::GetSpareListCount();
    // With the spare store already full, the release below could not add to it and the next check
    // would mean nothing.
    ASSERT_LT(spares, size_t(RecordedCommandList::kMaxSpareLists));
    first->Release();
    EXPECT_EQ(spares + 1, RecordedCommandList::GetSpareListCount());
    // The inner reference is dropped when the list is emptied on release, not later when the list
    // is reused.
    EXPECT_EQ(inner->GetReferenceCount(), 1);

    // Turned off so that linear fog left in the reused list would show in the GetFogParams check
    // after the call.
    Client().DisableFog();
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetColor(kGreen);
    GfxDisplayList* second = End();
    EXPECT_EQ(second, first);
    EXPECT_EQ(spares, RecordedCommandList::GetSpareListCount());
    EXPECT_EQ(second->GetRefCount(), 1);
    fixture.Calls();  // the worker has run the fog change
    fixture.Real().ClearCalls();
    // A lookup left from the first recording could now show up as red, where only green is
    // expected.
    globals.SetVector(global, kRed);
    second->Call();
    EXPECT_EQ(fixture.Calls(), Direct([](GfxDevice& d) { d.SetColor(kGreen); }));
    EXPECT_EQ(Client().GetFogParams().mode, kFogDisabled);
    second->Release();
    inner->Release();

    // A list of a large recording gives its memory back instead.
    ASSERT_TRUE(Client().BeginRecording(0));
    // Enough commands to pass kMaxSpareListBytes. The ASSERT_GT below confirms it, so raising the
    // limit makes the test fail instead of passing without testing anything.
    for (int i = 0; i < 8000; ++i)
        Client().SetColor(kRed);
    RecordedCommandList* large = static_cast<RecordedCommandList*>(End());
    ASSERT_NE(large, nullptr);
    // Counted after the recording, which may itself have taken a list from the spares.
    const size_t kept = RecordedCommandList::GetSpareListCount();
    ASSERT_GT(large->GetCommands().size(), size_t(RecordedCommandList::kMaxSpareListBytes));
    large->Release();
    EXPECT_EQ(kept, RecordedCommandList::GetSpareListCount());
}

// A chunk of the dynamic buffer drawn while recording is kept in the list: nothing is drawn until
// a call, and each call sends the chunk's bytes again and draws it after the state recorded ahead.
TEST_P(RecordedLists, ADynamicChunkDrawnWhileRecordingIsSentAndDrawnAtEachCall)
{
    ASSERT_NE(fixture.client, nullptr);
    RecordingDynamicVBO dynamic(&fixture.Real());
    // The device now points at a local object, so the override is cleared before the test returns.
    fixture.Real().dynamicVBOOverride = &dynamic;
    // Three vertices of 16 bytes, each byte different, so a shifted or partial copy is noticed.
    const UInt8 vertexBytes[3 * 16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                                        43, 44, 45, 46, 47, 48 };
    const UInt16 chunkIndices[3] = { 2, 0, 1 };
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(Client().BeginRecording(0));
    Client().SetWorldMatrix(kMatrix);
    DynamicVBO& recorded = Client().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // The pointers returned here are for filling before ReleaseChunk. The draw that follows uses
    // what was written through them.
    ASSERT_TRUE(recorded.GetChunk(mask, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    std::memcpy(vertices, vertexBytes, sizeof(vertexBytes));
    std::memcpy(indices, chunkIndices, sizeof(chunkIndices));
    recorded.ReleaseChunk(3, 3);
    recorded.DrawChunk(ShaderChannelBindings());
    GfxDisplayList* list = End();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(fixture.Calls().empty());
    EXPECT_TRUE(dynamic.calls.empty());

    // The mask of the two channels is logged as 5, that is 1 + 4, and kDrawIndexedTriangles as 0.
    const std::vector<std::string> once = { "GetChunk(5, 3, 3, 0)", "ReleaseChunk(3, 3)", "DrawChunk()" };
    std::vector<std::string> expected;
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (int call = 0; call < 2; ++call)
    {
        // Each call starts from another world matrix, so kMatrix at the draw can only come from
        // the list, applied ahead of the chunk.
        Client().SetWorldMatrix(identity);
        // Cleared so that the second pass cannot succeed on bytes left by the first. The call log
        // is not cleared, which is why expected grows from 3 entries to 6.
        dynamic.vertices.clear();
        list->Call();
        // dynamic is read directly below, so the replay must have finished.
        fixture.client->FinishRendering();
        expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(dynamic.calls, expected) << "call " << call;
        EXPECT_EQ(dynamic.vertices, std::vector<UInt8>(vertexBytes, vertexBytes + sizeof(vertexBytes)));
        EXPECT_EQ(dynamic.indices, std::vector<UInt16>(chunkIndices, chunkIndices + 3));
        EXPECT_EQ(dynamic.worldAtDraw, std::vector<float>(kMatrix, kMatrix + 16)) << "call " << call;
    }
    fixture.Real().dynamicVBOOverride = nullptr;
    list->Release();
}

// Bool() supplies false and true. The lambda names them, giving test names such as
// Modes/RecordedLists.<test>/Threaded.
INSTANTIATE_TEST_SUITE_P(Modes, RecordedLists, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
}  // namespace RecordedListClientTests
