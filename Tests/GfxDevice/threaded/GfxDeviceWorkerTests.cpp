/*
 * Checks that a worker turns the command stream back into the device calls it was written from,
 * and that its signals and shutdown behave. The central piece is a table in which each entry
 * performs the same operations twice, once as written commands and once as direct calls on a
 * recording device; the two logs have to be equal. The other tests cover what a log can't show:
 * results stored through pointers, fences, semaphores, presents, statistics, the quit and an
 * unknown identifier. In all of them, results are looked at only after a wait on the worker, and
 * memory named in a command has to live until then.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/threaded/ThreadedTestWorker.h"

namespace GfxDeviceWorkerTests
{

namespace
{
// The elements of the matrix are all different, and the two colours differ in each component, so
// an element out of place or one colour used for the other changes the log.
const float kMatrix[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
const float kColor[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
const float kColor2[4] = { 0.125f, 0.375f, 0.625f, 0.875f };

template<class T> void Put(CommandStreamBuffer& s, const T& value) { WriteGfxCommandField(s, value); }
void Cmd(CommandStreamBuffer& s, GfxCommand c) { WriteGfxCommand(s, c); }
// Copies 16 floats into the block, so the source isn't needed after the call. The length comes
// from the block, since a pointer parameter carries none; a shorter source would be read past its
// end.
void Matrix(CommandStreamBuffer& s, const float* m)
{
    GfxCmdMatrixBlock b;
    std::memcpy(b.m, m, sizeof(b.m));
    Put(s, b);
}
void Vector(CommandStreamBuffer& s, const float* v)
{
    GfxCmdVectorBlock b;
    std::memcpy(b.v, v, sizeof(b.v));
    Put(s, b);
}

// Built anew for the stream and for the direct call, so the two sides share values and no object.
GfxVertexLight MakeLight()
{
    GfxVertexLight light;
    light.position[0] = 3;
    light.color[1] = 0.5f;
    light.range = 10;
    light.quadAtten = 0.25f;
    light.spotAngle = 30;
    light.type = kLightSpot;
    return light;
}
GfxFogParams MakeFog()
{
    GfxFogParams fog;
    fog.mode = kFogExp2;
    std::memcpy(fog.color, kColor, sizeof(fog.color));
    fog.start = 1;
    fog.end = 100;
    fog.density = 0.5f;
    return fog;
}

// One device operation: how the protocol writes it, and the same call made directly.
struct RoundTripCase
{
    // Also becomes the test's name through the generator below, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer accepts only a lambda without captures, so the cases draw their
    // data from the constants above or from their own locals.
    void (*write)(CommandStreamBuffer&);
    void (*call)(GfxDevice&);
};

// A new entry has to issue the same operations in the same order on both sides, because the
// complete logs are compared.
const RoundTripCase kRoundTripCases[] = {
    { "InvalidateState", [](CommandStreamBuffer& s) { Cmd(s, GfxCmdInvalidateState); },
      [](GfxDevice& d) { d.InvalidateState(); } },
    { "Clear",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdClear);
          GfxCmdClearBlock b = { 7, { kColor[0], kColor[1], kColor[2], kColor[3] }, 0.5f, 3 };
          Put(s, b);
      },
      [](GfxDevice& d) { d.Clear(7, kColor, 0.5f, 3); } },
    { "Flags",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetInvertCulling);
          WriteGfxCommandBool(s, true);
          Cmd(s, GfxCmdSetInvertProjectionMatrix);
          WriteGfxCommandBool(s, true);
          // One of the four flags is false, so a worker that passed true for each of them would
          // not match.
          Cmd(s, GfxCmdSetSRGBWrite);
          WriteGfxCommandBool(s, false);
          Cmd(s, GfxCmdSetWireframe);
          WriteGfxCommandBool(s, true);
      },
      [](GfxDevice& d) {
          d.SetInvertCulling(true);
          d.SetInvertProjectionMatrix(true);
          d.SetSRGBWrite(false);
          d.SetWireframe(true);
      } },
    { "Matrices",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetWorldMatrix);
          Matrix(s, kMatrix);
          Cmd(s, GfxCmdSetViewMatrix);
          Matrix(s, kMatrix);
          Cmd(s, GfxCmdSetProjectionMatrix);
          Matrix(s, kMatrix);
      },
      [](GfxDevice& d) {
          d.SetWorldMatrix(kMatrix);
          d.SetViewMatrix(kMatrix);
          d.SetProjectionMatrix(kMatrix);
      } },
    { "FixedFunction",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetNormalizationBackface);
          // The empty braces zero the padding behind the byte-sized flag; they have no counterpart
          // in the direct call.
          Put(s, GfxCmdNormalizationBackfaceBlock{ 2, 1, {} });
          Cmd(s, GfxCmdSetFixedFunctionLighting);
          // Two flags, their padding, then the value 2, matching the direct arguments true, false,
          // 2.
          Put(s, GfxCmdFixedFunctionLightingBlock{ 1, 0, {}, 2 });
          Cmd(s, GfxCmdSetMaterial);
          GfxCmdMaterialBlock m;
          std::memcpy(m.ambient, kColor, 16);
          std::memcpy(m.diffuse, kColor2, 16);
          std::memcpy(m.specular, kColor, 16);
          std::memcpy(m.emissive, kColor2, 16);
          m.shininess = 12.5f;
          Put(s, m);
          Cmd(s, GfxCmdSetColor);
          Vector(s, kColor2);
      },
      [](GfxDevice& d) {
          d.SetNormalizationBackface(2, true);
          d.SetFixedFunctionLighting(true, false, 2);
          d.SetMaterial(kColor, kColor2, kColor, kColor2, 12.5f);
          d.SetColor(kColor2);
      } },
    { "ViewportScissor",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetViewport);
          Put(s, GfxCmdRectBlock{ 1, 2, 3, 4 });
          Cmd(s, GfxCmdSetScissorRect);
          Put(s, GfxCmdRectBlock{ 5, 6, 7, 8 });
          Cmd(s, GfxCmdDisableScissor);
      },
      [](GfxDevice& d) {
          d.SetViewport(1, 2, 3, 4);
          d.SetScissorRect(5, 6, 7, 8);
          d.DisableScissor();
      } },
    { "Textures",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetTexture);
          Put(s, GfxCmdSetTextureBlock{ kShaderFragment, 2, 3, 41, kTexDim2D, -0.5f });
          Cmd(s, GfxCmdSetTextureParams);
          Put(s, GfxCmdSetTextureParamsBlock{ 41, kTexDim2D, 1, 0, 4, 1, {}, 1 });
          Cmd(s, GfxCmdSetTextureTransform);
          // The matrix is left zeroed here and filled by the copy below, because an array can't be
          // initialised from another array.
          GfxCmdSetTextureTransformBlock t = { 1, kTexDim2D, 3, 0, {}, {} };
          std::memcpy(t.matrix, kMatrix, sizeof(t.matrix));
          Put(s, t);
          Cmd(s, GfxCmdDeleteTexture);
          // A lone identifier goes without a block, so the cast alone decides that four bytes are
          // written.
          Put(s, UInt32(41));
      },
      [](GfxDevice& d) {
          d.SetTexture(kShaderFragment, 2, 3, 41, kTexDim2D, -0.5f);
          d.SetTextureParams(41, kTexDim2D, 1, 0, 4, true, 1);
          d.SetTextureTransform(1, kTexDim2D, 3, false, kMatrix);
          d.DeleteTexture(41);
      } },
    { "LightsAndFog",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdSetConstantBufferInfo);
          // Two separate values rather than one block; they have to be written in the order in
          // which the worker reads them.
          Put(s, SInt32(9));
          Put(s, SInt32(64));
          Cmd(s, GfxCmdDisableLights);
          Put(s, SInt32(2));
          Cmd(s, GfxCmdSetLight);
          Put(s, SInt32(1));
          Put(s, MakeLight());
          Cmd(s, GfxCmdSetAmbient);
          Vector(s, kColor);
          Cmd(s, GfxCmdEnableFog);
          Put(s, MakeFog());
          Cmd(s, GfxCmdDisableFog);
      },
      [](GfxDevice& d) {
          d.SetConstantBufferInfo(9, 64);
          d.DisableLights(2);
          d.SetLight(1, MakeLight());
          d.SetAmbient(kColor);
          d.EnableFog(MakeFog());
          d.DisableFog();
      } },
    { "Uploads",
      [](CommandStreamBuffer& s) {
          static const UInt8 pixels[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
          Cmd(s, GfxCmdUploadTexture2D);
          // The block has no pointer to the pixels, which the direct call takes as its third
          // argument. It holds their size, 10, and the bytes follow as a data block. The size
          // tells the worker how much to read, so it has to equal the length written next; the
          // three uploads below work the same way.
          Put(s, GfxCmdUploadTexture2DBlock{ 41, kTexDim2D, 10, 2, 1, 4, 1, 3, 0, 1, 1 });
          WriteGfxDataBlock(s, pixels, sizeof(pixels), false);
          Cmd(s, GfxCmdUploadTextureSubData2D);
          Put(s, GfxCmdUploadTextureSubData2DBlock{ 41, 10, 0, 1, 1, 2, 1, 4, 0 });
          WriteGfxDataBlock(s, pixels, sizeof(pixels), false);
          Cmd(s, GfxCmdUploadTextureCube);
          Put(s, GfxCmdUploadTextureCubeBlock{ 42, 10, 5, 1, 4, 1, 0, 1 });
          WriteGfxDataBlock(s, pixels, sizeof(pixels), false);
          Cmd(s, GfxCmdUploadTexture3D);
          Put(s, GfxCmdUploadTexture3DBlock{ 43, 10, 1, 1, 2, 4, 1, 0 });
          WriteGfxDataBlock(s, pixels, sizeof(pixels), false);
      },
      [](GfxDevice& d) {
          static const UInt8 pixels[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
          d.UploadTexture2D(41, kTexDim2D, pixels, 10, 2, 1, 4, 1, 3, 0, 1, 1);
          d.UploadTextureSubData2D(41, pixels, 10, 0, 1, 1, 2, 1, 4, 0);
          d.UploadTextureCube(42, pixels, 10, 5, 1, 4, 1, 0, 1);
          d.UploadTexture3D(43, pixels, 10, 1, 1, 2, 4, 1, 0);
      } },
    { "Frame",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdBeginFrame);
          Cmd(s, GfxCmdEndFrame);
          Cmd(s, GfxCmdPresentFrame);
          // Both numbers are meant for the worker, a signal flag and the present's number. Neither
          // reaches the device, whose PresentFrame takes no arguments.
          Put(s, GfxCmdPresentBlock{ 0, 1 });
      },
      [](GfxDevice& d) {
          d.BeginFrame();
          d.EndFrame();
          d.PresentFrame();
      } },
    { "ImmediateMode",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdImmediateBegin);
          Put(s, SInt32(kPrimitiveTriangles));
          // The normal, the colour and the texture coordinates come before the vertices, as
          // immediate mode applies the current attributes to each vertex that follows.
          Cmd(s, GfxCmdImmediateNormal);
          Put(s, GfxCmdVec3Block{ 0, 0, 1 });
          Cmd(s, GfxCmdImmediateColor);
          Put(s, GfxCmdColorBlock{ 1, 0.5f, 0.25f, 1 });
          Cmd(s, GfxCmdImmediateTexCoordAll);
          Put(s, GfxCmdVec3Block{ 0.5f, 0.25f, 0 });
          Cmd(s, GfxCmdImmediateTexCoord);
          Put(s, GfxCmdTexCoordBlock{ 1, 0.75f, 0, 0 });
          // Gives the points (0, 0), (1, 2) and (2, 4), so a lost or reordered vertex shows in the
          // log.
          for (int v = 0; v < 3; ++v)
          {
              Cmd(s, GfxCmdImmediateVertex);
              Put(s, GfxCmdVec3Block{ float(v), float(v * 2), 0 });
          }
          Cmd(s, GfxCmdImmediateEnd);
      },
      [](GfxDevice& d) {
          d.ImmediateBegin(kPrimitiveTriangles);
          d.ImmediateNormal(0, 0, 1);
          d.ImmediateColor(1, 0.5f, 0.25f, 1);
          d.ImmediateTexCoordAll(0.5f, 0.25f, 0);
          d.ImmediateTexCoord(1, 0.75f, 0, 0);
          for (int v = 0; v < 3; ++v)
              d.ImmediateVertex(float(v), float(v * 2), 0);
          d.ImmediateEnd();
      } },
    { "Procedural",
      [](CommandStreamBuffer& s) {
          Cmd(s, GfxCmdDrawProcedural);
          // Both procedural draws use the same block of three words, whose meaning depends on the
          // identifier before it.
          Put(s, GfxCmdThreeWordBlock{ kPrimitiveTriangles, 3, 2 });
          Cmd(s, GfxCmdDrawProceduralIndirect);
          Put(s, GfxCmdThreeWordBlock{ kPrimitiveLines, 5, 16 });
      },
      [](GfxDevice& d) {
          d.DrawProcedural(kPrimitiveTriangles, 3, 2);
          d.DrawProceduralIndirect(kPrimitiveLines, 5, 16);
      } },
};

// Needs no state of its own: each run builds its device and worker inside the test body.
class WorkerRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(WorkerRoundTrip, CallsTheRealDeviceWithTheWrittenArguments)
{
    RecordingGfxDevice direct;
    GetParam().call(direct);
    // Two empty logs would be equal, so a case that records nothing has to fail here.
    ASSERT_FALSE(direct.calls.empty());

    ThreadedTestWorker worker;
    GetParam().write(worker.Stream());
    worker.Finish();
    // Compares the full list, so an extra call made by the worker fails as surely as a missing
    // one.
    EXPECT_EQ(worker.Device().calls, direct.calls);
}

INSTANTIATE_TEST_SUITE_P(Commands, WorkerRoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(GfxDeviceWorker, StateObjectsAreCreatedIntoTheClientObjectAndSetThroughIt)
{
    ThreadedTestWorker worker;
    // The client objects stay on the test's stack. The worker writes realState into them, so they
    // have to outlive the Finish below.
    ClientBlendState blend;
    blend.sourceState.srcBlend = kBlendSrcAlpha;
    ClientDepthState depth;
    depth.sourceState.depthFunc = kFuncLess;
    ClientStencilState stencil;
    ClientRasterState raster;
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdCreateBlendState);
    Put(s, &blend);
    Cmd(s, GfxCmdCreateDepthState);
    Put(s, &depth);
    Cmd(s, GfxCmdCreateStencilState);
    Put(s, &stencil);
    Cmd(s, GfxCmdCreateRasterState);
    Put(s, &raster);
    Cmd(s, GfxCmdSetBlendState);
    // Setting only reads the client object, hence the pointer to const, whereas creation gets a
    // mutable one to store its result. The creation may not have run yet when this is written; the
    // order in the stream makes sure that it has when the worker gets here.
    Put(s, static_cast<const ClientBlendState*>(&blend));
    Put(s, 0.5f);
    Cmd(s, GfxCmdSetDepthState);
    Put(s, static_cast<const ClientDepthState*>(&depth));
    Cmd(s, GfxCmdSetStencilState);
    Put(s, static_cast<const ClientStencilState*>(&stencil));
    Put(s, SInt32(3));
    Cmd(s, GfxCmdSetRasterState);
    Put(s, static_cast<const ClientRasterState*>(&raster));
    worker.Finish();

    RecordingGfxDevice direct;
    direct.SetBlendState(direct.CreateBlendState(blend.sourceState), 0.5f);
    direct.SetDepthState(direct.CreateDepthState(depth.sourceState));
    direct.SetStencilState(direct.CreateStencilState(stencil.sourceState), 3);
    direct.SetRasterState(direct.CreateRasterState(raster.sourceState));
    // The direct calls alternate, creating and setting one state after the other, because each set
    // needs the pointer just returned. The stream has all four creations first and then the four
    // sets, so the direct log is regrouped by name into that order before the comparison.
    std::vector<std::string> expected;
    for (const char* name : { "CreateBlendState", "CreateDepthState", "CreateStencilState", "CreateRasterState",
                              "SetBlendState", "SetDepthState", "SetStencilState", "SetRasterState" })
        for (const std::string& line : direct.CallsNamed(name))
            expected.push_back(line);
    EXPECT_EQ(worker.Device().calls, expected);
    // The real objects are the device's own, whose descriptors match the client copies.
    ASSERT_NE(blend.realState, nullptr);
    EXPECT_EQ(blend.realState->sourceState.srcBlend, kBlendSrcAlpha);
    ASSERT_NE(depth.realState, nullptr);
    EXPECT_EQ(depth.realState->sourceState.depthFunc, kFuncLess);
    EXPECT_NE(stencil.realState, nullptr);
    EXPECT_NE(raster.realState, nullptr);
}

TEST(GfxDeviceWorker, ReadbackCommandsStoreTheirResultInTheCallersSlot)
{
    ThreadedTestWorker worker;
    // Room for the 2 by 2 rectangle at four bytes a pixel. The worker writes here and into result
    // from its own thread, so both have to stay alive and untouched until WaitForDone returns.
    UInt8 pixels[16] = {};
    bool result = false;
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdCaptureScreenshot);
    Put(s, GfxCmdReadRectBlock{ 1, 2, 2, 2 });
    // The cast turns the array into a pointer. Without it the template would deduce an array type
    // and write the 16 bytes themselves instead of their address.
    Put(s, static_cast<UInt8*>(pixels));
    Put(s, &result);
    s.SubmitWrites();
    worker.Worker().WaitForDone();
    // Read before Finish on purpose: the done signal alone has to guarantee that the result is
    // there.
    EXPECT_TRUE(result);
    worker.Finish();
    EXPECT_EQ(worker.Device().calls, std::vector<std::string>{ "CaptureScreenshot(1, 2, 2, 2)" });
}

TEST(GfxDeviceWorker, CommandsPublishedBeforeAndWithTheQuitAllRunThenTheThreadEnds)
{
    // The object outlives its thread: after Quit has ended the thread, the device and its log can
    // still be read until the delete at the end.
    ThreadedTestWorker* worker = new ThreadedTestWorker();
    CommandStreamBuffer& s = worker->Stream();
    for (int i = 0; i < 50; ++i)
    {
        Cmd(s, GfxCmdSetViewport);
        Put(s, GfxCmdRectBlock{ i, 0, 1, 1 });
    }
    s.SubmitWrites();
    // Published together with the quit, behind it: the drain runs it too.
    worker->Quit([](CommandStreamBuffer& stream) { Cmd(stream, GfxCmdDisableScissor); });
    const std::vector<std::string>& calls = worker->Device().calls;
    // 50 viewports and the one command added with the quit. The order is checked at both ends and
    // at the last command.
    ASSERT_EQ(calls.size(), 51u);
    EXPECT_EQ(calls[0], "SetViewport(0, 0, 1, 1)");
    EXPECT_EQ(calls[49], "SetViewport(49, 0, 1, 1)");
    EXPECT_EQ(calls[50], "DisableScissor()");
    delete worker; // joins the finished thread
}

TEST(GfxDeviceWorker, FencesCountTheExecutedFenceCommands)
{
    ThreadedTestWorker worker;
    EXPECT_EQ(worker.Worker().GetCompletedFences(), 0u);
    // The command has no payload. The worker counts the fences it has run, so the third one brings
    // the total to 3 and releases the wait.
    for (int i = 0; i < 3; ++i)
        Cmd(worker.Stream(), GfxCmdInsertCPUFence);
    worker.Stream().SubmitWrites();
    worker.Worker().WaitForFence(3);
    EXPECT_EQ(worker.Worker().GetCompletedFences(), 3u);
}

TEST(GfxDeviceWorker, PresentRecordsItsNumberAndSignalsOnlyWhenAsked)
{
    ThreadedTestWorker worker;
    CommandStreamBuffer& s = worker.Stream();
    Cmd(s, GfxCmdPresentFrame);
    // The first field asks for a signal, the second is the number. This present is number 1 with a
    // signal, the next is number 2 without one.
    Put(s, GfxCmdPresentBlock{ 1, 1 });
    Cmd(s, GfxCmdPresentFrame);
    Put(s, GfxCmdPresentBlock{ 0, 2 });
    worker.Finish();
    EXPECT_TRUE(worker.Worker().IsPresented(2));
    // Only the latest number counts as presented: after 2, the question for 1 is answered with
    // false.
    EXPECT_FALSE(worker.Worker().IsPresented(1));
    // One count from the signalled present (another wait would block: the second carried no signal).
    worker.Worker().WaitOnSemaphore(GfxDeviceWorker::kPresentSemaphore);
    EXPECT_EQ(worker.Device().calls, (std::vector<std::string>{ "PresentFrame()", "PresentFrame()" }));
}

TEST(GfxDeviceWorker, OverDirect3D11ThePresentSemaphoreStartsWithOneCount)
{
    ThreadedTestWorker worker(kGfxDeviceKindD3D11);
    // The extra count depends on the kind of device, so the test makes sure of the kind before it
    // relies on that count.
    ASSERT_EQ(worker.Device().GetRenderer(), kGfxDeviceKindD3D11);
    Cmd(worker.Stream(), GfxCmdPresentFrame);
    Put(worker.Stream(), GfxCmdPresentBlock{ 1, 1 });
    worker.Finish();
    // Two counts: the one of creation and the one of the present.
    worker.Worker().WaitOnSemaphore(GfxDeviceWorker::kPresentSemaphore);
    // Without the count from creation this wait would block instead of failing an expectation.
    worker.Worker().WaitOnSemaphore(GfxDeviceWorker::kPresentSemaphore);
}

TEST(GfxDeviceWorker, FirstTimerQueryWaitDoesNotBlock)
{
    ThreadedTestWorker worker;
    // The wait runs on its own thread so that a semaphore created without its count fails the
    // test (after a bound far beyond any load) instead of hanging it; the signal then frees it.
    std::future<void> wait = std::async(std::launch::async, [&worker] {
        worker.Worker().WaitOnSemaphore(GfxDeviceWorker::kTimerQuerySemaphore);
    });
    // Tells a wait that came back from one that ran into the time limit; a future made by
    // std::async with its own thread is never reported as deferred.
    const bool returned = wait.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    if (!returned)
        worker.Worker().SignalSemaphore(GfxDeviceWorker::kTimerQuerySemaphore);
    // Joins the waiting thread while the worker it refers to still exists. The signal above has to
    // come first, or this would hang after a timeout.
    wait.get();
    EXPECT_TRUE(returned) << "the first wait on the timer-query semaphore blocked";
}

TEST(GfxDeviceWorker, OwnershipHandOverCommandsSignalDone)
{
    ThreadedTestWorker worker;
    // Each of the two hand-over commands signals done once, so each needs its own wait; skipping
    // the first would let its signal satisfy the second.
    Cmd(worker.Stream(), GfxCmdReleaseThreadOwnership);
    worker.Stream().SubmitWrites();
    worker.Worker().WaitForDone();
    Cmd(worker.Stream(), GfxCmdAcquireThreadOwnership);
    worker.Stream().SubmitWrites();
    worker.Worker().WaitForDone();
    EXPECT_EQ(worker.Worker().GetLastCommand(), int(GfxCmdAcquireThreadOwnership));
}

TEST(GfxDeviceWorker, SynchronizeStatsHandsTheRealStatisticsOver)
{
    ThreadedTestWorker worker;
    Cmd(worker.Stream(), GfxCmdDrawProcedural);
    Put(worker.Stream(), GfxCmdThreeWordBlock{ kPrimitiveTriangles, 3, 1 });
    Cmd(worker.Stream(), GfxCmdSynchronizeStats);
    worker.Finish();
    GfxFrameStatistics copy;
    // No real count is negative, so a copy that was left alone keeps -1 and fails the comparison.
    copy.calls = -1;
    worker.Worker().CopySharedStats(copy);
    EXPECT_EQ(copy.calls, worker.Device().GetFrameStats().calls);
}

TEST(GfxDeviceWorker, WithoutABackendNoDeviceAndNoThread)
{
    // Kind 7 has no creator installed here.
    CommandStreamBuffer ring;
    // The worker gets the address of this ring, which is declared first and so is destroyed last.
    ring.Create(CommandStreamBuffer::kModeRing, 4096);
    GfxDeviceWorker worker(4, &ring);
    EXPECT_EQ(worker.CreateRealDevice(kGfxDeviceKindGLES11, true, false), nullptr);
    EXPECT_FALSE(worker.IsThreaded());
}

TEST(GfxDeviceWorkerDeathTest, AnIdentifierWithoutCommandIsLoggedAndStops)
{
    // In this style the child process starts the test binary afresh instead of continuing from a
    // fork, which matters in a program that has other threads running.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The death check matches its pattern against the child's standard error, so the log handler
    // prints there. Commands are run one at a time by hand: the first call runs InvalidateState,
    // which the message then names as the last command, 10001. The second call meets 10002 and has
    // to stop the process, so the DisableScissor behind it is not reached.
    EXPECT_DEATH(
        {
            SetLogEntryHandler([](const char* message, const char*, int) { std::fprintf(stderr, "%s\n", message); },
                               true);
            ThreadedTestWorker worker(kGfxDeviceKindNull, 0, false);
            CommandStreamBuffer& s = worker.Stream();
            Cmd(s, GfxCmdInvalidateState);
            Put(s, SInt32(10002));
            Cmd(s, GfxCmdDisableScissor);
            s.SubmitWrites();
            worker.Worker().RunCommand(s);
            worker.Worker().RunCommand(s);
        },
        "Gfx command not handled: 10002 \\(Last command: 10001\\)");
}
}
}  // namespace GfxDeviceWorkerTests
