// A two-bone strip for skinned renderers of data folders.
#include "Tools/DataFolderBuilder/SkinnedStripFiller.h"
#include "Runtime/Filters/Mesh/Mesh.h"

bool FillSkinnedStripMesh(Object& object, std::string& error)
{
    Mesh* mesh = dynamic_cast<Mesh*>(&object);
    if (mesh == nullptr)
    {
        error = "the skinned strip filler needs a Mesh";
        return false;
    }
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
    const Vector3f normals[4] = { Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1) };
    const Vector2f uvs[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1) };
    // Counter-clockwise seen from -z, the side the normals face.
    const UInt32 indices[6] = { 0, 2, 1, 1, 2, 3 };
    BoneInfluence weights[4];
    for (int i = 0; i < 4; ++i)
    {
        weights[i].weight[0] = 1.0f;
        weights[i].boneIndex[0] = i < 2 ? 0 : 1;
    }
    // A bind pose is the inverse of its bone's matrix at binding: bone 1 stood at (0, 1, 0).
    Matrix4x4f bindPoses[2];
    bindPoses[0].SetIdentity();
    bindPoses[1].SetTranslate(Vector3f(0, -1, 0));
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUv(0, uvs, 4);
    if (!mesh->SetIndices(indices, 6, 0, kTopologyTriangles) || !mesh->SetBoneWeights(weights, 4))
    {
        error = "the skinned strip could not be stored";
        return false;
    }
    mesh->SetBindposes(bindPoses, 2);
    return true;
}
