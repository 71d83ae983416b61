// VornaScene::CullScene over 10,000 and 100,000 slots against a plain IntersectAABBPlaneBounds loop
// over the same boxes (about half inside the frustum), and UpdateAllRenderers of 10,000 queued
// renderers against a walk of a std::vector of the same pointers calling the same virtual.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/Intersection.h"

namespace SceneCullingBenchmarks
{

namespace
{
// Gives the scene something to point at. The boxes are passed to AddRendererSlot separately, so no
// transform or mesh stands behind these renderers.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(0) {}
    void Render(int, const ShaderChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// A frustum-like box of planes: |x| <= 50, |y| <= 50, 0 <= z <= 100.
CullingSetup MakeSetup()
{
    CullingSetup setup;
    // A point is inside when normal . point + distance >= 0. This plane gives x + 50 >= 0, so x >=
    // -50, and the next gives -x + 50 >= 0, so x <= 50.
    setup.planes[0] = Plane(1, 0, 0, 50);
    setup.planes[1] = Plane(-1, 0, 0, 50);
    setup.planes[2] = Plane(0, 1, 0, 50);
    setup.planes[3] = Plane(0, -1, 0, 50);
    setup.planes[4] = Plane(0, 0, 1, 0);
    setup.planes[5] = Plane(0, 0, -1, 100);
    setup.planeCount = 6;
    // All layer bits are set, so the mask rejects no renderer.
    setup.cullingMask = ~0u;
    return setup;
}

// For x, i = 1 gives 7919 % 200 - 100 = 19, inside, and i = 2 gives -62, outside. 7919 shares no
// factor with 200, so 200 indices in a row take each x once, and 101 of those values lie within
// -50 to 50.
AABB BoxAt(int i)
{
    // Deterministic spread over x in [-100, 100): about half inside.
    const float x = float((i * 7919) % 200) - 100.0f;
    const float z = float((i * 104729) % 100);
    return AABB(Vector3f(x, 0, z), Vector3f(0.5f, 0.5f, 0.5f));
}

// The context must point to an int that outlives the CullScene call. Returning true accepts the
// renderer, so the count covers whatever reaches this callback.
bool CountAccepted(void* context, const SceneRendererSlot&, const AABB&)
{
    ++*static_cast<int*>(context);
    return true;
}

void BM_CullScene(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Sized once and declared before the scene: the slots are given addresses of these elements,
    // which must not move and must outlive the scene.
    std::vector<BenchRenderer> renderers(static_cast<size_t>(count));
    VornaScene scene;
    for (int i = 0; i < count; ++i)
        scene.AddRendererSlot(&renderers[size_t(i)], 0, BoxAt(i));
    for (auto _ : state)
    {
        CullingSetup setup = MakeSetup();
        int accepted = 0;
        scene.CullScene(setup, &CountAccepted, &accepted, nullptr);
        // Inside the timed loop, so the reported time covers this step as well as the cull.
        scene.NotifyBecameInvisible();
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * count);
    CleanupLODGroupManager();
}
BENCHMARK(BM_CullScene)->Arg(10000)->Arg(100000);

void BM_PlainPlaneLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<AABB> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back(BoxAt(i));
    std::vector<int> visible;
    // Room for every index, so push_back never allocates while timed; clear keeps that room
    // between iterations.
    visible.reserve(size_t(count));
    const CullingSetup setup = MakeSetup();
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < count; ++i)
            if (IntersectAABBPlaneBounds(boxes[size_t(i)], setup.planes, setup.planeCount))
                visible.push_back(i);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainPlaneLoop)->Arg(10000)->Arg(100000);

// Renderers without a game object: the registration check runs and keeps them out of the scene.
class QueuedRenderer : public Renderer
{
public:
    QueuedRenderer() : Renderer(0, kMemBaseObject, kCreateObjectDefault) {}
    void Render(int, const ShaderChannelBindings&) override {}
    void UpdateLocalAABB() override {}
};

const int kQueued = 10000;

void BM_UpdateAllRenderers(benchmark::State& state)
{
    std::vector<QueuedRenderer*> renderers;
    for (int i = 0; i < kQueued; ++i)
        renderers.push_back(new QueuedRenderer());
    for (auto _ : state)
    {
        // Queued anew in each iteration and inside the timed part. BM_VectorWalk refills its
        // vector in the same place, so both measure filling plus walking.
        for (QueuedRenderer* r : renderers)
            r->SetRendererListMembership(true);
        UpdateAllRenderers();
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
    for (QueuedRenderer* r : renderers)
        delete r;
}
BENCHMARK(BM_UpdateAllRenderers);

void BM_VectorWalk(benchmark::State& state)
{
    std::vector<QueuedRenderer*> renderers;
    for (int i = 0; i < kQueued; ++i)
        renderers.push_back(new QueuedRenderer());
    std::vector<Renderer*> queue;
    queue.reserve(kQueued);
    for (auto _ : state)
    {
        for (QueuedRenderer* r : renderers)
            queue.push_back(r);
        // Walks from the back: with 10,000 entries the body sees 9,999 down to 0. The test comes
        // before the decrement takes effect, so an empty queue runs no pass despite the unsigned
        // index.
        for (size_t i = queue.size(); i-- > 0;)
            queue[i]->UpdateSceneRegistration();
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
    for (QueuedRenderer* r : renderers)
        delete r;
}
BENCHMARK(BM_VectorWalk);
}  // namespace
}  // namespace SceneCullingBenchmarks
