#pragma once
// The tree renderer's instance tree: a binary space partition of a terrain's trees whose leaves
// hold up to a leaf size of them, walked once per camera. A leaf wholly beyond the cross-fade is
// drawn as one prebuilt mesh of billboards sorted back to front for the camera's side of it;
// nearer leaves are sorted tree by tree into mesh trees and single billboards. Instances whose
// prototype index is not below the prototype count (or is negative) stay out of the tree.
// Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Terrain/TreeDatabase.h"

class Mesh;
struct Plane;

typedef std::vector<TreeInstance, stl_allocator<TreeInstance, kMemTerrainId> > TreeInstanceList;

struct TreeBSPNode
{
    enum { kBillboardNone = 0, kBillboardDrawn = 1, kBillboardDrawnLastFrame = -1 };

    TreeBSPNode() = default;
    // Destroys the billboard mesh and both children.
    ~TreeBSPNode();
    TreeBSPNode(const TreeBSPNode&) = delete;
    TreeBSPNode& operator=(const TreeBSPNode&) = delete;

    bool IsLeaf() const { return positive == nullptr; }

    TreeInstanceList instances;  // leaves only
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Mesh* billboardMesh = nullptr;
    int sortRegionUsed = -1;
    int sortRegionWanted = -1;
    int billboardState = kBillboardNone;
    Vector3f planeNormal = Vector3f(0, 0, 0);
    float planeDistance = 0.0f;
    std::vector<int, stl_allocator<int, kMemTerrainId> > prototypes;  // distinct, ascending
    TreeBSPNode* positive = nullptr;
    TreeBSPNode* negative = nullptr;
};

enum
{
    kTreeLeafSize = 500,
    // Four 16-bit-indexed vertices per billboard, and a mesh holds fewer than 65,536 vertices: a
    // batch holds at most this many trees.
    kTreeBillboardBatchLimit = 16383
};

// What the walks need of the terrain and the renderer.
struct TreeBSPContext
{
    const TreeDatabase::Prototypes* prototypes = nullptr;
    Vector3f terrainPosition = Vector3f(0, 0, 0);
    Vector3f terrainSize = Vector3f(0, 0, 0);
    const Rectf* imposterAreas = nullptr;  // one per prototype; null: the whole texture
    int imposterAreaCount = 0;
    float treeDistanceSqr = 0.0f;
    float fadeEndSqr = 0.0f;
    float shadowDistanceSqr = 0.0f;
};

// The world position and bounds of an instance.
Vector3f TreeWorldPosition(const TreeBSPContext& context, const TreeInstance& instance);
AABB TreeWorldBounds(const TreeBSPContext& context, const TreeInstance& instance);
// The sort region (0..8) of a camera position against a leaf's bounds.
int TreeSortRegion(const Vector3f& camera, const AABB& bounds);

// Null when no instance has a usable prototype.
TreeBSPNode* BuildTreeBSP(const TreeInstanceList& instances, const TreeBSPContext& context, int leafSize);
// False when the tree must be rebuilt instead (the leaf holds 2 x leafSize already).
bool InsertTreeInstance(TreeBSPNode& root, const TreeInstance& instance, const TreeBSPContext& context, int leafSize);

struct TreeCollection
{
    TreeInstanceList meshTrees;
    TreeInstanceList singleBillboards;
    std::vector<TreeBSPNode*, stl_allocator<TreeBSPNode*, kMemTerrainId> > billboardLeaves;
};
// The per-frame walk: far leaves become billboard batches, other trees mesh trees or billboards.
void CollectVisibleTrees(TreeBSPNode& node, const Plane* frustum, TreeCollection& out, const Vector3f& camera,
                         const TreeBSPContext& context);
// The trees outside the camera's frustum that may cast shadows into it, into out.meshTrees.
void CollectShadowCasters(TreeBSPNode& node, const Plane* casterPlanes, int casterPlaneCount, const Plane* frustum,
                          TreeCollection& out, const Vector3f& camera, const TreeBSPContext& context);

// Four billboard vertices per instance (and, with indices, six indices each in list order).
void BuildBillboardMesh(Mesh& mesh, const TreeInstance* instances, size_t count, bool withIndices, const TreeBSPContext& context);
// Reorders the leaf mesh's indices back to front for the region (region 4 keeps stored order).
void RebuildSortedIndices(TreeBSPNode& leaf, int region);
// Makes sure the leaf has its billboard mesh and appends it to the drawn leaves.
void AddBillboardLeaf(TreeBSPNode& leaf, TreeCollection& out, const TreeBSPContext& context);
