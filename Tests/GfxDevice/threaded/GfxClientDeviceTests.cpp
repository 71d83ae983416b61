/*
 * Runs calls through a client device and checks what reaches the recording device behind it, what
 * the client answers itself and what it logs. Most tests build a ClientOverRecording with flags
 * that choose a worker thread or the calling thread. With a worker, the recorded calls are written
 * on another thread, so a test waits, usually through Calls(), before it reads them. The fixture
 * changes the process-wide creator and threading mode and sets them back when destroyed, so two
 * fixtures must not overlap.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Sixteen different values, so a transposed or shifted copy is not equal to the original.
const float kMatrix[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
// Column by column: x turns to (0, 1, 0), y to (-1, 0, 0), z stays, and elements 12 to 14 hold the
// translation. The light positions expected further down are worked out from these numbers.
const float kView[16] = { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1 };
const float kColor[4] = { 0.25f, 0.5f, 0.75f, 1.0f };

// Operations the client forwards: the real device behind it sees the same calls as a device
// called directly, in both modes.
struct ForwardCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits, as gtest demands.
    const char* name;
    void (*call)(GfxDevice&);
};

const UInt8 kPixels[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };

// A new row adds a threaded and a same-thread test. The rows also run one after another on a
// single device, so a row must tolerate the state left by those above it. The lambdas capture
// nothing, which lets them convert to plain function pointers.
const ForwardCase kForwardCases[] = {
    { "StateFlags",
      [](GfxDevice& d) {
          d.InvalidateState();
          d.SetMaxBufferedFrames(3);
          d.SetInvertCulling(true);
          d.SetInvertProjectionMatrix(true);
          d.SetSRGBWrite(true);
          d.SetWireframe(true);
      } },
    { "Transforms",
      [](GfxDevice& d) {
          d.SetWorldMatrix(kMatrix);
          d.SetViewMatrix(kView);
          d.SetProjectionMatrix(kMatrix);
          d.SetInverseScale(0.5f);
      } },
    { "FixedFunction",
      [](GfxDevice& d) {
          d.SetNormalizationBackface(2, true);
          d.SetFixedFunctionLighting(true, false, 2);
          d.SetMaterial(kColor, kColor, kColor, kColor, 12.5f);
          d.SetColor(kColor);
          d.SetViewport(1, 2, 3, 4);
          d.SetScissorRect(5, 6, 7, 8);
          d.DisableScissor();
      } },
    { "LightsAndFog",
      [](GfxDevice& d) {
          GfxVertexLight light;
          light.position[0] = 3;
          light.color[1] = 0.5f;
          light.range = 10;
          light.type = kLightPoint;
          d.SetLight(1, light);
          d.DisableLights(2);
          d.SetAmbient(kColor);
          GfxFogParams fog;
          fog.mode = kFogLinear;
          fog.start = 1;
          fog.end = 50;
          d.EnableFog(fog);
          d.DisableFog();
      } },
    { "Textures",
      [](GfxDevice& d) {
          d.SetTexture(kShaderFragment, 2, 3, 41, kTexDim2D, -0.5f);
          d.SetTextureParams(41, kTexDim2D, 1, 0, 4, true, 1);
          d.SetTextureTransform(1, kTexDim2D, 2, false, kMatrix);
          d.UploadTexture2D(41, kTexDim2D, kPixels, 8, 2, 1, 4, 1, 0, 0, 0, 0);
          d.UploadTextureSubData2D(41, kPixels, 4, 0, 1, 0, 1, 1, 4, 0);
          d.UploadTextureCube(42, kPixels, 8, 8, 1, 4, 1, 0, 0);
          d.UploadTexture3D(43, kPixels, 8, 1, 1, 2, 4, 1, 0);
          // Stays last in the row, because the calls above still use texture 41.
          d.DeleteTexture(41);
      } },
    { "ImmediateMode",
      [](GfxDevice& d) {
          d.ImmediateBegin(kPrimitiveQuads);
          d.ImmediateColor(1, 0, 0, 1);
          d.ImmediateNormal(0, 0, 1);
          d.ImmediateTexCoordAll(0.5f, 0.5f, 0);
          d.ImmediateTexCoord(1, 0.25f, 0.75f, 0);
          d.ImmediateVertex(1, 2, 3);
          d.ImmediateEnd();
      } },
    { "FramesAndEvents",
      [](GfxDevice& d) {
          d.BeginFrame();
          d.BeginProfileEvent("Shadows");
          d.EndProfileEvent();
          d.IssuePluginEvent(7);
          d.EndFrame();
          // The present comes after the frame, so the BeginFrame above has no earlier present to
          // wait for.
          d.PresentFrame();
      } },
    { "ProgramsAndProcedural",
      [](GfxDevice& d) {
          d.SetConstantBufferInfo(5, 64);
          // A null program has to reach the real device just as it does when called directly.
          d.DestroyGpuProgram(nullptr);
          d.DrawProcedural(kPrimitiveTriangles, 3, 2);
          d.DrawProceduralIndirect(kPrimitiveLines, 5, 16);
      } },
};

// The parameter pairs a table row with a flag that is true for the threaded client; eight rows and
// two modes give sixteen tests.
class ClientForwarding : public testing::TestWithParam<std::tuple<ForwardCase, bool> >
{
};

TEST_P(ClientForwarding, TheRealDeviceSeesTheCallsOfADirectDevice)
{
    const ForwardCase& c = std::get<0>(GetParam());
    const bool threaded = std::get<1>(GetParam());
    // The expected list comes from running the same row on a bare recording device, so no call
    // text is written out by hand here.
    RecordingGfxDevice direct(kGfxDeviceKindNull);
    c.call(direct);
    // Without this, a row that recorded nothing would pass by comparing two empty lists.
    ASSERT_FALSE(direct.calls.empty());

    ClientOverRecording fixture(threaded ? kGfxCreateDeviceThreaded : 0);
    ASSERT_NE(fixture.client, nullptr);
    c.call(*fixture.client);
    EXPECT_EQ(fixture.Calls(), direct.calls);
}

INSTANTIATE_TEST_SUITE_P(Operations, ClientForwarding,
                         testing::Combine(testing::ValuesIn(kForwardCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<ForwardCase, bool> >& info) {
                             // For example, the Transforms row gives TransformsThreaded and
                             // TransformsSameThread.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Threaded" : "SameThread");
                         });

// The same-thread client calls the device at once: outside a recording it writes no command (its
// main stream holds nothing and nothing is logged), while a recording receives the calls instead.
TEST(GfxClientDevice, TheSameThreadClientWritesCommandsOnlyWhileRecording)
{
    ClientOverRecording fixture(0);
    ASSERT_NE(fixture.client, nullptr);
    GfxClientDevice& c = *fixture.client;
    // Starts after the client exists, because creating it logs a line that would break the check
    // for an empty log.
    LogCapture log;
    RecordingGfxDevice direct(kGfxDeviceKindNull);
    for (const ForwardCase& forward : kForwardCases)
    {
        forward.call(direct);
        forward.call(c);
    }
    // Calls() itself sends FinishRendering through the client, so the empty stream checked below
    // shows that this call left no command either.
    EXPECT_EQ(fixture.Calls(), direct.calls);
    EXPECT_EQ(&c.GetCommandStream(), &c.GetMainStream());
    EXPECT_EQ(c.GetMainStream().GetAllocatedSize(), 0u);
    EXPECT_EQ(log.Text(), "");

    // Drops the calls of the loop above, so that the empty list expected during the recording
    // speaks for SetColor alone.
    fixture.Real().ClearCalls();
    ASSERT_TRUE(c.BeginRecording(0));
    c.SetColor(kColor);
    EXPECT_GT(c.GetCommandStream().GetAllocatedSize(), 0u);
    // Reads the list directly, since Calls() would call FinishRendering on the client while the
    // recording is still open.
    EXPECT_TRUE(fixture.Real().calls.empty());
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndRecording(&list));
    // Ending the recording puts the main stream back as the current one, still with nothing in it.
    EXPECT_EQ(&c.GetCommandStream(), &c.GetMainStream());
    EXPECT_EQ(c.GetMainStream().GetAllocatedSize(), 0u);
    // Gives up the reference received from EndRecording while the client is still alive.
    list->Release();
}

TEST(GfxClientDevice, CreationLogsTheModeAndTheDirectFlagGivesTheRealDeviceAlone)
{
    {
        // The capture must exist before the client, because the line looked for is written during
        // creation. The braces end each client before the next one, since its destructor sets the
        // threading mode back to direct.
        LogCapture log;
        ClientOverRecording threaded(kGfxCreateDeviceThreaded);
        ASSERT_NE(threaded.client, nullptr);
        EXPECT_TRUE(log.Contains("GfxDevice: creating device client; threaded=1"));
        EXPECT_TRUE(threaded.client->IsThreaded());
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
        EXPECT_EQ(threaded.client->IsRenderingThreaded(), 1);
    }
    {
        LogCapture log;
        ClientOverRecording sameThread(0);
        ASSERT_NE(sameThread.client, nullptr);
        EXPECT_TRUE(log.Contains("GfxDevice: creating device client; threaded=0"));
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded);
    }
    // With both flags given, the direct one wins.
    ClientOverRecording direct(kGfxCreateDeviceDirect | kGfxCreateDeviceThreaded);
    ASSERT_NE(direct.device, nullptr);
    // The device is no GfxClientDevice, so the fixture's cast gives null. Real() and Calls() go
    // through that pointer and must not be used here.
    EXPECT_EQ(direct.client, nullptr);
}

TEST(GfxClientDevice, ABackendThatCannotBeCreatedGivesNullAndTheDirectMode)
{
    // With no creator registered for this kind, creation has to fail. The threaded flag below must
    // then not leave the mode at threaded.
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    EXPECT_EQ(CreateGfxClientDevice(kGfxDeviceKindOpenGL, kGfxCreateDeviceThreaded), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
}

// Nothing here waits for the worker: the getters have to give the new values even while the
// commands may still be queued.
TEST(GfxClientDevice, GettersAnswerFromTheMainThreadCopies)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    EXPECT_FALSE(c.IsScissorEnabled());
    c.SetScissorRect(1, 2, 3, 4);
    EXPECT_TRUE(c.IsScissorEnabled());
    int rect[4];
    c.GetScissorRect(rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{ 1, 2, 3, 4 }));
    c.DisableScissor();
    EXPECT_FALSE(c.IsScissorEnabled());

    c.SetWorldMatrix(kMatrix);
    // Setting the view discards the world matrix set before it, so a caller that needs both must
    // set the view first.
    c.SetViewMatrix(kView);
    float worldView[16];
    c.GetWorldViewMatrix(worldView);
    // This compares bytes, so even a -0 in place of a 0 would fail.
    EXPECT_EQ(0, std::memcmp(worldView, kView, sizeof(worldView)));  // the world matrix went back to identity
    EXPECT_EQ(0, std::memcmp(c.GetViewMatrix(), kView, sizeof(kView)));

    // A point light at (1, 0, 0) seen through kView (a quarter turn about z, then (2, 3, 4)):
    // (0, 1, 0) + (2, 3, 4).
    GfxVertexLight light;
    light.position[0] = 1;
    light.position[1] = 0;
    light.position[2] = 0;
    light.range = 4;
    light.quadAtten = 0.5f;
    light.type = kLightPoint;
    c.SetLight(2, light);
    // The vectors of the lights lie one after another, so light 2 is found two places after light
    // 0.
    const float* position = c.GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0 + 2);
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{ 2, 4, 4, 1 }));
    const float* atten = c.GetBuiltinParamValues().GetVectorParam(kShaderVecLightAtten0 + 2);
    // The third value is quadAtten and the fourth the range squared, 4 * 4 = 16. The first two are
    // -1 and 1 for this point light.
    EXPECT_EQ(std::vector<float>(atten, atten + 4), (std::vector<float>{ -1, 1, 0.5f, 16 }));
    // Directional: minus the turned direction, w 0.
    light.type = kLightDirectional;
    // With w at 0 the translation (2, 3, 4) drops out: (1, 0, 0) turns to (0, 1, 0) and is negated
    // to (0, -1, 0).
    light.position[3] = 0;
    c.SetLight(0, light);
    position = c.GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0);
    // Float comparison treats -0 and 0 as equal, so the sign that negation gives a zero does not
    // matter.
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{ 0, -1, 0, 0 }));

    c.SetViewport(3, 4, 5, 6);
    int viewport[4];
    c.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{ 3, 4, 5, 6 }));
    c.SetWireframe(true);
    EXPECT_TRUE(c.GetWireframe());
}

TEST(GfxClientDevice, AFullTargetClearIsACommandAndAnyOtherViewportIsNot)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    // The window size is the target size here, as no render target is set. The first viewport
    // covers all of 64 by 32, the second only the left 32 columns.
    c.SetCurrentWindowSize(64, 32);
    c.SetViewport(0, 0, 64, 32);
    c.Clear(kGfxClearAll, kColor, 1.0f, 0);
    c.SetViewport(0, 0, 32, 32);
    c.Clear(kGfxClearAll, kColor, 1.0f, 0);
    const std::vector<std::string> calls = fixture.Calls();
    size_t clears = 0;
    // Matching up to the bracket keeps out longer names that begin with Clear; each match adds
    // one.
    for (const std::string& call : calls)
        clears += call.compare(0, 6, "Clear(") == 0;
    EXPECT_EQ(clears, 1u);
}

TEST(GfxClientDevice, FencesCountFromOneAndAFenceNotHandedOutIsRefused)
{
    {
        // One device at a time, as in the player: the threaded client goes before the other comes.
        ClientOverRecording fixture(kGfxCreateDeviceThreaded);
        GfxClientDevice& c = *fixture.client;
        // Asking for the next number does not use it up: the first insert still returns 1.
        EXPECT_EQ(c.GetNextCPUFence(), 1u);
        EXPECT_EQ(c.InsertCPUFence(), 1u);
        EXPECT_EQ(c.InsertCPUFence(), 2u);
        EXPECT_EQ(c.InsertCPUFence(), 3u);
        // Fences complete in order, so waiting for the third also covers the first two and the
        // worker's count stands at exactly 3.
        c.WaitOnCPUFence(3);
        EXPECT_EQ(c.GetWorker().GetCompletedFences(), 3u);
        LogCapture log;
        // Only 1 to 3 were handed out, and no command would ever complete fence 4, so a real wait
        // could not end.
        c.WaitOnCPUFence(4);  // returns at once
        EXPECT_TRUE(log.Contains("CPU fence is invalid or very old!"));
    }

    // Without a worker there is nothing to wait for, and fence numbers and the completed count
    // stay at 0.
    ClientOverRecording sameThread(0);
    EXPECT_EQ(sameThread.client->InsertCPUFence(), 0u);
    EXPECT_EQ(sameThread.client->GetNextCPUFence(), 0u);
    EXPECT_EQ(sameThread.client->GetWorker().GetCompletedFences(), 0u);
}

TEST(GfxClientDevice, OfTwoPresentsOnlyTheFirstSignalsAndTheNextFrameWaitsOnce)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    // Both presents reach the real device, but a second signal would leave a spare count that
    // could let a later wait pass too early.
    c.PresentFrame();
    c.PresentFrame();
    // One count on the semaphore: the next BeginFrame takes it; a second wait would block for good.
    c.BeginFrame();
    c.EndFrame();
    c.BeginFrame();  // no present since: no wait
    c.EndFrame();
    const std::vector<std::string> calls = fixture.Calls();
    EXPECT_EQ(calls, (std::vector<std::string>{ "PresentFrame()", "PresentFrame()", "BeginFrame()", "EndFrame()",
                                                "BeginFrame()", "EndFrame()" }));
    // Read after Calls() has waited, so both presents have been run by the worker.
    EXPECT_EQ(c.GetWorker().GetLastPresented(), 2);
    EXPECT_TRUE(c.IsReadyToBeginFrame());
}

TEST(GfxClientDevice, NestedOwnershipHandsTheDeviceOverOnceEachWay)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    // Only the outermost acquire and the outermost release move the device; the inner pair changes
    // just the nesting depth.
    c.AcquireThreadOwnership();
    c.AcquireThreadOwnership();
    EXPECT_FALSE(c.IsSerializing());
    c.SetViewport(1, 1, 2, 2);  // straight to the real device from this thread
    c.ReleaseThreadOwnership();
    // One acquire is still open after the inner release, so calls must not go back to being
    // written as commands yet.
    EXPECT_FALSE(c.IsSerializing());
    c.ReleaseThreadOwnership();
    EXPECT_TRUE(c.IsSerializing());
    // Each hand-over is a release by the side that holds the device, then an acquire by the side
    // that takes it. The first pair moves it from the worker to this thread, the second moves it
    // back.
    EXPECT_EQ(fixture.Calls(), (std::vector<std::string>{ "ReleaseThreadOwnership()", "AcquireThreadOwnership()",
                                                          "SetViewport(1, 1, 2, 2)", "ReleaseThreadOwnership()",
                                                          "AcquireThreadOwnership()" }));
}

TEST(GfxClientDevice, ReadbacksWaitForTheirResultAndBeforeDrawCallIsRefused)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    UInt8 pixels[4] = {};
    const bool captured = c.CaptureScreenshot(0, 0, 1, 1, pixels);
    // The result is compared with that of a fresh recording device, so the test does not fix
    // whether a capture succeeds.
    EXPECT_EQ(captured, RecordingGfxDevice(kGfxDeviceKindNull).CaptureScreenshot(0, 0, 1, 1, pixels));
    LogCapture log;
    c.BeforeDrawCall(false);
    EXPECT_TRUE(log.Contains("BeforeDrawCall should be called on real device"));
    EXPECT_TRUE(fixture.Real().CallsNamed("BeforeDrawCall").empty());
}

TEST(GfxClientDevice, StateObjectsAreMadeOncePerDescriptorAndResolvedByTheWorker)
{
    for (const UInt32 flags : { UInt32(kGfxCreateDeviceThreaded), UInt32(0) })
    {
        ClientOverRecording fixture(flags);
        GfxClientDevice& c = *fixture.client;
        GfxBlendState blend = {};
        GfxBlendStateObject* first = c.CreateBlendState(blend);
        // An equal descriptor gives back the same object, so the real device is asked to create
        // only one.
        EXPECT_EQ(c.CreateBlendState(blend), first);
        c.SetBlendState(first, 0.5f);
        // The wait matters more than the list: the worker fills in realState, which may be read
        // only after it has finished.
        const std::vector<std::string> calls = fixture.Calls();
        EXPECT_EQ(fixture.Real().CallsNamed("CreateBlendState").size(), 1u);
        ASSERT_EQ(fixture.Real().CallsNamed("SetBlendState").size(), 1u);
        EXPECT_NE(static_cast<ClientBlendState*>(first)->realState, nullptr);
        // Both sides are compared as the common base type, to show that the client's object is a
        // wrapper and not the real device's own.
        EXPECT_NE(static_cast<GfxBlendStateObject*>(static_cast<ClientBlendState*>(first)->realState), first);
    }
}

TEST(GfxClientDevice, RenderTargetsSetTheTargetSizeAndMismatchedDepthIsReported)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    c.SetCurrentWindowSize(640, 480);
    RenderSurfaceRef color = c.CreateRenderColorSurface(11, 128, 64, 1, kTexDim2D, 0, 0);
    // The depth surface is 32 by 32 against 128 by 64 for color, which brings up the message. The
    // targets are set all the same, and the target size follows the color surface.
    RenderSurfaceRef depth = c.CreateRenderDepthSurface(11, 32, 32, kTexDim2D, 1, 0);
    LogCapture log;
    c.SetRenderTargets(1, &color, depth, 0);
    EXPECT_TRUE(log.Contains("Dimensions of color surface does not match dimensions of depth surface"));
    EXPECT_EQ(c.GetCurrentTargetWidth(), 128);
    EXPECT_EQ(c.GetCurrentTargetHeight(), 64);
    EXPECT_EQ(c.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(c.GetActiveRenderColorSurface(1), nullptr);
    int w = 0, h = 0;
    c.GetRenderSurfaceSize(depth, &w, &h);
    EXPECT_EQ(w, 32);
    RenderSurfaceRef none = nullptr;
    // A null color surface selects the window again, so the target size returns to 640 by 480.
    c.SetRenderTargets(1, &none, nullptr, 0);
    EXPECT_EQ(c.GetCurrentTargetWidth(), 640);
    EXPECT_EQ(c.GetCurrentTargetHeight(), 480);
    c.DestroyRenderSurface(color);
    c.DestroyRenderSurface(depth);
    // The surface is passed by reference, and destroying it clears the caller's variable.
    EXPECT_EQ(color, nullptr);
    // Called only for its wait, so that the worker has run both destroy commands before they are
    // counted.
    fixture.Calls();
    EXPECT_EQ(fixture.Real().CallsNamed("DestroyRenderSurface").size(), 2u);
}
}

namespace
{
TEST(GfxClientDevice, FinishAllRenderingWaitsUntilTheWorkerHasRunEverythingWritten)
{
    FinishAllRendering();  // no device: nothing
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    // FinishAllRendering takes no device and works on the global one, so the client has to be
    // installed there first.
    SetGfxDevice(fixture.client);
    fixture.client->SetViewport(0, 0, 9, 9);
    FinishAllRendering();
    // Read only after the wait: the worker's writes come before its done signal.
    const std::vector<std::string> calls = fixture.Real().calls;
    // Takes the client out of the global slot before the fixture deletes it, or the slot would
    // point to a destroyed device.
    SetGfxDevice(nullptr);
    // FinishRendering() shows up here because the list is read directly; Calls() would have
    // removed it from the end.
    EXPECT_EQ(calls, (std::vector<std::string>{ "SetViewport(0, 0, 9, 9)", "FinishRendering()" }));
}
}
