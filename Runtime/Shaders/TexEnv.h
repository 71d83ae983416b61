#pragma once
// Texture environment: the bound state of one texture property (which texture or default
// texture it shows, its dimension, mip bias and texture-coordinate generation) and the
// texture matrix built from its scale, offset, pivot and rotation. Sheets own one per
// texture property, the device one per built-in texture, the library one per dimension.
// Main thread only.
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
    // (1 / device width, 1 / device height, device width, device height).
    virtual void GetTexEnvTexelSize(float out[4]) const = 0;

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

// A texture stage's or program's reference to a texture property and, optionally, the
// matrix property that replaces the environment's own matrix (-1 when none).
struct TextureBinding
{
    int texName;
    int matrixName;
};

// The name of a texture dimension in messages: "NONE", "1D", "2D", "3D", "cubemap", "any".
const char* GetTextureDimensionName(int dimension);

class TexEnv
{
public:
    // Nothing bound, property dimension any, identity transform.
    TexEnv();
    // From a texture property declaration: dimension, the default texture's name (null: none),
    // the matrix property's name (null: none; otherwise the matrix is not the identity), texgen.
    TexEnv(int dimension, const char* defaultTextureName, const char* matrixName, int texGen);
    // Copies every value and joins the same texture's user list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    // Leaves the texture's user list.
    ~TexEnv();

    // Binds a device texture id (0: nothing, then the default name's texture shows) of a dimension;
    // with a texture object also its uv scale, mip bias and user list. st is the property's "_ST"
    // companion or null. A dimension other than the property's is logged; the binding stays.
    void SetTextureInfo(GfxTextureId handle, int dimension, TexEnvTexture* texture = nullptr, float* st = nullptr);
    // A device texture without an object: bias 0, no user list, no "_ST" companion, the given uv scale.
    void SetRawTexture(GfxTextureId textureID, float uvScaleU, float uvScaleV);
    // Binds a texture object (or nothing) and returns its texel size through outTexelSize; with a
    // built-in row (not -1) the size is also written to that built-in vector of the device.
    void SetTextureFromObject(TexEnvTexture* texture, float outTexelSize[4], int builtinVectorRow);

    void SetTexGen(int mode) { m_TexGen = mode; }
    // Both mark the owner sheet's material dirty; the uv scale also rewrites the "_ST" companion.
    void SetMipBias(float bias);
    void SetUVScale(float u, float v);

    // Transform setters; each rebuilds the matrix. Values within 1e-6 of the identity are stored as
    // exactly the identity and keep the identity flag; others clear it.
    void SetScale(float u, float v);
    void SetOffset(float u, float v);
    void SetPivot(float u, float v);
    void SetRotation(float degrees);
    // Index 0-3: scale u, scale v, offset u, offset v. Clears the identity flag.
    void SetScaleOrOffset(int index, float value);
    // Identity matrix and transform, no matrix property.
    void ResetMatrix();
    // Takes the matrix as given (not the identity), no matrix property.
    void SetMatrix(const float matrix[16]);
    // The matrix property that replaces the own matrix (-1 none); a set one clears the identity flag.
    void SetMatrixName(int nameID);
    int GetMatrixName() const { return m_MatrixName; }

    // The applied matrix: own or the matrix property (through sheet, global sheet, built-ins), rows
    // 0 and 1 multiplied by the uv scale; outIdentity is false when anything but the identity applies.
    void GetMatrix(const PropertyValueSheet* sheet, float outMatrix[16], bool& outIdentity) const;
    // Fills the stage record; without a bound texture the default texture of the property
    // dimension is stored first, and dimension 0 or 5 becomes 2.
    void PrepareData(int stage, const PropertyValueSheet* sheet, TexEnvData& out);

    GfxTextureId GetTextureID() const { return m_TextureID; }
    int GetTextureDimension() const { return m_TextureDimension; }
    int GetPropertyDimension() const { return m_PropertyDimension; }
    void SetPropertyDimension(int dimension) { m_PropertyDimension = dimension; }
    int GetTexGen() const { return m_TexGen; }
    // True when a texture (or raw device texture) is bound, not only a default.
    bool HasTexture() const { return m_TextureHandle != 0; }
    int GetDefaultTextureName() const { return m_DefaultTextureName; }
    void SetDefaultTextureName(int nameID) { m_DefaultTextureName = nameID; }
    float GetUVScaleU() const { return m_UVScale[0]; }
    float GetUVScaleV() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    // Scale u, scale v, offset u, offset v, pivot u, pivot v, rotation in degrees.
    const float* GetTransform() const { return m_Transform; }
    bool IsIdentityMatrix() const { return m_IdentityMatrix; }
    const float* GetOwnMatrix() const { return m_Matrix; }

    // The texture whose user list holds this environment (null when none) and the position there;
    // set by the texture when the environment joins or leaves its list.
    void SetTextureUser(TexEnvTexture* texture, int index) { m_Texture = texture; m_TextureUserIndex = index; }
    TexEnvTexture* GetTexture() const { return m_Texture; }
    int GetTextureUserIndex() const { return m_TextureUserIndex; }
    // The sheet whose owner is marked dirty by bias and uv-scale changes (null: none).
    void SetOwnerSheet(PropertyValueSheet* sheet) { m_OwnerSheet = sheet; }
    PropertyValueSheet* GetOwnerSheet() const { return m_OwnerSheet; }
    // The "_ST" companion kept in step with the transform (null: none).
    void SetScaleOffsetVector(float* st) { m_ScaleOffset = st; }
    float* GetScaleOffsetVector() const { return m_ScaleOffset; }

private:
    void LeaveTextureUsers();
    void JoinTextureUsers(TexEnvTexture* texture);
    void RebuildMatrix();
    void MarkOwnerDirty();

    int m_TextureDimension;
    int m_PropertyDimension;
    GfxTextureId m_TextureHandle;
    GfxTextureId m_TextureID;
    TexEnvTexture* m_Texture;
    int m_TextureUserIndex;
    PropertyValueSheet* m_OwnerSheet;
    float* m_ScaleOffset;
    float m_UVScale[2];
    float m_MipBias;
    float m_Matrix[16];
    int m_MatrixName;
    float m_Transform[7];
    bool m_IdentityMatrix;
    int m_TexGen;
    int m_DefaultTextureName;
};

// Sends a record to the executing device: the texture on the fragment stage, then for units
// 0-7 the texture transform (units 8 and above have none).
void ApplyTexEnvData(int unit, int samplerUnit, const TexEnvData& data);
// The environment of a binding's texture property (any dimension); a binding with a matrix
// property sets it on whichever environment was found.
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertyValueSheet* sheet, int* outSource = nullptr,
                            int* outResolvedName = nullptr);
// Dimension and texgen mode of the binding's texture property; (-1, -1) when it has no environment.
void GetTexEnvDimensionAndTexGen(const TextureBinding& binding, const PropertyValueSheet* sheet, int& outDimension,
                                 int& outTexGen);
// 3 needs 3D-texture support, 4 cube-map support; every other dimension is supported.
bool IsTextureDimensionSupported(int dimension);
}

// The texture shown for an unbound property of each dimension 0-5 (filled when the built-in
// textures are created; 0 before).
GfxTextureId GetDefaultTextureIDForDimension(int dimension);
void SetDefaultTextureIDForDimension(int dimension, GfxTextureId id);
