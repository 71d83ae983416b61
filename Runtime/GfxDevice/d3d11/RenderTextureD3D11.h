#pragma once
// The Direct3D 11 render-surface records behind a RenderSurfaceRef and the binding of the current
// targets. The back buffer is a pair of these records kept by the context (D3D11Context), so that
// an empty target list means the back buffer. One Direct3D 11 device per process: the bound state
// is process-wide.
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Creation flags of colour surfaces.
enum { kD3D11SurfaceMipMaps = 2, kD3D11SurfaceSRGB = 4, kD3D11SurfaceRandomWrite = 16 };
// Creation flags of depth surfaces.
enum { kD3D11SurfaceShadowMap = 8, kD3D11SurfaceSampleOnly = 32 };

// What colour and depth records share, first in both: a RenderSurfaceRef is read as this to tell
// them apart by isColour.
struct D3D11RenderSurface
{
    ID3D11Resource* texture;               // owned; the swap chain's buffer for the back buffer
    ID3D11ShaderResourceView* shaderView;  // owned
    int width, height;
    GfxTextureId textureId;  // 0 when nothing samples the surface
    int dimension;           // 2 2D, 3 3D, 4 cube
    int flags;               // kD3D11Surface... flags
    UInt8 isColour;
    UInt8 isBackBuffer;
};

struct D3D11ColorSurface : D3D11RenderSurface
{
    ID3D11ShaderResourceView* mipShaderView;  // owned; the linear view mips are generated through
    ID3D11View* randomWriteView;              // owned
    int depth;                                // volume depth of 3D surfaces
    ID3D11RenderTargetView* targetViews[6];           // owned; entry 0 for 2D and 3D, one per cube face
    ID3D11RenderTargetView* secondaryTargetViews[6];  // owned; the views in the other colour space
    int format;  // render-texture format
};

struct D3D11DepthSurface : D3D11RenderSurface
{
    D3D11DepthSurface() : D3D11RenderSurface{nullptr, nullptr, 0, 0, 0, 2, 0, 0, 0} {}
    ID3D11DepthStencilView* depthView = nullptr;  // owned
    int depthFormat = 0;  // 0 none, 1 16-bit, 2 24-bit with stencil
};

inline RenderSurfaceRef ToSurfaceRef(D3D11ColorSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
inline RenderSurfaceRef ToSurfaceRef(D3D11DepthSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
inline D3D11RenderSurface* FromD3D11SurfaceRef(RenderSurfaceRef surface) { return reinterpret_cast<D3D11RenderSurface*>(surface); }

class TexturesD3D11;

// The DXGI formats of a render-texture format: its typeless family (textures at 10_0 and above),
// its linear and its sRGB view format; 0 for formats without one.
DXGI_FORMAT GetD3D11RenderTextureTypelessFormat(int format);
DXGI_FORMAT GetD3D11RenderTextureLinearFormat(int format);
DXGI_FORMAT GetD3D11RenderTextureSRGBFormat(int format);
// The shader-view format of a surface (depth formats read as R24_UNORM_X8 and R16_UNORM), and the
// same without the depth cases for resolves.
DXGI_FORMAT GetSurfaceViewFormat(int format, bool sRGB);
DXGI_FORMAT GetSurfaceResolveFormat(int format, bool sRGB);

// A 2D (array of 6 for cubes) or 3D texture of the description; null when its creation failed.
ID3D11Resource* CreateRenderTextureResource(int dimension, UINT bindFlags, int height, int width, int depth,
                                            int mipCount, DXGI_FORMAT format, int sampleCount);
// A colour surface with its texture, target views in both colour spaces, shader and mip views and
// (random-write surfaces at 11_0) its random-write view, entered in the texture table under a
// texture id; null when render textures or the format are not supported.
D3D11ColorSurface* CreateColorSurfaceD3D11(TexturesD3D11& textures, GfxTextureId textureId, int width, int height,
                                           int depth, int dimension, UInt32 flags, int format);
// A depth surface (a cube only below 10_1, else 2D); null without render-texture support.
D3D11DepthSurface* CreateDepthSurfaceD3D11(TexturesD3D11& textures, GfxTextureId textureId, int width, int height,
                                           int dimension, int depthFormat, UInt32 flags, int sampleCount);
// Forgets a back-buffer record, binds the back buffer when the surface is bound (with a warning),
// takes its texture off the stages and out of the table and releases what it owns.
void DestroyRenderSurfaceD3D11(GfxDevice& device, D3D11RenderSurface* surface, TexturesD3D11* textures);
// Colour record 0 as bound (null while the back buffer is bound) and the bound depth record.
D3D11ColorSurface* GetD3D11ActiveColorSurface();
D3D11DepthSurface* GetD3D11ActiveDepthSurface();
// The bound colour record 0, or the back buffer's while the back buffer is bound.
D3D11ColorSurface* GetCurrentColorSurface();

// Random-write targets: slots 0-3 hold a texture's surface or a compute buffer; an index outside
// them is refused with an error. Bound past the colour targets at the next bind.
bool SetD3D11RandomWriteTexture(int index, GfxTextureId texture);
bool SetD3D11RandomWriteBuffer(int index, UInt32 buffer);
// True when some slot was in use.
bool ClearD3D11RandomWriteTargets();
// The random-write view of a compute buffer handle (null when none); the compute operations set it.
typedef ID3D11View* (*D3D11ComputeBufferViewFn)(UInt32 handle);
void SetD3D11ComputeBufferViewLookup(D3D11ComputeBufferViewFn lookup);

// The texture and depth view of a depth record without a texture identifier (the back buffer's):
// D24S8 (typeless at feature level 10_0 and above, D16 for shadow maps), with the sample count.
// A failed creation leaves the pointers null.
void CreateDepthSurfaceD3D11(D3D11DepthSurface& record, int sampleCount);
// Releases what a depth record owns and clears the pointers.
void ReleaseDepthSurfaceD3D11(D3D11DepthSurface& record);

// Binds colour records and a depth record (both null: the back buffer, with the views of the
// requested sRGB mode) unless they are bound already; writes colour record 0's size to the outputs.
// Takes their textures off the stages, binds the random-write targets past the colour targets and
// generates the mips of a replaced colour target 0. True when it bound anything.
bool SetD3D11RenderTargets(GfxDevice& device, int count, D3D11ColorSurface** colors, D3D11DepthSurface* depth,
                           int face, int& outWidth, int& outHeight, bool force, TexturesD3D11* textures = nullptr);
// Binds the current targets again with the views of the requested sRGB mode (nothing when none
// were bound yet).
void RebindD3D11RenderTargets(GfxDevice& device, TexturesD3D11* textures = nullptr);
// The colour view of target 0 and the depth view bound now (null when none).
void GetD3D11BoundTargetViews(ID3D11RenderTargetView*& outColor, ID3D11DepthStencilView*& outDepth);
// Forgets what is bound (the context's reset).
void ResetD3D11RenderTargetState();
// A random-write view of mip 0 of a 2D texture (or of every slice of a volume); null on failure.
ID3D11View* CreateD3D11RandomWriteView(ID3D11Resource* texture, DXGI_FORMAT format, bool volume, int depth);
