#pragma once
// TexturesD3D11: the Direct3D 11 device's table from texture identifiers to textures, their
// shader-resource (and random-write) views and sampling settings; the shared sampler states; the
// 2D, cube, 3D and rectangle uploads through cached staging textures; binding a texture with its
// sampler to a stage. Render surfaces enter their textures here too. Runs on the thread that owns
// the device.
#include <map>
#include <sparsehash/dense_hash_map>
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// The sampling settings of a texture, compared bytewise: two textures with equal keys share one
// sampler state.
struct D3D11SamplerKey
{
    float bias;
    UInt8 filter;      // 0 point, 1 bilinear, 2 trilinear
    UInt8 wrap;        // 0 repeat, 1 clamp
    UInt8 anisotropy;
    UInt8 flags;       // kD3D11SamplerHasMips, kD3D11SamplerComparison
};
enum { kD3D11SamplerHasMips = 1, kD3D11SamplerComparison = 2 };

struct D3D11TextureEntry
{
    GfxTextureId id;
    ID3D11Resource* texture;
    ID3D11ShaderResourceView* shaderView;
    ID3D11View* randomWriteView;  // render textures made for random writes only
    D3D11SamplerKey sampler;
};

// The table's hash: a 32-bit integer mix of the identifier.
UInt32 HashD3D11TextureId(UInt32 id);
struct D3D11TextureIdHash
{
    size_t operator()(GfxTextureId id) const { return HashD3D11TextureId(id); }
};

// The DXGI format a texture of the format is made in: the sRGB column for colour spaces 1 and 2,
// R8_UNORM for Alpha8 below feature level 10_0; 0 for formats Direct3D 11 cannot take.
DXGI_FORMAT GetD3D11TextureFormat(int textureFormat, bool sRGB);
// True for the formats whose pixels reach an R8G8B8A8 (or B8G8R8A8) texture converted to RGBA32.
bool IsD3D11ConvertedTextureFormat(DXGI_FORMAT format);

class TexturesD3D11 : public D3D11TextureBinder
{
public:
    TexturesD3D11();
    // Releases the textures uploads made (render surfaces release their own).
    ~TexturesD3D11() override;

    // Binds the entry's view on the stage's unit and its sampler at the slot (when the slot does
    // not hold it already); false for an unknown identifier or the bound colour target's texture.
    bool SetTexture(ShaderType stage, int unit, int samplerSlot, GfxTextureId id, float bias) override;
    // Every bound sampler forgotten.
    void ForgetSamplers() override;
    void ForgetBoundSampler(ShaderType stage, int slot);
    void SetTextureParams(GfxTextureId id, int filter, int wrap, int anisotropy, bool hasMips);

    void UploadTexture2D(GfxTextureId id, int dimension, const UInt8* data, int width, int height, int format,
                         int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage, int colorSpace);
    void UploadTextureSubData2D(GfxTextureId id, const UInt8* data, int mipLevel, int x, int y, int width, int height,
                                int format);
    void UploadTextureCube(GfxTextureId id, const UInt8* data, int faceDataSize, int edge, int format, int mipCount,
                           int colorSpace);
    void UploadTexture3D(GfxTextureId id, const UInt8* data, int width, int height, int depth, int format,
                         int mipCount);

    // Releases the texture and shader view (not the random-write view) and forgets the entry.
    void DeleteTexture(GfxTextureId id);
    // A new entry (bias 0, point, repeat, comparison flag as given); nothing when the id is known.
    void AddTexture(GfxTextureId id, ID3D11Resource* texture, ID3D11ShaderResourceView* view,
                    ID3D11View* randomWriteView, bool comparison);
    // Forgets the entry without releasing anything.
    void RemoveTexture(GfxTextureId id);
    D3D11TextureEntry* GetTextureEntry(GfxTextureId id);

    // Cached or created (null when creation failed, and cached so).
    ID3D11SamplerState* GetSampler(const D3D11SamplerKey& key);
    // 0 point/clamp, 1 bilinear/clamp, 2 point/repeat, 3 bilinear/repeat.
    ID3D11SamplerState* GetBuiltinSampler(int kind);
    // Releases every sampler state and staging texture.
    void ClearSamplersAndStaging();

    size_t GetSamplerCount() const { return m_Samplers.size(); }
    size_t GetStagingCount() const { return m_Staging.size(); }
    size_t GetTextureCount() const { return m_Textures.size(); }

    TexturesD3D11(const TexturesD3D11&) = delete;
    TexturesD3D11& operator=(const TexturesD3D11&) = delete;

private:
    // One level into a level of the destination through a staging texture: pixels converted to
    // RGBA32 where the format asks for it, decoded when decompress, else copied (DXT levels under
    // 4 pixels go through the last level of a staging texture doubled up to 4 x 4).
    void UploadLevelThroughStaging(const UInt8* data, int format, int width, int height, ID3D11Resource* destination,
                                   DXGI_FORMAT dxgiFormat, UINT destinationSubresource, bool decompress, int usage);
    ID3D11Texture2D* GetStagingTexture(DXGI_FORMAT format, int width, int height, int levels);
    // The entry's texture when it has that shape; an upload texture of another shape is released
    // and its entry erased (the caller makes it again). outKeep: an entry that is not replaced.
    ID3D11Resource* FindUploadTarget(GfxTextureId id, D3D11_RESOURCE_DIMENSION dimension, DXGI_FORMAT format,
                                     UINT width, UINT height, UINT depth, UINT levels, bool& outKeep);

    typedef std::map<UInt64, ID3D11SamplerState*, std::less<UInt64>,
                     stl_allocator<std::pair<const UInt64, ID3D11SamplerState*>, kMemGfxDeviceId> >
        SamplerMap;
    typedef std::map<UInt64, ID3D11Texture2D*, std::less<UInt64>,
                     stl_allocator<std::pair<const UInt64, ID3D11Texture2D*>, kMemGfxDeviceId> >
        StagingMap;
    SamplerMap m_Samplers;
    google::dense_hash_map<GfxTextureId, D3D11TextureEntry, D3D11TextureIdHash> m_Textures;
    enum { kSamplerStages = 6, kSamplerSlots = 16 };
    ID3D11SamplerState* m_BoundSamplers[kSamplerStages][kSamplerSlots];
    StagingMap m_Staging;
};
