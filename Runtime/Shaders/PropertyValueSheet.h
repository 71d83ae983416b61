#pragma once
// Current values of shader properties keyed by property-name id: floats, vectors
// (colours and the "_ST" / "_TexelSize" companions of textures included), float arrays
// used as matrices, texture environments and compute buffers; plus the parameter
// lookups that fall back from a material's sheet to the global sheet and to the
// device's built-in values. Shared by reference count; main thread only.
// Sections of the source: setters, textures, getters, whole-sheet operations, lookups.
#include <atomic>
#include <map>
#include <set>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

class BuiltinShaderParamValues;

namespace Prismel
{
// Where a looked-up value came from.
enum PropertySource
{
    kPropSourceSheet = 0,
    kPropSourceGlobal = 1,
    kPropSourceBuiltin = 2,
    kPropSourceConstant = 3,
    kPropSourceNotFound = 4,
};

// The holder of a runtime sheet (a material), told when a texture environment of the
// sheet changes its bias or coordinate scale so that it rebuilds what depends on them.
class PropertySheetOwner
{
public:
    virtual void SetPropertiesDirty() = 0;

protected:
    ~PropertySheetOwner() {}
};

class PropertyValueSheet
{
public:
    // A texture property: its environment (owned) and its two companion vectors, which point
    // into this sheet's vectors or, for built-in companion names, at the device's built-in rows.
    struct TexEnvRecord
    {
        TexEnv* texEnv;
        float* scaleOffset;  // N_ST: scale u, scale v, offset u, offset v
        float* texelSize;    // N_TexelSize: 1 / width, 1 / height, width, height
    };

    // Reference count 1, no owner.
    PropertyValueSheet();
    // Copies every value; each environment is copied (joining its texture's user list) with
    // companions re-made in the new sheet. Reference count 1, no owner.
    PropertyValueSheet(const PropertyValueSheet& other);
    PropertyValueSheet& operator=(const PropertyValueSheet&) = delete;
    // Destroys the environments (they leave their textures' user lists).
    virtual ~PropertyValueSheet();

    // Sheets made with VORNA_NEW under kMemShader are shared by count; Release frees at 0.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    PropertySheetOwner* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheetOwner* owner) { m_Owner = owner; }
    // Tells the owner (if any) that its properties changed.
    void MarkOwnerDirty();

    // ---------------------------------------------------------------- setters (create missing entries)
    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const float value[4]);
    void SetVectorFromFloats(FastPropertyName name, float x, float y, float z, float w);
    // A missing vector is created as (0, 0, 0, 0) with the one component (0-3) set.
    void SetVectorComponent(FastPropertyName name, int component, float value);
    // A new entry takes the end of the value array; a larger count moves the entry to the end.
    void SetMatrix(FastPropertyName name, int count, const float* values);
    void SetBuffer(FastPropertyName name, UInt32 handle);
    void DeclareColorProperty(FastPropertyName name);

    // ---------------------------------------------------------------- textures
    // Binds a texture (or nothing) and updates N_TexelSize and N_ST. A texture whose dimension
    // differs from the property's (not any) is logged and stays bound.
    TexEnv& SetTexture(FastPropertyName name, TexEnvTexture* texture);
    // A device texture without an object, as 2D; texture id 0 unbinds as SetTexture(name, null).
    TexEnv& SetTextureWithSize(FastPropertyName name, GfxTextureId textureID, int width, int height, float texelWidth,
                               float texelHeight, float uvScaleU, float uvScaleV);
    // Binds and sets the whole texture transform.
    TexEnv& SetTextureFull(FastPropertyName name, TexEnvTexture* texture, float scaleU, float scaleV, float offsetU,
                           float offsetV, float pivotU, float pivotV, float rotation);
    // Change the environment's transform and mirror it into N_ST (scale times the uv scale);
    // the rotation leaves N_ST alone.
    void SetTextureOffset(FastPropertyName name, float u, float v);
    void SetTextureScale(FastPropertyName name, float u, float v);
    void SetTextureScaleOrOffset(FastPropertyName name, int index, float value);
    void SetTextureRotation(FastPropertyName name, float degrees);
    // The environment of a name, created (nothing bound, property dimension any) with its
    // companions when missing.
    TexEnv& GetOrCreateTexEnv(FastPropertyName name);
    TexEnvRecord& GetOrCreateTexEnvRecord(FastPropertyName name);
    // Makes the record's missing companions: built-in rows for built-in names, else sheet vectors
    // created as (1, 1, 0, 0) and (1, 1, 1, 1) when absent.
    void AddTexEnvVectors(int nameID, TexEnvRecord& record);
    // Points the companions with built-in names at these built-in values (each takes the value the
    // sheet kept while no device was there), or, with null, at the sheet's own vectors (from their
    // present values when copy is set, else as created). For a device that becomes current or goes.
    void RebindBuiltinCompanions(BuiltinShaderParamValues* builtins, bool copy);
    // AddTexEnvVectors, then copies the source record's companion values.
    void SetTexEnvVectors(int nameID, TexEnvRecord& record, const TexEnvRecord& source);

    // ---------------------------------------------------------------- getters
    // Stored value or null / false when the name has no entry of that kind.
    const float* FindFloat(int nameID) const;
    const float* FindVector(int nameID) const;
    const float* FindMatrix(int nameID, int* outCount) const;
    const TexEnv* FindTexEnv(int nameID) const;
    bool FindBuffer(int nameID, UInt32* outHandle) const;
    const TexEnvRecord* FindTexEnvRecord(int nameID) const;
    // The stored value or the default: 0, (0, 0, 0, 0), null with count 0, handle 0.
    TexEnv* GetTexEnv(FastPropertyName name) const;
    float GetFloat(FastPropertyName name) const;
    const float* GetVector(FastPropertyName name) const;
    const float* GetMatrix(FastPropertyName name, int* outCount) const;
    UInt32 GetBuffer(FastPropertyName name) const;
    // True when the name has a float, vector, matrix, texture or buffer entry.
    bool HasProperty(FastPropertyName name) const;
    bool IsColorProperty(FastPropertyName name) const;

    // ---------------------------------------------------------------- iteration (in id order)
    template<class F> void VisitFloats(F f) const
    {
        for (const auto& entry : m_Floats)
            f(entry.first, entry.second);
    }
    // Companion vectors of textures are visited too (IsTexEnvCompanion tells them apart).
    template<class F> void VisitVectors(F f) const
    {
        for (const auto& entry : m_Vectors)
            f(entry.first, entry.second.v);
    }
    template<class F> void VisitTexEnvs(F f) const
    {
        for (const auto& entry : m_TexEnvs)
            f(entry.first, *entry.second.texEnv);
    }
    // Matrix entries with their float counts.
    template<class F> void VisitMatrices(F f) const
    {
        for (const auto& entry : m_Matrices)
            f(entry.first, entry.second.count);
    }
    template<class F> void VisitBuffers(F f) const
    {
        for (const auto& entry : m_Buffers)
            f(entry.first);
    }
    // Whether a vector of this sheet is a texture's "_ST" or "_TexelSize" companion.
    bool IsTexEnvCompanion(const float* vector) const
    {
        for (const auto& entry : m_TexEnvs)
            if (entry.second.scaleOffset == vector || entry.second.texelSize == vector)
                return true;
        return false;
    }

    // ---------------------------------------------------------------- whole sheet
    // For every float and vector of from: t * (to's value, 0 when to lacks it) + (1 - t) * from's.
    void Lerp(const PropertyValueSheet& from, const PropertyValueSheet& to, float t);

private:
    struct Vector4 { float v[4]; };
    struct MatrixEntry { int start; int count; };
    template<class V> using Map = std::map<int, V, std::less<int>, stl_allocator<std::pair<const int, V>, kMemShaderId> >;

    void UpdateScaleOffset(const TexEnvRecord& record);
    // The companion "name + suffix": the built-in row when the name is built-in and builtins is
    // given, else the sheet's vector (created with init when missing).
    float* CompanionVector(int nameID, const char* suffix, const float init[4], BuiltinShaderParamValues* builtins);

    std::atomic<int> m_RefCount;
    Map<float> m_Floats;
    Map<Vector4> m_Vectors;
    Map<MatrixEntry> m_Matrices;
    std::vector<float, stl_allocator<float, kMemDynamicArrayId> > m_MatrixValues;
    Map<TexEnvRecord> m_TexEnvs;
    std::set<int, std::less<int>, stl_allocator<int, kMemShaderId> > m_ColorProperties;
    Map<UInt32> m_Buffers;
    PropertySheetOwner* m_Owner;
};

// The process-wide global sheet (set when the shader library starts; null before). While one is
// set, its built-in companions follow the current device (re-pointed when a device becomes
// current, moved into the sheet before one is destroyed).
PropertyValueSheet* GetGlobalProperties();
void SetGlobalProperties(PropertyValueSheet* sheet);

// Parameter lookups: the given sheet, then the global sheet; ids with the built-in
// tag read the current device's built-in values. outSource receives a PropertySource.
// A built-in id reads the x component of its built-in vector.
float GetFloatProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
// Four floats; a missing vector reads (0, 0, 0, 0).
const float* GetVectorProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
// At least min(wantedCount, 16) floats; an entry is taken only when it holds the wanted count
// (above 16 accepts any); otherwise the identity. outCount receives the usable float count.
const float* GetMatrixProperty(const PropertyValueSheet* sheet, int nameID, int wantedCount, int* outCount,
                               int* outSource = nullptr);
// The first environment with a texture of the wanted dimension (5 = any): built-in, the sheet's,
// the one of its default name, the global sheet's; else the library's default for the dimension.
// Environments are handed out for binding-time changes (matrix property, prepared default).
// outResolvedName (when given) receives the name whose environment was found: the sheet's default
// texture name when that stood in, else nameID (a recording replays the value under that name).
TexEnv* GetTexEnvProperty(const PropertyValueSheet* sheet, int nameID, int dimension, int* outSource = nullptr,
                          int* outResolvedName = nullptr);
// Dimension and texgen mode of the environment of a property: a user id's in the sheet, else in
// the global sheet; a built-in id's device environment; (-1, -1) when none.
void GetTexturePropertyInfo(const PropertyValueSheet* sheet, int nameID, int& outDimension, int& outTexGen);
// A compute-buffer handle; 0 when none.
UInt32 GetBufferProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
}
