/*
 * Holds the state of one texture binding and turns it into a flat record for the device. The
 * binding setters choose a texture id and join or leave the texture's list of users, while the
 * transform setters edit seven floats from which the matrix is rebuilt. PrepareData resolves the
 * default texture, the matrix and the flags into a TexEnvData, and ApplyTexEnvData hands that to
 * the device. A matrix name takes precedence over the stored matrix whenever the matrix is read.
 * The default textures sit in a static table indexed by dimension.
 */
#include "Runtime/Shaders/TexEnv.h"
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Prismel
{
namespace
{
// Order of the floats: scale u and v, offset u and v, pivot u and v, rotation in degrees.
const float kIdentityTransform[7] = { 1, 1, 0, 0, 0, 0, 0 };
const float kTransformEpsilon = 1e-6f;

bool IsNear(float a, float b) { return std::fabs(a - b) < kTransformEpsilon; }

// The device texture shown by a default name: a user name's global sheet entry, a built-in
// name's device environment; 0 when neither exists.
GfxTextureId DefaultNameTextureID(int nameID)
{
    if (nameID == -1)
        return 0;
    if (IsShaderPropBuiltin(nameID))
    {
        // The row is checked against the table size, and the device must exist, before the
        // built-in values are read.
        const int row = GetBuiltinPropIndex(nameID);
        if (IsShaderPropBuiltinTexEnv(nameID) && row < kShaderTexEnvCount && IsGfxDevice())
            return GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(row).GetTextureID();
        return 0;
    }
    const PropertyValueSheet* global = GetGlobalProperties();
    const TexEnv* env = global ? global->FindTexEnv(nameID) : nullptr;
    return env ? env->GetTextureID() : 0;
}
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = { "NONE", "1D", "2D", "3D", "cubemap", "any" };
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "NONE";
}

TexEnv::TexEnv()
    : m_TextureDimension(kTexDimNone), m_PropertyDimension(kTexDimAny), m_TextureHandle(0), m_TextureID(0),
      m_Texture(nullptr), m_TextureUserIndex(-1), m_OwnerSheet(nullptr), m_ScaleOffset(nullptr),
      m_UVScale{ 1.0f, 1.0f }, m_MipBias(0.0f), m_MatrixName(-1), m_IdentityMatrix(true), m_TexGen(kTexGenDisabled),
      m_DefaultTextureName(-1)
{
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
    std::memcpy(m_Transform, kIdentityTransform, sizeof(m_Transform));
}

TexEnv::TexEnv(int dimension, const char* defaultTextureName, const char* matrixName, int texGen) : TexEnv()
{
    m_TextureDimension = dimension;
    m_PropertyDimension = dimension;
    m_TexGen = texGen;
    if (defaultTextureName != nullptr)
        m_DefaultTextureName = FastPropertyName(defaultTextureName).index;
    if (matrixName != nullptr)
        SetMatrixName(FastPropertyName(matrixName).index);
}

// The texture and user index start out empty instead of being copied, because the source's index
// belongs to the source's entry; JoinTextureUsers then registers this object separately. The owner
// sheet and the scale-offset pointer are shared with the source.
TexEnv::TexEnv(const TexEnv& o)
    : m_TextureDimension(o.m_TextureDimension), m_PropertyDimension(o.m_PropertyDimension),
      m_TextureHandle(o.m_TextureHandle), m_TextureID(o.m_TextureID), m_Texture(nullptr), m_TextureUserIndex(-1),
      m_OwnerSheet(o.m_OwnerSheet), m_ScaleOffset(o.m_ScaleOffset), m_UVScale{ o.m_UVScale[0], o.m_UVScale[1] },
      m_MipBias(o.m_MipBias), m_MatrixName(o.m_MatrixName), m_IdentityMatrix(o.m_IdentityMatrix), m_TexGen(o.m_TexGen),
      m_DefaultTextureName(o.m_DefaultTextureName)
{
    std::memcpy(m_Matrix, o.m_Matrix, sizeof(m_Matrix));
    std::memcpy(m_Transform, o.m_Transform, sizeof(m_Transform));
    JoinTextureUsers(o.m_Texture);
}

TexEnv::~TexEnv() { LeaveTextureUsers(); }

void TexEnv::LeaveTextureUsers()
{
    if (m_Texture != nullptr)
        m_Texture->RemoveTexEnvUser(this, m_TextureUserIndex);
    // Resetting both fields makes a second call harmless, as the destructor may follow an earlier
    // leave.
    m_Texture = nullptr;
    m_TextureUserIndex = -1;
}

void TexEnv::JoinTextureUsers(TexEnvTexture* texture)
{
    // Rebinding the same texture keeps the existing entry, so an environment is not listed twice.
    if (texture == m_Texture)
        return;
    LeaveTextureUsers();
    if (texture != nullptr)
        texture->AddTexEnvUser(this);
}

void TexEnv::MarkOwnerDirty()
{
    if (m_OwnerSheet != nullptr)
        m_OwnerSheet->MarkOwnerDirty();
}

void TexEnv::SetTextureInfo(GfxTextureId handle, int dimension, TexEnvTexture* texture, float* st)
{
    m_ScaleOffset = st;
    m_TextureHandle = handle;
    // The handle keeps what the caller gave, even 0, while the id falls back to the texture of the
    // default name.
    m_TextureID = handle != 0 ? handle : DefaultNameTextureID(m_DefaultTextureName);
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_TextureDimension = dimension;
    m_MipBias = 0.0f;
    // A rebinding always leaves the previous texture's list, so an old texture never steers
    // the bias or uv scale of an environment that no longer shows it.
    JoinTextureUsers(texture);
    if (texture == nullptr)
        return;
    texture->GetTexEnvUVScale(m_UVScale[0], m_UVScale[1]);
    m_MipBias = texture->GetTexEnvMipBias();
    // A mismatch is only reported: a cubemap given to a 2D property logs the error and stays
    // bound, since the fields were set above.
    if (m_PropertyDimension != kTexDimAny && m_PropertyDimension != dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
                           GetTextureDimensionName(dimension), GetTextureDimensionName(m_PropertyDimension)));
}

// Binds a bare device id without a texture object. The default name is not consulted and the
// dimension stays as it was; an id of 0 makes PrepareData use the default texture for the
// property's dimension.
void TexEnv::SetRawTexture(GfxTextureId textureID, float uvScaleU, float uvScaleV)
{
    m_TextureHandle = textureID;
    m_TextureID = textureID;
    m_MipBias = 0.0f;
    LeaveTextureUsers();
    m_ScaleOffset = nullptr;
    m_UVScale[0] = uvScaleU;
    m_UVScale[1] = uvScaleV;
}

void TexEnv::SetTextureFromObject(TexEnvTexture* texture, float outTexelSize[4], int builtinVectorRow)
{
    if (texture != nullptr)
    {
        SetTextureInfo(texture->GetTexEnvTextureID(), texture->GetTexEnvDimension(), texture, m_ScaleOffset);
        texture->GetTexEnvTexelSize(outTexelSize);
    }
    else
    {
        // Clearing keeps the property's declared dimension, so a later default still matches it;
        // an "any" property falls back to none. The texel size reads as 1 in all four places.
        SetTextureInfo(0, m_PropertyDimension == kTexDimAny ? kTexDimNone : m_PropertyDimension, nullptr, m_ScaleOffset);
        outTexelSize[0] = outTexelSize[1] = outTexelSize[2] = outTexelSize[3] = 1.0f;
    }
    // A row outside the range, such as -1, means the texel size is not published as a built-in
    // vector.
    if (builtinVectorRow >= 0 && builtinVectorRow < kShaderVecCount && IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(builtinVectorRow, outTexelSize);
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    MarkOwnerDirty();
}

void TexEnv::SetUVScale(float u, float v)
{
    m_UVScale[0] = u;
    m_UVScale[1] = v;
    // The pointer leads to four floats held elsewhere. Only the scale is multiplied: a scale of 2
    // with a uv scale of 0.5 writes 1, and the offset is copied unchanged.
    if (m_ScaleOffset != nullptr)
    {
        m_ScaleOffset[0] = m_Transform[0] * u;
        m_ScaleOffset[1] = m_Transform[1] * v;
        m_ScaleOffset[2] = m_Transform[2];
        m_ScaleOffset[3] = m_Transform[3];
    }
    MarkOwnerDirty();
}

void TexEnv::SetScale(float u, float v)
{
    // Values within 1e-6 of 1 snap to exactly 1 and leave the identity flag alone. The flag is not
    // raised again here even if an earlier scale is undone; ResetMatrix does that.
    if (IsNear(u, 1.0f) && IsNear(v, 1.0f))
        u = v = 1.0f;
    else
        m_IdentityMatrix = false;
    m_Transform[0] = u;
    m_Transform[1] = v;
    RebuildMatrix();
}

void TexEnv::SetOffset(float u, float v)
{
    if (IsNear(u, 0.0f) && IsNear(v, 0.0f))
        u = v = 0.0f;
    else
        m_IdentityMatrix = false;
    m_Transform[2] = u;
    m_Transform[3] = v;
    RebuildMatrix();
}

// The identity flag needs no change: with scale 1 and no rotation the pivot terms cancel, and any
// other scale or rotation has already lowered it.
void TexEnv::SetPivot(float u, float v)
{
    m_Transform[4] = u;
    m_Transform[5] = v;
    RebuildMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    if (std::fabs(degrees) >= kTransformEpsilon)
        m_IdentityMatrix = false;
    m_Transform[6] = degrees;
    RebuildMatrix();
}

void TexEnv::SetScaleOrOffset(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    m_Transform[index] = value;
    m_IdentityMatrix = false;
    // Rotation spreads each scale over two matrix entries and into the translation, so the whole
    // matrix is rebuilt. Without it one entry is written: index 2 with value 0.25 puts 0.25 in
    // entry 12.
    if (m_Transform[6] != 0.0f)
    {
        RebuildMatrix();
        return;
    }
    // Column-major: (row 0, column 0), (1, 1), (0, 3), (1, 3).
    static const int kEntry[4] = { 0, 5, 12, 13 };
    m_Matrix[kEntry[index]] = value;
}

// Scales and rotates about the pivot, then adds the offset. With scale 2, pivot 0.5, no rotation
// and no offset, entry 12 is 0.5 - 2 * 0.5 = -0.5, so u = 0.5 maps to 2 * 0.5 - 0.5 = 0.5 and the
// pivot stays in place.
void TexEnv::RebuildMatrix()
{
    const float su = m_Transform[0], sv = m_Transform[1], ou = m_Transform[2], ov = m_Transform[3];
    const float pu = m_Transform[4], pv = m_Transform[5], r = m_Transform[6];
    float s = 0.0f, c = 1.0f;
    if (r != 0.0f)
    {
        // Degrees to radians: 90 gives about 1.5708.
        const float a = r / 360.0f * 2.0f * 3.1415927f;
        s = std::sin(a);
        c = std::cos(a);
    }
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
    m_Matrix[0] = su * c;
    m_Matrix[4] = sv * s;
    m_Matrix[12] = ou + pu - su * c * pu - sv * s * pv;
    m_Matrix[1] = -su * s;
    m_Matrix[5] = sv * c;
    m_Matrix[13] = ov + pv + su * s * pu - sv * c * pv;
}

// Apart from construction, this is where the identity flag becomes true again; the matrix name is
// dropped too, or it would still win in GetMatrix.
void TexEnv::ResetMatrix()
{
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
    std::memcpy(m_Transform, kIdentityTransform, sizeof(m_Transform));
    m_MatrixName = -1;
    m_IdentityMatrix = true;
}

// The matrix name is cleared so that the given matrix takes effect. The seven transform floats are
// not updated, so a later SetScale, SetOffset, SetPivot or SetRotation rebuilds from them and
// replaces this matrix.
void TexEnv::SetMatrix(const float matrix[16])
{
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    m_MatrixName = -1;
    m_IdentityMatrix = false;
}

void TexEnv::SetMatrixName(int nameID)
{
    m_MatrixName = nameID;
    // Passing -1 returns to the stored matrix but does not restore the identity flag.
    if (nameID != -1)
        m_IdentityMatrix = false;
}

void TexEnv::GetMatrix(const PropertyValueSheet* sheet, float outMatrix[16], bool& outIdentity) const
{
    if (m_MatrixName != -1)
    {
        int count = 0;
        const float* m = GetMatrixProperty(sheet, m_MatrixName, 16, &count);
        // Identity goes in first because the property may hold fewer than 16 floats: one with 4
        // replaces just the first column.
        std::memcpy(outMatrix, kIdentity, sizeof(kIdentity));
        std::memcpy(outMatrix, m, sizeof(float) * count);
        outIdentity = false;
    }
    else
    {
        std::memcpy(outMatrix, m_Matrix, sizeof(m_Matrix));
        outIdentity = m_IdentityMatrix;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        // Scaling rows 0 and 1 of every column scales the resulting u and v, translation included:
        // with a uv scale of 0.5, an entry 12 of 0.25 becomes 0.125.
        for (int column = 0; column < 4; ++column)
        {
            outMatrix[column * 4 + 0] *= m_UVScale[0];
            outMatrix[column * 4 + 1] *= m_UVScale[1];
        }
        outIdentity = false;
    }
}

void TexEnv::PrepareData(int stage, const PropertyValueSheet* sheet, TexEnvData& out)
{
    std::memset(&out, 0, sizeof(out));
    // Without a texture of its own the environment shows the current default, looked up on each
    // call: the defaults are destroyed and made again with the built-in textures.
    out.textureID = m_TextureID;
    if (m_TextureID == 0)
    {
        out.textureID = GetDefaultTextureIDForDimension(m_PropertyDimension);
        // The flags below need a concrete dimension. The change is stored in the environment and
        // lasts beyond this call, whereas the default was chosen by the property's dimension.
        if (m_TextureDimension == kTexDimNone || m_TextureDimension == kTexDimAny)
            m_TextureDimension = kTexDim2D;
    }
    out.textureStage = stage;
    out.mipBias = m_MipBias;
    // Bits 0-3 hold the dimension, bits 4-7 the texgen mode and bit 8 the identity flag: dimension
    // 2 with texgen 1 and an identity matrix gives 2 + 16 + 256 = 0x112.
    out.flags = UInt32(m_TextureDimension & 15) | (UInt32(m_TexGen & 15) << 4);
    bool identity = false;
    GetMatrix(sheet, out.matrix, identity);
    if (identity)
        out.flags |= 0x100u;
}

void ApplyTexEnvData(int unit, int samplerUnit, const TexEnvData& data)
{
    GfxDevice& device = GetRealGfxDevice();
    device.SetTexture(kShaderFragment, unit, samplerUnit, data.textureID, data.GetDimension(), data.mipBias);
    // Units 0-7 receive a transform; higher units get the texture alone.
    if (unit < 8)
        device.SetTextureTransform(unit, data.GetDimension(), data.GetTexGen(), data.IsIdentityMatrix(), data.matrix);
}

TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertyValueSheet* sheet, int* outSource,
                            int* outResolvedName)
{
    TexEnv* env = GetTexEnvProperty(sheet, binding.texName, kTexDimAny, outSource, outResolvedName);
    // This writes to the environment that was found, not to a copy, so the matrix name stays in
    // force for later users of it.
    if (binding.matrixName != -1)
        env->SetMatrixName(binding.matrixName);
    return env;
}

void GetTexEnvDimensionAndTexGen(const TextureBinding& binding, const PropertyValueSheet* sheet, int& outDimension,
                                 int& outTexGen)
{
    GetTexturePropertyInfo(sheet, binding.texName, outDimension, outTexGen);
}

bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return gGraphicsCaps.has3DTextures;
    if (dimension == kTexDimCUBE)
        return gGraphicsCaps.hasCubeTextures;
    // Other values, including none and any, count as supported without a look at the device's
    // capabilities.
    return true;
}
}

namespace
{
GfxTextureId s_DefaultTextureIDs[kTexDimAny + 1] = {};
}

GfxTextureId GetDefaultTextureIDForDimension(int dimension)
{
    // Entries start at 0, so a dimension without a default gives the same answer as one out of
    // range.
    return dimension >= 0 && dimension <= kTexDimAny ? s_DefaultTextureIDs[dimension] : 0;
}

void SetDefaultTextureIDForDimension(int dimension, GfxTextureId id)
{
    if (dimension >= 0 && dimension <= kTexDimAny)
        s_DefaultTextureIDs[dimension] = id;
}
