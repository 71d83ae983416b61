#include "Runtime/Shaders/TexEnv.h"
#include <cstring>

namespace Prismel
{
namespace
{
const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
}

TexEnv::TexEnv()
    : m_TextureID(0), m_TextureDimension(kTexDim2D), m_MipBias(0.0f), m_UVScale{ 1.0f, 1.0f }, m_Texture(nullptr),
      m_TextureUserIndex(-1), m_TexGen(kTexGenDisabled),
      m_IdentityMatrix(true), m_DefaultTextureName(-1)
{
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
}

void TexEnv::SetMatrix(const float matrix[16])
{
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    m_IdentityMatrix = false;
}

void TexEnv::ResetMatrix()
{
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
    m_IdentityMatrix = true;
}

void TexEnv::PrepareData(int stage, const PropertyValueSheet*, TexEnvData& out) const
{
    out.textureID = m_TextureID;
    out.textureStage = stage;
    out.mipBias = m_MipBias;
    out.flags = UInt32(m_TextureDimension & 15) | (UInt32(m_TexGen & 15) << 4) | (m_IdentityMatrix ? 0x100u : 0u);
    std::memcpy(out.matrix, m_Matrix, sizeof(out.matrix));
}
}
