// Bodies of the Terrains table: terrain data creation, users, heightmap, details, trees and
// splats, and the wind zone, tree and terrain collider calls. Regions and managed arrays are
// checked before the databases read or write anything; exceptions are raised where no object
// with a destructor is alive.
//
//   1. managed arrays and prototype fields
//   2. creation, users and heightmap
//   3. details
//   4. trees
//   5. splats
//   6. wind zone, tree and terrain collider
#include <cstring>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "TerrainsBindings.gen.h"

// ---------------------------------------------------------------- 1. managed arrays and prototype fields

namespace
{
// The three texts are shared by the reading and the writing calls, so both sides report a bad
// region in the same words.
const char kTerrainHeightsOutOfBounds[] = "Trying to access out-of-bounds terrain height information.";
const char kTerrainDetailsOutOfBounds[] = "Trying to access out-of-bounds terrain detail information.";
const char kTerrainAlphamapsOutOfBounds[] = "Trying to access out-of-bounds terrain alphamap information.";
// Beyond this the heightmap would hold 32769 x 32769 samples (2 GiB).
const int kTerrainMaxHeightmapResolution = 4097;

// A null array counts as length 0, so one comparison with the needed length covers both null and
// short arrays. Null then passes only where nothing is needed.
SInt64 TerrainArrayLength(MonoArray* array) { return array != nullptr ? SInt64(GetScriptingArrayLength(array)) : 0; }

// A block [x, x + width) x [y, y + height) inside [0, side x) x [0, side y) with sizes not negative.
bool TerrainBlockInside(SInt64 x, SInt64 y, SInt64 width, SInt64 height, SInt64 sideX, SInt64 sideY)
{
    // The sums are made in 64 bits: x = 2147483647 with width 1 gives 2147483648, where 32 bits
    // would overflow. An empty block on the far edge is inside: x = 33 and width 0 against a side
    // of 33.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= sideX && y + height <= sideY;
}

// The offset of a managed field within its object (header included); -1 when the class lacks it.
int TerrainFieldOffset(MonoClass* klass, const char* name)
{
    // A null class is treated like a missing field, so callers need no test of their own.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? int(mono_field_get_offset(field)) : -1;
}

// A missing field (offset -1) reads as T(), which is 0 for numbers and null for pointers. T must
// have the size and layout of the managed field, since sizeof(T) bytes are copied whatever the
// field really is.
template<class T>
T TerrainReadField(MonoObject* object, int offset)
{
    T value = T();
    if (offset >= 0)
        std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(T));
    return value;
}

// Only for plain values. A reference written this way would bypass the runtime;
// TerrainWriteReference is there for those. A missing field is skipped.
template<class T>
void TerrainWriteField(MonoObject* object, int offset, const T& value)
{
    if (offset >= 0)
        std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

// Reference fields go through the runtime, which keeps its collector informed.
void TerrainWriteReference(MonoObject* object, MonoClass* klass, const char* name, MonoObject* value)
{
    // For a reference field Mono takes the object pointer itself as the value, not the address of
    // a variable that holds it.
    if (MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr)
        mono_field_set_value(object, field, value);
}

// The managed prototype classes' field offsets, looked up again when the class changes (a
// reloaded domain).
struct TerrainPrototypeFields
{
    MonoClass* klass = nullptr;
    // Sized for the largest of the three field lists, the detail prototype with 12 names. A longer
    // list needs a larger array, because Refresh does not test count against it.
    int offsets[12] = {};

    // Comparing the class pointer makes a repeated call cheap: names are looked up only when the
    // class differs from the last one.
    void Refresh(MonoClass* current, const char* const* names, int count)
    {
        if (current == klass)
            return;
        klass = current;
        // Every offset is overwritten, so none from the former class remains. A name that the
        // class lacks is kept as -1, which the read and write helpers skip.
        for (int i = 0; i < count; ++i)
            offsets[i] = TerrainFieldOffset(current, names[i]);
    }
};

// Same order as the enum below: one index serves both this list and the offsets. A field added to
// one must be added at the same place in the other.
const char* const kTreePrototypeFieldNames[] = { "m_Prefab", "m_BendFactor" };
// The last enumerator is the number of names, 2 here, and is what Refresh gets as its count.
enum { kTreePrefab, kTreeBendFactor, kTreeFieldCount };
// Paired by position with the enum that follows, like the tree names above.
const char* const kDetailPrototypeFieldNames[] = { "m_Prototype", "m_PrototypeTexture", "m_HealthyColor", "m_DryColor",
                                                   "m_MinWidth", "m_MaxWidth", "m_MinHeight", "m_MaxHeight",
                                                   "m_NoiseSpread", "m_BendFactor", "m_RenderMode", "m_UsePrototypeMesh" };
enum
{
    kDetailPrototype, kDetailTexture, kDetailHealthyColor, kDetailDryColor, kDetailMinWidth, kDetailMaxWidth,
    kDetailMinHeight, kDetailMaxHeight, kDetailNoiseSpread, kDetailBendFactor, kDetailRenderMode, kDetailUseMesh,
    kDetailFieldCount
};
const char* const kSplatPrototypeFieldNames[] = { "m_Texture", "m_NormalMap", "m_TileSize", "m_TileOffset" };
enum { kSplatTexture, kSplatNormalMap, kSplatTileSize, kSplatTileOffset, kSplatFieldCount };

// The cache is a function-local static, so each prototype class has one for the whole process. It
// is refreshed on every call, so a caller should fetch it anew and not keep offsets across a
// domain reload.
TerrainPrototypeFields& TreePrototypeFields()
{
    static TerrainPrototypeFields fields;
    fields.Refresh(GetCommonScriptingClasses().treePrototype, kTreePrototypeFieldNames, kTreeFieldCount);
    return fields;
}
TerrainPrototypeFields& DetailPrototypeFields()
{
    static TerrainPrototypeFields fields;
    fields.Refresh(GetCommonScriptingClasses().detailPrototype, kDetailPrototypeFieldNames, kDetailFieldCount);
    return fields;
}
TerrainPrototypeFields& SplatPrototypeFields()
{
    static TerrainPrototypeFields fields;
    fields.Refresh(GetCommonScriptingClasses().splatPrototype, kSplatPrototypeFieldNames, kSplatFieldCount);
    return fields;
}

// The reference is resolved to its object first, and the managed side gets the wrapper of that
// object.
template<class T>
MonoObject* TerrainObjectWrapper(const PPtr<T>& pointer)
{
    return ObjectToScriptingObjectImpl2(static_cast<T*>(pointer));
}

// The instance ID of the object the wrapper resolves to when it is of class T; 0 otherwise.
template<class T>
int TerrainWrapperInstanceID(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    // Prototypes keep IDs, not native pointers. The 0 makes an empty reference, so a wrapper of
    // the wrong class turns into an empty slot in the prototype and raises no error here.
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Runs once per record on an instance that the array helper supplies. The prefab is set by name
// through the runtime, while the bend factor is copied straight to its offset.
void TreePrototypeToScripting(const TreePrototype& record, MonoObject* instance)
{
    const TerrainPrototypeFields& f = TreePrototypeFields();
    TerrainWriteReference(instance, f.klass, kTreePrototypeFieldNames[kTreePrefab], TerrainObjectWrapper(record.prefab));
    TerrainWriteField(instance, f.offsets[kTreeBendFactor], record.bendFactor);
}

// The way back: the prefab field holds a wrapper pointer, which is turned into an instance ID and
// then into the record's reference.
void TreePrototypeFromScripting(MonoObject* instance, TreePrototype& record)
{
    const TerrainPrototypeFields& f = TreePrototypeFields();
    record.prefab = PPtr<Vorna::GameObject>(
        TerrainWrapperInstanceID<Vorna::GameObject>(TerrainReadField<MonoObject*>(instance, f.offsets[kTreePrefab])));
    record.bendFactor = TerrainReadField<float>(instance, f.offsets[kTreeBendFactor]);
}

// Mirrors DetailPrototypeFromScripting field by field. A field added to one direction only would
// be lost when a script reads the prototypes, changes them and writes them back.
void DetailPrototypeToScripting(const DetailPrototype& record, MonoObject* instance)
{
    const TerrainPrototypeFields& f = DetailPrototypeFields();
    TerrainWriteReference(instance, f.klass, kDetailPrototypeFieldNames[kDetailPrototype],
                          TerrainObjectWrapper(record.prototype));
    TerrainWriteReference(instance, f.klass, kDetailPrototypeFieldNames[kDetailTexture],
                          TerrainObjectWrapper(record.prototypeTexture));
    // From here on the fields are plain values. The type of the record's member sets how many
    // bytes are copied, so changing that type also changes what is written into the managed
    // object.
    TerrainWriteField(instance, f.offsets[kDetailHealthyColor], record.healthyColor);
    TerrainWriteField(instance, f.offsets[kDetailDryColor], record.dryColor);
    TerrainWriteField(instance, f.offsets[kDetailMinWidth], record.minWidth);
    TerrainWriteField(instance, f.offsets[kDetailMaxWidth], record.maxWidth);
    TerrainWriteField(instance, f.offsets[kDetailMinHeight], record.minHeight);
    TerrainWriteField(instance, f.offsets[kDetailMaxHeight], record.maxHeight);
    TerrainWriteField(instance, f.offsets[kDetailNoiseSpread], record.noiseSpread);
    TerrainWriteField(instance, f.offsets[kDetailBendFactor], record.bendFactor);
    TerrainWriteField(instance, f.offsets[kDetailRenderMode], record.renderMode);
    TerrainWriteField(instance, f.offsets[kDetailUseMesh], record.usePrototypeMesh);
}

// lightmapFactor is not exchanged: the record keeps its default.
void DetailPrototypeFromScripting(MonoObject* instance, DetailPrototype& record)
{
    const TerrainPrototypeFields& f = DetailPrototypeFields();
    // Prefab and texture are converted independently: either may end up as an empty reference, and
    // usePrototypeMesh is not consulted here.
    record.prototype = PPtr<Vorna::GameObject>(
        TerrainWrapperInstanceID<Vorna::GameObject>(TerrainReadField<MonoObject*>(instance, f.offsets[kDetailPrototype])));
    record.prototypeTexture = PPtr<Texture2D>(
        TerrainWrapperInstanceID<Texture2D>(TerrainReadField<MonoObject*>(instance, f.offsets[kDetailTexture])));
    record.healthyColor = TerrainReadField<ColorRGBAf>(instance, f.offsets[kDetailHealthyColor]);
    record.dryColor = TerrainReadField<ColorRGBAf>(instance, f.offsets[kDetailDryColor]);
    record.minWidth = TerrainReadField<float>(instance, f.offsets[kDetailMinWidth]);
    record.maxWidth = TerrainReadField<float>(instance, f.offsets[kDetailMaxWidth]);
    record.minHeight = TerrainReadField<float>(instance, f.offsets[kDetailMinHeight]);
    record.maxHeight = TerrainReadField<float>(instance, f.offsets[kDetailMaxHeight]);
    record.noiseSpread = TerrainReadField<float>(instance, f.offsets[kDetailNoiseSpread]);
    record.bendFactor = TerrainReadField<float>(instance, f.offsets[kDetailBendFactor]);
    record.renderMode = TerrainReadField<int32_t>(instance, f.offsets[kDetailRenderMode]);
    // Read as a 32-bit number, not as a one-byte boolean, so the managed field has to be 32 bits
    // wide too.
    record.usePrototypeMesh = TerrainReadField<int32_t>(instance, f.offsets[kDetailUseMesh]);
}

// Texture and normal map are references and go through the runtime; the tile size and offset are
// copied as whole two-float vectors.
void SplatPrototypeToScripting(const SplatPrototype& record, MonoObject* instance)
{
    const TerrainPrototypeFields& f = SplatPrototypeFields();
    TerrainWriteReference(instance, f.klass, kSplatPrototypeFieldNames[kSplatTexture], TerrainObjectWrapper(record.texture));
    TerrainWriteReference(instance, f.klass, kSplatPrototypeFieldNames[kSplatNormalMap],
                          TerrainObjectWrapper(record.normalMap));
    TerrainWriteField(instance, f.offsets[kSplatTileSize], record.tileSize);
    TerrainWriteField(instance, f.offsets[kSplatTileOffset], record.tileOffset);
}

void SplatPrototypeFromScripting(MonoObject* instance, SplatPrototype& record)
{
    const TerrainPrototypeFields& f = SplatPrototypeFields();
    // A texture field that is null or holds another class gives an empty reference, and the tile
    // values are still taken over.
    record.texture = PPtr<Texture2D>(
        TerrainWrapperInstanceID<Texture2D>(TerrainReadField<MonoObject*>(instance, f.offsets[kSplatTexture])));
    record.normalMap = PPtr<Texture2D>(
        TerrainWrapperInstanceID<Texture2D>(TerrainReadField<MonoObject*>(instance, f.offsets[kSplatNormalMap])));
    record.tileSize = TerrainReadField<Vector2f>(instance, f.offsets[kSplatTileSize]);
    record.tileOffset = TerrainReadField<Vector2f>(instance, f.offsets[kSplatTileOffset]);
}

// Shared by the detail, tree and splat getters, which differ only in record type, class and
// converter. A class that was not found gives a null array, which also keeps the converters from
// running without a class.
template<class Records, class Converter>
MonoArray* TerrainRecordsToScripting(const Records& records, MonoClass* klass, Converter convert)
{
    if (klass == nullptr)
        return nullptr;
    return VectorToScriptingClassArray(records.data(), records.size(), klass, convert);
}

// No values give an empty array, not null. The copy is skipped then, because an empty container
// may answer a null data pointer, which memcpy must not be given.
MonoArray* TerrainIntArray(const int* values, size_t count)
{
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().int32, count);
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<int32_t>(array), values, count * sizeof(int32_t));
    return array;
}
}  // namespace

// ---------------------------------------------------------------- 2. creation, users and heightmap

void TerrainData_Internal_Create(MonoObject* terrainData)
{
    // The order of the steps counts: the object gets its ID, its defaults and a heightmap before a
    // wrapper is tied to it, and is woken last, so AwakeFromLoad finds it complete.
    TerrainData* data = static_cast<TerrainData*>(TerrainData::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(data);
    data->Reset();
    // The smallest heightmap: 33 x 33 samples, one level.
    data->GetHeightmap().SetResolution(0);
    // Without a managed object only the connection is left out; the native object is still
    // finished and woken.
    if (terrainData != nullptr)
        ConnectScriptingWrapper(terrainData, data);
    data->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

mono_byte TerrainData_HasUser(TerrainData& self, Vorna::GameObject* user) { return self.HasUser(user) ? 1 : 0; }
void TerrainData_AddUser(TerrainData& self, Vorna::GameObject* user) { self.AddUser(user); }
void TerrainData_RemoveUser(TerrainData& self, Vorna::GameObject* user) { self.RemoveUser(user); }
int32_t TerrainData_get_heightmapWidth(TerrainData& self) { return self.GetHeightmap().GetWidth(); }
int32_t TerrainData_get_heightmapHeight(TerrainData& self) { return self.GetHeightmap().GetHeight(); }
// The resolution is answered as the heightmap's width alone.
int32_t TerrainData_get_heightmapResolution(TerrainData& self) { return self.GetHeightmap().GetWidth(); }

void TerrainData_set_heightmapResolution(TerrainData& self, int32_t value)
{
    // Tested before the heightmap is touched: 4097 goes through, while 4098 is logged and changes
    // nothing. It is an error message and not an exception, so the calling script runs on. Small
    // values are left to SetResolution, which turns even 0 into a valid size.
    if (value > kTerrainMaxHeightmapResolution)
    {
        ErrorStringObject(Format("set_heightmapResolution: %d is above the largest heightmap resolution %d; the "
                                 "heightmap is unchanged.", int(value), kTerrainMaxHeightmapResolution),
                          self.GetInstanceID());
        return;
    }
    self.GetHeightmap().SetResolution(value);
}

Vector3f TerrainData_get_heightmapScale(TerrainData& self) { return self.GetHeightmap().GetScale(); }
// The vector goes back through a reference parameter; the heightmap scale above is returned by
// value instead.
void TerrainData_INTERNAL_get_size(TerrainData& self, Vector3f& value) { value = self.GetHeightmap().GetSize(); }
void TerrainData_INTERNAL_set_size(TerrainData& self, const Vector3f& value) { self.GetHeightmap().SetSize(value); }
float TerrainData_GetHeight(TerrainData& self, int32_t x, int32_t y) { return self.GetHeightmap().GetHeight(x, y); }
float TerrainData_GetInterpolatedHeight(TerrainData& self, float x, float y)
{
    return self.GetHeightmap().GetInterpolatedHeight(x, y);
}

// Takes the wrapper, not a TerrainData reference, so that a negative base can be reported before
// self is resolved. With both a negative base and a null self, the script sees the range error.
MonoArray* TerrainData_GetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    // The range test comes before the test of self.
    if (xBase < 0 || yBase < 0)
        RaiseEngineException("%s", kTerrainHeightsOutOfBounds);
    // The upper bounds need the heightmap, so self has to be resolved between the two range tests.
    TerrainData& data = GetNativeObjectOrThrow<TerrainData>(self);
    const Heightmap& heightmap = data.GetHeightmap();
    // On a 33 x 33 heightmap, xBase 30 with width 3 ends at 33 and passes, while width 4 raises.
    // Sizes of 0 pass as well.
    if (!TerrainBlockInside(xBase, yBase, width, height, heightmap.GetWidth(), heightmap.GetHeight()))
        RaiseEngineException("%s", kTerrainHeightsOutOfBounds);
    // Rows come first: the managed element is [y, x]. Height 2 and width 3 give a 2 x 3 array of
    // six floats.
    MonoArray* array = NewScriptingArray2D(GetCommonScriptingClasses().floatSingle, size_t(height), size_t(width));
    // An empty block returns the empty array without asking the heightmap.
    if (array != nullptr && width != 0 && height != 0)
        heightmap.GetHeights(xBase, yBase, width, height, GetScriptingArrayData<float>(array));
    return array;
}

namespace
{
// Common body of the two height setters. Everything is checked before the first sample is written,
// so a refused call leaves the heightmap as it was.
void TerrainSetHeights(TerrainData& self, int32_t xBase, int32_t yBase, int32_t width, int32_t height, MonoArray* heights,
                       bool delayLod)
{
    Heightmap& heightmap = self.GetHeightmap();
    // The block is tested first, so the product is only formed for sizes that are not negative and
    // fit the heightmap. A longer array is accepted. A null one has length 0 and passes only with
    // an empty block.
    if (!TerrainBlockInside(xBase, yBase, width, height, heightmap.GetWidth(), heightmap.GetHeight()) ||
        TerrainArrayLength(heights) < SInt64(width) * SInt64(height))
        RaiseEngineException("%s", kTerrainHeightsOutOfBounds);
    // Must stay ahead of the data access below: with an empty block heights may still be null.
    if (width == 0 || height == 0)
        return;
    heightmap.SetHeights(xBase, yBase, width, height, GetScriptingArrayData<float>(heights), delayLod);
    // Trees stand on the ground, so their positions follow a change of height. With delayLod the
    // step is left out, and a script that writes many blocks can call RecalculateTreePositions
    // once at the end.
    if (!delayLod)
        self.GetTreeDatabase().RecalculateTreePositions();
}
}  // namespace

void TerrainData_Internal_SetHeights(TerrainData& self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                     MonoArray* heights)
{
    TerrainSetHeights(self, xBase, yBase, width, height, heights, false);
}

// Differs from the call above only in the flag: the level of detail work is put off until
// ComputeDelayedLod, and the tree positions are not updated.
void TerrainData_Internal_SetHeightsDelayLOD(TerrainData& self, int32_t xBase, int32_t yBase, int32_t width,
                                             int32_t height, MonoArray* heights)
{
    TerrainSetHeights(self, xBase, yBase, width, height, heights, true);
}

MonoArray* TerrainData_ComputeDelayedLod(TerrainData& self)
{
    // The heightmap recomputes the patches left invalid and lists their indices here. The script
    // gets that list as an array, which is empty when the list is.
    Heightmap::PatchIndices recomputed;
    self.GetHeightmap().RecomputeInvalidPatches(recomputed);
    return TerrainIntArray(recomputed.data(), recomputed.size());
}

float TerrainData_GetSteepness(TerrainData& self, float x, float y) { return self.GetHeightmap().GetSteepness(x, y); }
Vector3f TerrainData_GetInterpolatedNormal(TerrainData& self, float x, float y)
{
    return self.GetHeightmap().GetInterpolatedNormal(x, y);
}
// The answer depends on the size alone, so the terrain data goes unused.
int32_t TerrainData_GetAdjustedSize(TerrainData&, int32_t size) { return Heightmap::GetAdjustedSize(size); }

// ---------------------------------------------------------------- 3. details

float TerrainData_get_wavingGrassStrength(TerrainData& self) { return self.GetDetailDatabase().GetWavingGrassStrength(); }
void TerrainData_set_wavingGrassStrength(TerrainData& self, float value) { self.GetDetailDatabase().SetWavingGrassStrength(value); }
float TerrainData_get_wavingGrassAmount(TerrainData& self) { return self.GetDetailDatabase().GetWavingGrassAmount(); }
void TerrainData_set_wavingGrassAmount(TerrainData& self, float value) { self.GetDetailDatabase().SetWavingGrassAmount(value); }
float TerrainData_get_wavingGrassSpeed(TerrainData& self) { return self.GetDetailDatabase().GetWavingGrassSpeed(); }
void TerrainData_set_wavingGrassSpeed(TerrainData& self, float value) { self.GetDetailDatabase().SetWavingGrassSpeed(value); }
void TerrainData_INTERNAL_get_wavingGrassTint(TerrainData& self, ColorRGBAf& value)
{
    value = self.GetDetailDatabase().GetWavingGrassTint();
}
void TerrainData_INTERNAL_set_wavingGrassTint(TerrainData& self, const ColorRGBAf& value)
{
    self.GetDetailDatabase().SetWavingGrassTint(value);
}

namespace
{
// The detail map is square, with a side of patches times samples per patch: 16 patches of 8
// samples give 128. The result is 0 while there are no patches, and the region checks below rely
// on that.
int32_t TerrainDetailResolution(TerrainData& self)
{
    const DetailDatabase& details = self.GetDetailDatabase();
    return details.GetPatchCount() * details.GetPatchSamples();
}
}  // namespace

// Width, height and resolution all answer the same side length.
int32_t TerrainData_get_detailWidth(TerrainData& self) { return TerrainDetailResolution(self); }
int32_t TerrainData_get_detailHeight(TerrainData& self) { return TerrainDetailResolution(self); }
int32_t TerrainData_get_detailResolution(TerrainData& self) { return TerrainDetailResolution(self); }
int32_t TerrainData_get_detailResolutionPerPatch(TerrainData& self) { return self.GetDetailDatabase().GetPatchSamples(); }
void TerrainData_SetDetailResolution(TerrainData& self, int32_t detailResolution, int32_t resolutionPerPatch)
{
    self.GetDetailDatabase().SetDetailResolution(detailResolution, resolutionPerPatch);
}
void TerrainData_ResetDirtyDetails(TerrainData& self) { self.GetDetailDatabase().ResetDirtyDetails(); }
void TerrainData_RefreshPrototypes(TerrainData& self)
{
    // Detail and tree prototypes live in separate databases, so both have to be refreshed.
    self.GetDetailDatabase().RefreshPrototypes();
    self.GetTreeDatabase().RefreshPrototypes();
}

MonoArray* TerrainData_get_detailPrototypes(TerrainData& self)
{
    return TerrainRecordsToScripting(self.GetDetailDatabase().GetDetailPrototypes(),
                                     GetCommonScriptingClasses().detailPrototype, &DetailPrototypeToScripting);
}

void TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* value)
{
    // A null array is refused here, unlike in set_treePrototypes, where it clears the list.
    if (value == nullptr)
        RaiseNullException("(null)");
    // Declared outside the inner block so that the result outlives the converted prototypes. The
    // list is destroyed at the closing brace, and the raise for a null self comes only after that.
    TerrainData* data = nullptr;
    {
        // The array is converted before self is resolved: a bad array is reported first.
        DetailDatabase::DetailPrototypes prototypes;
        ScriptingClassArrayToVector(value, prototypes, &DetailPrototypeFromScripting);
        data = ScriptingObjectToObject<TerrainData>(self);
        // The database is changed only when both the array and self have proved good.
        if (data != nullptr)
            data->GetDetailDatabase().SetDetailPrototypes(prototypes);
    }
    // Kept out of the block above on purpose: raised in there, the exception could leave the
    // prototype list without its destructor being run.
    if (data == nullptr)
        RaiseNullExceptionObject(self);
}

MonoArray* TerrainData_GetSupportedLayers(TerrainData& self, int32_t xBase, int32_t yBase, int32_t totalWidth,
                                          int32_t totalHeight)
{
    DetailDatabase& details = self.GetDetailDatabase();
    // Two passes with the same region: with a null destination the database only counts, then it
    // fills an array of that length. If 3 layers are found, the array gets 3 elements and the
    // second pass writes 3 indices. Both calls must keep identical arguments, or the array would
    // not match.
    const int count = details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr);
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().int32, size_t(count));
    // With no layers the empty array is returned as it is, and the second pass is saved.
    if (array != nullptr && count != 0)
        details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, GetScriptingArrayData<int32_t>(array));
    return array;
}

namespace
{
// A detail region checked against the map; the databases' own errors (zero resolution, a bad
// layer) come from them when the map is empty.
bool TerrainDetailRegionFits(TerrainData& self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    const SInt64 side = TerrainDetailResolution(self);
    // With a side of 128, xBase 120 fits a width of 8 but not of 9. With a side of 0 only the
    // signs are tested, so a 5 x 5 region passes and goes on to the database, while a width of -1
    // is still refused.
    return side == 0 ? width >= 0 && height >= 0 : TerrainBlockInside(xBase, yBase, width, height, side, side);
}
}  // namespace

MonoArray* TerrainData_GetDetailLayer(TerrainData& self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                      int32_t layer)
{
    if (!TerrainDetailRegionFits(self, xBase, yBase, width, height))
        RaiseEngineException("%s", kTerrainDetailsOutOfBounds);
    // Without patches the database reports the zero resolution; the answer holds nothing, so
    // no region size allocates.
    if (TerrainDetailResolution(self) == 0)
    {
        // Called for its error report only: there is no destination, so nothing can be stored.
        self.GetDetailDatabase().GetLayer(xBase, yBase, width, height, layer, nullptr);
        return NewScriptingArray2D(GetCommonScriptingClasses().int32, 0, 0);
    }
    // Laid out as [y, x], like the heights. The region has been checked against the map, so it
    // also bounds the size of this allocation.
    MonoArray* array = NewScriptingArray2D(GetCommonScriptingClasses().int32, size_t(height), size_t(width));
    if (array != nullptr)
        self.GetDetailDatabase().GetLayer(xBase, yBase, width, height, layer, GetScriptingArrayData<int32_t>(array));
    return array;
}

void TerrainData_Internal_SetDetailLayer(TerrainData& self, int32_t xBase, int32_t yBase, int32_t totalWidth,
                                         int32_t totalHeight, int32_t detailIndex, MonoArray* data)
{
    // The length test runs only after the region test has ruled out negative sizes, so the product
    // cannot come out negative and let a short array pass.
    if (!TerrainDetailRegionFits(self, xBase, yBase, totalWidth, totalHeight) ||
        TerrainArrayLength(data) < SInt64(totalWidth) * SInt64(totalHeight))
        RaiseEngineException("%s", kTerrainDetailsOutOfBounds);
    // Gives the database a valid address when data is null. That gets this far only if the region
    // holds nothing, such as width 0 and height 5, where a length of 0 is enough.
    static const int32_t kNoValues = 0;
    const int32_t* values = data != nullptr ? GetScriptingArrayData<int32_t>(data) : &kNoValues;
    // Unlike the height setter, an empty region is still forwarded, so the database can report a
    // bad layer or a zero resolution.
    self.GetDetailDatabase().SetLayers(xBase, yBase, totalWidth, totalHeight, detailIndex, values);
}

void TerrainData_RemoveDetailPrototype(TerrainData& self, int32_t index) { self.GetDetailDatabase().RemoveDetailPrototype(index); }

// ---------------------------------------------------------------- 4. trees

MonoArray* TerrainData_get_treeInstances(TerrainData& self)
{
    const TreeDatabase::TreeInstances& trees = self.GetTreeDatabase().GetInstances();
    // The element size is passed along because the array is filled by a raw copy: the native
    // TreeInstance and the managed struct must agree in size and field order.
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().treeInstance, trees.size(), sizeof(TreeInstance));
    if (array != nullptr && !trees.empty())
        std::memcpy(GetScriptingArrayData<TreeInstance>(array), trees.data(), trees.size() * sizeof(TreeInstance));
    return array;
}

void TerrainData_set_treeInstances(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    // Resolved before the trees are touched. No container with a destructor exists yet, so the
    // exception may be raised right here.
    TerrainData& data = GetNativeObjectOrThrow<TerrainData>(self);
    TreeDatabase& trees = data.GetTreeDatabase();
    const TreeInstance* first = GetScriptingArrayData<TreeInstance>(value);
    // Replaces the whole list with a copy of the elements, so later changes to the managed array
    // do not reach the terrain. An empty array removes all trees.
    trees.GetInstances().assign(first, first + GetScriptingArrayLength(value));
    // The list was written directly, behind the database's back, so the database has to be told
    // afterwards to bring itself up to date.
    trees.UpdateTreeInstances();
}

mono_byte TerrainData_HasTreeInstances(TerrainData& self) { return self.GetTreeDatabase().GetInstances().empty() ? 0 : 1; }
void TerrainData_AddTree(TerrainData& self, const TreeInstance& tree) { self.GetTreeDatabase().AddTree(tree); }
int32_t TerrainData_INTERNAL_CALL_RemoveTrees(TerrainData& self, const Vector2f& position, float radius, int32_t prototypeIndex)
{
    return self.GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex);
}

MonoArray* TerrainData_get_treePrototypes(TerrainData& self)
{
    return TerrainRecordsToScripting(self.GetTreeDatabase().GetTreePrototypes(), GetCommonScriptingClasses().treePrototype,
                                     &TreePrototypeToScripting);
}

void TerrainData_set_treePrototypes(MonoObject* self, MonoArray* value)
{
    // Same shape as set_detailPrototypes: convert, resolve, apply, and raise only when the
    // converted list is gone.
    TerrainData* data = nullptr;
    {
        // A null array stands for no prototypes.
        TreeDatabase::TreePrototypes prototypes;
        ScriptingClassArrayToVector(value, prototypes, &TreePrototypeFromScripting);
        data = ScriptingObjectToObject<TerrainData>(self);
        if (data != nullptr)
            data->GetTreeDatabase().SetTreePrototypes(prototypes);
    }
    // A bad self is therefore noticed only after the array has been converted, and the terrain is
    // unchanged in that case.
    if (data == nullptr)
        RaiseNullExceptionObject(self);
}

void TerrainData_RemoveTreePrototype(TerrainData& self, int32_t index) { self.GetTreeDatabase().RemoveTreePrototype(index); }
// Also the missing last step after Internal_SetHeightsDelayLOD, which leaves the trees at their
// old heights.
void TerrainData_RecalculateTreePositions(TerrainData& self) { self.GetTreeDatabase().RecalculateTreePositions(); }

// ---------------------------------------------------------------- 5. splats

int32_t TerrainData_get_alphamapLayers(TerrainData& self) { return self.GetSplatDatabase().GetDepth(); }

MonoArray* TerrainData_GetAlphamaps(TerrainData& self, int32_t x, int32_t y, int32_t width, int32_t height)
{
    SplatDatabase& splats = self.GetSplatDatabase();
    const int side = splats.GetAlphamapResolution();
    // Alphamaps are square, so one side length bounds both directions.
    if (!TerrainBlockInside(x, y, width, height, side, side))
        RaiseEngineException("%s", kTerrainAlphamapsOutOfBounds);
    const int layers = splats.GetDepth();
    // The order is [y, x, layer], so all layer weights of one sample lie next to each other.
    // Height 2, width 3 and 4 layers give 24 floats, with the weights of the first sample in
    // elements 0 to 3.
    uintptr_t lengths[] = { uintptr_t(height), uintptr_t(width), uintptr_t(layers) };
    MonoArray* array = NewScriptingArray3D(GetCommonScriptingClasses().floatSingle, lengths[0], lengths[1], lengths[2]);
    // With no layers or an empty block the array holds no elements, and the database is not asked.
    if (array != nullptr && width != 0 && height != 0 && layers != 0)
        splats.GetAlphamaps(x, y, width, height, GetScriptingArrayData<float>(array));
    return array;
}

void TerrainData_Internal_SetAlphamaps(TerrainData& self, int32_t x, int32_t y, int32_t width, int32_t height, MonoArray* map)
{
    SplatDatabase& splats = self.GetSplatDatabase();
    const int side = splats.GetAlphamapResolution();
    const int layers = splats.GetDepth();
    // The needed length includes the layers: a 512 x 512 block with 4 layers takes 1048576 floats.
    // The caller cannot pass a count of its own, as it comes from the database.
    if (!TerrainBlockInside(x, y, width, height, side, side) ||
        TerrainArrayLength(map) < SInt64(width) * SInt64(height) * SInt64(layers))
        RaiseEngineException("%s", kTerrainAlphamapsOutOfBounds);
    // Comes before the array data is read, because a null map gets past the length test whenever
    // one of the three factors is 0.
    if (width == 0 || height == 0 || layers == 0)
        return;
    splats.SetAlphamaps(x, y, width, height, GetScriptingArrayData<float>(map));
}

int32_t TerrainData_get_alphamapResolution(TerrainData& self) { return self.GetSplatDatabase().GetAlphamapResolution(); }
void TerrainData_set_alphamapResolution(TerrainData& self, int32_t value) { self.GetSplatDatabase().SetAlphamapResolution(value); }
// Width and height both answer the resolution, in keeping with the square bounds used by the
// alphamap calls.
int32_t TerrainData_get_alphamapWidth(TerrainData& self) { return self.GetSplatDatabase().GetAlphamapResolution(); }
int32_t TerrainData_get_alphamapHeight(TerrainData& self) { return self.GetSplatDatabase().GetAlphamapResolution(); }
int32_t TerrainData_get_baseMapResolution(TerrainData& self) { return self.GetSplatDatabase().GetBaseMapResolution(); }
void TerrainData_set_baseMapResolution(TerrainData& self, int32_t value) { self.GetSplatDatabase().SetBaseMapResolution(value); }
void TerrainData_RecalculateBasemapIfDirty(TerrainData& self) { self.GetSplatDatabase().RecalculateBasemapIfDirty(); }
// The byte is a plain switch, so a script can clear the mark as well as set it.
void TerrainData_SetBasemapDirty(TerrainData& self, mono_byte dirty) { self.GetSplatDatabase().SetBasemapDirty(dirty != 0); }
// Null for an index outside the alphamaps as for one that resolves to nothing.
Texture2D* TerrainData_GetAlphamapTexture(TerrainData& self, int32_t index) { return self.GetSplatDatabase().GetAlphamapTexture(index); }
int32_t TerrainData_get_alphamapTextureCount(TerrainData& self) { return int32_t(self.GetSplatDatabase().GetAlphaTextures().size()); }

MonoArray* TerrainData_get_splatPrototypes(TerrainData& self)
{
    return TerrainRecordsToScripting(self.GetSplatDatabase().GetSplatPrototypes(),
                                     GetCommonScriptingClasses().splatPrototype, &SplatPrototypeToScripting);
}

void TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* value)
{
    // Refused like a null detail list: to remove all splats a script passes an empty array, not
    // null.
    if (value == nullptr)
        RaiseNullException("(null)");
    TerrainData* data = nullptr;
    {
        // Lives only inside this block, so its destructor has run before the raise at the end can
        // leave the function.
        SplatDatabase::SplatPrototypes prototypes;
        ScriptingClassArrayToVector(value, prototypes, &SplatPrototypeFromScripting);
        data = ScriptingObjectToObject<TerrainData>(self);
        if (data != nullptr)
            data->GetSplatDatabase().SetSplatPrototypes(prototypes);
    }
    if (data == nullptr)
        RaiseNullExceptionObject(self);
}

// ---------------------------------------------------------------- 6. wind zone, tree and terrain collider

int32_t WindZone_get_mode(WindZone& self) { return self.GetMode(); }
// The mode crosses over as a plain number and is not checked here; the other wind zone setters
// pass their values on unchanged too.
void WindZone_set_mode(WindZone& self, int32_t value) { self.SetMode(value); }
float WindZone_get_radius(WindZone& self) { return self.GetRadius(); }
void WindZone_set_radius(WindZone& self, float value) { self.SetRadius(value); }
float WindZone_get_windMain(WindZone& self) { return self.GetWindMain(); }
void WindZone_set_windMain(WindZone& self, float value) { self.SetWindMain(value); }
float WindZone_get_windTurbulence(WindZone& self) { return self.GetWindTurbulence(); }
void WindZone_set_windTurbulence(WindZone& self, float value) { self.SetWindTurbulence(value); }
float WindZone_get_windPulseMagnitude(WindZone& self) { return self.GetWindPulseMagnitude(); }
void WindZone_set_windPulseMagnitude(WindZone& self, float value) { self.SetWindPulseMagnitude(value); }
float WindZone_get_windPulseFrequency(WindZone& self) { return self.GetWindPulseFrequency(); }
void WindZone_set_windPulseFrequency(WindZone& self, float value) { self.SetWindPulseFrequency(value); }

Object* Tree_get_data(Tree&) { return nullptr; }
void Tree_set_data(Tree&, int32_t) {}

TerrainData* TerrainCollider_get_terrainData(TerrainCollider& self)
{
    // The collider's reference is narrowed by a checked cast, so an object of another class
    // reaches the script as null and not as a wrongly typed TerrainData.
    return dynamic_cast<TerrainData*>(self.GetTerrainData());
}
void TerrainCollider_set_terrainData(TerrainCollider& self, TerrainData* value) { self.SetTerrainData(value); }
