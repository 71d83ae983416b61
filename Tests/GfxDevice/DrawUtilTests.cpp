/*
 * Checks the drawing helpers for meshes and procedural geometry against a recording device and
 * buffer that turn calls into strings. The first fixture captures log messages and frame
 * statistics, and the second adds a profiler recorder on top of it. Refused draws must log an
 * error and leave the device untouched, while accepted ones must produce exact call strings.
 * Capabilities, log handler, camera source and recorder are process-wide, so the fixtures put them
 * back afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// The log handler is a lambda without captures, so it can reach the running fixture's list only
// through this pointer.
std::vector<std::string>* s_Log = nullptr;

// A mesh with two index ranges over one recording buffer. The ranges differ in start, count and
// vertices, so a call string tells which sub-mesh was drawn; clearing hasVBO imitates a mesh
// without a buffer.
class TwoSubMeshes : public DrawableMesh
{
public:
    RecordingVBO vbo;
    bool hasVBO = true;
    int GetSubMeshCount() const override { return 2; }
    MeshSubMeshRange GetSubMeshRange(int i) const override
    {
        return i == 0 ? MeshSubMeshRange{ 0, 6, kPrimitiveTriangles, 0, 4 } : MeshSubMeshRange{ 12, 3, kPrimitiveTriangles, 4, 3 };
    }
    VBO* GetMeshVBO(UInt32) override { return hasVBO ? &vbo : nullptr; }
};

class DrawUtilTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = gGraphicsCaps;
        s_Log = &log;
        SetLogEntryHandler([](const char* message, const char*, int) { s_Log->push_back(message); }, false);
        // Draws are added to the frame statistics only while these are active.
        device.GetFrameStats().active = true;
    }
    void TearDown() override
    {
        // The handler dereferences s_Log, so it has to be removed before the pointer is cleared.
        SetLogEntryHandler(nullptr, false);
        s_Log = nullptr;
        gGraphicsCaps = savedCaps;
        SetDrawUtilCameraSource(nullptr);
    }
    RecordingGfxDevice device;
    // Takes the address of device, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    ScopedGfxDevice scope{ &device };
    GraphicsCaps savedCaps;
    std::vector<std::string> log;
    ShaderChannelBindings channels;
};

TEST_F(DrawUtilTest, ProceduralDrawsNeedInstancingOnlyForSeveralInstances)
{
    gGraphicsCaps.hasInstancing = false;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(device.CallsNamed("DrawProcedural"), std::vector<std::string>{ "DrawProcedural(0, 6, 1)" });
    EXPECT_EQ(device.GetFrameStats().calls, 1);
    EXPECT_EQ(device.GetFrameStats().verts, 6);
    // Without instancing, two instances are refused: the device still shows one call, and the log
    // has the error.
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ(device.CallsNamed("DrawProcedural").size(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{ "Can't do instanced Graphics.DrawProcedural" });
    gGraphicsCaps.hasInstancing = true;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 3);
    EXPECT_EQ(device.GetFrameStats().tris, 6 + 18);
}

TEST_F(DrawUtilTest, IndirectDrawsCheckCapsAndBuffer)
{
    // An error of nullptr marks the row that must draw. A null buffer pointer and a pointer to
    // handle 0 are equally invalid, and missing capabilities are reported even when the buffer is
    // good.
    struct Case { bool instancing, compute; bool hasBuffer; UInt32 handle; const char* error; };
    const Case cases[] = {
        { false, true, true, 5, "Can't do indirect Graphics.DrawProcedural" },
        { true, false, true, 5, "Can't do indirect Graphics.DrawProcedural" },
        { true, true, false, 0, "Graphics.DrawProcedural with invalid buffer" },
        { true, true, true, 0, "Graphics.DrawProcedural with invalid buffer" },
        { true, true, true, 5, nullptr },
    };
    for (const Case& c : cases)
    {
        log.clear();
        device.ClearCalls();
        gGraphicsCaps.hasInstancing = c.instancing;
        gGraphicsCaps.hasComputeShader = c.compute;
        DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, c.hasBuffer ? &c.handle : nullptr, 16);
        if (c.error)
        {
            EXPECT_EQ(log, std::vector<std::string>{ c.error });
            EXPECT_TRUE(device.CallsNamed("DrawProceduralIndirect").empty());
        }
        else
            EXPECT_EQ(device.CallsNamed("DrawProceduralIndirect"),
                      std::vector<std::string>{ "DrawProceduralIndirect(0, 5, 16)" });
    }
}

TEST_F(DrawUtilTest, DrawMeshRawRestoresViewAndWorldAndUsesTheCamera)
{
    Matrix4x4f view, world, object;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetTranslate(Vector3f(-4, 0, 0));
    object.SetTranslate(Vector3f(0, 9, 0));
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    // Without captures again, so the source builds its matrix itself. The -10 in z makes the
    // camera's view recognisable in the recorded calls.
    SetDrawUtilCameraSource([](float out[16]) {
        Matrix4x4f camera;
        camera.SetTranslate(Vector3f(0, 0, -10));
        for (int i = 0; i < 16; ++i)
            out[i] = camera.GetPtr()[i];
        return true;
    });
    TwoSubMeshes mesh;
    // Drops the SetViewMatrix call made during preparation, so the two counted below are the
    // camera's view and the restored one.
    device.ClearCalls();
    // Sub-mesh -1 means the whole mesh, hence two buffer draws.
    DrawMeshRaw(mesh, channels, object, -1, 0);
    EXPECT_EQ(mesh.vbo.calls, (std::vector<std::string>{ "DrawVBO(0, 6, 0, 0, 4)", "DrawVBO(12, 3, 0, 4, 3)" }));
    const std::vector<std::string> views = device.CallsNamed("SetViewMatrix");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_NE(views[0].find("-10"), std::string::npos);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.GetViewMatrix()[i], view.GetPtr()[i]);
        EXPECT_EQ(device.GetWorldMatrix()[i], world.GetPtr()[i]);
    }
}

TEST_F(DrawUtilTest, ASubMeshBeyondTheLastDrawsTheLastAndNoVBODrawsNothing)
{
    TwoSubMeshes mesh;
    // Index 7 is beyond the last sub-mesh, so sub-mesh 1 is drawn instead.
    DrawUtil::DrawMesh(channels, mesh, 7);
    EXPECT_EQ(mesh.vbo.calls, std::vector<std::string>{ "DrawVBO(12, 3, 0, 4, 3)" });
    mesh.hasVBO = false;
    DrawUtil::DrawMeshWithMatrix(channels, mesh, Matrix4x4f(), 0);
    EXPECT_EQ(mesh.vbo.calls.size(), 1u);
}

// The samples the drawing functions give the profiler: begin (marker and context), the GPU
// sample after the draw reached the device or buffer, end. Nothing while the profiler is idle.
std::vector<std::string>* s_Samples = nullptr;
// Asked at the moment a GPU sample arrives. The number in "gpu after 1" therefore proves that the
// draw was issued before the sample.
std::size_t (*s_DrawsSoFar)() = nullptr;

// Records profiler events as strings in the order they arrive. The base SetUp runs first and the
// base TearDown last, so the log capture surrounds the profiler set-up.
class DrawUtilProfilerTest : public DrawUtilTest
{
protected:
    void SetUp() override
    {
        DrawUtilTest::SetUp();
        s_Samples = &samples;
        ProfilerRecorder recorder;
        recorder.beginSample = [](ProfilerInformation* information, const Object* context) {
            s_Samples->push_back(std::string("begin ") + information->name + (context != nullptr ? " mesh" : ""));
        };
        recorder.endSample = [](UInt64) { s_Samples->push_back("end"); };
        recorder.addGPUSample = [](void) { s_Samples->push_back("gpu after " + std::to_string(s_DrawsSoFar())); };
        SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
        SetProfilerActive(true);
    }
    void TearDown() override
    {
        // The recorder's lambdas use the two pointers below, so it is cleared before they are.
        ClearProfilerRecorder();
        s_Samples = nullptr;
        s_DrawsSoFar = nullptr;
        DrawUtilTest::TearDown();
    }
    std::vector<std::string> samples;
};

class NamedMesh : public TwoSubMeshes
{
public:
    // The recorder above only compares this context with null, so the cast pointer is never used
    // as a real Object here.
    const Object* GetProfilerContext() const override { return reinterpret_cast<const Object*>(this); }
};

NamedMesh* s_Mesh = nullptr;
RecordingGfxDevice* s_Device = nullptr;

TEST_F(DrawUtilProfilerTest, MeshAndProceduralDrawsGiveAMarkerWithAGpuSampleInside)
{
    NamedMesh mesh;
    s_Mesh = &mesh;
    s_DrawsSoFar = [] { return s_Mesh->vbo.calls.size(); };
    DrawUtil::DrawMesh(channels, mesh, 1);
    // Sub-mesh -1 draws both ranges and each gets its own marker, which with the single draw
    // before makes three begin/end groups.
    DrawUtil::DrawMeshWithMatrix(channels, mesh, Matrix4x4f(), -1);
    const std::vector<std::string> meshSamples = { "begin Mesh.DrawVBO mesh", "gpu after 1", "end",
                                                   "begin Mesh.DrawVBO mesh", "gpu after 2", "end",
                                                   "begin Mesh.DrawVBO mesh", "gpu after 3", "end" };
    EXPECT_EQ(samples, meshSamples);

    samples.clear();
    s_Device = &device;
    s_DrawsSoFar = [] { return s_Device->CallsNamed("DrawProcedural").size(); };
    gGraphicsCaps.hasInstancing = false;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 2); // refused: no marker
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 1);
    EXPECT_EQ(samples, (std::vector<std::string>{ "begin Graphics.DrawProcedural", "gpu after 1", "end" }));

    samples.clear();
    // An idle profiler must receive nothing from mesh or procedural draws, even with the recorder
    // still installed.
    SetProfilerActive(false);
    DrawUtil::DrawMesh(channels, mesh, 0);
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(samples.empty());
    // mesh is local to this test, so the pointer would dangle once it returns.
    s_Mesh = nullptr;
    s_Device = nullptr;
}
}
