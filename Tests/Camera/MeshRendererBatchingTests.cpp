// MeshRenderer::RenderMultiple on the recording device: which runs become static or dynamic batches,
// where they split, the transform type of a dynamic batch, the fences, and the single-draw fallbacks.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Logs the batching calls in short form: "S<members>" / "D<members>" for each drawn batch, "1" for
// each single draw; keeps the last dynamic batch's type, the fences handed out and the inverse scales
// set before single draws.
class BatchLogDevice : public RecordingGfxDevice
{
public:
    // Restarting the count here makes the number logged at the end cover this batch alone.
    void BeginStaticBatching(const ShaderChannelBindings&, GfxPrimitiveType) override { members = 0; }
    bool StaticBatchMesh(UInt32, UInt32, const UInt16*, UInt32, UInt32) override { return Accept(); }
    GfxBatchResult EndStaticBatching(VBO&, const float*, int, int) override
    {
        Append("S" + std::to_string(members));
        return GfxBatchResult{ 0, 0 };
    }
    void BeginDynamicBatching(const ShaderChannelBindings&, UInt32, UInt32 maxVertices, UInt32 maxIndices,
                              GfxPrimitiveType) override
    {
        members = 0;
        dynamicVertices = maxVertices;
        dynamicIndices = maxIndices;
    }
    bool DynamicBatchMesh(const float*, const VertexBufferData&, UInt32, UInt32, const UInt16*, UInt32, UInt32) override
    {
        return Accept();
    }
    GfxBatchResult EndDynamicBatching(int transformType) override
    {
        // A dynamic batch that is ended with no accepted member logs "D-" rather than "D0", so a
        // refused batch stands out from the single draws that follow it.
        Append(members != 0 ? "D" + std::to_string(members) : std::string("D-"));
        dynamicType = transformType;
        return GfxBatchResult{ 0, 0 };
    }
    // A world matrix set on its own is taken as the mark of a single draw. The fourth component of
    // the instance vector is read at that moment, so singleScales holds the inverse scale in force
    // for each single draw, in draw order.
    void SetWorldMatrixAndType(const float*, int) override
    {
        Append("1");
        singleScales.push_back(GetBuiltinParamValues().GetInstanceVectorParam()[3]);
    }
    // The two fence calls must agree: GetNextCPUFence announces, without advancing, the number the
    // following InsertCPUFence returns. With fence at 41 both give 42.
    UInt32 InsertCPUFence() override { return ++fence; }
    UInt32 GetNextCPUFence() override { return fence + 1; }

    // Shared by the static and dynamic mesh calls. A refusal leaves the count untouched, so
    // members counts accepted meshes only.
    bool Accept()
    {
        if (refuseAll)
            return false;
        ++members;
        return true;
    }
    // Entries are separated by one space with none in front of the first, which is what lets the
    // tests compare whole strings such as "D2 1".
    void Append(const std::string& s) { log += (log.empty() ? "" : " ") + s; }

    std::string log;
    int members = 0;
    bool refuseAll = false;
    int dynamicType = -1;
    UInt32 dynamicVertices = 0, dynamicIndices = 0;
    UInt32 fence = 0;
    std::vector<float> singleScales;
};

// The shape of one sub-mesh. The compression value counts for the whole mesh, and MakeMesh takes
// it from the first shape in its list.
struct MeshShape
{
    UInt32 vertices;     // all used by the sub-mesh
    UInt32 indices;      // of sub-mesh 0
    int topology = kTopologyTriangles;
    UInt8 compression = 0;
};

// Keeps a recording device current for the whole test, with dynamic batching enabled and three
// channels bound, and owns the objects and meshes the helpers create.
class MeshRendererBatchingTest : public testing::Test
{
protected:
    MeshRendererBatchingTest()
    {
        device.createRecordingVBOs = true;
        settings = NewTestObject<BuildSettings>();
        settings->m_EnableDynamicBatching = true;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        // Three channels are bound by default. The cases below put the largest dynamic mesh at 300
        // vertices for three channels, that is 900 vertices times channels, so binding another
        // channel changes the expected results.
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelNormal, 3);
        channels.Bind(kShaderChannelTexCoord0, 5);
    }
    ~MeshRendererBatchingTest() override
    {
        // The context must let go of the settings before they are destroyed, or it would keep a
        // pointer to a freed object for the next test.
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        DestroySingleObject(settings);
        // Objects go before meshes, so no renderer is left pointing at a mesh that has been
        // destroyed.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        for (Mesh* m : meshes)
            DestroySingleObject(m);
    }
    // Vertices on a line; indices run 0, 1, ..., vertices - 1, 0, ... and end on the last vertex, so
    // the sub-mesh covers every vertex. For a static batch the combined mesh holds several such sub-meshes.
    Mesh* MakeMesh(const std::vector<MeshShape>& subMeshes)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        meshes.push_back(mesh);
        UInt32 total = 0;
        for (const MeshShape& s : subMeshes)
            total += s.vertices;
        std::vector<Vector3f> positions(total), normals(total, Vector3f(0, 0, 1));
        std::vector<Vector2f> uvs(total, Vector2f(0, 0));
        for (UInt32 i = 0; i < total; ++i)
            positions[i] = Vector3f(float(i), 0, 0);
        mesh->SetVertices(positions.data(), total);
        mesh->SetNormals(normals.data(), total);
        mesh->SetUv(0, uvs.data(), total);
        mesh->SetSubMeshCount(UInt32(subMeshes.size()));
        UInt32 base = 0;
        for (size_t s = 0; s < subMeshes.size(); ++s)
        {
            std::vector<UInt32> indices(subMeshes[s].indices);
            const UInt32 n = subMeshes[s].vertices;
            // The last index is forced to the last vertex so that the index range spans the whole
            // sub-mesh even when there are few indices. Tri(300, 3) at base 0 gives 0, 1, 299;
            // Tri(4, 6) at base 4 gives 4, 5, 6, 7, 4, 7.
            for (UInt32 i = 0; i < indices.size(); ++i)
                indices[i] = base + (i + 1 == indices.size() ? n - 1 : i % n);
            mesh->SetIndices(indices.data(), UInt32(indices.size()), UInt32(s), subMeshes[s].topology);
            // Each sub-mesh gets its own vertex range, placed directly after the previous one.
            base += subMeshes[s].vertices;
        }
        mesh->SetMeshCompression(subMeshes[0].compression);
        return mesh;
    }
    // The mesh may be null, which gives a renderer with nothing to draw. A negative subset leaves
    // the renderer a plain one, a candidate for dynamic batching.
    MeshRenderer* MakeRenderer(Mesh* mesh, int subset = -1)
    {
        Vorna::GameObject* go = MakeGameObject("B");
        made.push_back(go);
        MeshRenderer* r = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(r);
        r->SetSharedMesh(PPtr<Mesh>(mesh));
        // Having subset indices is what makes a renderer a member of a static batch; its single
        // material then draws the given sub-mesh of the combined mesh.
        if (subset >= 0)
            r->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(1), Renderer::IndexArray{ UInt32(subset) });
        return r;
    }
    BatchInstanceData Instance(MeshRenderer* r, int xformType = 0)
    {
        BatchInstanceData d;
        d.xform.SetIdentity();
        d.renderer = r;
        // The subset is read back from the renderer, so a static member carries the sub-mesh
        // number that MakeRenderer was given.
        d.subsetIndex = r->GetSubsetIndex(0);
        d.xformType = xformType;
        return d;
    }
    // One renderer per shape, all dynamic candidates.
    std::vector<BatchInstanceData> DynamicRun(const std::vector<MeshShape>& shapes, int xformType = 0)
    {
        std::vector<BatchInstanceData> run;
        for (const MeshShape& s : shapes)
            run.push_back(Instance(MakeRenderer(MakeMesh({ s })), xformType));
        return run;
    }
    // Members of one combined mesh, one sub-mesh each.
    std::vector<BatchInstanceData> StaticRun(const std::vector<MeshShape>& shapes)
    {
        Mesh* combined = MakeMesh(shapes);
        std::vector<BatchInstanceData> run;
        // Renderer i draws sub-mesh i, and all of them share the one combined mesh, which is what
        // lets the run be drawn as a static batch.
        for (size_t i = 0; i < shapes.size(); ++i)
            run.push_back(Instance(MakeRenderer(combined, int(i))));
        return run;
    }
    // Only the log is cleared. The fence, the last dynamic type and the single-draw scales carry
    // over from earlier calls, so a test that depends on them sets or clears them itself.
    std::string Render(const std::vector<BatchInstanceData>& run)
    {
        device.log.clear();
        MeshRenderer::RenderMultiple(run.data(), run.size(), channels);
        return device.log;
    }

    BatchLogDevice device;
    // Declared after the device and so destroyed before it. The fixture's destructor body runs
    // earlier still, which means objects and meshes are destroyed while the device is current.
    ScopedGfxDevice scope{ &device };
    BuildSettings* settings = nullptr;
    ShaderChannelBindings channels;
    std::vector<Vorna::GameObject*> made;
    std::vector<Mesh*> meshes;
};

MeshShape Tri(UInt32 vertices, UInt32 indices) { return MeshShape{ vertices, indices }; }
MeshShape Strip(UInt32 vertices, UInt32 indices) { return MeshShape{ vertices, indices, kTopologyTriangleStrip }; }
std::vector<MeshShape> Repeat(const MeshShape& s, size_t n) { return std::vector<MeshShape>(n, s); }
}  // namespace

TEST_F(MeshRendererBatchingTest, RunsBatchAndSplitWhereTheLimitsSay)
{
    std::vector<MeshShape> nearlyFull = Repeat(Tri(300, 3), 218);  // 65400 vertices
    nearlyFull.push_back(Tri(135, 3));                             // 65535: still fits
    std::vector<MeshShape> overFull = Repeat(Tri(300, 3), 218);
    overFull.push_back(Tri(136, 3));  // 65536: starts the next run
    // A second mesh of 136 vertices gives the next run two members; alone, it would be logged as
    // "1" and not as a batch.
    overFull.push_back(Tri(136, 3));
    struct Case
    {
        const char* what;
        bool isStatic;
        std::vector<MeshShape> shapes;
        const char* expected;
    };
    // A run closes before the member that would pass a limit. Dynamic indices: 10998 + 10998 =
    // 21996 fits, a third makes 32994, over 32000, and that one is left to a single draw. Static
    // triangles: 16002 + 15000 = 31002 fits, and another 16002 would make 47004, so the four split
    // two and two. A compressed mesh cannot join a batch, and its plain neighbour, left alone, is
    // drawn singly too.
    const Case cases[] = {
        { "one dynamic instance", false, { Tri(4, 6) }, "1" },
        { "one static instance", true, { Tri(4, 6) }, "1" },
        { "300 vertices, 3 channels", false, { Tri(300, 900), Tri(300, 900) }, "D2" },
        { "301 vertices", false, { Tri(301, 903), Tri(301, 903) }, "1 1" },
        { "vertex total 65535", false, nearlyFull, "D219" },
        { "vertex total 65536", false, overFull, "D218 D2" },
        { "dynamic index total over 32000", false, Repeat(Tri(300, 10998), 3), "D2 1" },
        { "static triangles", true, { Tri(4, 16002), Tri(4, 15000), Tri(4, 16002), Tri(4, 15000) }, "S2 S2" },
        // Strips: 15999 + 1 and 15999 + 3 is 32002; 15998 + 1 and 15998 + 3 is 32000.
        { "static strips over", true, { Strip(4, 15999), Strip(4, 15999) }, "1 1" },
        { "static strips at the limit", true, { Strip(4, 15998), Strip(4, 15998) }, "S2" },
        { "line topology", false, { MeshShape{ 4, 4, kTopologyLines }, MeshShape{ 4, 4, kTopologyLines } }, "1 1" },
        { "compressed mesh", false, { MeshShape{ 4, 6, kTopologyTriangles, 1 }, Tri(4, 6) }, "1 1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Render(c.isStatic ? StaticRun(c.shapes) : DynamicRun(c.shapes))) << c.what;
}

TEST_F(MeshRendererBatchingTest, FourChannelsLimitTheVertexCountTo225)
{
    // The fourth channel lowers the limit: 225 * 4 is 900, the same product as 300 * 3, while 226
    // * 4 is 904.
    channels.Bind(kShaderChannelColor, 2);
    EXPECT_EQ("D2", Render(DynamicRun({ Tri(225, 675), Tri(225, 675) })));
    EXPECT_EQ("1 1", Render(DynamicRun({ Tri(226, 678), Tri(226, 678) })));
}

TEST_F(MeshRendererBatchingTest, DynamicBatchTypeFencesAndSettings)
{
    Render(DynamicRun(Repeat(Tri(4, 6), 3), kUniformScaleTransform));
    // A batch of uniformly scaled members ends with the non-uniform type, while the run of type 0
    // below keeps 0. The sizes announced at the start are the totals of the run: 3 * 4 vertices
    // and 3 * 6 indices.
    EXPECT_EQ(kNonUniformScaleTransform, device.dynamicType);
    EXPECT_EQ(12u, device.dynamicVertices);
    EXPECT_EQ(18u, device.dynamicIndices);
    Render(DynamicRun(Repeat(Tri(4, 6), 2), 0));
    EXPECT_EQ(0, device.dynamicType);

    // Every member of a batch records the fence the batch's end inserts.
    device.fence = 41;
    const std::vector<BatchInstanceData> run = DynamicRun(Repeat(Tri(4, 6), 2));
    Render(run);
    // Two members moved the counter from 41 to 42 only, so the batch inserts one fence and not one
    // for each member.
    EXPECT_EQ(42u, device.fence);
    // An edit of a batched mesh waits on that fence first.
    const auto waitedFence = [&](const BatchInstanceData& d) {
        // Earlier calls are dropped so that the list returned holds only the waits this mesh
        // causes.
        device.ClearCalls();
        static_cast<MeshRenderer*>(d.renderer)->GetCachedMesh()->WaitOnRenderThreadUse();
        return device.CallsNamed("WaitOnCPUFence");
    };
    for (const BatchInstanceData& d : run)
        EXPECT_EQ(std::vector<std::string>{ "WaitOnCPUFence(42)" }, waitedFence(d));
    // Static members share one mesh, so looking at the first is enough. The fence is 43 because
    // this batch inserts the next one after 42.
    const std::vector<BatchInstanceData> members = StaticRun(Repeat(Tri(4, 6), 2));
    EXPECT_EQ("S2", Render(members));
    EXPECT_EQ(std::vector<std::string>{ "WaitOnCPUFence(43)" }, waitedFence(members[0]));

    // The setting is looked at on each render: the same shapes gave "D2" while it was on.
    settings->m_EnableDynamicBatching = false;
    EXPECT_EQ("1 1", Render(DynamicRun(Repeat(Tri(4, 6), 2))));
}

// The profiler takes one GPU sample for each static batch, right after the batch's draw ("G" in
// the log), and none for a dynamic batch or a single draw.
BatchLogDevice* s_SampledDevice = nullptr;

TEST_F(MeshRendererBatchingTest, EachStaticBatchTakesAGPUSampleAfterItsDraw)
{
    ProfilerRecorder recorder;
    recorder.beginSample = [](ProfilerInformation*, const Object*) {};
    recorder.endSample = [](UInt64) {};
    // The callback captures nothing and finds the device through s_SampledDevice, so the pointer
    // has to be set before the profiler is made active and may be cleared only after the recorder
    // is gone.
    recorder.addGPUSample = [] { s_SampledDevice->Append("G"); };
    s_SampledDevice = &device;
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    std::vector<BatchInstanceData> run = StaticRun(Repeat(Tri(4, 6), 2));
    const std::vector<BatchInstanceData> second = StaticRun(Repeat(Tri(4, 6), 3));
    // The two halves use different combined meshes, so the joined run has to split where the mesh
    // changes, into batches of two and three.
    run.insert(run.end(), second.begin(), second.end());
    const std::string statics = Render(run);
    const std::string dynamic = Render(DynamicRun(Repeat(Tri(4, 6), 2)));
    SetProfilerActive(false);
    ClearProfilerRecorder();
    s_SampledDevice = nullptr;

    EXPECT_EQ("S2 G S3 G", statics);
    EXPECT_EQ("D2", dynamic);
}

TEST_F(MeshRendererBatchingTest, EmptyRunsDrawNothingAndRefusedBatchesFallBackToSingles)
{
    // Renderers without a mesh are passed over.
    std::vector<BatchInstanceData> run = { Instance(MakeRenderer(nullptr)), Instance(MakeRenderer(nullptr)) };
    EXPECT_EQ("", Render(run));
    // A sub-mesh without indices gives a run of no vertices and no indices: nothing is drawn.
    Mesh* empty = MakeMesh({ Tri(4, 6) });
    // Only the indices are removed; the mesh still has its four vertices.
    empty->SetIndices(nullptr, 0, 0, kTopologyTriangles);
    std::vector<BatchInstanceData> none = { Instance(MakeRenderer(empty)), Instance(MakeRenderer(empty)) };
    EXPECT_EQ("", Render(none));

    device.refuseAll = true;
    // Set on the current device before rendering. Each fallback draw must still see 0.25, so the
    // abandoned batch may not leave another scale behind.
    GetGfxDevice().SetInverseScale(0.25f);
    device.singleScales.clear();
    EXPECT_EQ("D- 1 1", Render(DynamicRun(Repeat(Tri(4, 6), 2), kUniformScaleTransform)));
    EXPECT_EQ("1 1", Render(StaticRun(Repeat(Tri(4, 6), 2))));
    // Two dynamic and two static fallbacks make four draws. Without this check an empty list would
    // let the loop pass without testing anything.
    ASSERT_EQ(4u, device.singleScales.size());
    for (float s : device.singleScales)
        EXPECT_FLOAT_EQ(0.25f, s);
}

TEST_F(MeshRendererBatchingTest, TheBatcherReachesTheMeshRendererEntry)
{
    // The services are global, so they are reset to empty ones at the end for the tests that
    // follow.
    InstallMeshRendererBatcherServices();
    const std::vector<BatchInstanceData> run = DynamicRun(Repeat(Tri(4, 6), 2));
    device.log.clear();
    {
        // The inner scope ends the batcher's life before the services are taken away.
        RendererBatcher batcher;
        for (const BatchInstanceData& d : run)
            batcher.Add(d.renderer, d.subsetIndex, &channels, d.xform, d.xformType);
        batcher.Flush();
    }
    SetRendererBatcherServices(RendererBatcherServices());
    EXPECT_EQ("D2", device.log);
}
