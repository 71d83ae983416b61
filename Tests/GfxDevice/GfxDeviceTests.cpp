/*
 * Tests what the device base class does itself, along with the device registry and the scopes
 * built on it. Most tests call a RecordingGfxDevice and compare its log of strings, or read back
 * the matrices, parameters and statistics that the base class keeps. Several touch process-wide
 * state such as ID counters, graphics caps, the registered devices and static handlers. They
 * therefore put changed state back, or check only differences between IDs.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameScope.h"
#include "Runtime/GfxDevice/GfxThreadOwnershipScope.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Tests/GfxDevice/GfxDeviceTestEnvironment.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

TEST(GfxDeviceTextureID, FirstIssuedIs11ThenIncreases)
{
    // These IDs were taken by a global test environment before the first test, so the result does
    // not depend on test order.
    EXPECT_EQ(11u, GetFirstTextureIDOfProcess());
    EXPECT_EQ(12u, GetSecondTextureIDOfProcess());
}

TEST(GfxDeviceTextureID, UniqueAcrossEightThreads)
{
    RecordingGfxDevice device;
    const int kPerThread = 2000;
    // Sized before the threads start and never resized while they run. Each thread appends only to
    // its own inner vector, so the ID counter is the only thing they contend for.
    std::vector<std::vector<GfxTextureId>> ids(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    // The vectors may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& t : threads)
        t.join();
    std::vector<GfxTextureId> all;
    for (const auto& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    // Sorting puts equal IDs next to each other, so one pass over neighbours finds a duplicate.
    // The check below needs the 16000 IDs to span exactly 15999 steps.
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end());
    // No gaps either: the counter hands out one contiguous run.
    EXPECT_EQ(all.front() + 8 * kPerThread - 1, all.back());
}

TEST(GfxDeviceBase, RenderTextureSizeLimitIsInclusive)
{
    // The limit lives in global caps, so the old values are restored at the end. The checks are
    // EXPECT and not ASSERT, so a failure does not skip that step.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.maxRenderTextureSize = 2048;
    RecordingGfxDevice device;
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(2048, 2048, 0, 0));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(2049, 2048, 0, 0));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(2048, 2049, 0, 0));
    // Sizes compare unsigned: a negative size is huge and refused.
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(-1, 16, 0, 0));
    gGraphicsCaps = saved;
}

namespace
{
// A perspective projection in OpenGL clip space, column-major (fov 90, aspect 1, near 1, far 3).
const float kGLProjection[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0 };
}

TEST(GfxDeviceProjection, OpenGLConventionsKeepTheMatrix)
{
    RecordingGfxDevice device(kGfxDeviceKindOpenGL);
    // The flip is requested on purpose: with OpenGL it must have no effect on the matrix.
    device.SetInvertProjectionMatrix(true);
    device.SetProjectionMatrix(kGLProjection);
    // An exact comparison works because these small whole numbers have exact float forms.
    EXPECT_TRUE(std::equal(kGLProjection, kGLProjection + 16, device.GetDeviceProjectionMatrix()));
}

TEST(GfxDeviceProjection, Direct3DRemapsDepthAndFlipsY)
{
    // Depth row (element 2 of each column) becomes z/2 + w/2: column 2 gives -2/2 + -1/2 = -1.5,
    // column 3 gives -3/2 + 0 = -1.5. With the flip the y element (1 of each column) is negated.
    const float expectedNoFlip[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0 };
    const float expectedFlip[16] = { 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0 };
    RecordingGfxDevice device(kGfxDeviceKindD3D9);
    device.SetProjectionMatrix(kGLProjection);
    EXPECT_TRUE(std::equal(expectedNoFlip, expectedNoFlip + 16, device.GetDeviceProjectionMatrix()));
    // The matrix as given stays readable beside the converted one, so callers still get the OpenGL
    // form back.
    EXPECT_TRUE(std::equal(kGLProjection, kGLProjection + 16, device.GetProjectionMatrix()));
    device.SetInvertProjectionMatrix(true);
    // Set again after the flag changes, so the test does not rely on the flag alone updating a
    // matrix already set.
    device.SetProjectionMatrix(kGLProjection);
    EXPECT_TRUE(std::equal(expectedFlip, expectedFlip + 16, device.GetDeviceProjectionMatrix()));
    // Shaders must get the converted matrix, not the one the caller passed in.
    EXPECT_TRUE(std::equal(expectedFlip, expectedFlip + 16, device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj)));
}

TEST(GfxDeviceBase, WorldMatrixAndTypeSplitsModeAndFlip)
{
    const float m[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1 };
    // The low two bits are the normalization mode, bit 4 asks for flipped backfaces, and bit 8 has
    // no effect here. For example, 5 = 4 + 1 gives mode 1 with a flip, and 15 gives mode 3 with a
    // flip.
    struct Case { int type; const char* expected; } cases[] = {
        { 0, "SetNormalizationBackface(0, false)" },
        { 2, "SetNormalizationBackface(2, false)" },
        { 4, "SetNormalizationBackface(0, true)" },
        { 5, "SetNormalizationBackface(1, true)" },
        { 8 | 4 | 3, "SetNormalizationBackface(3, true)" },
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        device.SetWorldMatrixAndType(m, c.type);
        // ASSERT stops the test here if a call is missing, since the next lines index the list.
        ASSERT_EQ(2u, device.calls.size());
        EXPECT_EQ("SetWorldMatrix([2 0 0 0 0 2 0 0 0 0 2 0 5 6 7 1])", device.calls[0]);
        EXPECT_EQ(c.expected, device.calls[1]) << "type " << c.type;
    }
}

TEST(GfxFrameScope, BeginsAndEndsOnlyItsOwnFrame)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    {
        GfxFrameScope outer;
        EXPECT_TRUE(device.IsInsideFrame());
        {
            // The device is already inside a frame, so this scope neither begins nor ends one. It
            // still answers IsValid(), yet the log below holds a single IsValidState().
            GfxFrameScope nested;
            EXPECT_TRUE(nested.IsValid());
        }
        EXPECT_TRUE(device.IsInsideFrame());
    }
    EXPECT_FALSE(device.IsInsideFrame());
    const std::vector<std::string> expected = { "BeginFrame()", "IsValidState()", "EndFrame()" };
    EXPECT_EQ(expected, device.calls);

    device.ClearCalls();
    device.validState = false;
    // Declared after the device scope and so destroyed before it, while the device is still
    // current.
    GfxFrameScope lost;
    EXPECT_FALSE(lost.IsValid());
}

TEST(GfxDeviceRegistry, RealDeviceFallsBackToCurrentAndOwnershipScope)
{
    RecordingGfxDevice client;
    ScopedGfxDevice scope(&client);
    EXPECT_EQ(&client, &GetRealGfxDevice());
    {
        GfxThreadOwnershipScope owner; // no real device registered: nothing happens
    }
    RecordingGfxDevice real;
    SetRealGfxDevice(&real);
    EXPECT_EQ(&real, &GetRealGfxDevice());
    // The registering thread owns the real device, so the same question gets a different answer
    // here and on the other thread.
    EXPECT_FALSE(IsGfxDeviceOwnedByOtherThread());
    bool otherThreadSees = false;
    // Joined within the same statement, so the result is written before it is read.
    std::thread([&] { otherThreadSees = IsGfxDeviceOwnedByOtherThread(); }).join();
    EXPECT_TRUE(otherThreadSees);
    // The registry holds a plain pointer to a local variable, so it must be cleared before that
    // variable goes away.
    SetRealGfxDevice(nullptr);
    EXPECT_EQ(&client, &GetRealGfxDevice());
}

TEST(GfxDeviceRegistry, ComputeBufferIDsStartAtOneAndBatchLimit)
{
    const UInt32 a = CreateComputeBufferID();
    // Only a lower bound, because the counter is shared and IDs may have been taken earlier; the
    // next line checks that they are consecutive.
    EXPECT_GE(a, 1u);
    EXPECT_EQ(a + 1, CreateComputeBufferID());
    EXPECT_EQ(32000, GetMaxBatchIndexCount());
    DestroyGfxDevice(); // nothing registered: must do nothing
    DestroyRealGfxDevice();
}

TEST(GfxDeviceBase, PropertyBodiesEvaluateAndForward)
{
    RecordingGfxDevice device;
    Prismel::PropertyValueSheet sheet;
    FastPropertyName color("_TestColor"), shin("_TestShininess");
    sheet.SetVectorFromFloats(color, 0.25f, 0.5f, 0.75f, 1.0f);
    sheet.SetFloat(shin, 0.125f);
    // Properties built from numbers pass through unchanged, while those built from a name are
    // looked up in the sheet. That is how 0.25 0.5 0.75 1 and 0.125 reach the log.
    device.SetMaterialFromProperties(Prismel::VectorProperty(1, 2, 3, 4), Prismel::VectorProperty(color),
                                     Prismel::VectorProperty(5, 6, 7, 8), Prismel::VectorProperty(9, 10, 11, 12),
                                     Prismel::FloatProperty(shin), &sheet);
    device.SetColorFromProperty(Prismel::VectorProperty(color), &sheet);
    // The log prints the mode and colour first and then the three numbers, which is not the order
    // of the arguments here.
    device.EnableFogFromProperties(kFogExp, Prismel::FloatProperty(1.5f), Prismel::FloatProperty(2.5f),
                                   Prismel::FloatProperty(shin), Prismel::VectorProperty(color), &sheet);
    GfxBlendState blend;
    device.SetBlendStateWithProperty(device.CreateBlendState(blend), Prismel::FloatProperty(shin), &sheet);
    // Adds no log entry. The value goes into the fourth component of the instance vector, as the
    // checks at the end show.
    device.SetInverseScale(0.5f);
    const std::vector<std::string> expected = {
        "SetMaterial([1 2 3 4], [0.25 0.5 0.75 1], [5 6 7 8], [9 10 11 12], 0.125)",
        "SetColor([0.25 0.5 0.75 1])",
        "EnableFog(2, [0.25 0.5 0.75 1], 1.5, 2.5, 0.125)",
        "CreateBlendState(1, 0, 1, 0, 0, 0, 15, 0, 0)",
        "SetBlendState(ptr, 0.125)",
    };
    EXPECT_EQ(expected, device.calls);
    const float* scale = device.GetBuiltinParamValues().GetInstanceVectorParam();
    EXPECT_EQ(0.0f, scale[0]);
    EXPECT_EQ(0.0f, scale[2]);
    EXPECT_EQ(0.5f, scale[3]);
}

TEST(GfxDeviceBase, FrameStatsSaveAndRestoreThroughDevice)
{
    RecordingGfxDevice device;
    device.BeginFrameStats();
    device.AddBatchingStats(30, 40, 2);
    // Binding a texture while statistics are active also records its ID as used, which the check
    // for 77 relies on.
    device.SetTexture(kShaderFragment, 0, -1, 77, kTexDim2D, 0.0f);
    device.SaveFrameStats();
    device.ResetFrameStats();
    EXPECT_EQ(0, device.GetFrameStats().batchedTris);
    // Brings back the set of used textures as well as the batch counters.
    device.RestoreFrameStats();
    EXPECT_EQ(30, device.GetFrameStats().batchedTris);
    EXPECT_EQ(40, device.GetFrameStats().batchedVerts);
    EXPECT_EQ(2, device.GetFrameStats().batchedCalls);
    EXPECT_EQ(1u, device.GetFrameStats().usedTextures.count(77));
    device.EndFrameStats();
    // Statistics are no longer active, so this is ignored and the total stays at 30 instead of 31.
    device.AddBatchingStats(1, 1, 1);
    EXPECT_EQ(30, device.GetFrameStats().batchedTris);
}

namespace
{
std::string s_Seams;
void ReloadTex() { s_Seams += "textures "; }
void ReloadShaders() { s_Seams += "shaders "; }
void ReleaseRTs() { s_Seams += "rendertextures "; }
void PluginEvent(int id) { s_Seams += "event" + std::to_string(id) + " "; }
}

TEST(GfxDeviceBase, ReloadResourcesAndPluginEventsGoThroughTheSeams)
{
    s_Seams.clear();
    RecordingGfxDevice device;
    // The later check of the whole string covers these two calls too: a stray "event1" would make
    // it fail.
    device.ReloadResources(7); // nothing installed: nothing happens
    device.IssuePluginEvent(1);
    GfxDevice::SetReloadResourcesHandlers(ReloadTex, ReloadShaders, ReleaseRTs);
    GfxDevice::SetPluginRenderEventHandler(PluginEvent);
    device.ReloadResources(GfxDevice::kReloadRenderTextures);
    // 7 sets all three reload bits, and the handlers run in a fixed order: textures, shaders,
    // render textures.
    device.ReloadResources(7);
    device.IssuePluginEvent(42);
    EXPECT_EQ("rendertextures textures shaders rendertextures event42 ", s_Seams);
    // The handlers are static and shared by all devices, so leaving them in place would let later
    // tests write into s_Seams.
    GfxDevice::SetReloadResourcesHandlers(nullptr, nullptr, nullptr);
    GfxDevice::SetPluginRenderEventHandler(nullptr);
}
