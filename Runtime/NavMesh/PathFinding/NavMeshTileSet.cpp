// Tile set: creation, checking and insertion of tiles, links (interior, border, layer and
// off-mesh), reference decoding, polygon lookups in one tile and off-mesh link state.
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/NavMesh/PathFinding/NavMeshGeometry.h"
#include "Runtime/NavMesh/PathFinding/NavMeshMemory.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileLayout.h"

namespace
{
// Smears the highest set bit of v - 1 into all lower bits, then adds one. For 5, 4 (100b) becomes
// 7 (111b) and the result is 8; 8 stays 8 because the decrement comes first. An input of 0 wraps
// to all ones and returns 0, which Create has to lift to 1.
uint32_t NavTileSetNextPow2(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Rounds down, and returns 0 for both 0 and 1, so it is exact only for powers of two such as the
// ones NavTileSetBitsFor passes in.
uint32_t NavTileSetLog2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// Bits of an index below maximum (0 for a maximum of 0 or 1).
uint32_t NavTileSetBitsFor(int32_t maximum)
{
    if (maximum <= 1)
        return 0;
    // A maximum of 100 rounds up to 128 and gives 7 bits, enough for the indices 0 to 99.
    return NavTileSetLog2(NavTileSetNextPow2(uint32_t(maximum)));
}

// The casts to unsigned make negative cells wrap in a defined way. The layer is left out on
// purpose of the key: all layers of one cell land in one bucket, and FindTilesAtCell relies on
// that to find them in a single walk.
uint32_t NavTileSetHashCell(int32_t x, int32_t y)
{
    return uint32_t(x) * 0x8DA6B343u - uint32_t(y) * 0x27E9C7BFu;
}

// n counts floats, not vectors, so callers multiply vertex counts by 3.
bool NavTileSetFinite(const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

const NavMeshStatus kNavTileInvalid = kNavMeshFailure | kNavMeshInvalidParam;

// Checks that every count, section and index of a tile stays inside its data, so that nothing
// later reads beyond it. The header's magic and version have been checked.
NavMeshStatus ValidateNavMeshTileData(const unsigned char* data, size_t size, uint32_t polyBits)
{
    const NavMeshTileHeader& h = *reinterpret_cast<const NavMeshTileHeader*>(data);
    NavMeshTileLayout layout;
    // The layout is worked out from the header's counts alone, so demanding an exact total refuses
    // both truncated data and trailing bytes. Every section offset used below depends on this
    // check having passed.
    if (!ComputeNavMeshTileLayout(h, layout) || layout.m_Total != size)
        return kNavTileInvalid;
    // The count may equal 1 << polyBits because the highest index is one less. Detail mesh i
    // describes polygon i, so there can't be more meshes than polygons.
    if (uint64_t(h.m_PolyCount) > (uint64_t(1) << polyBits) || h.m_DetailMeshCount > h.m_PolyCount)
        return kNavTileInvalid;
    // CollectTilePolys scales query boxes by the quantisation factor; a negative one would turn
    // the minimum and maximum round.
    if (!std::isfinite(h.m_AgentHeight) || !std::isfinite(h.m_AgentRadius) || !std::isfinite(h.m_AgentClimb) ||
        !NavTileSetFinite(h.m_BoundsMin, 3) || !NavTileSetFinite(h.m_BoundsMax, 3) ||
        !std::isfinite(h.m_BoundsQuantFactor) || h.m_BoundsQuantFactor < 0.0f)
        return kNavTileInvalid;
    if (!NavTileSetFinite(reinterpret_cast<const float*>(data + layout.m_Verts), size_t(h.m_VertCount) * 3) ||
        !NavTileSetFinite(reinterpret_cast<const float*>(data + layout.m_DetailVerts), size_t(h.m_DetailVertCount) * 3))
        return kNavTileInvalid;

    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(data + layout.m_Polys);
    for (int32_t i = 0; i < h.m_PolyCount; ++i)
    {
        const NavMeshPoly& p = polys[i];
        // Layer costs exist for areas 0-31 only.
        if (p.GetArea() >= kNavMeshLayerCount)
            return kNavTileInvalid;
        const int nv = p.m_VertCount;
        // An off-mesh polygon is just its two end points. Any other polygon needs at least one
        // triangle for the fan in ClosestPointOnPolyFan.
        if (p.IsOffMeshLink() ? nv != 2 : (nv < 3 || nv > kNavMeshMaxVertsPerPoly))
            return kNavTileInvalid;
        for (int j = 0; j < nv; ++j)
        {
            if (p.m_Verts[j] >= h.m_VertCount)
                return kNavTileInvalid;
            // A neighbour code of 0 means no neighbour, 1 to m_PolyCount names polygon code - 1 in
            // this tile, and the external bit marks a border edge with its side in the low bits.
            // Code 5 therefore leads to polygon 4, and a code equal to m_PolyCount is still legal.
            const uint16_t code = p.m_Neighbours[j];
            if (code & kNavMeshExternalLink)
            {
                if ((code & 0x7FFF) > 7)
                    return kNavTileInvalid;
            }
            else if (code > h.m_PolyCount)
                return kNavTileInvalid;
        }
    }

    const NavMeshDetailMesh* meshes = reinterpret_cast<const NavMeshDetailMesh*>(data + layout.m_DetailMeshes);
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(data + layout.m_DetailTris);
    for (int32_t i = 0; i < h.m_DetailMeshCount; ++i)
    {
        const NavMeshDetailMesh& m = meshes[i];
        // The sums are made in 64 bits so that a large first index plus a count can't wrap round
        // and pass.
        if (uint64_t(m.m_FirstVert) + m.m_VertCount > uint64_t(h.m_DetailVertCount) ||
            uint64_t(m.m_FirstTri) + m.m_TriCount > uint64_t(h.m_DetailTriCount))
            return kNavTileInvalid;
        const int nv = polys[i].m_VertCount;
        for (uint32_t t = 0; t < m.m_TriCount; ++t)
        {
            // Each triangle takes four values, of which the first three are corner indices.
            const uint16_t* tri = tris + (size_t(m.m_FirstTri) + t) * 4;
            // Corners below the polygon's vertex count name its own vertices, higher ones name
            // detail vertices from m_FirstVert on. With nv 4 and m_FirstVert 10, corner 6 is
            // detail vertex 12.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= nv && uint64_t(m.m_FirstVert) + (tri[k] - nv) >= uint64_t(h.m_DetailVertCount))
                    return kNavTileInvalid;
        }
    }

    const NavMeshBoundsNode* nodes = reinterpret_cast<const NavMeshBoundsNode*>(data + layout.m_BoundsNodes);
    for (int32_t i = 0; i < h.m_BoundsNodeCount; ++i)
    {
        // An index of zero or more is a leaf's polygon; a negative one is the number of nodes to
        // skip when the box misses. The skip may land exactly on the node count, which ends the
        // walk: node 3 with -5 is legal in a tree of 8 nodes but not in one of 7. Since a skip is
        // at least 1, the walk in CollectTilePolys always moves forward.
        const int64_t index = nodes[i].m_Index;
        if (index >= 0 ? index >= h.m_PolyCount : int64_t(i) - index > int64_t(h.m_BoundsNodeCount))
            return kNavTileInvalid;
    }

    const OffMeshLinkRecord* links = reinterpret_cast<const OffMeshLinkRecord*>(data + layout.m_OffMeshLinks);
    for (int32_t i = 0; i < h.m_OffMeshLinkCount; ++i)
    {
        const OffMeshLinkRecord& r = links[i];
        // The range test on m_Poly has to come before polys is indexed with it. A side of 0 to 7
        // puts the link's end in that neighbouring cell, and 0xFF keeps it in the tile's own cell.
        if (r.m_Poly >= h.m_PolyCount || !polys[r.m_Poly].IsOffMeshLink() || (r.m_Side > 7 && r.m_Side != 0xFF) ||
            !NavTileSetFinite(r.m_Start, 3) || !NavTileSetFinite(r.m_End, 3) || !std::isfinite(r.m_Radius) ||
            !std::isfinite(r.m_CostOverride))
            return kNavTileInvalid;
    }
    return kNavMeshSuccess;
}

// Unused links are chained through their own m_Next, so taking one just moves the head. The result
// is an index into m_Links, with kNavMeshNullLink for an empty chain.
uint32_t NavTileSetAllocLink(NavMeshTile* tile)
{
    if (tile->m_FreeLink == kNavMeshNullLink)
        return kNavMeshNullLink;
    const uint32_t link = tile->m_FreeLink;
    tile->m_FreeLink = tile->m_Links[link].m_Next;
    return link;
}

// Takes a link from the tile's free chain and prepends it to the polygon's chain; false when
// the chain is used up.
bool NavTileSetAddLink(NavMeshTile* tile, NavMeshPoly& poly, PolygonRef target, uint8_t edge, uint8_t side,
                       uint8_t portalMin, uint8_t portalMax)
{
    const uint32_t idx = NavTileSetAllocLink(tile);
    if (idx == kNavMeshNullLink)
        return false;
    NavMeshLink& link = tile->m_Links[idx];
    link.m_Ref = target;
    link.m_Edge = edge;
    link.m_Side = side;
    link.m_PortalMin = portalMin;
    link.m_PortalMax = portalMax;
    // Prepending means a polygon's chain reads newest first. m_FirstLink must already hold a valid
    // head or kNavMeshNullLink, which ConnectInteriorLinks sets before any link is added.
    link.m_Next = poly.m_FirstLink;
    poly.m_FirstLink = idx;
    return true;
}

// Slab of an edge seen from a border side: (coordinate along the border, y) of both ends.
void NavTileSetSlabEnds(const Vector3f& va, const Vector3f& vb, int side, float* bmin, float* bmax)
{
    // Odd (diagonal) sides keep these zeros. A slab of no width fails the overlap test for the
    // padding FindConnectingPolys uses, so diagonal neighbours get no border links.
    bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
    // Sides 0 and 4 face along x, so their border runs along z; sides 2 and 6 are the other way
    // round.
    if (side == 0 || side == 4)
    {
        // The ends are sorted along the border, so the slab doesn't depend on the direction in
        // which the polygon winds.
        const bool aFirst = va.z < vb.z;
        const Vector3f& lo = aFirst ? va : vb;
        const Vector3f& hi = aFirst ? vb : va;
        bmin[0] = lo.z; bmin[1] = lo.y;
        bmax[0] = hi.z; bmax[1] = hi.y;
    }
    else if (side == 2 || side == 6)
    {
        const bool aFirst = va.x < vb.x;
        const Vector3f& lo = aFirst ? va : vb;
        const Vector3f& hi = aFirst ? vb : va;
        bmin[0] = lo.x; bmin[1] = lo.y;
        bmax[0] = hi.x; bmax[1] = hi.y;
    }
}

// Gives the coordinate across the border, the one both edges must share to lie on the same border
// line. It complements NavTileSetSlabEnds, which gives the coordinate along it.
float NavTileSetSlabCoord(const Vector3f& v, int side)
{
    if (side == 0 || side == 4)
        return v.x;
    if (side == 2 || side == 6)
        return v.z;
    return 0.0f;
}

// Decides whether two border edges overlap along the border and are close enough in height to walk
// across. px trims the slabs at both ends and py is the climb height.
bool NavTileSetSlabsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    // The trimming keeps edges that merely touch at a corner apart. Slabs 0 to 1 and 0.99 to 2
    // with px 0.01 give lo 1.0 and hi 0.99, so they don't connect.
    const float lo = std::max(amin[0] + px, bmin[0] + px);
    const float hi = std::min(amax[0] - px, bmax[0] - px);
    // This has to precede the divisions below: a slab from 0 to 0 with px 0.01 gives lo 0.01 and
    // hi -0.01 and is turned away here.
    if (lo > hi)
        return false;
    // Each edge becomes a line, height = slope * position + offset, so that the height gap can be
    // taken at both ends of the shared stretch.
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float dmin = (bd * lo + bk) - (ad * lo + ak);
    const float dmax = (bd * hi + bk) - (ad * hi + ak);
    // Gaps of opposite sign mean that the edges cross in height somewhere in between, so they meet
    // whatever the size of the gaps at the ends.
    if (dmin * dmax < 0.0f)
        return true;
    // Comparing squares spares taking absolute values. With py 0.4 a gap of up to 0.8 at either
    // end is enough.
    const float thr = (py * 2.0f) * (py * 2.0f);
    return dmin * dmin <= thr || dmax * dmax <= thr;
}

// Portal limit in 0-255 for t clamped to [0, 1] (NaN counts as 0).
uint8_t NavTileSetPortalByte(float t)
{
    // Written as a negated comparison because every ordered comparison with NaN is false, which
    // sends NaN here too.
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return 255;
    // The fraction is cut off, so 0.5 becomes 127. Values of 1 or more have returned already, so
    // the product stays within a byte.
    return uint8_t(t * 255.0f);
}
} // namespace

// The object is built with placement new in memory from NavMeshAllocate, so it must be released
// through Destroy and not with delete. Create has to succeed before tiles can be inserted. Returns
// null when memory runs out.
NavMeshTileSet* NavMeshTileSet::Allocate()
{
    void* mem = NavMeshAllocate(sizeof(NavMeshTileSet));
    if (mem == nullptr)
        return nullptr;
    return new (mem) NavMeshTileSet();
}

// m_Tiles is assigned only after both allocations have succeeded, so a set whose Create failed
// still refuses InsertTile. A set that already has slots is refused, since its tiles would
// otherwise be lost.
NavMeshStatus NavMeshTileSet::Create(const NavMeshTileSetParams& params, int tileSlotCount)
{
    // The cell of a position divides by the tile size; the slot index must fit its bits.
    if (!NavTileSetFinite(params.m_Origin, 3) || !(params.m_TileWidth > 0.0f) || !(params.m_TileHeight > 0.0f) ||
        !std::isfinite(params.m_TileWidth) || !std::isfinite(params.m_TileHeight) || params.m_MaxTiles < 0 ||
        params.m_MaxPolys < 0 || tileSlotCount < 1 || m_Tiles != nullptr)
        return kNavTileInvalid;
    const uint32_t tileBits = NavTileSetBitsFor(params.m_MaxTiles);
    const uint32_t polyBits = NavTileSetBitsFor(params.m_MaxPolys);
    // A reference packs salt, slot and polygon index into 32 bits, and the salt gets what the
    // other two leave. 256 tiles take 8 bits and 4096 polygons 12, which leaves 12. The cap of 31
    // keeps the later shift 1u << m_SaltBits defined when both of the others need 0 bits.
    const int32_t saltBits = std::min<int32_t>(31, 32 - int32_t(tileBits) - int32_t(polyBits));
    // 4096 tiles and 4096 polygons would leave only 8 salt bits and are refused. The lower limit
    // of 10 also means that the polygon and slot fields together take at most 22 bits, so shifting
    // by them is defined.
    if (saltBits < 10 || uint64_t(tileSlotCount) > (uint64_t(1) << tileBits))
        return kNavTileInvalid;

    m_Params = params;
    std::memcpy(m_Origin, params.m_Origin, sizeof(m_Origin));
    m_TileWidth = params.m_TileWidth;
    m_TileHeight = params.m_TileHeight;
    // Aims at one bucket per four slots, as a power of two so that a mask can replace the modulo.
    // 100 slots give 25, rounded up to 32 buckets; fewer than 4 slots give 0, raised to 1.
    const uint32_t lookupSize = std::max<uint32_t>(1u, NavTileSetNextPow2(uint32_t(tileSlotCount / 4)));
    NavMeshTile* tiles = static_cast<NavMeshTile*>(NavMeshAllocate(sizeof(NavMeshTile) * size_t(tileSlotCount)));
    NavMeshTile** lookup = static_cast<NavMeshTile**>(NavMeshAllocate(sizeof(NavMeshTile*) * lookupSize));
    if (tiles == nullptr || lookup == nullptr)
    {
        NavMeshFree(tiles);
        NavMeshFree(lookup);
        return kNavMeshFailure | kNavMeshOutOfMemory;
    }
    // Zeroed slots have a null m_Header, which is how the rest of the class recognises a slot
    // without a tile.
    std::memset(tiles, 0, sizeof(NavMeshTile) * size_t(tileSlotCount));
    std::memset(lookup, 0, sizeof(NavMeshTile*) * lookupSize);
    m_Tiles = tiles;
    m_TileLookup = lookup;
    m_TileSlotCount = tileSlotCount;
    m_TileLookupSize = int32_t(lookupSize);
    m_TileLookupMask = int32_t(lookupSize - 1);
    m_NextFree = nullptr;
    // Filling the free list from the back makes slot 0 its head, so slots are handed out in
    // ascending order.
    for (int i = tileSlotCount - 1; i >= 0; --i)
    {
        // Starting at 1 keeps the reference of slot 0, polygon 0 different from 0, the value that
        // stands for no reference.
        m_Tiles[i].m_Salt = 1;
        m_Tiles[i].m_Next = m_NextFree;
        m_NextFree = &m_Tiles[i];
    }
    m_TileBits = tileBits;
    m_PolyBits = polyBits;
    m_SaltBits = uint32_t(saltBits);
    m_TileCount = 0;
    return kNavMeshSuccess;
}

// Reads a header followed by records, each a small head plus the tile's bytes, and gives every
// inserted tile its own copy. The caller keeps its buffer. A failure part way leaves the tiles
// inserted so far in the set, where Destroy will free them.
NavMeshStatus NavMeshTileSet::LoadFromSetData(const unsigned char* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshSetHeader))
        return kNavTileInvalid;
    NavMeshSetHeader header;
    // Copied out instead of cast because the buffer comes with no promise of alignment.
    std::memcpy(&header, data, sizeof(header));
    if (header.m_Magic != kNavMeshSetMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if (header.m_Version != kNavMeshSetVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    // An empty set succeeds without calling Create, so no slots are allocated; the lookups handle
    // a missing table by finding nothing.
    if (header.m_TileCount == 0)
    {
        m_TileCount = 0;
        return kNavMeshSuccess;
    }
    // Every record takes at least its 8-byte head.
    const size_t records = size - sizeof(header);
    // The count is bounded by the bytes present before Create allocates a slot per record, so a
    // damaged count can't ask for a huge allocation.
    if (header.m_TileCount < 0 || uint64_t(header.m_TileCount) > records / sizeof(NavMeshSetTileRecord))
        return kNavTileInvalid;
    NavMeshStatus status = Create(header.m_Params, header.m_TileCount);
    if (NavMeshStatusFailed(status))
        return status;

    size_t at = sizeof(header);
    for (int32_t i = 0; i < header.m_TileCount; ++i)
    {
        // The checks in this loop keep at from passing size, so the unsigned subtraction can't
        // wrap.
        if (size - at < sizeof(NavMeshSetTileRecord))
            return kNavTileInvalid;
        NavMeshSetTileRecord record;
        std::memcpy(&record, data + at, sizeof(record));
        at += sizeof(record);
        if (record.m_DataSize < 0 || uint64_t(record.m_DataSize) > size - at)
            return kNavTileInvalid;
        // A record without a reference or without data inserts nothing, but its bytes are still
        // stepped over below.
        if (record.m_TileRef != 0 && record.m_DataSize != 0)
        {
            // The tile needs memory of its own: it keeps pointers into the data, and linking
            // writes to its links, polygons and vertices.
            unsigned char* copy = static_cast<unsigned char*>(NavMeshAllocate(size_t(record.m_DataSize)));
            if (copy == nullptr)
                return kNavMeshFailure | kNavMeshOutOfMemory;
            std::memcpy(copy, data + at, size_t(record.m_DataSize));
            // Passing the stored reference puts the tile back into the same slot with the same
            // salt, so its polygons get the references they had when the set was written.
            status = InsertTile(copy, record.m_DataSize, kNavMeshTileFlagOwnsData, record.m_TileRef, nullptr);
            if (NavMeshStatusFailed(status))
            {
                // InsertTile takes ownership only when it succeeds, so after a failure the copy
                // still belongs to this function.
                NavMeshFree(copy);
                return status;
            }
        }
        at += size_t(record.m_DataSize);
    }
    return kNavMeshSuccess;
}

// Everything that can fail comes before the tile enters the lookup table, so a failed call leaves
// the set unchanged and the data with the caller. On success the tile points straight into data,
// which must outlive it; with kNavMeshTileFlagOwnsData set, Destroy frees it.
NavMeshStatus NavMeshTileSet::InsertTile(unsigned char* data, int dataSize, int flags, PolygonRef wantedRef, PolygonRef* outTileRef)
{
    // The size test must come before the header is read. The alignment test is there because the
    // sections are used in place as arrays of floats and integers.
    if (data == nullptr || dataSize < int(sizeof(NavMeshTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0 ||
        m_Tiles == nullptr)
        return kNavTileInvalid;
    NavMeshTileHeader* header = reinterpret_cast<NavMeshTileHeader*>(data);
    if (header->m_Magic != kNavMeshTileMagic)
        return kNavMeshFailure | kNavMeshWrongMagic;
    if (header->m_Version != kNavMeshTileVersion)
        return kNavMeshFailure | kNavMeshWrongVersion;
    const NavMeshStatus valid = ValidateNavMeshTileData(data, size_t(dataSize), m_PolyBits);
    if (NavMeshStatusFailed(valid))
        return valid;
    // Only one tile may hold a given cell and layer; a second one is refused, not swapped in.
    if (FindTile(header->m_X, header->m_Y, header->m_Layer) != nullptr)
        return kNavMeshFailure;

    NavMeshTile* tile = nullptr;
    if (wantedRef == 0)
    {
        if (m_NextFree == nullptr)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        tile = m_NextFree;
        m_NextFree = tile->m_Next;
        tile->m_Next = nullptr;
    }
    else
    {
        // The polygon bits of the reference are ignored. With 12 polygon bits and 8 tile bits,
        // 0x305007 names slot 5 with salt 3.
        const uint32_t slot = (wantedRef >> m_PolyBits) & ((1u << m_TileBits) - 1u);
        if (slot >= uint32_t(m_TileSlotCount))
            return kNavMeshFailure | kNavMeshOutOfMemory;
        NavMeshTile* target = &m_Tiles[slot];
        NavMeshTile* prev = nullptr;
        // The free list is singly linked, so the walk keeps the previous entry to be able to
        // unhook the slot. A slot that isn't on the list is in use, which is reported as out of
        // memory. Tiles loaded in slot order find theirs at the head.
        NavMeshTile* it = m_NextFree;
        while (it != nullptr && it != target)
        {
            prev = it;
            it = it->m_Next;
        }
        if (it != target)
            return kNavMeshFailure | kNavMeshOutOfMemory;
        if (prev == nullptr)
            m_NextFree = it->m_Next;
        else
            prev->m_Next = it->m_Next;
        tile = target;
        tile->m_Salt = (wantedRef >> (m_PolyBits + m_TileBits)) & ((1u << m_SaltBits) - 1u);
    }

    const uint32_t bucket = NavTileSetHashCell(header->m_X, header->m_Y) & uint32_t(m_TileLookupMask);
    // m_Next now links the bucket's chain instead of the free list, which is why the slot had to
    // be taken off that list first.
    tile->m_Next = m_TileLookup[bucket];
    m_TileLookup[bucket] = tile;

    NavMeshTileLayout layout = {};
    // The result needs no check because the validation above computed the same layout from the
    // same header.
    ComputeNavMeshTileLayout(*header, layout);
    tile->m_Verts = reinterpret_cast<Vector3f*>(data + layout.m_Verts);
    tile->m_Polys = reinterpret_cast<NavMeshPoly*>(data + layout.m_Polys);
    tile->m_Links = reinterpret_cast<NavMeshLink*>(data + layout.m_Links);
    tile->m_DetailMeshes = reinterpret_cast<NavMeshDetailMesh*>(data + layout.m_DetailMeshes);
    tile->m_DetailVerts = reinterpret_cast<Vector3f*>(data + layout.m_DetailVerts);
    tile->m_DetailTris = reinterpret_cast<uint16_t*>(data + layout.m_DetailTris);
    // A null pointer here makes CollectTilePolys test every polygon instead of walking the tree.
    tile->m_BoundsNodes = header->m_BoundsNodeCount != 0 ? reinterpret_cast<NavMeshBoundsNode*>(data + layout.m_BoundsNodes) : nullptr;
    tile->m_OffMeshLinks = reinterpret_cast<OffMeshLinkRecord*>(data + layout.m_OffMeshLinks);

    tile->m_FreeLink = header->m_LinkCapacity > 0 ? 0u : uint32_t(kNavMeshNullLink);
    // Chains all links as free, whatever the data held before: a capacity of 3 gives 0, 1, 2, then
    // the null link.
    for (int32_t i = 0; i < header->m_LinkCapacity; ++i)
        tile->m_Links[i].m_Next = i + 1 < header->m_LinkCapacity ? uint32_t(i + 1) : kNavMeshNullLink;

    tile->m_Flags = flags;
    // Must be set before the connecting steps, which read the header, and before FindTilesAtCell
    // can see this tile.
    tile->m_Header = header;
    tile->m_Data = data;
    tile->m_DataSize = dataSize;

    // A maximum below the minimum means that no tile has been recorded yet, so the first one sets
    // both ends of the range.
    if (m_MaxCellX < m_MinCellX)
    {
        m_MinCellX = m_MaxCellX = header->m_X;
        m_MinCellY = m_MaxCellY = header->m_Y;
    }
    else
    {
        m_MinCellX = std::min(m_MinCellX, header->m_X);
        m_MaxCellX = std::max(m_MaxCellX, header->m_X);
        m_MinCellY = std::min(m_MinCellY, header->m_Y);
        m_MaxCellY = std::max(m_MaxCellY, header->m_Y);
    }

    // This has to be the first linking step, because it resets the chain head of every polygon;
    // run later, it would drop the links the other steps had added.
    ConnectInteriorLinks(tile);
    ConnectOwnOffMeshLinks(tile);

    const NavMeshTile* found[kNavMeshMaxTilesPerCell];
    int n = FindTilesAtCell(header->m_X, header->m_Y, found, kNavMeshMaxTilesPerCell);
    for (int i = 0; i < n; ++i)
    {
        // The tile is already in the lookup table, so the search of its own cell finds it as well.
        if (found[i] == tile)
            continue;
        NavMeshTile* other = TileAt(found[i]);
        // A link leads one way and is stored in the tile it starts from, so each pair of tiles is
        // connected in both directions. The side -1 stands for another layer of the same cell.
        ConnectBorderLinks(tile, other, -1);
        ConnectBorderLinks(other, tile, -1);
        ConnectIncomingOffMeshLinks(tile, other, -1);
        ConnectIncomingOffMeshLinks(other, tile, -1);
    }

    // Sides run round the cell in eight steps starting at +x, so even sides are edge neighbours
    // and odd ones diagonal neighbours.
    static const int kNeighbourDX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kNeighbourDY[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (int s = 0; s < 8; ++s)
    {
        // Wrapping arithmetic: stored cells may lie at the ends of int's range.
        const int32_t nx = int32_t(uint32_t(header->m_X) + uint32_t(kNeighbourDX[s]));
        const int32_t ny = int32_t(uint32_t(header->m_Y) + uint32_t(kNeighbourDY[s]));
        // The same border seen from the other tile lies half a turn away: side 6 becomes 2.
        const int o = (s + 4) & 7;
        n = FindTilesAtCell(nx, ny, found, kNavMeshMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
        {
            if (found[i] == tile)
                continue;
            NavMeshTile* other = TileAt(found[i]);
            ConnectBorderLinks(tile, other, s);
            ConnectBorderLinks(other, tile, o);
            ConnectIncomingOffMeshLinks(tile, other, s);
            ConnectIncomingOffMeshLinks(other, tile, o);
        }
    }

    if (outTileRef != nullptr)
        *outTileRef = GetTileRefBase(tile);
    ++m_TileCount;
    return kNavMeshSuccess;
}

// Frees the tile data before the slot array, since the data pointers live in the slots. Data
// without the owning flag is left to whoever supplied it. The object releases itself as well, so
// no pointer to the set, its tiles or its polygons may be used afterwards.
void NavMeshTileSet::Destroy()
{
    for (int i = 0; i < m_TileSlotCount; ++i)
        if (m_Tiles[i].m_Header != nullptr && (m_Tiles[i].m_Flags & kNavMeshTileFlagOwnsData))
            NavMeshFree(m_Tiles[i].m_Data);
    NavMeshFree(m_TileLookup);
    NavMeshFree(m_Tiles);
    this->~NavMeshTileSet();
    NavMeshFree(this);
}

// Different cells can share a bucket, so the coordinates are compared again for each entry of the
// chain.
const NavMeshTile* NavMeshTileSet::FindTile(int x, int y, int layer) const
{
    if (m_TileLookup == nullptr)
        return nullptr;
    for (const NavMeshTile* t = m_TileLookup[NavTileSetHashCell(x, y) & uint32_t(m_TileLookupMask)]; t != nullptr; t = t->m_Next)
        if (t->m_Header != nullptr && t->m_Header->m_X == x && t->m_Header->m_Y == y && t->m_Header->m_Layer == layer)
            return t;
    return nullptr;
}

// Writes at most maxTiles entries and silently passes over further ones, so the result never
// exceeds maxTiles. The most recently inserted tiles come first because buckets are prepended to.
int NavMeshTileSet::FindTilesAtCell(int x, int y, const NavMeshTile** out, int maxTiles) const
{
    if (m_TileLookup == nullptr)
        return 0;
    int n = 0;
    for (const NavMeshTile* t = m_TileLookup[NavTileSetHashCell(x, y) & uint32_t(m_TileLookupMask)]; t != nullptr; t = t->m_Next)
        if (t->m_Header != nullptr && t->m_Header->m_X == x && t->m_Header->m_Y == y && n < maxTiles)
            out[n++] = t;
    return n;
}

void NavMeshTileSet::WorldToTileCell(const Vector3f& position, int& x, int& y) const
{
    // Saturated so that far or non-finite positions give the outermost cells, not overflow.
    const auto toCell = [](double v) -> int {
        const double f = std::floor(v);
        // Only NaN differs from itself; it gets cell 0, since it has no direction in which to
        // saturate.
        if (!(f == f))
            return 0;
        if (f >= 2147483647.0)
            return 2147483647;
        // The smallest int is written as a subtraction because 2147483648 alone doesn't fit an int
        // literal.
        if (f <= -2147483648.0)
            return -2147483647 - 1;
        return int(f);
    };
    // Floor, not truncation, keeps cells equally wide on both sides of the origin: with origin 0
    // and width 10, x = -0.5 belongs to cell -1. The cell's y comes from the world's z.
    x = toCell((double(position.x) - m_Origin[0]) / m_TileWidth);
    y = toCell((double(position.z) - m_Origin[2]) / m_TileHeight);
}

// Nothing is masked, so a value too large for its field would spill into the next one. With 12
// polygon bits and 8 tile bits, salt 3, slot 5 and polygon 7 give 0x305007.
PolygonRef NavMeshTileSet::EncodePolyRef(uint32_t salt, uint32_t slot, uint32_t poly) const
{
    return (salt << (m_PolyBits + m_TileBits)) | (slot << m_PolyBits) | poly;
}

// Neither the salt nor the ranges are compared, so this is only for references already known to be
// valid; a stale one would yield whatever the slot holds now.
void NavMeshTileSet::DecodePolyRefUnchecked(PolygonRef ref, const NavMeshTile** tile, const NavMeshPoly** poly) const
{
    const NavMeshTile* t = &m_Tiles[(ref >> m_PolyBits) & ((1u << m_TileBits) - 1u)];
    *tile = t;
    *poly = &t->m_Polys[ref & GetPolyIndexMask()];
}

bool NavMeshTileSet::IsPolyRefValid(PolygonRef ref) const
{
    const NavMeshTile* t;
    const NavMeshPoly* p;
    return !NavMeshStatusFailed(DecodePolyRef(ref, &t, &p));
}

// Leaves the polygon field at 0 so that callers can OR an index into it. The slot comes from
// pointer subtraction, so the tile must be an element of m_Tiles.
PolygonRef NavMeshTileSet::GetTileRefBase(const NavMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    return EncodePolyRef(tile->m_Salt, uint32_t(tile - m_Tiles), 0);
}

void NavMeshTileSet::ConnectInteriorLinks(NavMeshTile* tile)
{
    const PolygonRef base = GetTileRefBase(tile);
    for (int32_t i = 0; i < tile->m_Header->m_PolyCount; ++i)
    {
        NavMeshPoly& poly = tile->m_Polys[i];
        // Done before the off-mesh test, because off-mesh polygons also need an empty chain for
        // the later steps to prepend to.
        poly.m_FirstLink = kNavMeshNullLink;
        if (poly.IsOffMeshLink())
            continue;
        // Counting down makes up for the prepending: the finished chain lists the edges in
        // ascending order.
        for (int j = poly.m_VertCount - 1; j >= 0; --j)
        {
            const uint16_t code = poly.m_Neighbours[j];
            if (code == 0 || (code & kNavMeshExternalLink))
                continue;
            // Side 0xFF marks a link that crosses no tile border. If the link pool is used up, the
            // edge just stays unconnected.
            NavTileSetAddLink(tile, poly, base | PolygonRef(code - 1), uint8_t(j), 0xFF, 0, 0);
        }
    }
}

void NavMeshTileSet::ConnectOwnOffMeshLinks(NavMeshTile* tile)
{
    const PolygonRef base = GetTileRefBase(tile);
    for (int32_t i = 0; i < tile->m_Header->m_OffMeshLinkCount; ++i)
    {
        const OffMeshLinkRecord& record = tile->m_OffMeshLinks[i];
        NavMeshPoly& linkPoly = tile->m_Polys[record.m_Poly];
        // The search box reaches one radius sideways and one climb height up and down.
        const Vector3f extents(record.m_Radius, tile->m_Header->m_AgentClimb, record.m_Radius);
        for (int j = 0; j < 2; ++j)
        {
            // An end in a neighbouring cell is attached by ConnectIncomingOffMeshLinks once both
            // tiles are present.
            if (j == 1 && record.m_Side != 0xFF)
                continue;
            const Vector3f end(j == 0 ? record.m_Start : record.m_End);
            Vector3f nearest;
            const PolygonRef ref = NearestPolyInTile(tile, end, extents, &nearest);
            if (ref == 0)
                continue;
            // The box is square, so its corners lie outside the radius: with radius 1, an offset
            // of 0.9 on both axes gives 1.62 and is refused.
            if (SqrDistance2D(nearest, end) > record.m_Radius * record.m_Radius)
                continue;
            // Moves the polygon's vertex onto the mesh, so GetOffMeshLinkEnds returns the snapped
            // point. The record keeps the original position for further searches.
            tile->m_Verts[linkPoly.m_Verts[j]] = nearest;
            NavTileSetAddLink(tile, linkPoly, ref, uint8_t(j), 0xFF, 0, 0);
            // The start polygon always gets a link into the connection, the end polygon only if it
            // can be travelled both ways. Edge 0xFF says that this link leaves through no edge of
            // the ground polygon.
            if (j == 0 || (record.m_Flags & kOffMeshLinkBidirectional))
                NavTileSetAddLink(tile, tile->m_Polys[ref & GetPolyIndexMask()], base | record.m_Poly, 0xFF, 0xFF, 0, 0);
        }
    }
}

// The side is given as seen from the target tile. For each match it stores a reference and two
// floats, the shared stretch in world units along the border, so ranges needs room for twice
// maxCount values.
int NavMeshTileSet::FindConnectingPolys(const Vector3f& va, const Vector3f& vb, const NavMeshTile* target, int side,
                                        PolygonRef* refs, float* ranges, int maxCount) const
{
    float amin[2], amax[2];
    NavTileSetSlabEnds(va, vb, side, amin, amax);
    const float apos = NavTileSetSlabCoord(va, side);
    const uint16_t wanted = uint16_t(kNavMeshExternalLink | side);
    const PolygonRef base = GetTileRefBase(target);
    int n = 0;
    for (int32_t i = 0; i < target->m_Header->m_PolyCount; ++i)
    {
        const NavMeshPoly& poly = target->m_Polys[i];
        const int nv = poly.m_VertCount;
        for (int j = 0; j < nv; ++j)
        {
            if (poly.m_Neighbours[j] != wanted)
                continue;
            const Vector3f& vc = target->m_Verts[poly.m_Verts[j]];
            const Vector3f& vd = target->m_Verts[poly.m_Verts[(j + 1) % nv]];
            // Edges more than 0.01 apart across the border don't lie on the same line.
            if (Abs(apos - NavTileSetSlabCoord(vc, side)) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            NavTileSetSlabEnds(vc, vd, side, bmin, bmax);
            if (!NavTileSetSlabsOverlap(amin, amax, bmin, bmax, 0.01f, target->m_Header->m_AgentClimb))
                continue;
            if (n < maxCount)
            {
                // The stored stretch is the untrimmed overlap: edges from 0 to 4 and from 3 to 8
                // share 3 to 4.
                ranges[n * 2 + 0] = std::max(amin[0], bmin[0]);
                ranges[n * 2 + 1] = std::min(amax[0], bmax[0]);
                refs[n] = base | PolygonRef(i);
                ++n;
            }
            // One matching edge is enough for a polygon, so it can't appear twice in the results.
            break;
        }
    }
    return n;
}

// Links only from tile to target; InsertTile makes a second call for the way back. A side of -1
// accepts border edges of every side.
void NavMeshTileSet::ConnectBorderLinks(NavMeshTile* tile, NavMeshTile* target, int side)
{
    for (int32_t i = 0; i < tile->m_Header->m_PolyCount; ++i)
    {
        NavMeshPoly& poly = tile->m_Polys[i];
        const int nv = poly.m_VertCount;
        for (int j = 0; j < nv; ++j)
        {
            const uint16_t code = poly.m_Neighbours[j];
            if (!(code & kNavMeshExternalLink))
                continue;
            const int d = code & 0xFF;
            if (side != -1 && d != side)
                continue;
            const Vector3f& va = tile->m_Verts[poly.m_Verts[j]];
            const Vector3f& vb = tile->m_Verts[poly.m_Verts[(j + 1) % nv]];
            // An edge connects to at most 4 polygons of one target tile; ranges holds two values
            // for each.
            PolygonRef refs[4];
            float ranges[8];
            const int n = FindConnectingPolys(va, vb, target, (d + 4) & 7, refs, ranges, 4);
            for (int k = 0; k < n; ++k)
            {
                uint8_t portalMin = 0, portalMax = 0;
                bool computed = false;
                float tmin = 0.0f, tmax = 0.0f;
                if (d == 0 || d == 4)
                {
                    // A degenerate edge (no extent along the border) is covered whole.
                    if (vb.z != va.z)
                    {
                        // Turns world positions into fractions of the edge from va to vb. For an
                        // edge from z 0 to 4 and a shared stretch from 3 to 4 this gives 0.75 and
                        // 1, stored as 191 and 255.
                        tmin = (ranges[k * 2 + 0] - va.z) / (vb.z - va.z);
                        tmax = (ranges[k * 2 + 1] - va.z) / (vb.z - va.z);
                    }
                    else
                        tmax = 1.0f;
                    computed = true;
                }
                else if (d == 2 || d == 6)
                {
                    if (vb.x != va.x)
                    {
                        tmin = (ranges[k * 2 + 0] - va.x) / (vb.x - va.x);
                        tmax = (ranges[k * 2 + 1] - va.x) / (vb.x - va.x);
                    }
                    else
                        tmax = 1.0f;
                    computed = true;
                }
                if (computed)
                {
                    // An edge that runs towards smaller coordinates gives the fractions in
                    // reverse: from z 4 to 0, the stretch 3 to 4 yields 0.25 and 0, which are
                    // swapped to 0 and 0.25.
                    if (tmin > tmax)
                        std::swap(tmin, tmax);
                    portalMin = NavTileSetPortalByte(tmin);
                    portalMax = NavTileSetPortalByte(tmax);
                }
                NavTileSetAddLink(tile, poly, refs[k], uint8_t(j), uint8_t(d), portalMin, portalMax);
            }
        }
    }
}

// Attaches the far ends of target's off-mesh links that land in tile. The side leads from tile to
// target, whereas a record stores the direction from its own tile to the end, hence the opposite
// side: 2 looks for records with 6, and -1 for those with 0xFF.
void NavMeshTileSet::ConnectIncomingOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side)
{
    const uint8_t opposite = side == -1 ? uint8_t(0xFF) : uint8_t((side - 4) & 7);
    const PolygonRef targetBase = GetTileRefBase(target);
    for (int32_t i = 0; i < target->m_Header->m_OffMeshLinkCount; ++i)
    {
        const OffMeshLinkRecord& record = target->m_OffMeshLinks[i];
        if (record.m_Side != opposite)
            continue;
        NavMeshPoly& linkPoly = target->m_Polys[record.m_Poly];
        const Vector3f extents(record.m_Radius, target->m_Header->m_AgentClimb, record.m_Radius);
        const Vector3f end(record.m_End);
        Vector3f nearest;
        const PolygonRef ref = NearestPolyInTile(tile, end, extents, &nearest);
        if (ref == 0)
            continue;
        if (SqrDistance2D(nearest, end) > record.m_Radius * record.m_Radius)
            continue;
        // The link polygon belongs to target, so its vertex and its link are changed there; the
        // way back below takes a link from tile's pool instead.
        target->m_Verts[linkPoly.m_Verts[1]] = nearest;
        NavTileSetAddLink(target, linkPoly, ref, 1, opposite, 0, 0);
        if (record.m_Flags & kOffMeshLinkBidirectional)
            NavTileSetAddLink(tile, tile->m_Polys[ref & GetPolyIndexMask()], targetBase | record.m_Poly, 0xFF,
                              uint8_t(side), 0, 0);
    }
}

// Returns the polygons whose boxes touch the query box, through the bounds tree if the tile has
// one and by testing each polygon otherwise. Results beyond maxCount are dropped without notice.
int NavMeshTileSet::CollectTilePolys(const NavMeshTile* tile, const Vector3f& boxMin, const Vector3f& boxMax, PolygonRef* out, int maxCount,
                                     const NavMeshQueryFilter* filter) const
{
    const NavMeshTileHeader& h = *tile->m_Header;
    const PolygonRef base = GetTileRefBase(tile);
    int n = 0;
    if (tile->m_BoundsNodes != nullptr)
    {
        // Clamping below would pull a box that misses the tile onto its border polygons.
        for (int a = 0; a < 3; ++a)
            if (!(boxMin[a] <= h.m_BoundsMax[a] && boxMax[a] >= h.m_BoundsMin[a]))
                return 0;
        uint16_t qmin[3], qmax[3];
        for (int a = 0; a < 3; ++a)
        {
            const float lo = Clamp(boxMin[a], h.m_BoundsMin[a], h.m_BoundsMax[a]) - h.m_BoundsMin[a];
            const float hi = Clamp(boxMax[a], h.m_BoundsMin[a], h.m_BoundsMax[a]) - h.m_BoundsMin[a];
            // The minimum is rounded down to an even value and the maximum up to an odd one, so
            // quantising can't lose a polygon at the edge of the box. With factor 10, an offset of
            // 0.53 becomes 4 and one of 1.27 becomes 13.
            qmin[a] = uint16_t(TruncateToIntSaturated(lo * h.m_BoundsQuantFactor) & 0xFFFE);
            qmax[a] = uint16_t(TruncateToIntSaturated(hi * h.m_BoundsQuantFactor + 1.0f) | 1);
        }
        int i = 0;
        while (i < h.m_BoundsNodeCount)
        {
            const NavMeshBoundsNode& node = tile->m_BoundsNodes[i];
            const bool overlap = node.m_Min[0] <= qmax[0] && node.m_Max[0] >= qmin[0] && node.m_Min[1] <= qmax[1] &&
                                 node.m_Max[1] >= qmin[1] && node.m_Min[2] <= qmax[2] && node.m_Max[2] >= qmin[2];
            const bool leaf = node.m_Index >= 0;
            if (leaf && overlap && n < maxCount)
            {
                const PolygonRef ref = base | PolygonRef(node.m_Index);
                if (filter == nullptr || filter->PassFilter(ref, tile, &tile->m_Polys[node.m_Index]))
                    out[n++] = ref;
            }
            // Nodes are stored parent first, so the next node is the first child after a hit or
            // the next subtree after a leaf. A missed inner node skips its whole subtree: -4 at
            // node 2 continues at node 6.
            if (overlap || leaf)
                ++i;
            else
                i += -node.m_Index;
        }
        return n;
    }
    for (int32_t i = 0; i < h.m_PolyCount; ++i)
    {
        const NavMeshPoly& poly = tile->m_Polys[i];
        if (poly.IsOffMeshLink() || (filter != nullptr && !filter->PassFlags(poly.m_Flags)))
            continue;
        // Without a tree there are no stored boxes, so each one is built from the polygon's
        // vertices.
        Vector3f lo = tile->m_Verts[poly.m_Verts[0]];
        Vector3f hi = lo;
        for (int j = 1; j < poly.m_VertCount; ++j)
        {
            MinPerAxis(lo, tile->m_Verts[poly.m_Verts[j]]);
            MaxPerAxis(hi, tile->m_Verts[poly.m_Verts[j]]);
        }
        const bool overlap = lo.x <= boxMax.x && hi.x >= boxMin.x && lo.y <= boxMax.y && hi.y >= boxMin.y &&
                             lo.z <= boxMax.z && hi.z >= boxMin.z;
        if (overlap && n < maxCount)
            out[n++] = base | PolygonRef(i);
    }
    return n;
}

// Considers at most 128 candidates from the box and measures from the centre to each surface.
// Returns 0 when there are none, and then leaves outPoint untouched, so callers must test the
// reference before reading the point.
PolygonRef NavMeshTileSet::NearestPolyInTile(const NavMeshTile* tile, const Vector3f& centre, const Vector3f& extents, Vector3f* outPoint) const
{
    PolygonRef polys[128];
    const int n = CollectTilePolys(tile, centre - extents, centre + extents, polys, 128);
    PolygonRef best = 0;
    float bestDist = FLT_MAX;
    for (int i = 0; i < n; ++i)
    {
        const Vector3f p = ClosestPointOnPolyFan(tile, int(polys[i] & GetPolyIndexMask()), centre);
        const float d = SqrDistance3D(centre, p);
        // The strict comparison keeps the first of several equally near polygons.
        if (d < bestDist)
        {
            bestDist = d;
            best = polys[i];
            if (outPoint != nullptr)
                *outPoint = p;
        }
    }
    return best;
}

Vector3f NavMeshTileSet::ClosestPointOnPolyFan(const NavMeshTile* tile, int polyIndex, const Vector3f& position) const
{
    const NavMeshPoly& poly = tile->m_Polys[polyIndex];
    Vector3f best(FLT_MAX, FLT_MAX, FLT_MAX);
    float bestDist = FLT_MAX;
    // Splits the polygon into triangles that share vertex 0, so a quad gives 0-1-2 and 0-2-3. An
    // off-mesh polygon has no triangle and returns the FLT_MAX point, whose squared distance
    // overflows to infinity and so never wins in NearestPolyInTile.
    for (int i = 1; i + 1 < poly.m_VertCount; ++i)
    {
        const Vector3f p = ClosestPointOnTriangle(position, tile->m_Verts[poly.m_Verts[0]], tile->m_Verts[poly.m_Verts[i]],
                                                  tile->m_Verts[poly.m_Verts[i + 1]]);
        const float d = SqrDistance3D(position, p);
        if (d < bestDist)
        {
            bestDist = d;
            best = p;
        }
    }
    return best;
}

// The buffer must hold kNavMeshMaxVertsPerPoly points to fit any polygon that passed the tile
// checks.
int NavMeshTileSet::CopyPolyVertices(const NavMeshTile* tile, const NavMeshPoly* poly, Vector3f* out) const
{
    for (int i = 0; i < poly->m_VertCount; ++i)
        out[i] = tile->m_Verts[poly->m_Verts[i]];
    return poly->m_VertCount;
}

// Hands out writable pointers, so const methods cast the set to reach it and then only read. On
// failure both outputs stay untouched.
bool NavMeshTileSet::DecodeOffMeshPoly(PolygonRef ref, NavMeshTile** tile, NavMeshPoly** poly)
{
    const NavMeshTile* t;
    const NavMeshPoly* p;
    // p is set only if decoding succeeded, so the order of the two tests matters.
    if (NavMeshStatusFailed(DecodePolyRef(ref, &t, &p)) || !p->IsOffMeshLink())
        return false;
    *tile = const_cast<NavMeshTile*>(t);
    *poly = const_cast<NavMeshPoly*>(p);
    return true;
}

void NavMeshTileSet::AdvanceChangeCounter()
{
    // Skips 0 when the counter wraps, so it never reads 0 after a change.
    if (++m_ChangeCounter == 0)
        m_ChangeCounter = 1;
}

// Gives the two ends in the order of travel, judged by the polygon the path comes from.
NavMeshStatus NavMeshTileSet::GetOffMeshLinkEnds(PolygonRef previousRef, PolygonRef ref, Vector3f& start, Vector3f& end) const
{
    NavMeshTile* tile;
    NavMeshPoly* poly;
    if (!const_cast<NavMeshTileSet*>(this)->DecodeOffMeshPoly(ref, &tile, &poly))
        return kNavMeshFailure;
    int first = 0, second = 1;
    for (uint32_t l = poly->m_FirstLink; l != kNavMeshNullLink; l = tile->m_Links[l].m_Next)
        if (tile->m_Links[l].m_Edge == 0)
        {
            // The link with edge 0 leads to the polygon at the start point. Coming from any other
            // polygon means the connection is travelled backwards, so the ends trade places. If
            // the start was never attached, the stored order stands.
            if (tile->m_Links[l].m_Ref != previousRef)
                std::swap(first, second);
            break;
        }
    start = tile->m_Verts[poly->m_Verts[first]];
    end = tile->m_Verts[poly->m_Verts[second]];
    return kNavMeshSuccess;
}

bool NavMeshTileSet::FindOffMeshLinkRecord(PolygonRef ref, const OffMeshLinkRecord** record, const NavMeshPoly** poly) const
{
    NavMeshTile* tile;
    NavMeshPoly* p;
    if (!const_cast<NavMeshTileSet*>(this)->DecodeOffMeshPoly(ref, &tile, &p))
        return false;
    // Off-mesh polygons are taken to be stored consecutively, in the same order as their records:
    // with m_FirstOffMeshPoly 40, polygon 42 has record 2.
    const int64_t index = int64_t(p - tile->m_Polys) - tile->m_Header->m_FirstOffMeshPoly;
    if (index < 0 || index >= tile->m_Header->m_OffMeshLinkCount)
        return false;
    *record = &tile->m_OffMeshLinks[index];
    *poly = p;
    return true;
}

NavMeshStatus NavMeshTileSet::SetOffMeshLinkActivated(PolygonRef ref, bool activated)
{
    NavMeshTile* tile;
    NavMeshPoly* poly;
    if (!DecodeOffMeshPoly(ref, &tile, &poly))
        return kNavMeshFailure;
    const bool current = (poly->OffMeshLinkState() & kOffMeshLinkActivated) != 0;
    // Asking for the state the link already has counts as a failure and leaves the change counter
    // alone.
    if (current == activated)
        return kNavMeshFailure;
    if (activated)
        poly->OffMeshLinkState() |= kOffMeshLinkActivated;
    else
        poly->OffMeshLinkState() &= uint16_t(~kOffMeshLinkActivated);
    AdvanceChangeCounter();
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshTileSet::SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId)
{
    const OffMeshLinkRecord* record;
    const NavMeshPoly* poly;
    if (!FindOffMeshLinkRecord(ref, &record, &poly))
        return kNavMeshFailure;
    // A separate flag records that an id was set, so 0 can be stored as an ordinary id. The change
    // counter isn't advanced.
    const_cast<NavMeshPoly*>(poly)->OffMeshLinkState() |= kOffMeshLinkHasUserId;
    const_cast<OffMeshLinkRecord*>(record)->m_UserId = userId;
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshTileSet::GetOffMeshLinkUserId(PolygonRef ref, uint32_t& userId) const
{
    const OffMeshLinkRecord* record;
    const NavMeshPoly* poly;
    if (!FindOffMeshLinkRecord(ref, &record, &poly))
        return kNavMeshFailure;
    // The extra status bit tells a link without an id from a reference that doesn't decode; userId
    // isn't written in either case.
    if (!(poly->OffMeshLinkState() & kOffMeshLinkHasUserId))
        return kNavMeshFailure | kNavMeshNoValue;
    userId = record->m_UserId;
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshTileSet::SetOffMeshLinkCost(PolygonRef ref, float cost)
{
    const OffMeshLinkRecord* record;
    const NavMeshPoly* poly;
    if (!FindOffMeshLinkRecord(ref, &record, &poly))
        return kNavMeshFailure;
    NavMeshPoly* p = const_cast<NavMeshPoly*>(poly);
    OffMeshLinkRecord* r = const_cast<OffMeshLinkRecord*>(record);
    // Zero is a valid override. A negative cost removes the override, and so does NaN, because the
    // comparison is false for it.
    if (cost >= 0.0f)
    {
        p->OffMeshLinkState() |= kOffMeshLinkHasCostOverride;
        r->m_CostOverride = cost;
    }
    else
    {
        p->OffMeshLinkState() &= uint16_t(~kOffMeshLinkHasCostOverride);
        r->m_CostOverride = -1.0f;
    }
    AdvanceChangeCounter();
    return kNavMeshSuccess;
}

// Unlike activation, setting the same state again succeeds, and the change counter doesn't move.
NavMeshStatus NavMeshTileSet::SetOffMeshLinkOccupied(PolygonRef ref, bool occupied)
{
    NavMeshTile* tile;
    NavMeshPoly* poly;
    if (!DecodeOffMeshPoly(ref, &tile, &poly))
        return kNavMeshFailure;
    if (occupied)
        poly->OffMeshLinkState() |= kOffMeshLinkOccupied;
    else
        poly->OffMeshLinkState() &= uint16_t(~kOffMeshLinkOccupied);
    return kNavMeshSuccess;
}

// Returns the whole state word, so the activated, occupied, user id and cost override bits arrive
// together and callers must mask out the one they need.
NavMeshStatus NavMeshTileSet::GetOffMeshLinkFlags(PolygonRef ref, uint16_t& flags) const
{
    NavMeshTile* tile;
    NavMeshPoly* poly;
    if (!const_cast<NavMeshTileSet*>(this)->DecodeOffMeshPoly(ref, &tile, &poly))
        return kNavMeshFailure;
    flags = poly->OffMeshLinkState();
    return kNavMeshSuccess;
}

// Needs only the polygon, not its record, so it works for any valid off-mesh reference.
NavMeshStatus NavMeshTileSet::GetOffMeshLinkType(PolygonRef ref, uint16_t& type) const
{
    NavMeshTile* tile;
    NavMeshPoly* poly;
    if (!const_cast<NavMeshTileSet*>(this)->DecodeOffMeshPoly(ref, &tile, &poly))
        return kNavMeshFailure;
    type = poly->OffMeshLinkType();
    return kNavMeshSuccess;
}
