// The unit cube of the built-in resources, built face by face.
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include <vector>
#include "Runtime/Filters/Mesh/Mesh.h"

bool FillCubeMesh(Object& object, std::string& error)
{
    Mesh* mesh = dynamic_cast<Mesh*>(&object);
    if (mesh == nullptr)
    {
        error = "the cube filler needs a Mesh";
        return false;
    }
    // Per face: its normal and two axes (u, v) with normal = u x v; the corners go (-u -v), (+u -v),
    // (+u +v), (-u +v), and triangles (0, 1, 2), (0, 2, 3) whose (p1 - p0) x (p2 - p0) points out.
    // Tangents run along u with w = 1 (normal x tangent = v, the direction of the second uv).
    struct Face
    {
        Vector3f normal, u, v;
    };
    const Face faces[6] = {
        { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0) },
        { Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0) },
        { Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1) },
        { Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1) },
        { Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0) },
        { Vector3f(0, 0, -1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0) },
    };
    const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<UInt32> indices;
    for (const Face& face : faces)
    {
        const UInt32 first = UInt32(positions.size());
        for (const float* c : corners)
        {
            positions.push_back((face.normal + face.u * c[0] + face.v * c[1]) * 0.5f);
            normals.push_back(face.normal);
            tangents.push_back(Vector4f(face.u.x, face.u.y, face.u.z, 1));
            uvs.push_back(Vector2f((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f));
        }
        for (UInt32 i : { 0u, 1u, 2u, 0u, 2u, 3u })
            indices.push_back(first + i);
    }
    mesh->SetVertices(positions.data(), UInt32(positions.size()));
    mesh->SetNormals(normals.data(), UInt32(normals.size()));
    mesh->SetTangents(tangents.data(), UInt32(tangents.size()));
    mesh->SetUv(0, uvs.data(), UInt32(uvs.size()));
    return mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kTopologyTriangles);
}
