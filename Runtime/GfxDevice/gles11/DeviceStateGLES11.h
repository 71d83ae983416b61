#pragma once
// DeviceStateGLES11: the OpenGL ES 1.1 device's shadow of the driver state and the fixed-function
// operations on it (render state objects, transforms, lighting, material, fog, viewport and
// scissor, InvalidateState). A cache holds the last value sent; -1 matches no real value, so the
// next call goes through. Every call goes through gGLES11.
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxStateObjectMap.h"
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"
#include "Runtime/Math/Matrix4x4.h"

namespace Prismel { class PropertyValueSheet; }
class ImageReference;

struct DeviceBlendStateGLES11 : GfxBlendStateObject
{
    GLenum alphaFunc = GL_ALWAYS;
};
struct DeviceDepthStateGLES11 : GfxDepthStateObject
{
    GLenum depthFunc = GL_ALWAYS;
};
struct DeviceStencilStateGLES11 : GfxStencilStateObject
{
    GLenum funcFront = GL_ALWAYS, failFront = GL_KEEP, depthFailFront = GL_KEEP, passFront = GL_KEEP;
    GLenum funcBack = GL_ALWAYS, failBack = GL_KEEP, depthFailBack = GL_KEEP, passBack = GL_KEEP;
};
struct DeviceRasterStateGLES11 : GfxRasterStateObject
{
};

// One fixed-function texture unit (the texturing side fills the combiner and texgen fields).
struct TextureUnitStateGLES11
{
    int texture = -1;
    int colorWord = -1;
    int alphaWord = -1;
    int texGen = -1;
    Matrix4x4f matrix;
    float mipBias = 1000000.0f;
    bool identity = true;
    bool identityLoaded = false;
    bool enabled = false;
    bool usesPosition = false;
    bool usesNormal = false;
    // Texture, words and texgen unknown, flags off, the identity matrix, a bias that any real one differs from.
    void Reset();
};

enum { kGLES11MaxTextureUnits = 8, kGLES11MaxLights = 8 };

// Translation tables shared by the state objects (index: CompareFunction, StencilOp, BlendMode).
GLenum GLES11CompareFunction(UInt32 function);
GLenum GLES11StencilOp(UInt32 op);
// kGLES11UnsupportedBlendFactor when the factor is not supported in that position.
const GLenum kGLES11UnsupportedBlendFactor = 0xFFFFFFFFu;
GLenum GLES11SourceBlendFactor(UInt32 mode);
GLenum GLES11DestinationBlendFactor(UInt32 mode);

class DeviceStateGLES11
{
public:
    // fogCache: the device's fog record, used as the fog cache.
    explicit DeviceStateGLES11(GfxFogParams& fogCache);

    void InvalidateState();
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil);

    GfxBlendStateObject* CreateBlendState(const GfxBlendState& state);
    GfxDepthStateObject* CreateDepthState(const GfxDepthState& state);
    GfxStencilStateObject* CreateStencilState(const GfxStencilState& state);
    GfxRasterStateObject* CreateRasterState(const GfxRasterState& state);
    void SetBlendState(const GfxBlendStateObject* state, float alphaRef);
    void SetDepthState(const GfxDepthStateObject* state);
    void SetStencilState(const GfxStencilStateObject* state, int stencilRef);
    void SetRasterState(const GfxRasterStateObject* state);
    void SetInvertCulling(bool invert);
    void SetNormalizationBackface(int mode, bool backface);

    void SetWorldMatrix(const float matrix[16]);
    void SetViewMatrix(const float matrix[16]);
    void SetProjectionMatrix(const float matrix[16]);
    void GetWorldViewMatrix(float outMatrix[16]) const;
    const float* GetWorldMatrix() const { return worldMatrix.GetPtr(); }
    const float* GetViewMatrix() const { return viewMatrix.GetPtr(); }
    const float* GetProjectionMatrix() const { return projectionMatrix.GetPtr(); }

    void SetFixedFunctionLighting(bool on, int colorMaterialMode);
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emission[4],
                     float shininess);
    void SetColor(const float color[4]);
    void SetLight(int light, const GfxVertexLight& data);
    void DisableLights(int firstLight);
    void SetAmbient(const float ambient[4]);
    void EnableFog(const GfxFogParams& fog);
    void DisableFog();

    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int out[4]) const;
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    bool IsScissorEnabled() const { return scissorEnabled == 1; }
    void GetScissorRect(int out[4]) const;

    // Texture units (TextureCombinersGLES11.cpp). SetTexture binds the texture on the unit and
    // enables it; a +infinity bias never changes the unit's bias.
    void SetTexture(int unit, GfxTextureId texture, float mipBias);
    void SetTextureParams(GfxTextureId texture, int filter, int wrap, int anisoLevel, bool hasMipMaps);
    void SetTextureTransform(int unit, int texGen, bool identity, const float matrix[16]);
    bool IsPositionRequiredForTexGen() const { return texGenPositionMask != 0; }
    bool IsNormalRequiredForTexGen() const { return texGenNormalMask != 0; }
    bool IsPositionRequiredForTexGen(int unit) const;
    bool IsNormalRequiredForTexGen(int unit) const;
    // Loads each enabled unit's texture matrix, emulating texgen from the position or normal
    // arrays (run before every draw).
    void ApplyTextureMatrices();
    // Applies the stages of a combiner object (TextureCombinersGLES11) on their units and
    // disables the units above them.
    void SetTextureCombiners(const void* combiners, const Prismel::PropertyValueSheet* props);
    void InvalidateCachedTextureCombiners() { lastCombiners = lastProperties = nullptr; }
    // Makes the unit active when it is not.
    void ActivateUnit(int unit);

    // Textures (TexturesGLES11.cpp): the engine's texture IDs are the ES texture names.
    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* data, int dataSize, int width, int height,
                         int format, int mipCount, int skipMipLevels);
    void UploadTextureSubData2D(GfxTextureId texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format);
    // Frees the name and its registered memory; units that had it bound become unknown.
    void DeleteTexture(GfxTextureId texture);
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY);

    // Disables every client array (position, colour, normal, each unit's coordinates) and
    // forgets which were on.
    void DisableAllClientArrays();
    // False while the active colour surface has a depth format (1 or 3).
    bool AreColorWritesAllowed() const;

    GLuint renderFramebuffer = 0;
    int depthFunc = -1, depthWrite = -1, blendEnabled = -1;
    int srcBlend = -1, dstBlend = -1, srcBlendAlpha = -1, dstBlendAlpha = -1;
    int alphaFunc = -1;
    float alphaRef = -1.0f;
    int cullMode = -1;
    bool backfaceFlip = false;
    bool invertCulling = false;
    int normalizationMode = -1;
    int scissorEnabled = -1;
    int lightingEnabled = -1;
    float diffuse[4], ambient[4], specular[4], emission[4];
    float ambientLight[4];
    float shininess = -1.0f;
    int colorMaterialMode = -1;
    float slopeBias = -1000.0f, depthBias = -1000.0f;
    int colorMask = -1;
    float color[4];
    TextureUnitStateGLES11 units[kGLES11MaxTextureUnits];
    int activeUnit = -1;
    int texGenPositionMask = 0, texGenNormalMask = 0;
    struct Light
    {
        int enabled = -1;
        float quadAtten = -1.0f;
        float spotAngle = -1000.0f;
    } lights[kGLES11MaxLights];
    int viewport[4] = {0, 0, 0, 0};
    int scissorRect[4] = {0, 0, 0, 0};
    const void* lastCombiners = nullptr;
    const void* lastProperties = nullptr;
    const DeviceBlendStateGLES11* currentBlend = nullptr;
    const DeviceDepthStateGLES11* currentDepth = nullptr;
    const DeviceStencilStateGLES11* currentStencil = nullptr;
    int stencilRef = -1;
    const DeviceRasterStateGLES11* currentRaster = nullptr;
    // Client arrays that are on (bit 1 position, 2 colour, 3 normal, 5-12 units' coordinates).
    UInt32 enabledArrays = 0;
    Matrix4x4f viewMatrix, worldMatrix, projectionMatrix;

    DeviceStateGLES11(const DeviceStateGLES11&) = delete;
    DeviceStateGLES11& operator=(const DeviceStateGLES11&) = delete;

private:
    void ApplyFrontFace();
    void UpdateTexGenMasks(int unit);
    void InvalidateCaches();

    GfxFogParams& m_Fog;
    GfxStateObjectMap<GfxBlendState, DeviceBlendStateGLES11> m_BlendStates;
    GfxStateObjectMap<GfxDepthState, DeviceDepthStateGLES11> m_DepthStates;
    GfxStateObjectMap<GfxStencilState, DeviceStencilStateGLES11> m_StencilStates;
    GfxStateObjectMap<GfxRasterState, DeviceRasterStateGLES11> m_RasterStates;
};
