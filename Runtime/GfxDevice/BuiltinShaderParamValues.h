/*
 * Stores the parameter values in plain arrays indexed by the built-in parameter enums. Setters
 * copy whole entries, while the writable getters hand out the storage itself, so changes made
 * through them take effect with no further call. Indices are not range checked.
 */
#pragma once
// The current values of every built-in shader parameter, held by each device:
// 118 vectors, 15 matrices, 14 texture environments and the inverse scale.
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/TexEnv.h"

class BuiltinShaderParamValues
{
public:
    // Everything zero except LightPosition0-3 = (1, 0, 0, 0); texture environments default.
    BuiltinShaderParamValues()
    {
        // The texture environments are left out, as their own default constructor sets them up.
        std::memset(m_Vectors, 0, sizeof(m_Vectors));
        std::memset(m_Matrices, 0, sizeof(m_Matrices));
        std::memset(m_InstanceScale, 0, sizeof(m_InstanceScale));
        // Relies on the four light position indices being consecutive.
        for (int i = 0; i < 4; ++i)
            m_Vectors[kShaderVecLightPosition0 + i][0] = 1.0f;
    }

    const float* GetVectorParam(int index) const { return m_Vectors[index]; }
    float* GetWritableVectorParam(int index) { return m_Vectors[index]; }
    // The size is that of the stored row, four floats, so v must supply all four.
    void SetVectorParam(int index, const float v[4]) { std::memcpy(m_Vectors[index], v, sizeof(m_Vectors[index])); }
    void SetVectorParam(int index, float x, float y, float z, float w)
    {
        float* v = m_Vectors[index];
        v[0] = x; v[1] = y; v[2] = z; v[3] = w;
    }
    const float* GetMatrixParam(int index) const { return m_Matrices[index]; }
    float* GetWritableMatrixParam(int index) { return m_Matrices[index]; }
    // Copies 16 floats in the order given, without transposing.
    void SetMatrixParam(int index, const float m[16]) { std::memcpy(m_Matrices[index], m, sizeof(m_Matrices[index])); }
    const Prismel::TexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    Prismel::TexEnv& GetWritableTexEnvParam(int index) { return m_TexEnvs[index]; }
    const float* GetInstanceVectorParam() const { return m_InstanceScale; }
    void SetInstanceVectorParam(const float v[4]) { std::memcpy(m_InstanceScale, v, sizeof(m_InstanceScale)); }

private:
    float m_Vectors[kShaderVecCount][4];
    float m_Matrices[kShaderMatCount][16];
    Prismel::TexEnv m_TexEnvs[kShaderTexEnvCount];
    // Kept apart from m_Vectors because it belongs to the per-object parameters, which have their
    // own index range.
    float m_InstanceScale[4];
};
