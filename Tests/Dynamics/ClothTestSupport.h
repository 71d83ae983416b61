#pragma once
// Cloth meshes made in code and game objects carrying an InteractiveCloth, over a chosen kit.
#include <vector>
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Dynamics/BodyTestSupport.h"

// A columns x columns grid of side size in the xz plane around the origin, normals up and uv over
// the square; seam doubles the last column's vertices with other uvs (the welded grid is the same).
inline Mesh* MakeClothGrid(int columns, float size, bool normals = true, bool seam = false, bool uv1 = false)
{
    std::vector<Vector3f> positions, up;
    std::vector<Vector2f> uvs;
    for (int z = 0; z < columns; ++z)
        for (int x = 0; x < columns; ++x)
        {
            positions.push_back(Vector3f(size * (float(x) / float(columns - 1) - 0.5f), 0.0f,
                                         size * (float(z) / float(columns - 1) - 0.5f)));
            uvs.push_back(Vector2f(float(x) / float(columns - 1), float(z) / float(columns - 1)));
            up.push_back(Vector3f(0, 1, 0));
        }
    std::vector<UInt32> indices;
    const auto at = [&](int x, int z) { return UInt32(z * columns + x); };
    std::vector<UInt32> seamCopy(size_t(columns), 0);
    if (seam)
        for (int z = 0; z < columns; ++z)
        {
            seamCopy[size_t(z)] = UInt32(positions.size());
            positions.push_back(positions[at(columns - 1, z)]);
            uvs.push_back(Vector2f(0.0f, uvs[at(columns - 1, z)].y));
            up.push_back(Vector3f(0, 1, 0));
        }
    for (int z = 0; z + 1 < columns; ++z)
        for (int x = 0; x + 1 < columns; ++x)
        {
            const bool last = seam && x + 2 == columns;
            const UInt32 a = at(x, z), c = at(x, z + 1);
            const UInt32 b = last ? seamCopy[size_t(z)] : at(x + 1, z), d = last ? seamCopy[size_t(z + 1)] : at(x + 1, z + 1);
            for (UInt32 i : { a, c, b, b, c, d })
                indices.push_back(i);
        }
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetVertices(positions.data(), UInt32(positions.size()));
    if (normals)
        mesh->SetNormals(up.data(), UInt32(up.size()));
    mesh->SetUv(0, uvs.data(), UInt32(uvs.size()));
    if (uv1)
        mesh->SetUv(1, uvs.data(), UInt32(uvs.size()));
    mesh->SetIndices(indices.data(), UInt32(indices.size()), 0, kTopologyTriangles);
    return mesh;
}

template<class Base>
class ClothTestOf : public Base
{
protected:
    void TearDown() override
    {
        Base::TearDown();
        for (int id : meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        meshes.clear();
    }
    Mesh* Grid(int columns, float size, bool normals = true, bool seam = false, bool uv1 = false)
    {
        Mesh* mesh = MakeClothGrid(columns, size, normals, seam, uv1);
        meshes.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // A game object at position whose InteractiveCloth (prepared before it is added) simulates mesh.
    InteractiveCloth& MakeCloth(Mesh* mesh, const Vector3f& position = Vector3f(),
                                const std::function<void(InteractiveCloth&)>& prepare = nullptr)
    {
        Vorna::GameObject& go = this->Make("Cloth", position);
        return this->template Add<InteractiveCloth>(go, [&](InteractiveCloth& cloth) {
            cloth.SetEnabled(true);
            if (prepare)
                prepare(cloth);
            cloth.SetMesh(PPtr<Mesh>(mesh));
        });
    }
    std::vector<int> meshes;
};
typedef ClothTestOf<RecordedBodyTest> RecordedClothTest;
typedef ClothTestOf<BulletBodyTest> BulletClothTest;
