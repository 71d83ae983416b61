#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Stand-ins for renderers: the batcher only passes the pointers to the callbacks.
struct FakeRenderer
{
    int type;
    int renderMode;
    const char* name;
};
const FakeRenderer& Fake(const Renderer* r) { return *reinterpret_cast<const FakeRenderer*>(r); }
Renderer* AsRenderer(FakeRenderer& f) { return reinterpret_cast<Renderer*>(&f); }

std::vector<std::string> s_Events;

class RendererBatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        RendererBatcherServices services;
        services.getRendererType = [](const Renderer* r) { return Fake(r).type; };
        services.getParticleRenderMode = [](const Renderer* r) { return Fake(r).renderMode; };
        services.renderDirect = [](Renderer* r, int subset, const ShaderChannelBindings&) {
            s_Events.push_back(std::string("direct ") + Fake(r).name + " " + std::to_string(subset));
        };
        services.renderMeshBatch = [](const BatchInstanceData* e, size_t n, const ShaderChannelBindings&) {
            s_Events.push_back("mesh batch " + std::to_string(n) + " from " + Fake(e[0].renderer).name);
        };
        services.renderParticleBatch = [](const BatchInstanceData*, size_t n, const ShaderChannelBindings&) {
            s_Events.push_back("particle batch " + std::to_string(n));
        };
        SetRendererBatcherServices(services);
        positionBound.Bind(0, 1);
        colorOnly.Bind(2, 2);
    }
    void TearDown() override { SetRendererBatcherServices(RendererBatcherServices()); }

    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
    ShaderChannelBindings positionBound, colorOnly;
    Matrix4x4f xform;
};

TEST_F(RendererBatcherTest, TypesFlushBetweenThemEvenWithEqualChannels)
{
    FakeRenderer a{ 1, 0, "a" }, b{ 1, 0, "b" }, p{ 7, 0, "p" }, q{ 7, 1, "q" };
    RendererBatcher batcher;
    batcher.Add(AsRenderer(a), 0, &positionBound, xform, 0);
    batcher.Add(AsRenderer(b), 1, &positionBound, xform, 0);
    batcher.Add(AsRenderer(p), 0, &positionBound, xform, 0);
    batcher.Add(AsRenderer(q), 0, &positionBound, xform, 0);
    batcher.Flush();
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "mesh batch 2 from a", "particle batch 2" }));
}

TEST_F(RendererBatcherTest, SingleEntriesAndUnbatchableOnesDrawDirectly)
{
    FakeRenderer a{ 1, 0, "a" }, b{ 1, 0, "b" }, stretched{ 7, 4, "s" };
    RendererBatcher batcher;
    batcher.Add(AsRenderer(a), 2, &positionBound, xform, 0);
    batcher.Flush();
    batcher.Add(AsRenderer(b), 0, &colorOnly, xform, 0);          // no position input
    batcher.Add(AsRenderer(stretched), 0, &positionBound, xform, 0);  // render mode 4
    batcher.Flush();
    EXPECT_EQ(s_Events, (std::vector<std::string>{ "direct a 2", "direct b 0", "direct s 0" }));
    EXPECT_EQ(device.CallsNamed("SetWorldMatrix").size(), 3u);
    EXPECT_EQ(batcher.GetEntryCount(), 0u);
}
}
