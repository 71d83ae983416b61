// Byte-order conversion of tile set blobs and of single tiles. Every record and section is
// bounded by the given size before it is touched.
#include <cstring>

#include "Runtime/NavMesh/PathFinding/NavMeshTileLayout.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"

namespace
{
// Copies the bytes because a tile may start at an unaligned offset within the blob.
uint32_t NavSwapRead32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// 0x11223344 becomes 0x44332211.
uint32_t NavSwapReverse32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void NavSwap32InPlace(unsigned char* p, size_t words)
{
    for (size_t i = 0; i < words; ++i, p += 4)
        std::swap(p[0], p[3]), std::swap(p[1], p[2]);
}

void NavSwap16InPlace(unsigned char* p, size_t halves)
{
    for (size_t i = 0; i < halves; ++i, p += 2)
        std::swap(p[0], p[1]);
}

// Magic and version must match in the same byte order; native tells which order it was and is left
// unset on failure.
bool NavSwapIsPair(const unsigned char* p, uint32_t magic, uint32_t version, bool& native)
{
    const uint32_t m = NavSwapRead32(p), v = NavSwapRead32(p + 4);
    if (m == magic && v == version)
    {
        native = true;
        return true;
    }
    if (m == NavSwapReverse32(magic) && v == NavSwapReverse32(version))
    {
        native = false;
        return true;
    }
    return false;
}
} // namespace

// Converts in either direction, treating the whole header as 32-bit words, so a narrower field
// would be scrambled. The caller must ensure that a full header is present.
bool SwapTileHeaderBytes(unsigned char* header)
{
    bool native;
    if (!NavSwapIsPair(header, kNavMeshTileMagic, kNavMeshTileVersion, native))
        return false;
    NavSwap32InPlace(header, sizeof(NavMeshTileHeader) / 4);
    return true;
}

// Reads the section counts from the header, which must therefore be in native order, and leaves
// the header itself unchanged. Every check comes before the first write, so a false return leaves
// the data untouched.
bool SwapTileDataBytes(unsigned char* data, size_t size)
{
    if (size < sizeof(NavMeshTileHeader))
        return false;
    NavMeshTileHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.m_Magic != kNavMeshTileMagic || h.m_Version != kNavMeshTileVersion)
        return false;
    NavMeshTileLayout layout;
    // An exact size match keeps all the section offsets used below within the buffer.
    if (!ComputeNavMeshTileLayout(h, layout) || layout.m_Total != size)
        return false;
    NavSwap32InPlace(data + layout.m_Verts, size_t(h.m_VertCount) * 3);
    for (int32_t i = 0; i < h.m_PolyCount; ++i)
    {
        // The offsets in these loops mirror the record layouts by hand and must change with them.
        // Here bytes 0 to 3 keep their order, twelve 16-bit values follow, then one 32-bit value.
        unsigned char* p = data + layout.m_Polys + size_t(i) * sizeof(NavMeshPoly);
        NavSwap16InPlace(p + 4, 12);
        NavSwap32InPlace(p + 28, 1);
    }
    for (int32_t i = 0; i < h.m_DetailMeshCount; ++i)
    {
        unsigned char* p = data + layout.m_DetailMeshes + size_t(i) * sizeof(NavMeshDetailMesh);
        NavSwap32InPlace(p, 2);
        NavSwap16InPlace(p + 8, 2);
    }
    NavSwap32InPlace(data + layout.m_DetailVerts, size_t(h.m_DetailVertCount) * 3);
    NavSwap16InPlace(data + layout.m_DetailTris, size_t(h.m_DetailTriCount) * 4);
    for (int32_t i = 0; i < h.m_BoundsNodeCount; ++i)
    {
        unsigned char* p = data + layout.m_BoundsNodes + size_t(i) * sizeof(NavMeshBoundsNode);
        NavSwap16InPlace(p, 6);
        NavSwap32InPlace(p + 12, 1);
    }
    for (int32_t i = 0; i < h.m_OffMeshLinkCount; ++i)
    {
        unsigned char* p = data + layout.m_OffMeshLinks + size_t(i) * sizeof(OffMeshLinkRecord);
        NavSwap32InPlace(p, 8);
        // One 16-bit value sits at byte 32; bytes 34 and 35 are passed over before the word at 36.
        NavSwap16InPlace(p + 32, 1);
        NavSwap32InPlace(p + 36, 1);
    }
    return true;
}

// Converts the set in place, in whichever direction its header calls for. A failure after the
// header has been swapped leaves the buffer partly converted.
bool dtNavMeshSetSwapEndian(unsigned char* data, size_t size)
{
    if (data == nullptr || size < sizeof(NavMeshSetHeader))
        return false;
    bool native;
    if (!NavSwapIsPair(data, kNavMeshSetMagic, kNavMeshSetVersion, native))
        return false;
    // The count is taken before the header is swapped, then brought to native order for the loop.
    uint32_t tileCount = NavSwapRead32(data + 8);
    if (!native)
        tileCount = NavSwapReverse32(tileCount);
    if (int32_t(tileCount) < 0)
        return false;
    NavSwap32InPlace(data, sizeof(NavMeshSetHeader) / 4);
    size_t at = sizeof(NavMeshSetHeader);
    for (uint32_t i = 0; i < tileCount; ++i)
    {
        // at never exceeds size, because each advance is checked first, so this subtraction cannot
        // wrap.
        if (size - at < sizeof(NavMeshSetTileRecord))
            return false;
        uint32_t ref = NavSwapRead32(data + at), dataSize = NavSwapRead32(data + at + 4);
        if (!native)
            ref = NavSwapReverse32(ref), dataSize = NavSwapReverse32(dataSize);
        NavSwap32InPlace(data + at, 2);
        at += sizeof(NavMeshSetTileRecord);
        if (int32_t(dataSize) < 0 || dataSize > size - at)
            return false;
        // A record with a zero ref or no data has nothing converted, yet its dataSize still moves
        // the position on.
        if (ref != 0 && dataSize != 0)
        {
            unsigned char* tile = data + at;
            if (dataSize < sizeof(NavMeshTileHeader))
                return false;
            // The counts must be readable while the sections are swapped: native input converts
            // its header last, foreign input converts it first.
            if (native)
            {
                if (!SwapTileDataBytes(tile, dataSize) || !SwapTileHeaderBytes(tile))
                    return false;
            }
            else if (!SwapTileHeaderBytes(tile) || !SwapTileDataBytes(tile, dataSize))
                return false;
        }
        at += dataSize;
    }
    // Bytes left over after the last tile make the conversion fail.
    return at == size;
}
