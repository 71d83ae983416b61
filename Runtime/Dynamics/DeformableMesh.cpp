#include "Runtime/Dynamics/DeformableMesh.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/MemoryStream.h"
#include "Runtime/Utilities/LogAssert.h"

NxClothMeshDesc BuildClothMeshDesc(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices,
                                   UInt32 indexCount, bool tearable)
{
    NxClothMeshDesc desc;
    desc.numVertices = vertexCount;
    desc.numTriangles = indexCount / 3;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = positions;
    desc.triangles = indices;
    desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NxU32(NX_CLOTH_MESH_TEARABLE) : 0u);
    desc.vertexMassStrideBytes = 0;
    desc.vertexFlagStrideBytes = 0;
    desc.vertexMasses = nullptr;
    desc.vertexFlags = nullptr;
    desc.weldingDistance = 0.0f;
    return desc;
}

NxClothMesh* CookClothMesh(const Vector3f* positions, UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                           bool tearable)
{
    const NxClothMeshDesc desc = BuildClothMeshDesc(positions, vertexCount, indices, indexCount, tearable);
    MemoryStream stream;
    if (!NxCookClothMesh(desc, stream))
    {
        ErrorString("Failed cooking cloth");
        return nullptr;
    }
    NxPhysicsSDK* sdk = GetDynamicsSDK();
    return sdk != nullptr ? sdk->createClothMesh(stream) : nullptr;
}
