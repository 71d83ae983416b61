// The fuzz target over the tile writer's blobs and their mutations: truncations, words set to
// extreme, NaN and infinite values across every header, section and record (under the
// sanitizer tree these catch any read outside the data).
#include <gtest/gtest.h>

#include <cstring>

#include "Tests/NavMesh/Fuzz/NavMeshFuzzTarget.h"
#include "Tests/NavMesh/NavMeshTestSupport.h"

namespace
{
std::vector<std::vector<unsigned char>> NavFuzzSeeds()
{
    NavTileDesc grid = NavQuadGridTile({"###", "#A#", "##."}, 1.0f, Vector3f(), 1u << 0);
    grid.boundsTree = true;
    grid.headerFlags = kNavMeshTileHeaderHasHeightMesh;
    grid.polys[0].detailVerts = {Vector3f(0.5f, 0.2f, 0.5f)};
    grid.polys[0].detailTris = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    NavTileOffMeshDesc link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(2.5f, 0, 2.5f);
    grid.offMeshLinks.push_back(link);
    NavTileDesc east = NavQuadGridTile({"##", "##"}, 1.5f, Vector3f(3, 0, 0), 1u << 4);
    east.x = 1;
    const NavMeshTileSetParams params = NavTileSetParams(3.0f, 4, 16);
    return {WriteNavTileSet(params, {{1u << 4, WriteNavTile(grid)}, {(1u << 4) | (1u << 4 << 0), WriteNavTile(east)}}),
            WriteNavTileSet(params, {{1u << 4, WriteNavTile(grid, true)}}, true)};
}
} // namespace

TEST(NavMeshFuzzTarget, MutatedBlobsStayInside)
{
    const uint32_t values[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00008000u, 0x00000007u, 0x7FC00000u, 0x7F800000u, 0x0000FFFFu};
    for (const std::vector<unsigned char>& seed : NavFuzzSeeds())
    {
        EXPECT_EQ(0, FuzzNavMeshSetData(seed.data(), seed.size()));
        for (size_t cut = 0; cut < seed.size(); cut += 7)
            FuzzNavMeshSetData(seed.data(), cut);
        for (size_t w = 0; w + 4 <= seed.size(); w += 2)
            for (uint32_t v : values)
            {
                std::vector<unsigned char> m = seed;
                std::memcpy(m.data() + w, &v, 4);
                FuzzNavMeshSetData(m.data(), m.size());
            }
    }
}
