/*
 * Builds navigation mesh tiles and tile sets as byte vectors in either byte order. A description,
 * written by hand or made from text rows by NavQuadGridTile, goes to WriteNavTile, which first
 * gathers vertices, detail meshes and the bounds tree, because the header states their counts
 * before the sections follow. WriteNavTileSet then packs finished tiles behind a set header and
 * copies their bytes unchanged, so a tile's byte order is settled when the tile itself is written.
 * Values are emitted field by field through NavByteWriter, which keeps host byte order and struct
 * padding out of the result.
 */
#include "Tools/NavTileWriter/NavTileWriter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
class NavByteWriter
{
public:
    explicit NavByteWriter(bool bigEndian) : m_Big(bigEndian) {}
    void U8(uint8_t v) { m_Out.push_back(v); }
    void U16(uint16_t v)
    {
        if (m_Big)
            U8(uint8_t(v >> 8)), U8(uint8_t(v));
        else
            U8(uint8_t(v)), U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        // 0x11223344 comes out as 11 22 33 44 in big-endian order and as 44 33 22 11 otherwise.
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (m_Big ? 24 - 8 * i : 8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern, so a float gets the same byte ordering as an integer.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Vec(const Vector3f& v) { F32(v.x), F32(v.y), F32(v.z); }
    void Bytes(const std::vector<unsigned char>& b) { m_Out.insert(m_Out.end(), b.begin(), b.end()); }
    std::vector<unsigned char>& Out() { return m_Out; }

private:
    bool m_Big;
    std::vector<unsigned char> m_Out;
};

// A ground polygon's box in quantised units. It carries the polygon's index because subdivision
// reorders the items.
struct NavWriterBoundsItem
{
    uint16_t bmin[3], bmax[3];
    int index;
};

uint16_t NavWriterQuantise(float v, bool up)
{
    // Minimums round down and maximums round up, so the quantised box still encloses the real one.
    // The clamp comes before the cast because converting an out-of-range float to uint16_t is
    // undefined.
    const float q = up ? std::ceil(v) : std::floor(v);
    return uint16_t(std::min(65535.0f, std::max(0.0f, q)));
}

// Median split along the longest axis; inner nodes store minus their subtree size.
void NavWriterSubdivide(std::vector<NavWriterBoundsItem>& items, int imin, int imax, std::vector<NavMeshBoundsNode>& nodes)
{
    // Takes this node's slot before recursing, so a parent precedes its subtree. The slot is later
    // filled by index, since the recursion's push_back calls may move the vector's storage. The
    // range must hold at least one item, as an empty one would never reach the leaf case.
    const size_t at = nodes.size();
    nodes.push_back(NavMeshBoundsNode());
    NavMeshBoundsNode node = {};
    for (int a = 0; a < 3; ++a)
    {
        node.m_Min[a] = 0xFFFF;
        node.m_Max[a] = 0;
    }
    for (int i = imin; i < imax; ++i)
        for (int a = 0; a < 3; ++a)
        {
            node.m_Min[a] = std::min(node.m_Min[a], items[i].bmin[a]);
            node.m_Max[a] = std::max(node.m_Max[a], items[i].bmax[a]);
        }
    // A leaf stores its polygon index, zero or above, which tells it apart from the negative value
    // of an inner node.
    if (imax - imin == 1)
    {
        node.m_Index = items[imin].index;
        nodes[at] = node;
        return;
    }
    int axis = 0;
    // Starting at -1 lets even a box of zero extent choose an axis; ties keep the earlier one.
    int best = -1;
    for (int a = 0; a < 3; ++a)
        if (node.m_Max[a] - node.m_Min[a] > best)
        {
            best = node.m_Max[a] - node.m_Min[a];
            axis = a;
        }
    std::sort(items.begin() + imin, items.begin() + imax,
              [axis](const NavWriterBoundsItem& l, const NavWriterBoundsItem& r) { return l.bmin[axis] < r.bmin[axis]; });
    // With two or more items neither half is empty: five items split into two and three.
    const int isplit = imin + (imax - imin) / 2;
    NavWriterSubdivide(items, imin, isplit, nodes);
    NavWriterSubdivide(items, isplit, imax, nodes);
    // Both subtrees are complete here, so the difference counts this node and everything below it.
    // Three items give the stored sequence -5, leaf, -3, leaf, leaf, and adding the negated value
    // to a node's position skips its subtree.
    node.m_Index = -int(nodes.size() - at);
    nodes[at] = node;
}
} // namespace

NavTileDesc NavQuadGridTile(const std::vector<std::string>& rows, float cell, const Vector3f& origin, uint32_t borderSides)
{
    NavTileDesc desc;
    const int nz = int(rows.size());
    const int nx = nz ? int(rows[0].size()) : 0;
    // Polygons are numbered in a pass of their own because a cell looks up neighbours to its right
    // and in the next row before those are built. The width comes from the first row, so no later
    // row may be shorter.
    std::vector<int> polyAt(size_t(nx * nz), -1);
    int count = 0;
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
            if (rows[z][x] != '.')
                polyAt[size_t(z * nx + x)] = count++;
    // Shared grid vertices, (nx + 1) per row.
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x)
            desc.verts.push_back(Vector3f(origin.x + x * cell, origin.y, origin.z + z * cell));
    // With nx = 3 a row has 4 vertices, so (1, 2) maps to 9. Indices are 16 bits wide, which
    // limits the grid to 65536 vertices.
    const auto vertex = [nx](int x, int z) { return uint16_t(z * (nx + 1) + x); };
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            const char c = rows[z][x];
            if (c == '.')
                continue;
            NavTilePolyDesc poly;
            // Edge e runs from vertex e to the next one, giving the order -x, +z, +x, -z. The dx,
            // dz and side tables follow this order and must change with it.
            poly.verts = {vertex(x, z), vertex(x, z + 1), vertex(x + 1, z + 1), vertex(x + 1, z)};
            poly.area = c == 'A' ? 1 : (c == 'B' ? 2 : 0);
            poly.flags = c == 'A' ? 2 : (c == 'B' ? 4 : 1);
            const int dx[4] = {-1, 0, 1, 0};
            const int dz[4] = {0, 1, 0, -1};
            // These are also bit numbers in borderSides: a value of 5 sets bits 0 and 2 and opens
            // the +x and +z borders.
            const int side[4] = {4, 2, 0, 6};
            for (int e = 0; e < 4; ++e)
            {
                const int ox = x + dx[e], oz = z + dz[e];
                if (ox >= 0 && ox < nx && oz >= 0 && oz < nz)
                {
                    const int other = polyAt[size_t(oz * nx + ox)];
                    // Neighbours are stored one-based, so polygon 0 becomes 1 and 0 remains free
                    // to mean no neighbour.
                    poly.neighbours[e] = other >= 0 ? uint16_t(other + 1) : 0;
                }
                else if (borderSides & (1u << side[e]))
                    poly.neighbours[e] = uint16_t(kNavMeshExternalLink | side[e]);
            }
            desc.polys.push_back(poly);
        }
    return desc;
}

std::vector<unsigned char> WriteNavTile(const NavTileDesc& desc, bool bigEndian)
{
    // A copy, because the off-mesh end points are appended below while desc stays unchanged.
    std::vector<Vector3f> verts = desc.verts;
    const int groundCount = int(desc.polys.size());
    const int firstOffMesh = groundCount;
    // One quad and one off-mesh link with no extra links reserve 8 + 4 * 4 + 4 = 28 links.
    int linkCapacity = desc.extraLinks + 8;
    for (const NavTilePolyDesc& p : desc.polys)
        linkCapacity += 4 * int(p.verts.size());
    linkCapacity += 4 * int(desc.offMeshLinks.size());

    // Off-mesh link polygons follow the ground polygons, each with its two end vertices.
    struct OffMeshPoly
    {
        uint16_t v0, v1;
    };
    std::vector<OffMeshPoly> offPolys;
    for (const NavTileOffMeshDesc& l : desc.offMeshLinks)
    {
        // Both indices are taken before the end points are pushed: after 4 ground vertices the
        // first link gets 4 and 5.
        offPolys.push_back({uint16_t(verts.size()), uint16_t(verts.size() + 1)});
        verts.push_back(l.start);
        verts.push_back(l.end);
    }

    // The bounds include off-mesh end points, so those also shift bmin, the origin of the
    // quantised boxes.
    Vector3f bmin(FLT_MAX, FLT_MAX, FLT_MAX), bmax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const Vector3f& v : verts)
    {
        bmin = min(bmin, v);
        bmax = max(bmax, v);
    }
    if (verts.empty())
        bmin = bmax = Vector3f(0, 0, 0);

    std::vector<Vector3f> detailVerts;
    std::vector<uint8_t> detailTris;
    struct DetailMesh
    {
        uint32_t firstVert, firstTri;
        uint16_t vertCount, triCount;
    };
    std::vector<DetailMesh> meshes;
    for (const NavTilePolyDesc& p : desc.polys)
    {
        // detailTris holds four bytes per triangle, hence the division; triCount is set once the
        // triangles are in.
        DetailMesh m = {uint32_t(detailVerts.size()), uint32_t(detailTris.size() / 4), uint16_t(p.detailVerts.size()), 0};
        detailVerts.insert(detailVerts.end(), p.detailVerts.begin(), p.detailVerts.end());
        if (p.detailTris.empty())
        {
            // Without detail triangles the polygon becomes a fan around its first vertex: a quad
            // yields (0, 1, 2) and (0, 2, 3).
            for (size_t i = 2; i < p.verts.size(); ++i)
                detailTris.insert(detailTris.end(), {0, uint8_t(i - 1), uint8_t(i), 0});
        }
        else
            for (const std::vector<uint8_t>& t : p.detailTris)
                detailTris.insert(detailTris.end(), {t[0], t[1], t[2], 0});
        m.triCount = uint16_t(detailTris.size() / 4 - m.firstTri);
        meshes.push_back(m);
    }

    std::vector<NavMeshBoundsNode> nodes;
    // Only ground polygons enter the tree, and each needs at least one vertex to start its box.
    if (desc.boundsTree && groundCount > 0)
    {
        std::vector<NavWriterBoundsItem> items;
        for (int i = 0; i < groundCount; ++i)
        {
            const NavTilePolyDesc& p = desc.polys[size_t(i)];
            Vector3f lo = verts[p.verts[0]], hi = lo;
            for (uint16_t v : p.verts)
            {
                lo = min(lo, verts[v]);
                hi = max(hi, verts[v]);
            }
            NavWriterBoundsItem item;
            for (int a = 0; a < 3; ++a)
            {
                // Offsets from bmin are not negative, as the unsigned format requires. At a factor
                // of 10, an offset of 1.25 becomes 12 as a minimum and 13 as a maximum.
                item.bmin[a] = NavWriterQuantise((lo[a] - bmin[a]) * desc.quantFactor, false);
                item.bmax[a] = NavWriterQuantise((hi[a] - bmin[a]) * desc.quantFactor, true);
            }
            item.index = i;
            items.push_back(item);
        }
        NavWriterSubdivide(items, 0, groundCount, nodes);
    }

    NavByteWriter w(bigEndian);
    w.U32(kNavMeshTileMagic);
    w.U32(kNavMeshTileVersion);
    w.I32(desc.x);
    w.I32(desc.y);
    w.I32(desc.layer);
    w.U32(0);
    // Counts both polygon kinds: 3 ground polygons and 2 off-mesh links give 5, while the detail
    // mesh count and firstOffMesh are both 3.
    w.I32(groundCount + int(desc.offMeshLinks.size()));
    w.I32(int(verts.size()));
    w.I32(linkCapacity);
    w.I32(int(meshes.size()));
    w.I32(int(detailVerts.size()));
    w.I32(int(detailTris.size() / 4));
    w.I32(int(nodes.size()));
    w.I32(int(desc.offMeshLinks.size()));
    w.I32(firstOffMesh);
    w.U32(desc.headerFlags);
    w.F32(desc.agentHeight);
    w.F32(desc.agentRadius);
    w.F32(desc.agentClimb);
    w.Vec(bmin);
    w.Vec(bmax);
    w.F32(desc.quantFactor);
    for (const Vector3f& v : verts)
        w.Vec(v);
    for (const NavTilePolyDesc& p : desc.polys)
    {
        w.U32(kNavMeshNullLink);
        // Unused vertex slots are padded with zero to keep the record size fixed; the vertex count
        // byte written below tells how many are real.
        for (int i = 0; i < kNavMeshMaxVertsPerPoly; ++i)
            w.U16(i < int(p.verts.size()) ? p.verts[size_t(i)] : 0);
        for (int i = 0; i < kNavMeshMaxVertsPerPoly; ++i)
            w.U16(p.neighbours[i]);
        w.U32(p.flags);
        w.U8(uint8_t(p.verts.size()));
        w.U8(p.area);
        w.U8(0);
        w.U8(0);
    }
    for (size_t i = 0; i < desc.offMeshLinks.size(); ++i)
    {
        const NavTileOffMeshDesc& l = desc.offMeshLinks[i];
        w.U32(kNavMeshNullLink);
        // These six 16-bit values stand where a ground polygon has its vertex array, so the two
        // record sizes agree only while kNavMeshMaxVertsPerPoly is 6.
        w.U16(offPolys[i].v0);
        w.U16(offPolys[i].v1);
        w.U16(0);
        w.U16(0);
        w.U16(l.state);
        w.U16(l.linkType);
        for (int k = 0; k < kNavMeshMaxVertsPerPoly; ++k)
            w.U16(0);
        w.U32(l.flags);
        w.U8(2);
        // The polygon type sits above the low six bits, so an area must stay below 64 to leave it
        // intact.
        w.U8(uint8_t(l.area | (kNavMeshPolyTypeOffMeshLink << 6)));
        w.U8(0);
        w.U8(0);
    }
    // Links are built at insertion; their stored bytes are zero.
    for (int i = 0; i < linkCapacity * int(sizeof(NavMeshLink)); ++i)
        w.U8(0);
    for (const DetailMesh& m : meshes)
    {
        w.U32(m.firstVert);
        w.U32(m.firstTri);
        w.U16(m.vertCount);
        w.U16(m.triCount);
    }
    for (const Vector3f& v : detailVerts)
        w.Vec(v);
    // Byte indices are widened to 16 bits, so a stored triangle takes 8 bytes.
    for (uint8_t i : detailTris)
        w.U16(i);
    for (const NavMeshBoundsNode& n : nodes)
    {
        for (int a = 0; a < 3; ++a)
            w.U16(n.m_Min[a]);
        for (int a = 0; a < 3; ++a)
            w.U16(n.m_Max[a]);
        w.I32(n.m_Index);
    }
    for (size_t i = 0; i < desc.offMeshLinks.size(); ++i)
    {
        const NavTileOffMeshDesc& l = desc.offMeshLinks[i];
        w.Vec(l.start);
        w.Vec(l.end);
        w.F32(l.radius);
        w.F32(l.costOverride);
        // Relies on the link polygons having been written in this same order after the ground
        // polygons.
        w.U16(uint16_t(firstOffMesh + int(i)));
        w.U8(l.bidirectional ? kOffMeshLinkBidirectional : 0);
        w.U8(l.side);
        w.U32(l.userId);
    }
    // Out() returns an lvalue reference, so without the move the whole buffer would be copied.
    return std::move(w.Out());
}

std::vector<unsigned char> WriteNavTileSet(const NavMeshTileSetParams& params, const std::vector<NavSetTile>& tiles, bool bigEndian)
{
    NavByteWriter w(bigEndian);
    w.U32(kNavMeshSetMagic);
    w.U32(kNavMeshSetVersion);
    w.I32(int32_t(tiles.size()));
    for (int a = 0; a < 3; ++a)
        w.F32(params.m_Origin[a]);
    w.F32(params.m_TileWidth);
    w.F32(params.m_TileHeight);
    w.I32(params.m_MaxTiles);
    w.I32(params.m_MaxPolys);
    for (const NavSetTile& t : tiles)
    {
        // The reference and byte length precede each tile, so a reader can step over it without
        // parsing its contents.
        w.U32(t.ref);
        w.I32(int32_t(t.data.size()));
        w.Bytes(t.data);
    }
    return std::move(w.Out());
}

NavMeshTileSetParams NavTileSetParams(float size, int32_t maxTiles, int32_t maxPolys)
{
    // Value initialisation leaves the origin at zero.
    NavMeshTileSetParams p = {};
    p.m_TileWidth = size;
    p.m_TileHeight = size;
    p.m_MaxTiles = maxTiles;
    p.m_MaxPolys = maxPolys;
    return p;
}
