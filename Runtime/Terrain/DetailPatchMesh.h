#pragma once
// The mesh of one detail patch in one render mode: every cell's object count (dithered by the
// density) becomes objects at seeded random places inside the cell, sized and coloured by a
// smooth noise, each a copy of its prototype's template. The same patch always gives the same
// bytes: the generator is re-seeded for every cell. A patch mesh holds at most 50,000 vertices.
// Main thread.
#include "Runtime/Math/Vector3.h"

class Mesh;
class TerrainData;
struct DetailPatch;
class DetailDatabase;

enum { kDetailPatchMaxVertices = 50000 };

struct DetailPatchCounts
{
    int vertices = 0;
    int indices = 0;
};

// The vertices and indices the patch's layers of the render mode give at the density (0..1).
DetailPatchCounts CountPatchVertices(const DetailDatabase& database, const DetailPatch& patch, int renderMode, float density);
// A new mesh (hide flags 13, owned by the caller) for patch (px, py), or null when the patch has
// no objects in the mode or lies outside the patch grid.
Mesh* BuildPatchMesh(TerrainData& terrain, int px, int py, const Vector3f& terrainSize, int renderMode, float density);
// Fills the mesh with the objects the counting pass counted.
void BuildPatchMeshData(TerrainData& terrain, Mesh& mesh, int px, int py, const Vector3f& terrainSize, int renderMode,
                        float density, const DetailPatchCounts& counts);
