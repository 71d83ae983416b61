// The tree database: prototype records from prefabs, instance validation, placement on the
// ground, removal by area and the users' notifications.
#include "Runtime/Terrain/TreeDatabase.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Set gives these flags to both copies it makes of each prefab material, the mesh tree's and the
// billboard's.
const int kTreeMaterialHideFlags = 13;

float TreeClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void TreeCouldNotBeInstanced(const Vorna::GameObject& prefab, const char* because)
{
    WarningStringObject(Format("The tree %s couldn't be instanced because %s", prefab.GetName(), because),
                        prefab.GetInstanceID());
}
}  // namespace

// ---------------------------------------------------------------- runtime records

TreeDatabase::Prototype::~Prototype() { DestroyMaterials(); }

// Runs from the destructor and at the start of each Set. The two lists hold separate copies, so no
// material is destroyed twice. Clearing all four arrays together keeps them the same length,
// because they share one index per prefab material.
void TreeDatabase::Prototype::DestroyMaterials()
{
    for (Material* m : materials)
        DestroySingleObject(m);
    for (Material* m : imposterMaterials)
        DestroySingleObject(m);
    materials.clear();
    imposterMaterials.clear();
    inverseAlphaCutoff.clear();
    originalMaterialColors.clear();
}

// Works in two passes: every part of the prefab is checked before the first material is copied. A
// record that fails a check therefore has empty material arrays, which is how the tree renderer's
// constructor tells that a prototype can't be drawn. The sizes and bounds are written last, so
// after a failure they keep the values they had before.
void TreeDatabase::Prototype::Set(const TreePrototype& source, const TerrainData* terrainData)
{
    DestroyMaterials();
    // The ID is stored before the cast below, so the record keeps it even when the prefab turns
    // out to be missing.
    prefab = source.prefab.GetInstanceID();
    // Stored references are resolved with their class checked: one to an object of another class is missing.
    Vorna::GameObject* go = CheckedPPtrCast<Vorna::GameObject>(source.prefab);
    if (go == nullptr)
    {
        ErrorStringObject(Format("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance "
                                 "of the %s asset in a scene and make it reference only tree prefabs that exist.",
                                 terrainData != nullptr ? terrainData->GetName() : ""),
                          terrainData != nullptr ? terrainData->GetInstanceID() : 0);
        return;
    }
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    Mesh* sharedMesh = filter != nullptr ? CheckedPPtrCast<Mesh>(filter->GetSharedMesh()) : nullptr;
    if (sharedMesh == nullptr || renderer == nullptr)
    {
        TreeCouldNotBeInstanced(*go, "the prefab contains no valid mesh renderer");
        return;
    }
    mesh = sharedMesh->GetInstanceID();
    const int count = renderer->GetMaterialCount();
    // Every slot must hold a material before any array grows, since the copying loop further down
    // dereferences each one without a check of its own.
    for (int i = 0; i < count; ++i)
        if (CheckedPPtrCast<Material>(renderer->GetMaterial(i)) == nullptr)
        {
            TreeCouldNotBeInstanced(*go, "one of the materials is missing");
            return;
        }

    static FastPropertyName kColor("_Color");
    static FastPropertyName kCutoff("_Cutoff");
    materials.resize(size_t(count), nullptr);
    imposterMaterials.resize(size_t(count), nullptr);
    inverseAlphaCutoff.resize(size_t(count), 1.0f);
    originalMaterialColors.resize(size_t(count), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < count; ++i)
    {
        Material* material = CheckedPPtrCast<Material>(renderer->GetMaterial(i));
        if (material->HasProperty(kColor))
            originalMaterialColors[size_t(i)] = material->GetColor(kColor);
        // Stored as a ratio to 0.5: a cutoff of 0.25 gives 2. The renderer turns it back with 0.5
        // / 2 = 0.25. Materials without the property keep 1, which comes back as 0.5.
        if (material->HasProperty(kCutoff))
            inverseAlphaCutoff[size_t(i)] = 0.5f / material->GetFloat(kCutoff);
        // Drawing works on copies, so the billboard shader set below never reaches the prefab's
        // own material.
        materials[size_t(i)] = Material::CreateMaterialCopy(*material, kTreeMaterialHideFlags);
        Material* billboard = Material::CreateMaterialCopy(*material, kTreeMaterialHideFlags);
        imposterMaterials[size_t(i)] = billboard;
        Shader* shader = material->GetShader();
        Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
        // The record stays usable without a billboard shader: the billboard copy keeps the shader
        // of its source and the loop goes on with the next material.
        if (billboardShader == nullptr)
        {
            WarningStringObject(Format("The tree %s must use the Nature/Soft Occlusion shader. Otherwise "
                                       "billboarding/lighting will not work correctly.", go->GetName()),
                                go->GetInstanceID());
            continue;
        }
        if (billboard != nullptr)
            billboard->SetShader(billboardShader);
    }

    const AABB& meshBounds = sharedMesh->GetBounds();
    const Vector3f& c = meshBounds.GetCenter();
    const Vector3f& e = meshBounds.GetExtent();
    bounds = meshBounds;
    treeHeight = 2.0f * e.y;
    // Height is the full vertical size, visible height only the part above the pivot. With centre
    // y 2 and extent y 3 the tree is 6 high, and its top is at 5.
    treeVisibleHeight = c.y + e.y;
    // The width comes from the farthest reach from the pivot on x or z, not from the box size, so
    // an off-centre mesh counts its longer side. Centre x 1 with extent x 2 reaches 3, which gives
    // 1.9 * 3 = 5.7 if z reaches less.
    treeWidth = 1.9f * std::max(std::max(std::fabs(c.x + e.x), std::fabs(c.x - e.x)),
                                std::max(std::fabs(c.z + e.z), std::fabs(c.z - e.z)));
    treeAspectRatio = treeWidth / treeHeight;
    bendFactor = source.bendFactor;
}

// ---------------------------------------------------------------- the database

TreeDatabase::~TreeDatabase() { ClearPrototypes(); }

void TreeDatabase::ClearPrototypes()
{
    for (Prototype* p : m_Prototypes)
        delete p;
    m_Prototypes.clear();
}

// The owner pointer may be null, in which case nobody is told.
void TreeDatabase::NotifyUsers(int flags)
{
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(flags);
}

void TreeDatabase::SetTreePrototypes(const TreePrototypes& prototypes)
{
    m_TreePrototypes = prototypes;
    // Instances are fitted to the new prototype count first, because RefreshPrototypes notifies
    // the users, who may then read the instances.
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::RefreshPrototypes()
{
    ClearPrototypes();
    m_Prototypes.reserve(m_TreePrototypes.size());
    for (const TreePrototype& source : m_TreePrototypes)
    {
        Prototype* record = new Prototype();
        // Every prototype gets a record, even one whose Set stops early. Instance indices select
        // records by position, so leaving out a failed one would shift all the later ones.
        m_Prototypes.push_back(record);
        record->Set(source, m_TerrainData);
    }
    NotifyUsers(kTerrainDataReloaded);
}

void TreeDatabase::RemoveTreePrototype(int) { ErrorString("only implemented in editor"); }

void TreeDatabase::ValidateTrees()
{
    // The cast to int comes before the subtraction, so an empty list gives -1 instead of wrapping
    // around. With 3 prototypes last is 2, and an index of 7 becomes 2.
    const int last = int(m_TreePrototypes.size()) - 1;
    for (TreeInstance& tree : m_Instances)
    {
        tree.position.x = TreeClamp01(tree.position.x);
        tree.position.y = TreeClamp01(tree.position.y);
        tree.position.z = TreeClamp01(tree.position.z);
        if (tree.index < 0)
            tree.index = 0;
        else if (tree.index > last)
            tree.index = last;
    }
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    NotifyUsers(kTerrainTreesChanged);
}

// Divides the interpolated height by the terrain's height: ground at 150 on a terrain 600 high
// gives 0.25. Without an owner, or with fewer than two samples along either side, the result is 0.
float TreeDatabase::GroundHeight(float x, float z) const
{
    if (m_TerrainData == nullptr)
        return 0.0f;
    const Heightmap& heightmap = m_TerrainData->GetHeightmap();
    if (heightmap.GetWidth() < 2 || heightmap.GetHeight() < 2)
        return 0.0f;
    const float worldHeight = heightmap.GetSize().y;
    // A terrain without height keeps its trees at the bottom (ValidateTrees clamps the rest).
    if (!(worldHeight != 0.0f))
        return 0.0f;
    return heightmap.GetInterpolatedHeight(x, z) / worldHeight;
}

void TreeDatabase::AddTree(const TreeInstance& tree)
{
    m_Instances.push_back(tree);
    TreeInstance& added = m_Instances.back();
    // The height passed in by the caller is replaced by the ground height. Validation follows, so
    // that y also ends up within 0 to 1.
    added.position.y = GroundHeight(added.position.x, added.position.z);
    ValidateTrees();
    NotifyUsers(kTerrainTreesChanged);
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        tree.position.y = GroundHeight(tree.position.x, tree.position.z);
    ValidateTrees();
    NotifyUsers(kTerrainTreesChanged);
}

// Compares squared distances in normalised units, with position.y standing for z. For a radius of
// 0.5 the limit is 0.25, so a tree 0.5 away along x goes and one slightly farther stays.
int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    const float sqrRadius = radius * radius;
    TreeInstances kept;
    kept.reserve(m_Instances.size());
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x;
        const float dz = tree.position.z - position.y;
        if ((prototypeIndex != -1 && prototypeIndex != tree.index) || dx * dx + dz * dz > sqrRadius)
            kept.push_back(tree);
    }
    const int removed = int(m_Instances.size() - kept.size());
    // The survivors were gathered in a separate list, so returning here leaves the stored
    // instances untouched.
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    ValidateTrees();
    NotifyUsers(kTerrainTreesChanged);
    return removed;
}

// The comparison is strict, so a point exactly on the plane counts as behind it.
bool TreePointInFrontOfPlane(const Vector3f& normal, float distance, const Vector3f& point)
{
    return normal.x * point.x + normal.y * point.y + normal.z * point.z + distance > 0.0f;
}

// Height plays no part: a point high above the box still has distance 0. For a box centred at x 10
// with extent 2, a point at x 15 is 3 outside, which gives 9 if its z lies within the box.
float TreeSqrHorizontalDistanceToBox(const Vector3f& point, const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    float sum = 0.0f;
    const float d[2] = { point.x - c.x, point.z - c.z };
    const float ext[2] = { e.x, e.z };
    for (int i = 0; i < 2; ++i)
    {
        const float outside = d[i] < -ext[i] ? d[i] + ext[i] : (d[i] > ext[i] ? d[i] - ext[i] : 0.0f);
        sum += outside * outside;
    }
    return sum;
}
