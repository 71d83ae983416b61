// The detail database: resolution and patches, writing and reading layers, the prototypes'
// template meshes and the texture atlas they draw from.
#include "Runtime/Terrain/DetailDatabase.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kDetailHideFlags = 13;
const int kDetailWrapClamp = 1;
const char kDetailZeroResolution[] = "Terrain has zero detail resolution";

// The resolved texture from any thread: the locked lookup off the main thread.
Texture2D* DetailResolveTexture(const PPtr<Texture2D>& pointer)
{
    if (pointer.IsNull())
        return nullptr;
    Object* object = Thread::CurrentThreadIsMainThread() ? PPtrToObject(pointer.GetInstanceID())
                                                         : InstanceIDToObjectThreadSafe(pointer.GetInstanceID());
    // The id may belong to an object of another class, so the type is checked before the cast.
    return object != nullptr && object->IsDerivedFrom(CLASS_Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

// Takes 64 bits so that differences of map coordinates are clamped before they are narrowed to
// int.
int DetailClampInt(SInt64 v, int lo, int hi) { return int(v < lo ? lo : (v > hi ? hi : v)); }

// The first count elements of a mesh channel.
template<class Vector, class Iterator>
void DetailCopyChannel(Vector& out, Iterator it, size_t count)
{
    out.resize(count);
    for (size_t i = 0; i < count; ++i, ++it)
        out[i] = *it;
}
}  // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees)
    : m_TerrainData(owner), m_TreeDatabase(trees), m_PatchCount(0), m_PatchSamples(8),
      m_WavingGrassTint(0.7f, 0.6f, 0.5f, 0.0f), m_WavingGrassStrength(0.5f), m_WavingGrassAmount(0.5f),
      m_WavingGrassSpeed(0.5f), m_IsPrototypesDirty(true), m_AtlasTexture(nullptr)
{
}

DetailDatabase::~DetailDatabase()
{
    DestroySingleObject(m_AtlasTexture);
    m_AtlasTexture = nullptr;
}

// The id that log messages are attached to; 0 when there is no owner.
int DetailDatabase::GetContextInstanceID() const { return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0; }

void DetailDatabase::CheckLoadedPatches(int contextInstanceID)
{
    // The limits are tested before the product, so 65536 x 65536 is the largest value and fits 64
    // bits. The rest of the class indexes m_Patches by these counts without checking again.
    bool fits = m_PatchCount >= 0 && m_PatchSamples >= 0 && m_PatchCount <= 65536 && m_PatchSamples <= 65536 &&
                UInt64(m_Patches.size()) == UInt64(m_PatchCount) * UInt64(m_PatchCount);
    const UInt64 layerBytes = UInt64(m_PatchSamples) * UInt64(m_PatchSamples);
    // Each layer of a patch owns one byte per sample: with 8 x 8 samples, a patch with 3 layers
    // must hold 192 bytes. Stops at the first patch that does not match.
    for (size_t i = 0; fits && i < m_Patches.size(); ++i)
        fits = UInt64(m_Patches[i].numberOfObjects.size()) == UInt64(m_Patches[i].layerIndices.size()) * layerBytes;
    if (fits)
        return;
    ErrorStringObject(Format("The terrain's detail patches do not fit %d x %d patches of %d x %d samples; its detail "
                             "layers are dropped.", m_PatchCount, m_PatchCount, m_PatchSamples, m_PatchSamples),
                      contextInstanceID);
    // Both are reset together: a patch count of 0 makes the layer functions report zero resolution
    // instead of indexing the empty array.
    m_Patches.clear();
    m_PatchCount = 0;
}

// ---------------------------------------------------------------- resolution and layers

int DetailDatabase::ComputePatchCount(int resolution, int resolutionPerPatch)
{
    // The division drops the remainder: 100 samples at 16 per patch give 6 patches. The caller
    // must rule out a divisor of 0; negative results become 0.
    return DetailClampInt(resolution / resolutionPerPatch, 0, kMaxPatchCount);
}

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    if (resolutionPerPatch == 0)
    {
        ErrorStringObject("SetDetailResolution: the resolution per patch must not be 0; the detail resolution is unchanged.",
                          GetContextInstanceID());
        return;
    }
    // The patch grid is allocated at once: a count whose grid cannot be held is refused before
    // anything changes (10000 per side would be 10^8 patches).
    const int patchCount = ComputePatchCount(resolution, resolutionPerPatch);
    if (size_t(patchCount) * size_t(patchCount) > size_t(kMaxPatchTotal))
    {
        ErrorStringObject(Format("SetDetailResolution: %d patches per side (%d / %d) are more than the %d patches a detail map "
                                 "may hold; the detail resolution is unchanged.",
                                 patchCount, resolution, resolutionPerPatch, int(kMaxPatchTotal)),
                          GetContextInstanceID());
        return;
    }
    // The count comes from the per-patch value as passed, while the stored sample count is
    // clamped.
    m_PatchCount = patchCount;
    m_PatchSamples = DetailClampInt(resolutionPerPatch, kMinPatchSamples, kMaxPatchSamples);
    // Clearing first discards old patches, whose byte arrays were sized for the previous sample
    // count; a plain resize would keep them. Existing layers are therefore lost, not resampled.
    m_Patches.clear();
    m_Patches.resize(size_t(m_PatchCount) * size_t(m_PatchCount));
}

// Splits a map rectangle into per-patch pieces and calls visit with the patch coordinates and the
// half-open sample range inside that patch. With 8 samples per patch, xBase 6 and width 5 cover
// columns 6 to 10: patch 0 gets 6 to 8, patch 1 gets 0 to 3.
template<class Visit>
void DetailDatabase::ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const
{
    const int pc = m_PatchCount;
    const int ps = m_PatchSamples;
    if (pc < 1 || ps < 1)
        return;
    // Clipped to the map first: a rectangle starting beyond it would otherwise reach elements
    // before the caller's array.
    const SInt64 side = SInt64(pc) * SInt64(ps);
    const SInt64 cx0 = std::max<SInt64>(xBase, 0);
    const SInt64 cy0 = std::max<SInt64>(yBase, 0);
    // The sum is formed in 64 bits, so a large base plus width cannot overflow.
    const SInt64 cx1 = std::min<SInt64>(SInt64(xBase) + width, side);
    const SInt64 cy1 = std::min<SInt64>(SInt64(yBase) + height, side);
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    const int px0 = DetailClampInt(cx0 / ps, 0, pc - 1), py0 = DetailClampInt(cy0 / ps, 0, pc - 1);
    // The end is exclusive, so this may name one patch too many: an end of 16 with 8 samples gives
    // patch 2 if the map has one. Its range comes out as 0 to 0 and the test in the loop skips it.
    const int px1 = DetailClampInt(cx1 / ps, 0, pc - 1), py1 = DetailClampInt(cy1 / ps, 0, pc - 1);
    for (int py = py0; py <= py1; ++py)
        for (int px = px0; px <= px1; ++px)
        {
            const SInt64 left = SInt64(px) * ps, bottom = SInt64(py) * ps;
            const int x0 = DetailClampInt(cx0 - left, 0, ps - 1), y0 = DetailClampInt(cy0 - bottom, 0, ps - 1);
            const int x1 = DetailClampInt(cx1 - left, 0, ps), y1 = DetailClampInt(cy1 - bottom, 0, ps);
            if (x0 >= x1 || y0 >= y1)
                continue;
            visit(px, py, x0, y0, x1, y1);
        }
}

void DetailDatabase::SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values)
{
    // Patches store layers as bytes: a layer above 255 could not be told apart.
    if (unsigned(layer) >= m_DetailPrototypes.size() || layer > 255)
    {
        ErrorStringObject("Detail index out of bounds in DetailDatabase.SetLayers", GetContextInstanceID());
        return;
    }
    if (m_PatchCount < 1)
    {
        ErrorStringObject(kDetailZeroResolution, GetContextInstanceID());
        return;
    }
    const int ps = m_PatchSamples;
    const size_t layerBytes = size_t(ps) * size_t(ps);
    // Works patch by patch: finds or adds the layer's slot, writes the samples, then removes the
    // slot if the layer has become empty. The values are row by row, width per row, starting at
    // the rectangle's own corner even where that lies outside the map.
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int x0, int y0, int x1, int y1) {
        DetailPatch& patch = m_Patches[size_t(py) * size_t(m_PatchCount) + size_t(px)];
        // Slots stand in the order layers were first written, not in layer order, so the slot has
        // to be searched for.
        size_t slot = 0;
        while (slot < patch.layerIndices.size() && patch.layerIndices[slot] != layer)
            ++slot;
        if (slot == patch.layerIndices.size())
        {
            // Both arrays grow together, because byte block number slot belongs to
            // layerIndices[slot]. The slot is added even for all-zero input; the sum below takes
            // it out again.
            patch.layerIndices.push_back(UInt8(layer));
            patch.numberOfObjects.resize_initialized(patch.numberOfObjects.size() + layerBytes);
        }
        // Taken after the resize, which may have moved the storage.
        UInt8* bytes = patch.numberOfObjects.data() + slot * layerBytes;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                // Converts a patch sample back to an element of the caller's array. With xBase 6,
                // column 0 of patch 1 (8 samples per patch) is map column 8 and so element column
                // 2; with xBase -2, map column 0 is also element column 2.
                const SInt64 element = (SInt64(py) * ps + y - yBase) * width + (SInt64(px) * ps + x - xBase);
                // Counts are stored as bytes, so 300 becomes 255 and -1 becomes 0.
                const UInt8 value = UInt8(DetailClampInt(values[element], 0, 255));
                UInt8& stored = bytes[size_t(y) * size_t(ps) + size_t(x)];
                // Rewriting equal values leaves the patch clean, which spares users needless
                // rebuilding.
                if (stored != value)
                {
                    stored = value;
                    patch.dirty = true;
                }
            }
        // Sums the whole layer and not just the rectangle, since samples outside it may still hold
        // objects.
        size_t sum = 0;
        for (size_t i = 0; i < layerBytes; ++i)
            sum += bytes[i];
        if (sum == 0)
        {
            // Later slots move down.
            UInt8* objects = patch.numberOfObjects.data();
            // Removing slot 1 of 3 with 64-byte layers moves the 64 bytes at 128 down to 64 and
            // shrinks the array to 128. memmove is needed because the ranges overlap when several
            // slots follow.
            const size_t tail = patch.numberOfObjects.size() - (slot + 1) * layerBytes;
            std::memmove(objects + slot * layerBytes, objects + (slot + 1) * layerBytes, tail);
            patch.numberOfObjects.resize_uninitialized(patch.numberOfObjects.size() - layerBytes);
            UInt8* layers = patch.layerIndices.data();
            std::memmove(layers + slot, layers + slot + 1, patch.layerIndices.size() - slot - 1);
            patch.layerIndices.resize_uninitialized(patch.layerIndices.size() - 1);
        }
    });
    // Users are told while the dirty flags are still set, so they can ask IsPatchDirty which
    // patches changed. Resetting the flags first would hide the change from them.
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kTerrainDetailsChanged);
    ResetDirtyDetails();
}

void DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    if (m_PatchCount <= 0)
    {
        ErrorStringObject(kDetailZeroResolution, GetContextInstanceID());
        return;
    }
    const int ps = m_PatchSamples;
    const size_t layerBytes = size_t(ps) * size_t(ps);
    // Writes just the samples of patches that hold the layer; other elements of out keep their
    // values, so the caller has to clear the array beforehand. The layer number is not checked: an
    // unknown one matches no slot.
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int x0, int y0, int x1, int y1) {
        const DetailPatch& patch = m_Patches[size_t(py) * size_t(m_PatchCount) + size_t(px)];
        for (size_t slot = 0; slot < patch.layerIndices.size(); ++slot)
        {
            if (patch.layerIndices[slot] != layer)
                continue;
            const UInt8* bytes = patch.numberOfObjects.data() + slot * layerBytes;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    out[(SInt64(py) * ps + y - yBase) * width + (SInt64(px) * ps + x - xBase)] =
                        bytes[size_t(y) * size_t(ps) + size_t(x)];
        }
    });
}

int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const
{
    if (m_PatchCount < 1)
    {
        ErrorStringObject(kDetailZeroResolution, GetContextInstanceID());
        return 0;
    }
    const size_t prototypes = m_DetailPrototypes.size();
    // One flag per prototype makes the result ascending and free of duplicates, however many
    // patches share a layer.
    std::vector<UInt8, stl_allocator<UInt8, kMemTerrainTempId> > present(prototypes, 0);
    // Works on whole patches: a layer counts if a touched patch holds it, even when its samples
    // inside the rectangle are zero.
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int, int, int, int) {
        // Replacing the prototypes leaves the patches alone, so a patch may still hold layer
        // numbers past the end of the list. These are skipped.
        for (UInt8 layer : m_Patches[size_t(py) * size_t(m_PatchCount) + size_t(px)].layerIndices)
            if (layer < prototypes)
                present[layer] = 1;
    });
    int count = 0;
    for (size_t i = 0; i < prototypes; ++i)
        if (present[i] != 0)
        {
            // With a null out the layers are just counted, so a caller can ask for the size first
            // and fill an array on a second call.
            if (out != nullptr)
                out[count] = int(i);
            ++count;
        }
    return count;
}

bool DetailDatabase::IsPatchEmpty(int px, int py) const
{
    // SetLayers removes layers that are entirely zero, so a patch it has emptied has no slots. The
    // coordinates are not checked and must lie inside the patch grid.
    return m_Patches[size_t(py) * size_t(m_PatchCount) + size_t(px)].layerIndices.empty();
}

bool DetailDatabase::IsPatchDirty(int px, int py) const
{
    return m_Patches[size_t(py) * size_t(m_PatchCount) + size_t(px)].dirty;
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// ---------------------------------------------------------------- prototypes and atlas

void DetailDatabase::SetDetailPrototypes(const DetailPrototypes& prototypes)
{
    m_DetailPrototypes = prototypes;
    // Templates and atlas are rebuilt before users are notified, so they read data matching the
    // new list. Patches keep their layer numbers, which now refer to whatever prototype stands at
    // that index.
    RefreshPrototypes();
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kTerrainDataReloaded);
}

void DetailDatabase::RemoveDetailPrototype(int) { ErrorString("only implemented in editor"); }

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    if (m_IsPrototypesDirty)
        RefreshPrototypes();
}

// Fills built with the geometry of one prototype, its uvs still in the source texture's own range,
// and returns the texture to pack. An unusable prototype gives null and an empty template.
Texture2D* DetailDatabase::RefreshPrototypeTemplate(const DetailPrototype& prototype, DetailTemplate& built)
{
    // Clears the previous geometry first, so that an early return cannot leave stale data behind.
    built = DetailTemplate();
    if (prototype.usePrototypeMesh != 0)
    {
        Vorna::GameObject* go = CheckedPPtrCast<Vorna::GameObject>(prototype.prototype);
        if (go == nullptr)
            return nullptr;
        Renderer* renderer = go->QueryComponent<Renderer>();
        // A template draws from one texture, so a renderer with several materials is refused.
        if (renderer == nullptr || renderer->GetMaterialCount() != 1)
            return nullptr;
        Material* material = CheckedPPtrCast<Material>(renderer->GetMaterial(0));
        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        Mesh* mesh = filter != nullptr ? CheckedPPtrCast<Mesh>(filter->GetSharedMesh()) : nullptr;
        if (material == nullptr || mesh == nullptr)
            return nullptr;
        const UInt32 channels = mesh->GetAvailableChannels();
        // Positions and the first uv set are required; missing colours and normals are replaced by
        // white and straight up further down.
        if ((channels & (1u << kShaderChannelVertex)) == 0 || (channels & (1u << kShaderChannelTexCoord0)) == 0)
            return nullptr;
        Mesh::TemporaryIndexContainer indices;
        mesh->GetTriangles(indices);
        const size_t vertexCount = mesh->GetVertexCount();
        if (indices.size() < 3 || vertexCount == 0)
            return nullptr;
        DetailCopyChannel(built.vertices, mesh->GetVertexBegin(), vertexCount);
        DetailCopyChannel(built.uvs, mesh->GetUvBegin(0), vertexCount);
        // In r, g, b, a order whatever byte order the mesh stores.
        if ((channels & (1u << kShaderChannelColor)) != 0)
        {
            built.colors.resize(vertexCount);
            mesh->GetColors(built.colors.data());
        }
        else
            built.colors.assign(vertexCount, PackedColor32(255, 255, 255, 255));
        if ((channels & (1u << kShaderChannelNormal)) != 0)
            DetailCopyChannel(built.normals, mesh->GetNormalBegin(), vertexCount);
        else
            built.normals.assign(vertexCount, Vector3f(0.0f, 1.0f, 0.0f));
        built.triangles.reserve(indices.size());
        for (UInt32 index : indices)
            built.triangles.push_back(UInt16(index));
        static FastPropertyName kMainTex("_MainTex");
        Texture* texture = material->GetTexture(kMainTex);
        // With no usable main texture the result is null, but the mesh geometry in built stays
        // filled.
        return texture != nullptr && texture->IsDerivedFrom(CLASS_Texture2D) ? static_cast<Texture2D*>(texture) : nullptr;
    }
    Texture2D* texture = DetailResolveTexture(prototype.prototypeTexture);
    if (texture == nullptr)
        return nullptr;
    // A quad one unit wide, centred on x, standing on y = 0, so scaling it keeps its foot on the
    // ground. Normals are not filled in this branch.
    const Vector3f quad[4] = { Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                               Vector3f(0.5f, 0.0f, 0.0f) };
    const Vector2f quadUVs[4] = { Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f) };
    // The alpha tells the waving shaders how far a vertex may move: the bottom stays put.
    const PackedColor32 bottom(160, 160, 160, 0), top(255, 255, 255, 255);
    const PackedColor32 quadColors[4] = { bottom, top, top, bottom };
    // The two triangles share the diagonal from vertex 0 to vertex 2 and have the same winding.
    const UInt16 quadTriangles[6] = { 0, 1, 2, 2, 3, 0 };
    built.vertices.assign(quad, quad + 4);
    built.uvs.assign(quadUVs, quadUVs + 4);
    built.colors.assign(quadColors, quadColors + 4);
    built.triangles.assign(quadTriangles, quadTriangles + 6);
    return texture;
}

// Rebuilds the templates, then brings their uvs into the atlas, which is either one prepared by
// GenerateTextureAtlasThreaded or one packed here. An existing atlas object is repacked in place,
// not replaced.
void DetailDatabase::RefreshPrototypes()
{
    const size_t n = m_DetailPrototypes.size();
    m_Templates.resize(n);
    std::vector<Texture2D*, stl_allocator<Texture2D*, kMemTerrainTempId> > sources(n, nullptr);
    // Entry i stays with prototype i even when its texture is null, because the rectangles are
    // matched to templates by index.
    for (size_t i = 0; i < n; ++i)
        sources[i] = RefreshPrototypeTemplate(m_DetailPrototypes[i], m_Templates[i]);

    // Maps uvs from 0-1 into the atlas rectangle: with x 0.5, y 0, width 0.25 and height 0.5, the
    // corner (1, 1) becomes (0.75, 0.5). It must run once per rebuild, since a second pass would
    // shrink the uvs again.
    const auto mapUVs = [this](const Rectf* rects, size_t count) {
        // Bounded by both counts, because the prepared rectangles come from a separate texture
        // list whose length may differ from the prototypes'.
        for (size_t i = 0; i < m_Templates.size() && i < count; ++i)
        {
            const Rectf& r = rects[i];
            for (Vector2f& uv : m_Templates[i].uvs)
                uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
        }
    };

    // Instance id 0 marks an atlas that is not registered yet. It gets an id here, so a later
    // refresh takes the other branch and packs again.
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Prepared on the loading thread: register and upload it, no packing.
        Object::AllocateAndAssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetHideFlags(kDetailHideFlags);
        m_AtlasTexture->SetWrapMode(kDetailWrapClamp);
        mapUVs(m_AtlasRects.data(), m_AtlasRects.size());
        m_AtlasTexture->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    else
    {
        if (m_AtlasTexture == nullptr)
        {
            m_AtlasTexture = CreateObjectFromCode<Texture2D>();
            if (m_AtlasTexture != nullptr)
            {
                m_AtlasTexture->SetHideFlags(kDetailHideFlags);
                m_AtlasTexture->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
                m_AtlasTexture->SetWrapMode(kDetailWrapClamp);
            }
        }
        std::vector<Rectf, stl_allocator<Rectf, kMemTerrainTempId> > rects(n, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
        // If packing fails or there are no prototypes, mapUVs is skipped and the uvs keep their
        // original range, instead of collapsing into the zero rectangles.
        if (m_AtlasTexture != nullptr && n != 0 &&
            PackTexturesIntoAtlas(*m_AtlasTexture, kMaxAtlasSize, int(n), sources.data(), rects.data(), 0, true, false))
            mapUVs(rects.data(), rects.size());
    }
    // Cleared even when packing failed, so UpdateDetailPrototypesIfDirty does not try again on
    // each call.
    m_IsPrototypesDirty = false;
}

// Packs the atlas ahead of time from the preload list and leaves it without an instance id for
// RefreshPrototypes to finish. Templates are not touched here; the rectangles are kept until the
// uvs exist.
void DetailDatabase::GenerateTextureAtlasThreaded()
{
    const size_t n = m_PreloadTextureAtlasData.size();
    if (n == 0)
        return;
    std::vector<Texture2D*, stl_allocator<Texture2D*, kMemTerrainTempId> > sources(n, nullptr);
    for (size_t i = 0; i < n; ++i)
    {
        sources[i] = DetailResolveTexture(m_PreloadTextureAtlasData[i]);
        // All or nothing: one unresolved texture abandons the preparation before anything changes,
        // and the atlas is left to RefreshPrototypes.
        if (sources[i] == nullptr)
            return;
    }
    // A second preparation replaces an atlas that never reached the main thread.
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // An atlas without an id was never registered, so it is deleted directly, unlike in the
        // destructor.
        delete m_AtlasTexture;
        m_AtlasTexture = nullptr;
    }
    // An atlas that is already registered stays as it is; RefreshPrototypes repacks that one.
    if (m_AtlasTexture != nullptr)
        return;
    // The creation mode has to match the calling thread, as this function may run on either.
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    Texture2D* atlas = static_cast<Texture2D*>(
        Texture2D::PRODUCE(kMemBaseObject, mainThread ? kCreateObjectDefault : kCreateObjectFromNonMainThread));
    if (atlas == nullptr)
        return;
    atlas->Reset();
    atlas->AwakeFromLoadThreaded();
    m_AtlasTexture = atlas;
    // Sized before packing, because the packer writes one rectangle per source into this array.
    m_AtlasRects.assign(n, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    PackTexturesIntoAtlas(*atlas, kMaxAtlasSize, int(n), sources.data(), m_AtlasRects.data(), 0, false, false);
}
