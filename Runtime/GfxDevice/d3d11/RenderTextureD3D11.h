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

struct D3D11ColorSurface
{
    ID3D11Resource* texture;                 // owned; the swap chain's buffer for the back buffer
    ID3D11ShaderResourceView* shaderView;    // owned
    ID3D11ShaderResourceView* mipShaderView; // owned
    ID3D11View* randomWriteView;             // owned
    int width, height, depth;
    GfxTextureId textureId;
    int dimension;  // 2 2D, 3 3D, 4 cube
    int flags;      // kD3D11Surface... colour flags
    UInt8 isColour;
    UInt8 isBackBuffer;
    ID3D11RenderTargetView* targetViews[6];           // owned; entry 0 for 2D and 3D, one per cube face
    ID3D11RenderTargetView* secondaryTargetViews[6];  // owned; the views in the other colour space
    int format;  // render-texture format
};

struct D3D11DepthSurface
{
    ID3D11Resource* texture = nullptr;               // owned
    ID3D11ShaderResourceView* shaderView = nullptr;  // owned
    int width = 0, height = 0;
    GfxTextureId textureId = 0;
    int dimension = 2;
    int flags = 0;  // kD3D11SurfaceShadowMap, kD3D11SurfaceSampleOnly
    UInt8 isColour = 0;
    UInt8 isBackBuffer = 0;
    ID3D11DepthStencilView* depthView = nullptr;  // owned
    int depthFormat = 0;  // 0 none, 1 16-bit, 2 24-bit with stencil
};

inline RenderSurfaceRef ToSurfaceRef(D3D11ColorSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }
inline RenderSurfaceRef ToSurfaceRef(D3D11DepthSurface* surface) { return reinterpret_cast<RenderSurfaceRef>(surface); }

// The texture and depth view of a depth record without a texture identifier (the back buffer's):
// D24S8 (typeless at feature level 10_0 and above, D16 for shadow maps), with the sample count.
// A failed creation leaves the pointers null.
void CreateDepthSurfaceD3D11(D3D11DepthSurface& record, int sampleCount);
// Releases what a depth record owns and clears the pointers.
void ReleaseDepthSurfaceD3D11(D3D11DepthSurface& record);

// Binds colour records and a depth record (both null: the back buffer, with the views of the
// requested sRGB mode) unless they are bound already; writes colour record 0's size to the outputs.
// True when it bound anything.
bool SetD3D11RenderTargets(GfxDevice& device, int count, D3D11ColorSurface** colors, D3D11DepthSurface* depth,
                           int face, int& outWidth, int& outHeight, bool force);
// Binds the current targets again with the views of the requested sRGB mode (nothing when none
// were bound yet).
void RebindD3D11RenderTargets(GfxDevice& device);
// The colour view of target 0 and the depth view bound now (null when none).
void GetD3D11BoundTargetViews(ID3D11RenderTargetView*& outColor, ID3D11DepthStencilView*& outDepth);
// Forgets what is bound (the context's reset).
void ResetD3D11RenderTargetState();
