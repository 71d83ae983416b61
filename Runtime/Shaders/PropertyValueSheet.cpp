/*
 * Stores property values by name id and resolves a property for rendering. Float, vector, matrix
 * and texture lookups read built-in ids from the current device; other ids are looked up in the
 * given sheet, then in the global sheet, and end in a fixed fallback value. Each texture record
 * pairs a TexEnv with pointers to two companion vectors, "_ST" and "_TexelSize", which live in the
 * sheet's own vector map or in the device's built-in rows. Texture setters therefore have to keep
 * the environment and these vectors in step, and a device change has to rebind the global sheet's
 * pointers.
 */
#include "Runtime/Shaders/PropertyValueSheet.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Prismel
{
namespace
{
const float kZeroVector[4] = { 0, 0, 0, 0 };
const float kIdentityMatrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
// Not owned: SetGlobalProperties neither retains nor releases the sheet, so it must stay alive
// until another sheet or null replaces it.
PropertyValueSheet* s_GlobalProperties = nullptr;

// The built-in values of the current device, or null before a device exists.
BuiltinShaderParamValues* GetBuiltins()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}
// The library's environment for an unbound property of each dimension: nothing bound, so
// preparing it shows the default texture of that dimension.
TexEnv& GetDefaultTexEnv(int dimension)
{
    // Indexed by dimension, so the entries must stay in the order of the dimension constants. The
    // environments are shared by all callers; binding a texture to one would change the fallback
    // for everyone.
    static TexEnv s_Defaults[kTexDimAny + 1] = {
        TexEnv(kTexDimNone, nullptr, nullptr, kTexGenDisabled), TexEnv(kTexDim1D, nullptr, nullptr, kTexGenDisabled),
        TexEnv(kTexDim2D, nullptr, nullptr, kTexGenDisabled), TexEnv(kTexDim3D, nullptr, nullptr, kTexGenDisabled),
        TexEnv(kTexDimCUBE, nullptr, nullptr, kTexGenDisabled), TexEnv(kTexDimAny, nullptr, nullptr, kTexGenDisabled),
    };
    return s_Defaults[dimension >= 0 && dimension <= kTexDimAny ? dimension : kTexDimAny];
}
// Null when there is no device, when the id is not a built-in texture, or when its index lies
// beyond the device's table. Callers must test the result.
TexEnv* BuiltinTexEnv(int nameID)
{
    BuiltinShaderParamValues* builtins = GetBuiltins();
    const int index = GetBuiltinPropIndex(nameID);
    return builtins && IsShaderPropBuiltinTexEnv(nameID) && index < kShaderTexEnvCount
               ? &builtins->GetWritableTexEnvParam(index)
               : nullptr;
}
// Wraps an existing id without looking up a string, for calls that take a FastPropertyName.
FastPropertyName NameOfID(int nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name;
}
// Lets the lookups below treat their source output as optional.
void SetSource(int* out, int source)
{
    if (out)
        *out = source;
}
}

// ---------------------------------------------------------------- setters

PropertyValueSheet::PropertyValueSheet() : m_RefCount(1), m_Owner(nullptr) {}

// The copy starts with one reference and no owner, whatever the source has. Plain values are
// copied map by map, but texture environments are cloned, because each sheet deletes its own in
// the destructor.
PropertyValueSheet::PropertyValueSheet(const PropertyValueSheet& o)
    : m_RefCount(1), m_Floats(o.m_Floats), m_Vectors(o.m_Vectors), m_Matrices(o.m_Matrices),
      m_MatrixValues(o.m_MatrixValues), m_ColorProperties(o.m_ColorProperties), m_Buffers(o.m_Buffers), m_Owner(nullptr)
{
    for (Map<TexEnvRecord>::const_iterator it = o.m_TexEnvs.begin(); it != o.m_TexEnvs.end(); ++it)
    {
        TexEnvRecord record = { VORNA_NEW(TexEnv, kMemShader)(*it->second.texEnv), nullptr, nullptr };
        record.texEnv->SetOwnerSheet(this);
        TexEnvRecord& stored = m_TexEnvs[it->first] = record;
        // The vector map was already copied in the initialiser list, so companions the source kept
        // there are found with their values instead of being created with defaults.
        SetTexEnvVectors(it->first, stored, it->second);
        // The copied environment must keep this sheet's companion in step, not the source's.
        stored.texEnv->SetScaleOffsetVector(stored.scaleOffset);
    }
}

// Only the environments are deleted here. The companion pointers refer to elements of m_Vectors or
// to rows of the device, neither of which the record owns.
PropertyValueSheet::~PropertyValueSheet()
{
    for (Map<TexEnvRecord>::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
        VORNA_DELETE(it->second.texEnv, kMemShader);
}

void PropertyValueSheet::Release()
{
    // The acquire-release order makes writes done by other threads before their release visible to
    // the thread that deletes the sheet.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        PropertyValueSheet* self = this;
        VORNA_DELETE(self, kMemShader);
    }
}

// The value setters below do not call this themselves, so a caller that changes a value and needs
// the owner to notice it has to do so.
void PropertyValueSheet::MarkOwnerDirty()
{
    if (m_Owner != nullptr)
        m_Owner->SetPropertiesDirty();
}

void PropertyValueSheet::SetFloat(FastPropertyName name, float value) { m_Floats[name.index] = value; }

void PropertyValueSheet::SetVector(FastPropertyName name, const float value[4])
{
    // Overwrites the four floats in place. A texture record may hold a pointer to this same
    // element, so replacing the storage would leave that pointer behind.
    std::memcpy(m_Vectors[name.index].v, value, sizeof(float) * 4);
}

void PropertyValueSheet::SetVectorFromFloats(FastPropertyName name, float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    SetVector(name, v);
}

// Changes one component and keeps the others; an unknown name starts from zero, so setting
// component 2 to 5 gives (0, 0, 5, 0). Components outside 0-3 are ignored and create nothing.
void PropertyValueSheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    Map<Vector4>::iterator it = m_Vectors.find(name.index);
    if (it == m_Vectors.end())
        it = m_Vectors.insert(std::make_pair(name.index, Vector4{ { 0, 0, 0, 0 } })).first;
    it->second.v[component] = value;
}

// All matrices share the array m_MatrixValues, and an entry records its start and float count. A
// count that fits reuses the range: after 16 floats, writing 9 under the same name changes the
// first 9 and leaves the recorded count at 16. A larger count gets a new range at the end.
void PropertyValueSheet::SetMatrix(FastPropertyName name, int count, const float* values)
{
    if (count <= 0 || values == nullptr)
        return;
    Map<MatrixEntry>::iterator it = m_Matrices.find(name.index);
    if (it == m_Matrices.end() || it->second.count < count)
    {
        MatrixEntry entry = { int(m_MatrixValues.size()), count };
        // Growing the array can move it, so a pointer from FindMatrix or GetMatrix must not be
        // kept across a SetMatrix call. Entries hold offsets, which stay valid.
        m_MatrixValues.resize(m_MatrixValues.size() + count);
        m_Matrices[name.index] = entry;
        it = m_Matrices.find(name.index);
    }
    std::memcpy(&m_MatrixValues[it->second.start], values, sizeof(float) * count);
}

void PropertyValueSheet::SetBuffer(FastPropertyName name, UInt32 handle) { m_Buffers[name.index] = handle; }

// Only marks the id as a colour; it stores no value, so HasProperty stays false until a vector is
// set.
void PropertyValueSheet::DeclareColorProperty(FastPropertyName name) { m_ColorProperties.insert(name.index); }

// ---------------------------------------------------------------- textures

PropertyValueSheet::TexEnvRecord& PropertyValueSheet::GetOrCreateTexEnvRecord(FastPropertyName name)
{
    Map<TexEnvRecord>::iterator it = m_TexEnvs.find(name.index);
    if (it == m_TexEnvs.end())
    {
        TexEnvRecord record = { VORNA_NEW(TexEnv, kMemShader)(), nullptr, nullptr };
        record.texEnv->SetOwnerSheet(this);
        it = m_TexEnvs.insert(std::make_pair(name.index, record)).first;
        // Done after the insertion and on the stored record; filling the local one would leave the
        // map's copy with null pointers.
        AddTexEnvVectors(name.index, it->second);
    }
    return it->second;
}

TexEnv& PropertyValueSheet::GetOrCreateTexEnv(FastPropertyName name) { return *GetOrCreateTexEnvRecord(name).texEnv; }

// Finds the storage of a texture's companion vector, for example "_MainTex" with "_ST" gives
// "_MainTex_ST". If that name is a built-in vector and a device exists, the device's row is
// returned as it stands and init is not applied. Otherwise the sheet's own vector is used, and
// init is written only if it has to be created. Callers keep the pointer, so the map must not move
// its elements when others are added.
float* PropertyValueSheet::CompanionVector(int nameID, const char* suffix, const float init[4],
                                           BuiltinShaderParamValues* builtins)
{
    FastPropertyName name((EngineString(NameOfID(nameID).GetName()) + suffix).c_str());
    if (IsShaderPropBuiltinVector(name.index) && builtins != nullptr && GetBuiltinPropIndex(name.index) < kShaderVecCount)
        return builtins->GetWritableVectorParam(GetBuiltinPropIndex(name.index));
    Map<Vector4>::iterator it = m_Vectors.find(name.index);
    if (it == m_Vectors.end())
        it = m_Vectors.insert(std::make_pair(name.index, Vector4{ { init[0], init[1], init[2], init[3] } })).first;
    return it->second.v;
}

namespace
{
// Scale 1 and offset 0, in the order scale u, scale v, offset u, offset v.
const float kScaleOffsetInit[4] = { 1, 1, 0, 0 };
const float kTexelSizeInit[4] = { 1, 1, 1, 1 };
const char kScaleOffsetSuffix[] = "_ST";
const char kTexelSizeSuffix[] = "_TexelSize";
}

void PropertyValueSheet::AddTexEnvVectors(int nameID, TexEnvRecord& record)
{
    // Pointers that are already set are left alone, so calling this again is harmless; moving them
    // to another device is the job of RebindBuiltinCompanions.
    if (record.scaleOffset == nullptr)
        record.scaleOffset = CompanionVector(nameID, kScaleOffsetSuffix, kScaleOffsetInit, GetBuiltins());
    if (record.texelSize == nullptr)
        record.texelSize = CompanionVector(nameID, kTexelSizeSuffix, kTexelSizeInit, GetBuiltins());
}

// Moves the companions with built-in names between the device's rows and the sheet's own vectors.
// With builtins, each pointer goes to the device row, and a value held by the sheet is carried
// over and then erased from the map. With null builtins, each pointer goes to an own vector,
// created if needed. Set copy only while the previous device's rows can still be read.
void PropertyValueSheet::RebindBuiltinCompanions(BuiltinShaderParamValues* builtins, bool copy)
{
    for (Map<TexEnvRecord>::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
    {
        TexEnvRecord& record = it->second;
        struct
        {
            // A reference to the record's pointer, so the assignments in the loop change the
            // record itself.
            float*& vector;
            const char* suffix;
            const float* init;
        } companions[2] = { { record.scaleOffset, kScaleOffsetSuffix, kScaleOffsetInit },
                            { record.texelSize, kTexelSizeSuffix, kTexelSizeInit } };
        for (auto& companion : companions)
        {
            FastPropertyName name((EngineString(NameOfID(it->first).GetName()) + companion.suffix).c_str());
            if (!IsShaderPropBuiltinVector(name.index) || GetBuiltinPropIndex(name.index) >= kShaderVecCount)
                continue;  // the sheet's own vector, which no device change moves
            float* const previous = companion.vector;
            Map<Vector4>::iterator own = m_Vectors.find(name.index);
            if (builtins != nullptr)
            {
                companion.vector = builtins->GetWritableVectorParam(GetBuiltinPropIndex(name.index));
                // What the sheet kept while no device was there goes to the device's row.
                if (own != m_Vectors.end())
                {
                    std::memcpy(companion.vector, own->second.v, sizeof(float) * 4);
                    m_Vectors.erase(own);
                }
            }
            else if (own == m_Vectors.end())
            {
                // The previous pointer may lead into a device's rows, so it is read only when copy
                // is set; otherwise the vector starts from its defaults.
                const float* from = copy && previous != nullptr ? previous : companion.init;
                companion.vector = m_Vectors.insert(std::make_pair(name.index, Vector4{ { from[0], from[1], from[2], from[3] } }))
                                       .first->second.v;
            }
            else
                companion.vector = own->second.v;
        }
        // The environment holds its own pointer to the scale and offset vector. Without this call
        // it would keep the one from before the change.
        record.texEnv->SetScaleOffsetVector(record.scaleOffset);
    }
}

// Gives the record its own companions, then copies the source's values into them. When both names
// resolve to the same device row the pointers are equal, and the copy is skipped.
void PropertyValueSheet::SetTexEnvVectors(int nameID, TexEnvRecord& record, const TexEnvRecord& source)
{
    AddTexEnvVectors(nameID, record);
    if (source.scaleOffset != nullptr && source.scaleOffset != record.scaleOffset)
        std::memcpy(record.scaleOffset, source.scaleOffset, sizeof(float) * 4);
    if (source.texelSize != nullptr && source.texelSize != record.texelSize)
        std::memcpy(record.texelSize, source.texelSize, sizeof(float) * 4);
}

// Rebuilds the "_ST" vector from the environment. The scale is multiplied by the texture's UV
// scale while the offset is taken as is: scale 2 with UV scale 0.5 and offset 0.25 gives 1 and
// 0.25.
void PropertyValueSheet::UpdateScaleOffset(const TexEnvRecord& record)
{
    const TexEnv& env = *record.texEnv;
    const float* t = env.GetTransform();
    record.scaleOffset[0] = t[0] * env.GetUVScaleU();
    record.scaleOffset[1] = t[1] * env.GetUVScaleV();
    record.scaleOffset[2] = t[2];
    record.scaleOffset[3] = t[3];
}

// Binds a texture, or unbinds with null, and refreshes both companion vectors. The record is
// created on first use, so the returned environment exists even for a null texture.
TexEnv& PropertyValueSheet::SetTexture(FastPropertyName name, TexEnvTexture* texture)
{
    TexEnvRecord& record = GetOrCreateTexEnvRecord(name);
    TexEnv& env = *record.texEnv;
    if (texture != nullptr)
    {
        const int dimension = texture->GetTexEnvDimension();
        env.SetTextureInfo(texture->GetTexEnvTextureID(), dimension, texture, record.scaleOffset);
        texture->GetTexEnvTexelSize(record.texelSize);
        const int propertyDimension = env.GetPropertyDimension();
        // A mismatch is only reported; the texture stays bound. GetTexEnvProperty later passes
        // over it when a different dimension is asked for.
        if (propertyDimension != kTexDimAny && propertyDimension != dimension)
            ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                               GetTextureDimensionName(dimension), GetTextureDimensionName(propertyDimension),
                               name.GetName()));
    }
    else
    {
        env.SetTextureInfo(0, kTexDimNone, nullptr, record.scaleOffset);
        // With nothing bound the texel size returns to the value a new record starts with.
        record.texelSize[0] = record.texelSize[1] = record.texelSize[2] = record.texelSize[3] = 1.0f;
    }
    UpdateScaleOffset(record);
    return env;
}

// Binds a 2D texture known only by its device id, with no texture object behind it, so the caller
// has to supply the size and UV scale. For 256 by 128 texels with texel sizes 1/256 and 1/128, the
// "_TexelSize" vector becomes (1/256, 1/128, 256, 128).
TexEnv& PropertyValueSheet::SetTextureWithSize(FastPropertyName name, GfxTextureId textureID, int width, int height,
                                               float texelWidth, float texelHeight, float uvScaleU, float uvScaleV)
{
    // Id 0 means no texture: the size and UV scale arguments are ignored.
    if (textureID == 0)
        return SetTexture(name, nullptr);
    TexEnvRecord& record = GetOrCreateTexEnvRecord(name);
    TexEnv& env = *record.texEnv;
    env.SetTextureInfo(textureID, kTexDim2D, nullptr, record.scaleOffset);
    env.SetUVScale(uvScaleU, uvScaleV);
    record.texelSize[0] = texelWidth;
    record.texelSize[1] = texelHeight;
    record.texelSize[2] = float(width);
    record.texelSize[3] = float(height);
    UpdateScaleOffset(record);
    return env;
}

TexEnv& PropertyValueSheet::SetTextureFull(FastPropertyName name, TexEnvTexture* texture, float scaleU, float scaleV,
                                           float offsetU, float offsetV, float pivotU, float pivotV, float rotation)
{
    TexEnv& env = SetTexture(name, texture);
    env.SetScale(scaleU, scaleV);
    env.SetOffset(offsetU, offsetV);
    env.SetPivot(pivotU, pivotV);
    env.SetRotation(rotation);
    // SetTexture wrote the vector from the old transform, so it has to be computed again once the
    // new scale and offset are in place.
    UpdateScaleOffset(GetOrCreateTexEnvRecord(name));
    return env;
}

void PropertyValueSheet::SetTextureOffset(FastPropertyName name, float u, float v)
{
    TexEnvRecord& record = GetOrCreateTexEnvRecord(name);
    record.texEnv->SetOffset(u, v);
    // Written without the UV scale, just as UpdateScaleOffset does; the scale components stay
    // untouched.
    record.scaleOffset[2] = u;
    record.scaleOffset[3] = v;
}

void PropertyValueSheet::SetTextureScale(FastPropertyName name, float u, float v)
{
    TexEnvRecord& record = GetOrCreateTexEnvRecord(name);
    record.texEnv->SetScale(u, v);
    // The environment keeps the plain scale and the vector the product with the UV scale, so u = 3
    // with a UV scale of 0.5 is stored as 3 and 1.5.
    record.scaleOffset[0] = u * record.texEnv->GetUVScaleU();
    record.scaleOffset[1] = v * record.texEnv->GetUVScaleV();
}

// Sets one of scale u, scale v, offset u, offset v (index 0-3), as an animated single value needs.
// Other indices are ignored before a record is created.
void PropertyValueSheet::SetTextureScaleOrOffset(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    TexEnvRecord& record = GetOrCreateTexEnvRecord(name);
    record.texEnv->SetScaleOrOffset(index, value);
    // Only the two scale components take the UV scale; offsets use a factor of 1.
    const float uvScale = index == 0 ? record.texEnv->GetUVScaleU() : index == 1 ? record.texEnv->GetUVScaleV() : 1.0f;
    record.scaleOffset[index] = value * uvScale;
}

void PropertyValueSheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    // The "_ST" vector has no component for a rotation, so only the environment is changed.
    GetOrCreateTexEnvRecord(name).texEnv->SetRotation(degrees);
}

// ---------------------------------------------------------------- getters

const float* PropertyValueSheet::FindFloat(int nameID) const
{
    Map<float>::const_iterator it = m_Floats.find(nameID);
    return it == m_Floats.end() ? nullptr : &it->second;
}

const float* PropertyValueSheet::FindVector(int nameID) const
{
    Map<Vector4>::const_iterator it = m_Vectors.find(nameID);
    return it == m_Vectors.end() ? nullptr : it->second.v;
}

const float* PropertyValueSheet::FindMatrix(int nameID, int* outCount) const
{
    Map<MatrixEntry>::const_iterator it = m_Matrices.find(nameID);
    if (it == m_Matrices.end())
        return nullptr;
    *outCount = it->second.count;
    // Points into the shared matrix array, with the recorded count telling how many floats belong
    // to this name.
    return &m_MatrixValues[it->second.start];
}

const TexEnv* PropertyValueSheet::FindTexEnv(int nameID) const
{
    const TexEnvRecord* record = FindTexEnvRecord(nameID);
    return record ? record->texEnv : nullptr;
}

bool PropertyValueSheet::FindBuffer(int nameID, UInt32* outHandle) const
{
    Map<UInt32>::const_iterator it = m_Buffers.find(nameID);
    if (it == m_Buffers.end())
        return false;
    *outHandle = it->second;
    return true;
}

const PropertyValueSheet::TexEnvRecord* PropertyValueSheet::FindTexEnvRecord(int nameID) const
{
    Map<TexEnvRecord>::const_iterator it = m_TexEnvs.find(nameID);
    return it == m_TexEnvs.end() ? nullptr : &it->second;
}

// Hands out a modifiable environment from a const sheet, and null for an unknown name; unlike
// GetOrCreateTexEnv it never adds a record.
TexEnv* PropertyValueSheet::GetTexEnv(FastPropertyName name) const
{
    const TexEnvRecord* record = FindTexEnvRecord(name.index);
    return record ? record->texEnv : nullptr;
}

// A missing float reads as 0, the same as a stored 0. Use FindFloat or HasProperty where the
// difference matters.
float PropertyValueSheet::GetFloat(FastPropertyName name) const
{
    const float* v = FindFloat(name.index);
    return v ? *v : 0.0f;
}

// Never null: a missing vector gives the shared zero vector, otherwise the result points at the
// sheet's live value.
const float* PropertyValueSheet::GetVector(FastPropertyName name) const
{
    const float* v = FindVector(name.index);
    return v ? v : kZeroVector;
}

// Unlike GetVector this has no fallback: a missing matrix gives null and a count of 0, so the
// result must be tested.
const float* PropertyValueSheet::GetMatrix(FastPropertyName name, int* outCount) const
{
    int count = 0;
    const float* m = FindMatrix(name.index, &count);
    *outCount = m ? count : 0;
    return m;
}

UInt32 PropertyValueSheet::GetBuffer(FastPropertyName name) const
{
    UInt32 handle = 0;
    return FindBuffer(name.index, &handle) ? handle : 0;
}

// Colour declarations do not count, but companion vectors kept in the sheet do: creating a texture
// "_Detail" also makes "_Detail_ST" a property, unless that name is a built-in vector stored by
// the device.
bool PropertyValueSheet::HasProperty(FastPropertyName name) const
{
    const int id = name.index;
    return m_Floats.count(id) || m_Vectors.count(id) || m_Matrices.count(id) || m_TexEnvs.count(id) ||
           m_Buffers.count(id);
}

bool PropertyValueSheet::IsColorProperty(FastPropertyName name) const
{
    return m_ColorProperties.count(name.index) != 0;
}

// ---------------------------------------------------------------- whole sheet

void PropertyValueSheet::Lerp(const PropertyValueSheet& from, const PropertyValueSheet& to, float t)
{
    // Only names present in from are written; names found only in to are left out, and a name
    // missing in to blends towards 0. With from 2, to 6 and t 0.25 the result is 0.25 * 6 + 0.75 *
    // 2 = 3; without the target it is 1.5. t is not clamped. Matrices, textures and buffers are
    // not touched.
    for (Map<float>::const_iterator it = from.m_Floats.begin(); it != from.m_Floats.end(); ++it)
    {
        const float* target = to.FindFloat(it->first);
        m_Floats[it->first] = t * (target ? *target : 0.0f) + (1.0f - t) * it->second;
    }
    for (Map<Vector4>::const_iterator it = from.m_Vectors.begin(); it != from.m_Vectors.end(); ++it)
    {
        const float* target = to.FindVector(it->first);
        Vector4 result;
        for (int i = 0; i < 4; ++i)
            result.v[i] = t * (target ? target[i] : 0.0f) + (1.0f - t) * it->second.v[i];
        m_Vectors[it->first] = result;
    }
}

// ---------------------------------------------------------------- lookups

PropertyValueSheet* GetGlobalProperties() { return s_GlobalProperties; }
namespace
{
// A device that is being destroyed is still readable: its values move into the sheet.
void FollowGfxDeviceWithGlobalSheet(GfxDevice* device, bool destroying)
{
    if (s_GlobalProperties != nullptr)
        s_GlobalProperties->RebindBuiltinCompanions(device != nullptr ? &device->GetBuiltinParamValues() : nullptr,
                                                    destroying);
}
}

// Makes a sheet the global one and has the device module report device changes to it; null removes
// the callback.
void SetGlobalProperties(PropertyValueSheet* sheet)
{
    // Set before the rebinding below, because the callback works on this pointer and does nothing
    // while it is null.
    s_GlobalProperties = sheet;
    SetGfxDeviceChangeCallback(sheet != nullptr ? &FollowGfxDeviceWithGlobalSheet : nullptr);
    // The sheet may have been filled before this device existed, so its companions are rebound at
    // once. The old pointers are not read for their values.
    if (sheet != nullptr)
        FollowGfxDeviceWithGlobalSheet(IsGfxDevice() ? &GetGfxDevice() : nullptr, false);
}

float GetFloatProperty(const PropertyValueSheet* sheet, int nameID, int* outSource)
{
    if (nameID == -1)
    {
        SetSource(outSource, kPropSourceConstant);
        return 0.0f;
    }
    // Built-in values are stored as vectors, so a built-in float is the x component of its vector.
    // The source output is then set by the vector lookup.
    if (IsShaderPropBuiltin(nameID))
        return GetVectorProperty(sheet, nameID, outSource)[0];
    const float* v = sheet ? sheet->FindFloat(nameID) : nullptr;
    if (v)
    {
        SetSource(outSource, kPropSourceSheet);
        return *v;
    }
    if (s_GlobalProperties && (v = s_GlobalProperties->FindFloat(nameID)) != nullptr)
    {
        SetSource(outSource, kPropSourceGlobal);
        return *v;
    }
    SetSource(outSource, kPropSourceNotFound);
    return 0.0f;
}

// Returns a pointer that is never null. It leads to live storage in the device or a sheet, or to
// the shared zero vector, so the caller must not hold it across changes to that storage.
const float* GetVectorProperty(const PropertyValueSheet* sheet, int nameID, int* outSource)
{
    if (nameID == -1)
    {
        SetSource(outSource, kPropSourceConstant);
        return kZeroVector;
    }
    if (IsShaderPropBuiltin(nameID))
    {
        BuiltinShaderParamValues* builtins = GetBuiltins();
        const int index = GetBuiltinPropIndex(nameID);
        if (builtins && IsShaderPropBuiltinVector(nameID) && index < kShaderVecCount)
        {
            SetSource(outSource, kPropSourceBuiltin);
            return builtins->GetVectorParam(index);
        }
        // A built-in id that the device cannot supply ends here; the sheets are not searched for
        // it.
        SetSource(outSource, kPropSourceNotFound);
        return kZeroVector;
    }
    const float* v = sheet ? sheet->FindVector(nameID) : nullptr;
    if (v)
    {
        SetSource(outSource, kPropSourceSheet);
        return v;
    }
    if (s_GlobalProperties && (v = s_GlobalProperties->FindVector(nameID)) != nullptr)
    {
        SetSource(outSource, kPropSourceGlobal);
        return v;
    }
    SetSource(outSource, kPropSourceNotFound);
    return kZeroVector;
}

// Looks up a matrix of wantedCount floats and reports in outCount how many may be read. Built-in
// and fallback matrices have 16 floats, so their count is capped at 16: asking for 32 and finding
// nothing gives the identity and a count of 16.
const float* GetMatrixProperty(const PropertyValueSheet* sheet, int nameID, int wantedCount, int* outCount,
                               int* outSource)
{
    const int capped = std::min(wantedCount, 16);
    if (IsShaderPropBuiltin(nameID))
    {
        BuiltinShaderParamValues* builtins = GetBuiltins();
        const int index = GetBuiltinPropIndex(nameID);
        if (builtins && IsShaderPropBuiltinMatrix(nameID) && index < kShaderMatCount)
        {
            *outCount = capped;
            SetSource(outSource, kPropSourceBuiltin);
            return builtins->GetMatrixParam(index);
        }
    }
    else if (nameID != -1)
    {
        const PropertyValueSheet* sheets[2] = { sheet, s_GlobalProperties };
        for (int i = 0; i < 2; ++i)
        {
            int count = 0;
            const float* m = sheets[i] ? sheets[i]->FindMatrix(nameID, &count) : nullptr;
            // For up to 16 floats a stored matrix that is too short is passed over, so 9 floats in
            // the sheet do not hide 16 in the global sheet. For larger requests, such as arrays, a
            // shorter one is accepted: wanting 64 and finding 32 returns 32.
            if (m && (count >= wantedCount || wantedCount > 16))
            {
                *outCount = std::min(count, wantedCount);
                SetSource(outSource, i == 0 ? kPropSourceSheet : kPropSourceGlobal);
                return m;
            }
        }
    }
    *outCount = capped;
    SetSource(outSource, nameID == -1 ? kPropSourceConstant : kPropSourceNotFound);
    return kIdentityMatrix;
}

// Finds the environment to bind for a property and never returns null. Ordinary ids try the
// sheet's texture, then the default texture named by the sheet's environment, then the global
// sheet under the original name. A match must hold a texture of the wanted dimension.
TexEnv* GetTexEnvProperty(const PropertyValueSheet* sheet, int nameID, int dimension, int* outSource,
                          int* outResolvedName)
{
    // Set up front so it is valid on every return; only the default-texture branch replaces it.
    if (outResolvedName != nullptr)
        *outResolvedName = nameID;
    const auto usable = [dimension](const TexEnv* env) {
        return env && env->HasTexture() && (dimension == kTexDimAny || env->GetTextureDimension() == dimension);
    };
    if (IsShaderPropBuiltin(nameID))
    {
        TexEnv* env = BuiltinTexEnv(nameID);
        if (usable(env))
        {
            SetSource(outSource, kPropSourceBuiltin);
            return env;
        }
    }
    else if (nameID != -1)
    {
        TexEnv* env = sheet ? sheet->GetTexEnv(NameOfID(nameID)) : nullptr;
        if (usable(env))
        {
            SetSource(outSource, kPropSourceSheet);
            return env;
        }
        // The sheet knows the property but has no fitting texture, so its default name is tried
        // before the global texture of the same name.
        if (env && env->GetDefaultTextureName() != -1)
        {
            const int fallback = env->GetDefaultTextureName();
            // The default is looked up only in the device or the global sheet, not in the sheet
            // itself, and its own default is not followed, so the search cannot loop.
            TexEnv* def = IsShaderPropBuiltin(fallback) ? BuiltinTexEnv(fallback)
                          : s_GlobalProperties           ? s_GlobalProperties->GetTexEnv(NameOfID(fallback))
                                                         : nullptr;
            if (usable(def))
            {
                SetSource(outSource, IsShaderPropBuiltin(fallback) ? kPropSourceBuiltin : kPropSourceGlobal);
                if (outResolvedName != nullptr)
                    *outResolvedName = fallback;
                return def;
            }
        }
        env = s_GlobalProperties ? s_GlobalProperties->GetTexEnv(NameOfID(nameID)) : nullptr;
        if (usable(env))
        {
            SetSource(outSource, kPropSourceGlobal);
            return env;
        }
    }
    SetSource(outSource, kPropSourceNotFound);
    // A shared environment with no texture, chosen by the wanted dimension so that the default
    // shown has the type the shader samples.
    return &GetDefaultTexEnv(dimension);
}

// Reports the dimension and texture generation mode of a property, or -1 for both when no
// environment is found.
void GetTexturePropertyInfo(const PropertyValueSheet* sheet, int nameID, int& outDimension, int& outTexGen)
{
    const TexEnv* env = nullptr;
    if (IsShaderPropBuiltin(nameID))
        env = BuiltinTexEnv(nameID);
    else if (nameID != -1)
    {
        env = sheet ? sheet->FindTexEnv(nameID) : nullptr;
        // The global sheet is asked only when the sheet has no record at all. A record without a
        // texture still decides the answer here, unlike in GetTexEnvProperty.
        if (env == nullptr && s_GlobalProperties != nullptr)
            env = s_GlobalProperties->FindTexEnv(nameID);
    }
    outDimension = env ? env->GetTextureDimension() : -1;
    outTexGen = env ? env->GetTexGen() : -1;
}

UInt32 GetBufferProperty(const PropertyValueSheet* sheet, int nameID, int* outSource)
{
    if (nameID == -1)
    {
        SetSource(outSource, kPropSourceConstant);
        return 0;
    }
    UInt32 handle = 0;
    // A stored handle of 0 counts as unbound, so the global buffer of that name can still be used.
    if (sheet && sheet->FindBuffer(nameID, &handle) && handle != 0)
    {
        SetSource(outSource, kPropSourceSheet);
        return handle;
    }
    if (s_GlobalProperties && s_GlobalProperties->FindBuffer(nameID, &handle) && handle != 0)
    {
        SetSource(outSource, kPropSourceGlobal);
        return handle;
    }
    SetSource(outSource, kPropSourceNotFound);
    return 0;
}
}
