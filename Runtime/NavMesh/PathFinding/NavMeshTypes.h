#pragma once
// Stored records of a navigation-mesh tile and tile set, the status word of the path-finding
// library and the polygon reference. The record layouts are the baked bytes (little-endian,
// natural alignment); their sizes are pinned below.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

// Status word: one of the high bits, with detail bits in the low 24 bits.
typedef uint32_t NavMeshStatus;
enum : uint32_t
{
    kNavMeshFailure = 0x80000000u,
    kNavMeshSuccess = 0x40000000u,
    kNavMeshInProgress = 0x20000000u,
    kNavMeshStatusDetailMask = 0x00FFFFFFu,
    kNavMeshWrongMagic = 0x1,
    kNavMeshWrongVersion = 0x2,
    kNavMeshOutOfMemory = 0x4,
    kNavMeshInvalidParam = 0x8,
    kNavMeshBufferTooSmall = 0x10,
    kNavMeshOutOfNodes = 0x20,
    kNavMeshPartialResult = 0x40,
    kNavMeshNoValue = 0x80,
};
inline bool NavMeshStatusFailed(NavMeshStatus s) { return (s & kNavMeshFailure) != 0; }
inline bool NavMeshStatusSucceeded(NavMeshStatus s) { return (s & kNavMeshSuccess) != 0; }
inline bool NavMeshStatusInProgress(NavMeshStatus s) { return (s & kNavMeshInProgress) != 0; }
inline bool NavMeshStatusDetail(NavMeshStatus s, uint32_t detail) { return (s & detail) != 0; }

// Salt, tile slot and polygon index packed by the tile set's bit widths; 0 names no polygon.
typedef uint32_t PolygonRef;

enum : uint32_t
{
    kNavMeshTileMagic = 0x444E4156u,    // "VAND" in file order
    kNavMeshTileVersion = 13,
    kNavMeshSetMagic = 0x4D534554u,     // "TESM" in file order
    kNavMeshSetVersion = 1,
    kNavMeshNullLink = 0xFFFFFFFFu,
};
enum
{
    kNavMeshMaxVertsPerPoly = 6,
    kNavMeshExternalLink = 0x8000,      // neighbour code of a border edge: 0x8000 | side
    kNavMeshPolyTypeGround = 0,
    kNavMeshPolyTypeOffMeshLink = 1,
    kNavMeshLayerCount = 32,
    kNavMeshTileFlagOwnsData = 1,       // the tile set frees the tile data
    kNavMeshTileHeaderHasHeightMesh = 1,
    kNavMeshMaxTilesPerCell = 32,
};

// State flags of an off-mesh link polygon (its fifth vertex slot).
enum
{
    kOffMeshLinkActivated = 1,
    kOffMeshLinkOccupied = 2,
    kOffMeshLinkHasUserId = 4,
    kOffMeshLinkHasCostOverride = 8,
};
// Flag bit of an off-mesh link record.
enum { kOffMeshLinkBidirectional = 1 };

struct NavMeshTileHeader
{
    uint32_t m_Magic;
    uint32_t m_Version;
    int32_t m_X;
    int32_t m_Y;
    int32_t m_Layer;
    uint32_t m_Unused;
    int32_t m_PolyCount;
    int32_t m_VertCount;
    int32_t m_LinkCapacity;
    int32_t m_DetailMeshCount;
    int32_t m_DetailVertCount;
    int32_t m_DetailTriCount;
    int32_t m_BoundsNodeCount;
    int32_t m_OffMeshLinkCount;
    int32_t m_FirstOffMeshPoly;
    uint32_t m_Flags;
    float m_AgentHeight;
    float m_AgentRadius;
    float m_AgentClimb;
    float m_BoundsMin[3];
    float m_BoundsMax[3];
    float m_BoundsQuantFactor;
};

struct NavMeshPoly
{
    uint32_t m_FirstLink;
    uint16_t m_Verts[kNavMeshMaxVertsPerPoly];
    uint16_t m_Neighbours[kNavMeshMaxVertsPerPoly];
    uint32_t m_Flags;
    uint8_t m_VertCount;
    uint8_t m_AreaAndType;
    uint8_t m_Unused[2];

    int GetArea() const { return m_AreaAndType & 0x3F; }
    int GetType() const { return m_AreaAndType >> 6; }
    bool IsOffMeshLink() const { return GetType() == kNavMeshPolyTypeOffMeshLink; }
    // Off-mesh link polygons keep their state and type in the unused vertex slots.
    uint16_t& OffMeshLinkState() { return m_Verts[4]; }
    uint16_t OffMeshLinkState() const { return m_Verts[4]; }
    uint16_t OffMeshLinkType() const { return m_Verts[5]; }
};

struct NavMeshLink
{
    PolygonRef m_Ref;
    uint32_t m_Next;
    uint8_t m_Edge;
    uint8_t m_Side;
    uint8_t m_PortalMin;
    uint8_t m_PortalMax;
};

struct NavMeshDetailMesh
{
    uint32_t m_FirstVert;
    uint32_t m_FirstTri;
    uint16_t m_VertCount;
    uint16_t m_TriCount;
};

struct NavMeshBoundsNode
{
    uint16_t m_Min[3];
    uint16_t m_Max[3];
    int32_t m_Index;    // >= 0: polygon index of a leaf; < 0: minus the subtree's node count
};

struct OffMeshLinkRecord
{
    float m_Start[3];
    float m_End[3];
    float m_Radius;
    float m_CostOverride;   // -1 when none
    uint16_t m_Poly;
    uint8_t m_Flags;
    uint8_t m_Side;         // 0-7, 0xFF when the end lies in this tile
    uint32_t m_UserId;
};

struct NavMeshTileSetParams
{
    float m_Origin[3];
    float m_TileWidth;
    float m_TileHeight;
    int32_t m_MaxTiles;
    int32_t m_MaxPolys;
};

// Header of a tile set blob; tile records follow.
struct NavMeshSetHeader
{
    uint32_t m_Magic;
    uint32_t m_Version;
    int32_t m_TileCount;
    NavMeshTileSetParams m_Params;
};

// Header of one tile record of a set blob; data-size bytes of tile data follow.
struct NavMeshSetTileRecord
{
    uint32_t m_TileRef;
    int32_t m_DataSize;
};

static_assert(sizeof(NavMeshTileHeader) == 104, "stored tile header");
static_assert(sizeof(NavMeshPoly) == 36, "stored polygon");
static_assert(sizeof(NavMeshLink) == 12, "stored link");
static_assert(sizeof(NavMeshDetailMesh) == 12, "stored detail mesh");
static_assert(sizeof(NavMeshBoundsNode) == 16, "stored bounds node");
static_assert(sizeof(OffMeshLinkRecord) == 40, "stored off-mesh link");
static_assert(sizeof(NavMeshTileSetParams) == 28, "stored set parameters");
static_assert(sizeof(NavMeshSetHeader) == 40, "stored set header");
static_assert(sizeof(NavMeshSetTileRecord) == 8, "stored tile record");
static_assert(sizeof(Vector3f) == 12, "vertices are read in place as Vector3f");

// One tile slot. The section pointers point into the tile data.
struct NavMeshTile
{
    uint32_t m_Salt;
    uint32_t m_FreeLink;
    NavMeshTileHeader* m_Header;
    NavMeshPoly* m_Polys;
    Vector3f* m_Verts;
    NavMeshLink* m_Links;
    NavMeshDetailMesh* m_DetailMeshes;
    Vector3f* m_DetailVerts;
    uint16_t* m_DetailTris;     // four per triangle
    NavMeshBoundsNode* m_BoundsNodes;
    OffMeshLinkRecord* m_OffMeshLinks;
    unsigned char* m_Data;
    int32_t m_DataSize;
    int32_t m_Flags;
    NavMeshTile* m_Next;
};
