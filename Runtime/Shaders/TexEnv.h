#pragma once
// Texture environment: the texture bound to a shader texture property with its
// bias, texgen mode and texture matrix. (Least form for the graphics device
// layer: binding data and PrepareData; the shader library adds the transform
// setters, texture users and the matrix property.)
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Prismel
{
class PropertyValueSheet;
class TexEnv;

// What an environment reads of the texture object whose user list holds it, and how it
// joins and leaves that list (the texture classes implement it).
class TexEnvTexture
{
public:
    // Appends the user and gives it its back link and index.
    virtual void AddTexEnvUser(TexEnv* user) = 0;
    // Moves the last user into the freed index and clears the removed user's link.
    virtual void RemoveTexEnvUser(TexEnv* user, int index) = 0;
    virtual GfxTextureId GetTexEnvTextureID() const = 0;
    virtual int GetTexEnvDimension() const = 0;
    virtual float GetTexEnvMipBias() const = 0;
    virtual void GetTexEnvUVScale(float& u, float& v) const = 0;

protected:
    ~TexEnvTexture() {}
};

// The 80-byte per-stage texture record handed to ApplyTexEnvData and the threaded device.
struct TexEnvData
{
    GfxTextureId textureID;
    int textureStage;
    float mipBias;
    UInt32 flags;       // bits 0-3 dimension, 4-7 texgen mode, bit 8 identity matrix
    float matrix[16];   // column-major

    int GetDimension() const { return int(flags & 15); }
    int GetTexGen() const { return int((flags >> 4) & 15); }
    bool IsIdentityMatrix() const { return (flags & 0x100) != 0; }
};
static_assert(sizeof(TexEnvData) == 80, "80-byte texture record");

class TexEnv
{
public:
    TexEnv();

    // Binds a device texture id of a dimension (0 = no texture).
    void SetTextureInfo(GfxTextureId id, int dimension) { m_TextureID = id; m_TextureDimension = dimension; }
    void SetTexGen(int mode) { m_TexGen = mode; }
    void SetMipBias(float bias) { m_MipBias = bias; }
    // The texture's coordinate scale (1, 1 unless its storage is larger than its image).
    void SetUVScale(float u, float v) { m_UVScale[0] = u; m_UVScale[1] = v; }
    float GetUVScaleU() const { return m_UVScale[0]; }
    float GetUVScaleV() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    // The texture whose user list holds this environment (null when none) and the position there;
    // set by the texture when the environment joins or leaves its list.
    void SetTextureUser(TexEnvTexture* texture, int index) { m_Texture = texture; m_TextureUserIndex = index; }
    TexEnvTexture* GetTexture() const { return m_Texture; }
    int GetTextureUserIndex() const { return m_TextureUserIndex; }
    void SetMatrix(const float matrix[16]);
    void ResetMatrix();

    GfxTextureId GetTextureID() const { return m_TextureID; }
    int GetTextureDimension() const { return m_TextureDimension; }
    bool HasTexture() const { return m_TextureID != 0; }
    // The fallback property named by the declaration; -1 when none.
    int GetDefaultTextureName() const { return m_DefaultTextureName; }
    void SetDefaultTextureName(int nameID) { m_DefaultTextureName = nameID; }

    // Fills the stage record of this environment for a texture stage.
    void PrepareData(int stage, const PropertyValueSheet* properties, TexEnvData& out) const;

private:
    GfxTextureId m_TextureID;
    int m_TextureDimension;
    float m_MipBias;
    float m_UVScale[2];
    TexEnvTexture* m_Texture;
    int m_TextureUserIndex;
    int m_TexGen;
    bool m_IdentityMatrix;
    int m_DefaultTextureName;
    float m_Matrix[16];
};
}
