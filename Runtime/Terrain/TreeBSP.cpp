/*
 * Sorts a terrain's trees into a binary tree of vertical splitting planes and, for a camera,
 * collects those to draw as meshes, as single billboards or as whole leaves of billboards.
 * BuildTreeBSP makes the nodes and InsertTreeInstance adds to a leaf without a rebuild.
 * CollectVisibleTrees and CollectShadowCasters walk the nodes and append to a TreeCollection. A
 * leaf keeps its billboard mesh between calls: the vertices stay while its instances stay, and
 * only the indices are rewritten when the camera moves to another of nine regions around the
 * leaf's box.
 */
#include "Runtime/Terrain/TreeBSP.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const int kTreeBillboardHideFlags = 4;

// The negative test comes before the cast to size_t, which would turn -1 into a huge index.
// BuildTreeBSP and InsertTreeInstance filter with this check, so that PrototypeOf can index
// without one.
bool HasPrototype(const TreeBSPContext& context, const TreeInstance& instance)
{
    return instance.index >= 0 && context.prototypes != nullptr && size_t(instance.index) < context.prototypes->size();
}

const TreeDatabase::Prototype& PrototypeOf(const TreeBSPContext& context, const TreeInstance& instance)
{
    return *(*context.prototypes)[size_t(instance.index)];
}

AABB Union(const AABB& a, const AABB& b)
{
    const Vector3f low = Vector3f(std::min(a.GetMin().x, b.GetMin().x), std::min(a.GetMin().y, b.GetMin().y), std::min(a.GetMin().z, b.GetMin().z));
    const Vector3f high = Vector3f(std::max(a.GetMax().x, b.GetMax().x), std::max(a.GetMax().y, b.GetMax().y), std::max(a.GetMax().z, b.GetMax().z));
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

// Leaves the distinct prototype indices in ascending order: instances with indices 3, 1, 3 give 1,
// 3. Needed after each change to the node's instances.
void RecomputePrototypes(TreeBSPNode& node)
{
    node.prototypes.clear();
    for (const TreeInstance& instance : node.instances)
        node.prototypes.push_back(instance.index);
    std::sort(node.prototypes.begin(), node.prototypes.end());
    node.prototypes.erase(std::unique(node.prototypes.begin(), node.prototypes.end()), node.prototypes.end());
}

// The node of the instances named by [first, last) (indices into all, in their order there). Only
// leaves copy instances, so the tree holds each instance once and the build needs no more than
// the index list beside it: memory linear in the trees.
void BuildNode(TreeBSPNode& node, const TreeBSPContext& context, int leafSize, const TreeInstanceList& all, uint32_t* first,
               uint32_t* last)
{
    const auto instanceAt = [&all](uint32_t index) -> const TreeInstance& { return all[index]; };
    // Reads *first, so the range must not be empty. BuildTreeBSP returns early for an empty list,
    // and the split below recurses only when both sides hold something.
    node.bounds = AABB(TreeWorldPosition(context, instanceAt(*first)), Vector3f(0, 0, 0));
    // Holds tree positions only, while node.bounds holds the full tree boxes. The split is chosen
    // from positions, so a wide crown does not shift the plane.
    AABB positions(TreeWorldPosition(context, instanceAt(*first)), Vector3f(0, 0, 0));
    for (uint32_t* it = first; it != last; ++it)
    {
        node.bounds = Union(node.bounds, TreeWorldBounds(context, instanceAt(*it)));
        positions.Encapsulate(TreeWorldPosition(context, instanceAt(*it)));
    }
    const auto makeLeaf = [&] {
        node.instances.reserve(size_t(last - first));
        for (uint32_t* it = first; it != last; ++it)
            node.instances.push_back(instanceAt(*it));
        RecomputePrototypes(node);
    };
    if (last - first <= leafSize)
        return makeLeaf();
    const Vector3f& e = positions.GetExtent();
    // Every tree on one spot: no plane parts them.
    if (e.x < 0.000001f && e.z < 0.000001f)
        return makeLeaf();
    // The plane is always vertical and cuts the longer horizontal extent through its centre; a tie
    // goes to z. With positions from x = 0 to 100 and z = 0 to 40 the axis is x and the distance
    // is -50.
    const Vector3f axis = e.z < e.x ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    const float distance = -Dot(axis, positions.GetCenter());
    // The stable partition keeps each half in the order of the instance list, and moves only
    // indices, not instances.
    uint32_t* const middle = std::stable_partition(first, last, [&](uint32_t index) {
        return TreePointInFrontOfPlane(axis, distance, TreeWorldPosition(context, instanceAt(index)));
    });
    // With one side empty the recursion would get the same range again and never end, so the node
    // becomes a leaf even above leafSize.
    if (middle == first || middle == last)
        return makeLeaf();
    node.planeNormal = axis;
    node.planeDistance = distance;
    node.positive = new TreeBSPNode();
    node.negative = new TreeBSPNode();
    BuildNode(*node.positive, context, leafSize, all, first, middle);
    BuildNode(*node.negative, context, leafSize, all, middle, last);
}

// The pointer is nulled because the node's destructor destroys the mesh it finds there.
void DropBillboardMesh(TreeBSPNode& leaf)
{
    DestroySingleObject(leaf.billboardMesh);
    leaf.billboardMesh = nullptr;
}

// Indexed by TreeSortRegion's result; each entry points from the leaf's box towards the camera's
// region. Entry 4, the camera within the box's x and z range, has zero length and must not be
// normalized.
const Vector3f kSortDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

// Two triangles over the quad's vertices 4k to 4k + 3, which share the edge v + 1, v + 2: k = 2
// gives 8, 9, 10 and 10, 9, 11. The indices are 16 bits wide, so k may not exceed 16383; callers
// cap their count at kTreeBillboardBatchLimit.
void WriteQuadIndices(UInt16* out, size_t k)
{
    const UInt16 v = UInt16(4 * k);
    out[0] = v;
    out[1] = UInt16(v + 1);
    out[2] = UInt16(v + 2);
    out[3] = UInt16(v + 2);
    out[4] = UInt16(v + 1);
    out[5] = UInt16(v + 3);
}

// The instance's tree: classified on its own (mesh tree, single billboard or nothing).
void CollectInstance(TreeInstance instance, const Plane* frustum, TreeCollection& out, const Vector3f& camera,
                     const TreeBSPContext& context)
{
    if (!IntersectAABBFrustumFull(TreeWorldBounds(context, instance), frustum))
        return;
    const Vector3f w = TreeWorldPosition(context, instance);
    const float dx = w.x - camera.x, dz = w.z - camera.z;
    // Squared distance in the ground plane, height ignored. Both limits are exclusive: with
    // fadeEndSqr = 2500, a tree at dx = 30, dz = 40 gives exactly 2500 and becomes a billboard,
    // not a mesh tree.
    instance.temporaryDistance = dx * dx + dz * dz;
    if (instance.temporaryDistance < context.fadeEndSqr)
        out.meshTrees.push_back(instance);
    else if (instance.temporaryDistance < context.treeDistanceSqr)
        out.singleBillboards.push_back(instance);
}
}  // namespace

// A node owns its billboard mesh and both children, so deleting the root frees the whole tree.
TreeBSPNode::~TreeBSPNode()
{
    DestroySingleObject(billboardMesh);
    delete positive;
    delete negative;
}

// Instance positions are fractions of the terrain's size: x = 0.5 on a terrain 1000 wide that
// starts at 100 lies at 600.
Vector3f TreeWorldPosition(const TreeBSPContext& c, const TreeInstance& instance)
{
    return Vector3f(c.terrainPosition.x + instance.position.x * c.terrainSize.x, c.terrainPosition.y + instance.position.y * c.terrainSize.y,
                    c.terrainPosition.z + instance.position.z * c.terrainSize.z);
}

// The width scale applies to x and z, the height scale to y. A negative scale swaps the low and
// high corners, so they are put in order again before the extent is taken. The instance must have
// passed HasPrototype.
AABB TreeWorldBounds(const TreeBSPContext& context, const TreeInstance& instance)
{
    const Vector3f w = TreeWorldPosition(context, instance);
    const AABB& b = PrototypeOf(context, instance).bounds;
    const Vector3f scale(instance.widthScale, instance.heightScale, instance.widthScale);
    const Vector3f low = w + Scale(b.GetMin(), scale), high = w + Scale(b.GetMax(), scale);
    const Vector3f lo(std::min(low.x, high.x), std::min(low.y, high.y), std::min(low.z, high.z));
    const Vector3f hi(std::max(low.x, high.x), std::max(low.y, high.y), std::max(low.z, high.z));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Numbers the nine regions row by row, with x rising along a row and z falling from row to row, to
// match kSortDirections. For a box from 0 to 10 in x and z, a camera at x = 20, z = 5 gives 2 + 3
// * 1 = 5, whose direction is +x. A camera exactly on the maximum still counts as inside, one on
// the minimum as outside.
int TreeSortRegion(const Vector3f& camera, const AABB& bounds)
{
    const int bx = camera.x > bounds.GetMax().x ? 2 : camera.x > bounds.GetMin().x ? 1 : 0;
    const int bz = camera.z > bounds.GetMax().z ? 0 : camera.z > bounds.GetMin().z ? 1 : 2;
    return bx + 3 * bz;
}

// The caller owns the returned root. Null means that no instance has a usable prototype.
TreeBSPNode* BuildTreeBSP(const TreeInstanceList& instances, const TreeBSPContext& context, int leafSize)
{
    std::vector<uint32_t, stl_allocator<uint32_t, kMemTerrainId> > indices;
    indices.reserve(instances.size());
    for (size_t i = 0; i < instances.size(); ++i)
        if (HasPrototype(context, instances[i]))
            indices.push_back(uint32_t(i));
    if (indices.empty())
        return nullptr;
    TreeBSPNode* root = new TreeBSPNode();
    BuildNode(*root, context, leafSize, instances, indices.data(), indices.data() + indices.size());
    return root;
}

// False means that the leaf is full and the instance was not stored, though the boxes on the way
// down have already grown. With leafSize 16, a leaf of 31 still accepts a tree and one of 32
// refuses.
bool InsertTreeInstance(TreeBSPNode& root, const TreeInstance& instance, const TreeBSPContext& context, int leafSize)
{
    // An instance without a usable prototype stays out of the tree; nothing needs rebuilding.
    if (!HasPrototype(context, instance))
        return true;
    const AABB bounds = TreeWorldBounds(context, instance);
    const Vector3f w = TreeWorldPosition(context, instance);
    TreeBSPNode* node = &root;
    for (;;)
    {
        // Every node on the path has to enclose the new tree, or the collectors would cull it
        // along with an ancestor.
        node->bounds = Union(node->bounds, bounds);
        if (node->IsLeaf())
            break;
        node = TreePointInFrontOfPlane(node->planeNormal, node->planeDistance, w) ? node->positive : node->negative;
    }
    // No region has the number -1, so the next billboard draw writes the indices anew.
    node->sortRegionUsed = -1;
    // The old mesh has no quad for the new tree. AddBillboardLeaf builds another one when it finds
    // this state.
    if (node->billboardState != TreeBSPNode::kBillboardNone)
    {
        DropBillboardMesh(*node);
        node->billboardState = TreeBSPNode::kBillboardNone;
    }
    // An empty leaf takes just the new tree's box, replacing the union made above with whatever
    // box it had before.
    if (node->instances.empty())
    {
        node->instances.push_back(instance);
        node->bounds = bounds;
        RecomputePrototypes(*node);
        return true;
    }
    if (int(node->instances.size()) >= 2 * leafSize)
        return false;
    node->instances.push_back(instance);
    RecomputePrototypes(*node);
    return true;
}

void CollectVisibleTrees(TreeBSPNode& node, const Plane* frustum, TreeCollection& out, const Vector3f& camera,
                         const TreeBSPContext& context)
{
    const float sqr = TreeSqrHorizontalDistanceToBox(camera, node.bounds);
    if (sqr > context.treeDistanceSqr || !IntersectAABBFrustumFull(node.bounds, frustum))
        return;
    if (!node.IsLeaf())
    {
        // The side away from the camera is visited first, so leaves are appended roughly from far
        // to near.
        const bool front = TreePointInFrontOfPlane(node.planeNormal, node.planeDistance, camera);
        CollectVisibleTrees(front ? *node.negative : *node.positive, frustum, out, camera, context);
        CollectVisibleTrees(front ? *node.positive : *node.negative, frustum, out, camera, context);
        return;
    }
    // A leaf too large for one batch of 16-bit indices is drawn tree by tree.
    if (context.fadeEndSqr < sqr && node.instances.size() <= size_t(kTreeBillboardBatchLimit))
    {
        node.sortRegionWanted = TreeSortRegion(camera, node.bounds);
        // Must come before the region check: it may create the mesh, without indices, and reset
        // sortRegionUsed to -1. RebuildSortedIndices then supplies the first indices, and does
        // nothing when there is no mesh.
        AddBillboardLeaf(node, out, context);
        if (node.sortRegionWanted != node.sortRegionUsed)
        {
            node.sortRegionUsed = node.sortRegionWanted;
            RebuildSortedIndices(node, node.sortRegionWanted);
        }
        return;
    }
    for (const TreeInstance& instance : node.instances)
        CollectInstance(instance, frustum, out, camera, context);
}

void CollectShadowCasters(TreeBSPNode& node, const Plane* casterPlanes, int casterPlaneCount, const Plane* frustum,
                          TreeCollection& out, const Vector3f& camera, const TreeBSPContext& context)
{
    if (TreeSqrHorizontalDistanceToBox(camera, node.bounds) > context.shadowDistanceSqr ||
        CalculateSqrDistance(camera, node.bounds) > context.treeDistanceSqr)
        return;
    if (!node.IsLeaf())
    {
        const bool front = TreePointInFrontOfPlane(node.planeNormal, node.planeDistance, camera);
        CollectShadowCasters(front ? *node.negative : *node.positive, casterPlanes, casterPlaneCount, frustum, out, camera, context);
        CollectShadowCasters(front ? *node.positive : *node.negative, casterPlanes, casterPlaneCount, frustum, out, camera, context);
        return;
    }
    // A copy, because temporaryDistance is written for this camera and the leaf's own instance
    // should stay unchanged.
    for (TreeInstance instance : node.instances)
    {
        const Vector3f w = TreeWorldPosition(context, instance);
        const float dx = w.x - camera.x, dz = w.z - camera.z;
        instance.temporaryDistance = dx * dx + dz * dz;
        if (instance.temporaryDistance >= context.treeDistanceSqr)
            continue;
        const AABB bounds = TreeWorldBounds(context, instance);
        // Takes only casters outside the view frustum. CollectVisibleTrees takes only trees that
        // pass the same frustum test, so one collection filled by both does not get a tree twice.
        // Casters go out as mesh trees even beyond the fade end.
        if (IntersectAABBPlaneBounds(bounds, casterPlanes, casterPlaneCount) && !IntersectAABBFrustumFull(bounds, frustum))
            out.meshTrees.push_back(instance);
    }
}

// Writes four vertices per tree, in instance order. All four lie at the tree's position and the
// corner offsets travel in the two UV sets, so the quad has no area until the shader spreads it.
void BuildBillboardMesh(Mesh& mesh, const TreeInstance* instances, size_t count, bool withIndices, const TreeBSPContext& context)
{
    count = std::min(count, size_t(kTreeBillboardBatchLimit));
    const size_t vertexCount = count * 4;
    dynamic_array<Vector3f> positions(kMemTerrainTemp);
    dynamic_array<PackedColor32> colors(kMemTerrainTemp);
    dynamic_array<Vector2f> uv0(kMemTerrainTemp), uv1(kMemTerrainTemp);
    positions.resize_initialized(vertexCount);
    colors.resize_initialized(vertexCount);
    uv0.resize_initialized(vertexCount);
    uv1.resize_initialized(vertexCount);
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance& instance = instances[k];
        const TreeDatabase::Prototype& p = PrototypeOf(context, instance);
        const Vector3f w = TreeWorldPosition(context, instance);
        const PackedColor32 a = instance.color, b = instance.lightmapColor;
        // Multiplies tint and lightmap colour as fractions and rounds to the nearest byte: 128
        // with 255 stays 128, 128 with 128 gives 64.
        const auto channel = [](UInt8 x, UInt8 y) {
            const float c = std::min(std::max(float(x) / 255.0f * (float(y) / 255.0f), 0.0f), 1.0f);
            return UInt8(int(c * 255.0f + 0.5f));
        };
        const PackedColor32 color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
        // A prototype without an imposter area uses the full 0 to 1 rectangle.
        const Rectf area = instance.index < context.imposterAreaCount && context.imposterAreas != nullptr
                               ? context.imposterAreas[instance.index]
                               : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        // The quad is based on a square of the larger prototype side, with the height padded
        // equally above and below. Width 10, height 6 and visible height 5 at scale 1 give pad 2,
        // above 7 and below 3, which add up to the size of 10.
        const float size = std::max(p.treeWidth, p.treeHeight);
        const float s = instance.widthScale * size * 0.5f;
        const float hw = p.treeWidth * instance.widthScale * 0.5f;
        const float pad = (size - p.treeHeight) * 0.5f;
        const float above = instance.heightScale * (pad + p.treeVisibleHeight);
        const float below = instance.heightScale * ((p.treeHeight - p.treeVisibleHeight) + pad);
        for (int corner = 0; corner < 4; ++corner)
        {
            // Bit 0 of the corner selects right and bit 1 upper, giving lower left, lower right,
            // upper left, upper right, the order WriteQuadIndices expects.
            const bool right = (corner & 1) != 0, upper = corner >= 2;
            positions[4 * k + corner] = w;
            colors[4 * k + corner] = color;
            uv0[4 * k + corner] = Vector2f(right ? area.x + area.width : area.x, upper ? s : -s);
            uv1[4 * k + corner] = Vector2f(right ? hw : -hw, upper ? above : -below);
        }
        // Covers the tree without the padding: height 10 with visible height 9 spans from 1 below
        // the position to 9 above it.
        const AABB box(Vector3f(w.x, w.y + (p.treeVisibleHeight - p.treeHeight * 0.5f) * instance.heightScale, w.z),
                       Vector3f(hw, p.treeHeight * instance.heightScale * 0.5f, hw));
        // The first box replaces the initial one; a union would stretch the bounds to the world
        // origin.
        bounds = k == 0 ? box : Union(bounds, box);
    }
    mesh.Clear(false);
    mesh.SetVertices(positions.data(), UInt32(vertexCount));
    mesh.SetColors(colors.data(), UInt32(vertexCount));
    mesh.SetUv(0, uv0.data(), UInt32(vertexCount));
    mesh.SetUv(1, uv1.data(), UInt32(vertexCount));
    if (withIndices)
    {
        dynamic_array<UInt16> indices(kMemTerrainTemp);
        indices.resize_initialized(count * 6);
        for (size_t k = 0; k < count; ++k)
            WriteQuadIndices(&indices[k * 6], k);
        mesh.SetIndicesComplex(indices.data(), UInt32(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndicesUInt16);
    }
    // Set explicitly because the vertices carry only tree positions; bounds taken from them would
    // miss the width and height of the billboards.
    mesh.SetBounds(bounds);
}

// Rewrites only the draw order. Quad k in the mesh must still belong to instance k, which is why a
// change to the instances drops the mesh.
void RebuildSortedIndices(TreeBSPNode& leaf, int region)
{
    if (leaf.billboardMesh == nullptr)
        return;
    const size_t count = std::min(leaf.instances.size(), size_t(kTreeBillboardBatchLimit));
    std::vector<std::pair<float, size_t>> order(count);
    for (size_t k = 0; k < count; ++k)
        order[k] = std::make_pair(0.0f, k);
    // In region 4, or for a number out of range, no direction applies and the quads stay in
    // instance order.
    if (region != 4 && region >= 0 && region < 9)
    {
        const Vector3f direction = kSortDirections[region] / Magnitude(kSortDirections[region]);
        for (size_t k = 0; k < count; ++k)
            order[k].first = Dot(leaf.instances[k].position, direction);
        // The direction points towards the camera, so ascending projections draw the farthest
        // trees first: in region 5 a tree at x = 0.2 comes before one at 0.8.
        std::sort(order.begin(), order.end(), [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) {
            return a.first < b.first;
        });
    }
    dynamic_array<UInt16> indices(kMemTerrainTemp);
    indices.resize_initialized(count * 6);
    for (size_t k = 0; k < count; ++k)
        WriteQuadIndices(&indices[k * 6], order[k].second);
    leaf.billboardMesh->SetIndicesComplex(indices.data(), UInt32(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndicesUInt16);
}

// Builds the mesh only in state kBillboardNone and otherwise reuses it. The collection receives a
// pointer to the leaf, so it must not be used after the tree is deleted.
void AddBillboardLeaf(TreeBSPNode& leaf, TreeCollection& out, const TreeBSPContext& context)
{
    if (leaf.billboardState == TreeBSPNode::kBillboardNone)
    {
        DropBillboardMesh(leaf);
        leaf.billboardMesh = CreateObjectFromCode<Mesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
        leaf.billboardMesh->SetHideFlags(kTreeBillboardHideFlags);
        leaf.billboardMesh->SetName("tree billboard");
        BuildBillboardMesh(*leaf.billboardMesh, leaf.instances.data(), leaf.instances.size(), false, context);
        leaf.sortRegionUsed = -1;
    }
    leaf.billboardState = TreeBSPNode::kBillboardDrawn;
    out.billboardLeaves.push_back(&leaf);
}
