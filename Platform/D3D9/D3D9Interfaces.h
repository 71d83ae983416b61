#pragma once
// The Direct3D 9 objects as a recording layer: the runtime object, the device, surfaces,
// queries, textures, vertex and index buffers and vertex declarations. Every call is appended to
// the layer's call log with its arguments; reads answer what the layer stored or what a test
// configured (D3D9Layer.h). Each object is released once per reference its receiver holds; the
// device holds one on everything bound to it. The layer counts the live objects.
#include <cstddef>
#include <utility>
#include <vector>
#include "Platform/D3D9/D3D9Types.h"

class IDirect3DDevice9;

// A digest of bytes (64-bit words mixed in order): a lock that promised not to write compares it.
uint64_t D3D9BytesDigest(const std::vector<uint8_t>& bytes);

class IDirect3DResource9
{
public:
    UINT AddRef();
    UINT Release();

protected:
    IDirect3DResource9();
    virtual ~IDirect3DResource9();

private:
    UINT m_References = 1;
};

// A surface keeps its pixels in CPU memory (bytes per pixel from its format, see D3D9BytesPerPixel;
// block formats as rows of 4 x 4 blocks; a multisampled surface holds one value per pixel).
class IDirect3DSurface9 : public IDirect3DResource9
{
public:
    // lockable: offscreen plain and lockable render-target surfaces, levels of textures outside
    // the default pool. dynamic: DISCARD locks are allowed (their bytes become undefined).
    IDirect3DSurface9(const D3DSURFACE_DESC& desc, bool lockable = false, bool dynamic = false);
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    // A rectangle outside the surface (or not on block edges for a block format), a surface that
    // is not lockable or one already locked is refused. READONLY: writing through the lock is
    // recorded as an error at unlock. DISCARD: refused unless the surface is dynamic.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();
    bool IsLockable() const { return m_Lockable; }
    bool IsLocked() const { return m_Locked; }

    // The layer's own reads for tests: the pixels, rows (block rows) from the top, no padding.
    std::vector<uint8_t>& GetBytes() { return m_Bytes; }
    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    // Bytes from one row (block row) to the next.
    int Pitch() const;

private:
    D3DSURFACE_DESC m_Desc;
    std::vector<uint8_t> m_Bytes;
    uint64_t m_ReadOnlyDigest = 0;  // D3D9BytesDigest of the bytes at a READONLY lock
    bool m_Lockable;
    bool m_Dynamic;
    bool m_Locked = false;
    bool m_ReadOnly = false;
};

// A texture: its levels (and faces, slices) hold their pixels. A bare one, made by tests, has no
// levels and only stands for a texture that samplers bind.
class IDirect3DBaseTexture9 : public IDirect3DResource9
{
public:
    IDirect3DBaseTexture9() {}
    virtual D3DRESOURCETYPE GetType() const { return D3DRTYPE_TEXTURE; }
    virtual DWORD GetLevelCount() const { return 0; }
    DWORD GetUsage() const { return m_Usage; }
    D3DPOOL GetPool() const { return m_Pool; }

protected:
    IDirect3DBaseTexture9(DWORD usage, D3DPOOL pool) : m_Usage(usage), m_Pool(pool) {}

private:
    DWORD m_Usage = 0;
    D3DPOOL m_Pool = D3DPOOL_MANAGED;
};

// Levels of a 2D texture or of one cube face: surfaces of halving size (never below 1). Levels
// of the default pool are not lockable unless the usage is dynamic.
class D3D9LevelChain
{
public:
    D3D9LevelChain(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~D3D9LevelChain();
    D3D9LevelChain(const D3D9LevelChain&) = delete;
    D3D9LevelChain& operator=(const D3D9LevelChain&) = delete;
    UINT Count() const { return UINT(m_Levels.size()); }
    IDirect3DSurface9* Level(UINT level) const { return level < m_Levels.size() ? m_Levels[level] : nullptr; }

private:
    std::vector<IDirect3DSurface9*> m_Levels;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9
{
public:
    // levels 0: the whole chain down to 1 x 1.
    IDirect3DTexture9(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    DWORD GetLevelCount() const override { return m_Chain.Count(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // Adds a reference to the level's surface.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    IDirect3DSurface9* Level(UINT level) const { return m_Chain.Level(level); }

private:
    D3D9LevelChain m_Chain;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
public:
    IDirect3DCubeTexture9(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DCubeTexture9() override;
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() const override { return m_Faces[0]->Count(); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);
    IDirect3DSurface9* Level(D3DCUBEMAP_FACES face, UINT level) const
    {
        return face < 6 ? m_Faces[face]->Level(level) : nullptr;
    }

private:
    D3D9LevelChain* m_Faces[6];
};

// Levels of width x height x depth texels, slices one after another, rows tight.
class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
public:
    IDirect3DVolumeTexture9(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool);
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() const override { return DWORD(m_Levels.size()); }
    // A box outside the level or a level already locked is refused; READONLY as for surfaces.
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT UnlockBox(UINT level);
    D3DFORMAT GetFormat() const { return m_Format; }

    struct VolumeLevel
    {
        UINT width, height, depth;
        std::vector<uint8_t> bytes;
        bool locked;
        bool readOnly;
        uint64_t readOnlyDigest;
    };
    // The layer's own read for tests.
    const VolumeLevel* Level(UINT level) const { return level < m_Levels.size() ? &m_Levels[level] : nullptr; }

private:
    D3DFORMAT m_Format;
    std::vector<VolumeLevel> m_Levels;
};

// A shader keeps the token stream it was made from (tests read it back).
class D3D9ShaderResource : public IDirect3DResource9
{
public:
    const std::vector<DWORD>& Tokens() const { return m_Tokens; }

protected:
    explicit D3D9ShaderResource(std::vector<DWORD> tokens) : m_Tokens(std::move(tokens)) {}

private:
    std::vector<DWORD> m_Tokens;
};
class IDirect3DVertexShader9 : public D3D9ShaderResource
{
public:
    explicit IDirect3DVertexShader9(std::vector<DWORD> tokens) : D3D9ShaderResource(std::move(tokens)) {}
};
class IDirect3DPixelShader9 : public D3D9ShaderResource
{
public:
    explicit IDirect3DPixelShader9(std::vector<DWORD> tokens) : D3D9ShaderResource(std::move(tokens)) {}
};

// The bytes of a vertex or index buffer in CPU memory, with the locking rules the backend must
// keep: DISCARD (dynamic buffers) hands out new memory, NOOVERWRITE promises not to touch bytes a
// draw of this frame read (the layer records a breach as an error), READONLY is refused on a
// write-only buffer, and a lock outside the buffer is refused and recorded as an error.
class D3D9BufferResource : public IDirect3DResource9
{
public:
    // size 0 locks from the offset to the end.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();

    // The layer's own reads for tests.
    UINT GetLength() const { return UINT(m_Bytes.size()); }
    DWORD GetUsage() const { return m_Usage; }
    D3DPOOL GetPool() const { return m_Pool; }
    bool IsLocked() const { return m_Locked; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    // Marks bytes as read by a draw of this frame; false when they lie past the end.
    bool NoteDrawRead(size_t offset, size_t size);
    // A new frame: the GPU is done with earlier reads.
    void ForgetDrawReads() { m_DrawReads.clear(); }

protected:
    D3D9BufferResource(const char* kind, UINT length, DWORD usage, D3DPOOL pool);
    ~D3D9BufferResource() override;

private:
    const char* m_Kind;
    std::vector<uint8_t> m_Bytes;
    DWORD m_Usage;
    D3DPOOL m_Pool;
    bool m_Locked = false;
    std::vector<std::pair<size_t, size_t>> m_DrawReads;  // [begin, end) byte ranges
};

class IDirect3DVertexBuffer9 : public D3D9BufferResource
{
public:
    IDirect3DVertexBuffer9(UINT length, DWORD usage, D3DPOOL pool);
};

class IDirect3DIndexBuffer9 : public D3D9BufferResource
{
public:
    IDirect3DIndexBuffer9(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DFORMAT GetFormat() const { return m_Format; }

private:
    D3DFORMAT m_Format;
};

// The element list, without its end element.
class IDirect3DVertexDeclaration9 : public IDirect3DResource9
{
public:
    explicit IDirect3DVertexDeclaration9(std::vector<D3DVERTEXELEMENT9> elements) : m_Elements(std::move(elements)) {}
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_Elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_Elements;
};

class IDirect3DQuery9 : public IDirect3DResource9
{
public:
    explicit IDirect3DQuery9(D3DQUERYTYPE type, int busyAnswers) : m_Type(type), m_BusyAnswers(busyAnswers) {}
    HRESULT Issue(DWORD flags);
    // A scripted result first (D3D9Layer::queryDataResults); else S_FALSE while the query is busy
    // (the configured number of times after its issue), then S_OK with its value in data (at most
    // 8 bytes): the time stamp taken at Issue, the frequency, or TRUE for an event.
    HRESULT GetData(void* data, DWORD size, DWORD flags);

private:
    D3DQUERYTYPE m_Type;
    int m_BusyAnswers;
    bool m_Issued = false;
    uint64_t m_Value = 0;
};

class IDirect3DDevice9 : public IDirect3DResource9
{
public:
    // caps: the adapter's, against which shaders are checked.
    IDirect3DDevice9(const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps = D3DCAPS9());
    ~IDirect3DDevice9() override;

    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void* sharedHandle);
    // Textures: a scripted result first (D3D9Layer::createTextureResults); a zero size, a
    // dynamic texture in the managed pool, or a render-target or depth usage outside the default
    // pool is refused.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle);
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* sharedHandle);
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle);
    // A CPU copy of a render target that is not multisampled into a lockable surface of its size
    // and format.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
    // A CPU copy of the rectangle (null: the whole surface) between surfaces of one format (or
    // between the two 32-bit RGB formats), nearest pixel when the sizes differ; rectangles outside
    // their surface and block formats are refused.
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    // Stages 0-7.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    // Samplers 0-15 and D3DVERTEXTEXTURESAMPLER0-3; null unbinds.
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT SetScissorRect(const RECT* rect);
    // Writes the bound target's and depth surface's bytes inside the viewport, cut by the scissor
    // rectangle while D3DRS_SCISSORTESTENABLE is on (rects unsupported:
    // count must be 0). Clearing depth or stencil the bound surfaces lack is an invalid call.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    // Fixed-function pipeline: transforms (world, view, projection, texture 0-7), the material,
    // lights 0-7 and whether each is on; recorded with their values (float bits).
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT SetSoftwareVertexProcessing(BOOL software);
    // Refuse a token stream whose version token is not of the stage, or above the caps' shader
    // version, or that has no end token.
    HRESULT CreateVertexShader(const DWORD* tokens, IDirect3DVertexShader9** shader);
    HRESULT CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader);
    // Recorded with the first register, the count and every value (float bits for F).
    HRESULT SetVertexShaderConstantF(UINT start, const float* values, UINT count);
    HRESULT SetPixelShaderConstantF(UINT start, const float* values, UINT count);
    HRESULT SetVertexShaderConstantI(UINT start, const int* values, UINT count);
    HRESULT SetPixelShaderConstantI(UINT start, const int* values, UINT count);

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE* sharedHandle);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    // Both record the draw with the vertices it fetched (D3D9Layer::draws); a fetch outside a
    // buffer, a missing declaration or stream, or an index outside the stated vertex range is an
    // error (D3D9Layer::errors) and the draw fails.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount);
    // Draws from memory (stream 0 is the given vertices); afterwards stream 0, and for the indexed
    // draw the index buffer, are unbound as the runtime does. Recorded like the other draws.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indexData, D3DFORMAT indexFormat, const void* vertexData, UINT stride);
    // With a null output only answers whether the type is available.
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query);

    // The layer's own reads for tests.
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_Params; }
    IDirect3DSurface9* GetBoundRenderTarget() const { return m_RenderTarget; }
    IDirect3DSurface9* GetBoundDepthStencil() const { return m_DepthStencil; }
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    DWORD GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const;
    DWORD GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    // The matrix last set for a transform (identity before; null for a state outside the set).
    const D3DMATRIX* GetTransform(D3DTRANSFORMSTATETYPE state) const;
    const D3DMATERIAL9& GetMaterial() const { return m_Material; }
    const D3DLIGHT9* GetLight(DWORD index) const { return index < 8 ? &m_Lights[index] : nullptr; }
    bool IsLightEnabled(DWORD index) const { return index < 8 && m_LightEnabled[index]; }
    // The float vertex constants c0-c255 and the integer ones i0-i15.
    const float* GetVertexConstantF(UINT index) const { return index < 256 ? m_VertexConstants[index] : nullptr; }
    const int* GetVertexConstantI(UINT index) const { return index < 16 ? m_VertexConstantsI[index] : nullptr; }
    IDirect3DVertexShader9* GetBoundVertexShader() const { return m_VertexShader; }
    IDirect3DPixelShader9* GetBoundPixelShader() const { return m_PixelShader; }
    IDirect3DBaseTexture9* GetBoundTexture(DWORD sampler) const;
    IDirect3DVertexBuffer9* GetBoundStream(UINT stream) const { return stream < 4 ? m_Streams[stream].buffer : nullptr; }
    IDirect3DIndexBuffer9* GetBoundIndices() const { return m_Indices; }
    IDirect3DVertexDeclaration9* GetBoundDeclaration() const { return m_Declaration; }
    const D3DVIEWPORT9& GetViewport() const { return m_Viewport; }
    const RECT& GetScissorRect() const { return m_Scissor; }
    bool IsInsideScene() const { return m_InsideScene; }

private:
    enum { kSamplerSlots = 20 };  // 0-15, then the four vertex samplers
    struct BoundStream
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0, stride = 0;
    };
    void ReleaseBackBuffer();
    void ResetViewportTo(IDirect3DSurface9* target);
    static int SamplerSlot(DWORD sampler);
    // Fetches the vertices of one draw through the declaration; false (error recorded) on a fault.
    // userVertices: stream 0 from memory (userBytes of them) instead of the bound buffer.
    bool RecordDraw(D3DPRIMITIVETYPE type, bool indexed, UINT primitiveCount, const std::vector<UINT>& vertices,
                    const uint8_t* userVertices = nullptr, size_t userBytes = 0, UINT userStride = 0);

    D3DPRESENT_PARAMETERS m_Params;
    D3DCAPS9 m_Caps;
    IDirect3DSurface9* m_BackBuffer = nullptr;
    IDirect3DSurface9* m_RenderTarget = nullptr;
    IDirect3DSurface9* m_DepthStencil = nullptr;
    DWORD m_RenderStates[kD3D9RenderStateCount] = {};
    DWORD m_SamplerStates[kSamplerSlots][kD3D9SamplerStateCount] = {};
    IDirect3DBaseTexture9* m_Textures[kSamplerSlots] = {};
    DWORD m_TextureStageStates[8][kD3D9TextureStageStateCount] = {};
    IDirect3DVertexShader9* m_VertexShader = nullptr;
    float m_VertexConstants[256][4] = {};
    int m_VertexConstantsI[16][4] = {};
    enum { kTransformSlots = 11 };  // world, view, projection, textures 0-7
    static int TransformSlot(D3DTRANSFORMSTATETYPE state);
    D3DMATRIX m_Transforms[kTransformSlots] = {};
    bool m_TransformSet[kTransformSlots] = {};
    D3DMATERIAL9 m_Material = {};
    D3DLIGHT9 m_Lights[8] = {};
    bool m_LightEnabled[8] = {};
    IDirect3DPixelShader9* m_PixelShader = nullptr;
    BoundStream m_Streams[4];
    IDirect3DIndexBuffer9* m_Indices = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    D3DVIEWPORT9 m_Viewport = {};
    RECT m_Scissor = {};
    bool m_InsideScene = false;
};

class IDirect3D9 : public IDirect3DResource9
{
public:
    UINT GetAdapterCount();
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HMONITOR GetAdapterMonitor(UINT adapter);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);
};

// The exports of "d3d9.dll".
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
int D3DPERF_BeginEvent(DWORD color, const WCHAR* name);
int D3DPERF_EndEvent();
typedef IDirect3D9* (*Direct3DCreate9Fn)(UINT sdkVersion);
typedef int (*D3DPERF_BeginEventFn)(DWORD color, const WCHAR* name);
typedef int (*D3DPERF_EndEventFn)();
