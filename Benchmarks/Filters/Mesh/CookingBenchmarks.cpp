// The cooking stream and the cooking path of a mesh collider: 4 MB in 4-byte stores against
// std::vector, and a 64,800-triangle grid cooked, created and built into the Bullet scene's
// triangle-mesh shape against building that shape from the arrays directly.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cstdlib>
#include <vector>
#include "Platform/PhysX/NxMallocAllocator.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Platform/PhysX/NxScene.h"
#include "Platform/PhysX/NxTriangleMesh.h"
#include "Runtime/Filters/Mesh/MemoryStream.h"

namespace
{
const int kDwords = 1 << 20;  // 4 MB

void BM_MemoryStreamDwordStores(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Starts empty in each iteration, so the time includes growing the buffer to 4 MB as well
        // as the stores.
        MemoryStream stream;
        for (int i = 0; i < kDwords; ++i)
            stream.storeDword(NxU32(i));
        benchmark::DoNotOptimize(stream.GetData());
    }
}
BENCHMARK(BM_MemoryStreamDwordStores)->Unit(benchmark::kMillisecond);

void BM_VectorDwordPushBacks(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < kDwords; ++i)
        {
            const NxU32 v = NxU32(i);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
            // Appends the four bytes as one block. Nothing is reserved beforehand, so the vector
            // pays for its growth just as the stream does.
            bytes.insert(bytes.end(), p, p + 4);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_VectorDwordPushBacks)->Unit(benchmark::kMillisecond);

typedef NxMallocAllocator MallocAllocator;

// Drops the SDK's reports and prints, and answers a failed assertion with "continue", so the
// output stays limited to the benchmark's results.
class SilentOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// A 181 x 181 grid of points: 180 x 180 quads, 64,800 triangles.
struct Grid
{
    // 181 x 181 makes 32,761 points, so every index fits the 16-bit list. A side above 256 would
    // overflow it.
    static const int kSide = 181;
    std::vector<float> points;
    std::vector<NxU16> triangles16;
    std::vector<int> triangles32;
    Grid()
    {
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
            {
                points.push_back(float(x));
                // Gives the surface small bumps between 0 and 0.4: at x = 2, z = 1 the sum is 17,
                // the remainder 2 and the height 0.2.
                points.push_back(float((x * 7 + z * 3) % 5) * 0.1f);
                points.push_back(float(z));
            }
        for (int z = 0; z + 1 < kSide; ++z)
            for (int x = 0; x + 1 < kSide; ++x)
            {
                // a and b are neighbours in one row, c and d the points below them in the next.
                // The first quad has 0, 1, 181 and 182 and is split along a-d into (0, 181, 182)
                // and (0, 182, 1).
                const int a = z * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
                for (int i : { a, c, d, a, d, b })
                {
                    // Both lists hold the same triangles in the same order: 16-bit indices for
                    // cooking, 32-bit ones for Bullet.
                    triangles16.push_back(NxU16(i));
                    triangles32.push_back(i);
                }
            }
    }
};

void BM_CookCreateAndPlaceTriangleMesh(benchmark::State& state)
{
    // The SDK is handed pointers to the allocator and the output, so they must outlive it. The
    // grid is static so that repeated calls don't rebuild it.
    static MallocAllocator allocator;
    static SilentOutput output;
    static const Grid grid;
    // The factory is chosen before the SDK is created, so that the SDK comes from the Bullet kit.
    NxSetKitFactory(NxGetBulletKitFactory());
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
    NxSceneDesc sceneDesc;
    NxScene* scene = sdk->createScene(sceneDesc);
    NxTriangleMeshDesc desc;
    desc.numVertices = NxU32(grid.points.size() / 3);
    desc.numTriangles = NxU32(grid.triangles16.size() / 3);
    // A point is three floats, 12 bytes, and a triangle three 16-bit indices, 6 bytes. The stride
    // and the index flag have to change together with the index type.
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = grid.points.data();
    desc.triangles = grid.triangles16.data();
    desc.flags = NX_MF_16_BIT_INDICES;
    for (auto _ : state)
    {
        MemoryStream stream;
        NxCookTriangleMesh(desc, stream);
        // Reads back the cooked data just written to the same stream, which is new in each
        // iteration and so holds one mesh only.
        NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        NxActor* placed = scene->createActor(actor);
        benchmark::DoNotOptimize(placed);
        // The actor's shape refers to the mesh, so the actor is released first.
        scene->releaseActor(*placed);
        sdk->releaseTriangleMesh(*mesh);
    }
    sdk->release();
}
BENCHMARK(BM_CookCreateAndPlaceTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_BulletTriangleMeshShapeDirectly(benchmark::State& state)
{
    static const Grid grid;
    for (auto _ : state)
    {
        // Wraps the grid's arrays without copying them, so they must outlive the shape. The casts
        // only satisfy the constructor's non-const pointers, and the points fit because btScalar
        // is float in a single-precision build.
        btTriangleIndexVertexArray arrays(int(grid.triangles32.size() / 3), const_cast<int*>(grid.triangles32.data()),
                                          3 * sizeof(int), int(grid.points.size() / 3),
                                          const_cast<btScalar*>(grid.points.data()), 3 * sizeof(btScalar));
        // The constructor builds the bounding volume tree, so creating the shape is the work being
        // timed; true asks for quantized bounds.
        btBvhTriangleMeshShape shape(&arrays, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK(BM_BulletTriangleMeshShapeDirectly)->Unit(benchmark::kMillisecond);
}  // namespace
