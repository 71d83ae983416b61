// Combining 1,000 quads (positions, normals, uvs) under their own transforms into one mesh, against a
// memcpy of the same vertex bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"

namespace
{
const size_t kQuadCount = 1000;

// Four shared corners and two triangles, both counter-clockwise seen from +z, which agrees with
// the normals. The caller owns the mesh and destroys it.
Mesh* MakeQuad()
{
    Mesh* m = CreateObjectFromCode<Mesh>();
    const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
    const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    const Vector2f uv[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1) };
    m->SetVertices(p, 4);
    m->SetNormals(n, 4);
    m->SetUv(0, uv, 4);
    const UInt32 idx[6] = { 0, 1, 3, 0, 3, 2 };
    m->SetIndices(idx, 6, 0, kTopologyTriangles);
    return m;
}

void BM_CombineMeshesOf1000Quads(benchmark::State& state)
{
    Mesh* quad = MakeQuad();
    Mesh* destination = CreateObjectFromCode<Mesh>();
    // All instances point at the same quad, so only the transforms differ.
    CombineInstances instances(kQuadCount);
    for (size_t i = 0; i < kQuadCount; ++i)
    {
        instances[i].mesh = quad;
        instances[i].transform.SetIdentity();
        // Writes the x translation in the last column. Instance i moves by i units, so the unit
        // quads lie edge to edge from x = 0 to x = 1000.
        instances[i].transform.Get(0, 3) = float(i);
    }
    for (auto _ : state)
    {
        CombineMeshes(instances, *destination, true, true);
        benchmark::ClobberMemory();
    }
    // Counts the source vertex bytes of 1,000 quads, the same figure as the memcpy benchmark, so
    // the rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quad->GetVertexData().GetDataSize() * kQuadCount));
    DestroySingleObject(destination);
    DestroySingleObject(quad);
}
BENCHMARK(BM_CombineMeshesOf1000Quads);

// Copies one quad's block at a time to offset i * bytes, keeping the 1,000 small pieces of the
// combine instead of one large copy. The destination holds exactly that many blocks.
void BM_MemcpyOf1000QuadsVertexBytes(benchmark::State& state)
{
    Mesh* quad = MakeQuad();
    const size_t bytes = quad->GetVertexData().GetDataSize();
    std::vector<UInt8> destination(bytes * kQuadCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kQuadCount; ++i)
            std::memcpy(destination.data() + i * bytes, quad->GetVertexData().GetDataPtr(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes * kQuadCount));
    DestroySingleObject(quad);
}
BENCHMARK(BM_MemcpyOf1000QuadsVertexBytes);
}  // namespace
