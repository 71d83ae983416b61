#pragma once
// Cooking of a cloth's simulation mesh: the welded positions and 16-bit triangle indices of a
// cloth cooked through a stream into the SDK's cloth mesh.
#include "Platform/PhysX/NxCooking.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class NxClothMesh;

// The kit's description of the mesh: points of 12 bytes, triangles of three 16-bit indices,
// flags 2 (16-bit indices) or 0x102 when tearable; no masses, flags or welding.
NxClothMeshDesc BuildClothMeshDesc(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices,
                                   UInt32 indexCount, bool tearable);
// The cloth mesh the SDK creates from the cooked description; null when cooking fails ("Failed
// cooking cloth") or the SDK refuses it. The caller releases it through the SDK.
NxClothMesh* CookClothMesh(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                           bool tearable);
