#include "Runtime/Shaders/PropertyValueSheet.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace Prismel
{
namespace
{
const float kZeroVector[4] = { 0, 0, 0, 0 };
const float kIdentityMatrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
PropertyValueSheet* s_GlobalProperties = nullptr;

// The built-in values of the current device, or null before a device exists.
BuiltinShaderParamValues* GetBuiltins()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}
const TexEnv& GetDefaultTexEnv()
{
    static const TexEnv s_Default;
    return s_Default;
}
void SetSource(int* out, int source)
{
    if (out)
        *out = source;
}
}

PropertyValueSheet::PropertyValueSheet() {}

PropertyValueSheet::~PropertyValueSheet()
{
    for (Map<TexEnv*>::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
        VORNA_DELETE(it->second, kMemShader);
}

void PropertyValueSheet::SetFloat(FastPropertyName name, float value) { m_Floats[name.index] = value; }

void PropertyValueSheet::SetVector(FastPropertyName name, const float value[4])
{
    std::memcpy(m_Vectors[name.index].v, value, sizeof(float) * 4);
}

void PropertyValueSheet::SetVectorFromFloats(FastPropertyName name, float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    SetVector(name, v);
}

void PropertyValueSheet::SetMatrix(FastPropertyName name, int count, const float* values)
{
    if (count <= 0 || values == nullptr)
        return;
    Map<MatrixEntry>::iterator it = m_Matrices.find(name.index);
    if (it == m_Matrices.end() || it->second.count < count)
    {
        MatrixEntry entry = { int(m_MatrixValues.size()), count };
        m_MatrixValues.resize(m_MatrixValues.size() + count);
        m_Matrices[name.index] = entry;
        it = m_Matrices.find(name.index);
    }
    std::memcpy(&m_MatrixValues[it->second.start], values, sizeof(float) * count);
}

void PropertyValueSheet::SetBuffer(FastPropertyName name, UInt32 handle) { m_Buffers[name.index] = handle; }

TexEnv& PropertyValueSheet::GetOrCreateTexEnv(FastPropertyName name)
{
    TexEnv*& env = m_TexEnvs[name.index];
    if (env == nullptr)
        env = VORNA_NEW(TexEnv, kMemShader)();
    return *env;
}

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
    return &m_MatrixValues[it->second.start];
}

const TexEnv* PropertyValueSheet::FindTexEnv(int nameID) const
{
    Map<TexEnv*>::const_iterator it = m_TexEnvs.find(nameID);
    return it == m_TexEnvs.end() ? nullptr : it->second;
}

bool PropertyValueSheet::FindBuffer(int nameID, UInt32* outHandle) const
{
    Map<UInt32>::const_iterator it = m_Buffers.find(nameID);
    if (it == m_Buffers.end())
        return false;
    *outHandle = it->second;
    return true;
}

PropertyValueSheet* GetGlobalProperties() { return s_GlobalProperties; }
void SetGlobalProperties(PropertyValueSheet* sheet) { s_GlobalProperties = sheet; }

float GetFloatProperty(const PropertyValueSheet* sheet, int nameID, int* outSource)
{
    if (nameID == -1)
    {
        SetSource(outSource, kPropSourceConstant);
        return 0.0f;
    }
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

const TexEnv* GetTexEnvProperty(const PropertyValueSheet* sheet, int nameID, int dimension, int* outSource)
{
    const auto usable = [dimension](const TexEnv* env) {
        return env && env->HasTexture() && (dimension == kTexDimAny || env->GetTextureDimension() == dimension);
    };
    const auto builtin = [](int id) -> const TexEnv* {
        BuiltinShaderParamValues* builtins = GetBuiltins();
        const int index = GetBuiltinPropIndex(id);
        return builtins && IsShaderPropBuiltinTexEnv(id) && index < kShaderTexEnvCount ? &builtins->GetTexEnvParam(index)
                                                                                          : nullptr;
    };
    if (IsShaderPropBuiltin(nameID))
    {
        const TexEnv* env = builtin(nameID);
        if (usable(env))
        {
            SetSource(outSource, kPropSourceBuiltin);
            return env;
        }
    }
    else if (nameID != -1)
    {
        const TexEnv* env = sheet ? sheet->FindTexEnv(nameID) : nullptr;
        if (usable(env))
        {
            SetSource(outSource, kPropSourceSheet);
            return env;
        }
        if (env && env->GetDefaultTextureName() != -1)
        {
            const int fallback = env->GetDefaultTextureName();
            const TexEnv* def = IsShaderPropBuiltin(fallback) ? builtin(fallback)
                                : s_GlobalProperties ? s_GlobalProperties->FindTexEnv(fallback) : nullptr;
            if (usable(def))
            {
                SetSource(outSource, IsShaderPropBuiltin(fallback) ? kPropSourceBuiltin : kPropSourceGlobal);
                return def;
            }
        }
        env = s_GlobalProperties ? s_GlobalProperties->FindTexEnv(nameID) : nullptr;
        if (usable(env))
        {
            SetSource(outSource, kPropSourceGlobal);
            return env;
        }
    }
    SetSource(outSource, kPropSourceNotFound);
    return &GetDefaultTexEnv();
}

UInt32 GetBufferProperty(const PropertyValueSheet* sheet, int nameID, int* outSource)
{
    UInt32 handle = 0;
    if (sheet && sheet->FindBuffer(nameID, &handle))
    {
        SetSource(outSource, kPropSourceSheet);
        return handle;
    }
    if (s_GlobalProperties && s_GlobalProperties->FindBuffer(nameID, &handle))
    {
        SetSource(outSource, kPropSourceGlobal);
        return handle;
    }
    SetSource(outSource, kPropSourceNotFound);
    return 0;
}
}
