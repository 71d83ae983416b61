#pragma once
// The kit's cooked mesh form, shared by cooking and mesh creation: tag, version, payload byte
// count, then the payload (the descriptor's fields as dwords, points of 12 bytes, triangles
// of three 32-bit indices), then the end mark. A stream yields zeros past its end, so a cut
// stream ends without its mark and is refused. Internal to Platform/PhysX.
#include "Platform/PhysX/NxFoundation.h"

const NxU32 kCookedTriangleMeshTag = 0x314D5443u;  // "CTM1"
const NxU32 kCookedConvexMeshTag = 0x314D4343u;    // "CCM1"
const NxU32 kCookedClothMeshTag = 0x314C4343u;     // "CCL1"
const NxU32 kCookedVersion = 2;
const NxU32 kCookedEndMark = 0x444E4543u;          // "CEND"
const NxU32 kCookedTriangleMeshFields = 7;
const NxU32 kCookedConvexMeshFields = 3;
const NxU32 kCookedClothMeshFields = 4;
// Counts past this are not a cooked mesh of this kit.
const NxU32 kMaxCookedElements = 1u << 22;

inline uint64_t KitCookedPayloadBytes(NxU32 fieldCount, NxU32 numVertices, NxU32 numTriangles)
{
    return uint64_t(fieldCount) * 4 + uint64_t(numVertices) * 12 + uint64_t(numTriangles) * 12;
}
