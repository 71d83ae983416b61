#pragma once
// The Direct3D 11 objects as a recording layer: the device, its immediate context, buffers, 2D
// textures, views, state objects and queries. Resources keep their bytes in CPU memory behind
// Map, UpdateSubresource and the copies; views and states are records of their descriptions;
// every context call is appended to the layer's call log with its arguments (D3D11Layer.h). Each
// object is released once per reference its receiver holds; a view holds one on its resource and
// the context one on everything bound to it. The layer counts the live objects.
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11DrawTypes.h"
#include "Platform/D3D11/D3D11Types.h"

class ID3D11Device;
// Shaders and input layouts (D3D11Shaders.h).
class ID3D11VertexShader;
class ID3D11PixelShader;
class ID3D11GeometryShader;
class ID3D11HullShader;
class ID3D11DomainShader;
class ID3D11ComputeShader;
class ID3D11InputLayout;
class ID3D11ClassLinkage;
class ID3D11ClassInstance;
struct D3D11_INPUT_ELEMENT_DESC;
// Random-write views (D3D11UnorderedAccessView.h).
class ID3D11UnorderedAccessView;
struct D3D11_UNORDERED_ACCESS_VIEW_DESC;

class ID3D11DeviceChild
{
public:
    UINT AddRef();
    UINT Release();
    // WKPDID_D3DDebugObjectName keeps the bytes as the object's name; other keys are refused.
    HRESULT SetPrivateData(const GUID& key, UINT size, const void* data);
    // The layer's own read for tests: the name last stored ("" when none).
    const std::string& GetDebugName() const { return m_Name; }
    UINT References() const { return m_References; }

protected:
    ID3D11DeviceChild();
    virtual ~ID3D11DeviceChild();

private:
    UINT m_References = 1;
    std::string m_Name;
};

// Bytes of a buffer (one subresource) or of a texture's levels (subresource = mip + slice x
// levels; rows of pixels, block formats as rows of 4 x 4 blocks, samples of a pixel together).
class ID3D11Resource : public ID3D11DeviceChild
{
public:
    UINT SubresourceCount() const { return UINT(m_Subresources.size()); }
    // The layer's reads for tests; null past the last subresource.
    std::vector<uint8_t>* Bytes(UINT subresource);
    UINT RowPitch(UINT subresource) const;
    UINT RowCount(UINT subresource) const;
    bool IsMapped(UINT subresource) const;
    D3D11_USAGE Usage() const { return m_Usage; }
    UINT CPUAccess() const { return m_CPUAccess; }
    UINT BindFlags() const { return m_BindFlags; }
    bool IsBuffer() const { return m_IsBuffer; }
    DXGI_FORMAT Format() const { return m_Format; }
    UINT SampleCount() const { return m_Samples; }
    UINT MiscFlags() const { return m_MiscFlags; }
    // Mip levels of one array slice (1 for buffers).
    UINT MipLevels() const { return m_MipLevels; }
    void GetType(D3D11_RESOURCE_DIMENSION* dimension) const { *dimension = m_Dimension; }
    // Depth slices of a subresource (1 but for volume textures).
    UINT Depth(UINT subresource) const;
    // Width and height of a subresource in pixels (buffers: bytes and 1).
    UINT Width(UINT subresource) const;
    UINT Height(UINT subresource) const;

protected:
    friend class ID3D11DeviceContext;
    ID3D11Resource(bool isBuffer, D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess, DXGI_FORMAT format, UINT samples);
    struct Subresource
    {
        std::vector<uint8_t> bytes;
        UINT width = 0, height = 0, rowPitch = 0, rows = 0, depth = 1;
        UINT mapType = 0;      // 0 while not mapped
        uint64_t readDigest = 0;  // digest at a READ map: writing under it is an error
    };
    std::vector<Subresource> m_Subresources;
    D3D11_USAGE m_Usage;
    UINT m_BindFlags, m_CPUAccess;
    DXGI_FORMAT m_Format;
    UINT m_Samples;
    bool m_IsBuffer;
    D3D11_RESOURCE_DIMENSION m_Dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
    UINT m_MiscFlags = 0;
    UINT m_MipLevels = 1;
    // The levels of arraySize slices of a texture (pixels, or 4 x 4 blocks of a block format).
    void AddTextureLevels(UINT width, UINT height, UINT depth, UINT levels, UINT arraySize);
};

class ID3D11Buffer : public ID3D11Resource
{
public:
    explicit ID3D11Buffer(const D3D11_BUFFER_DESC& desc);
    void GetDesc(D3D11_BUFFER_DESC* desc) const { *desc = m_Desc; }

private:
    D3D11_BUFFER_DESC m_Desc;
};

class ID3D11Texture2D : public ID3D11Resource
{
public:
    explicit ID3D11Texture2D(const D3D11_TEXTURE2D_DESC& desc);
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) const { *desc = m_Desc; }

private:
    D3D11_TEXTURE2D_DESC m_Desc;
};

class ID3D11Texture3D : public ID3D11Resource
{
public:
    explicit ID3D11Texture3D(const D3D11_TEXTURE3D_DESC& desc);
    void GetDesc(D3D11_TEXTURE3D_DESC* desc) const { *desc = m_Desc; }

private:
    D3D11_TEXTURE3D_DESC m_Desc;
};

// A view holds one reference on its resource.
class ID3D11View : public ID3D11DeviceChild
{
public:
    // With a reference for the caller.
    void GetResource(ID3D11Resource** resource);
    ID3D11Resource* Resource() const { return m_Resource; }

protected:
    explicit ID3D11View(ID3D11Resource* resource);
    ~ID3D11View() override;

private:
    ID3D11Resource* m_Resource;
};

template <typename Desc>
class D3D11ViewOf : public ID3D11View
{
public:
    D3D11ViewOf(ID3D11Resource* resource, const Desc& desc) : ID3D11View(resource), m_Desc(desc) {}
    void GetDesc(Desc* desc) const { *desc = m_Desc; }

private:
    Desc m_Desc;
};
class ID3D11RenderTargetView : public D3D11ViewOf<D3D11_RENDER_TARGET_VIEW_DESC>
{
    using D3D11ViewOf::D3D11ViewOf;
};
class ID3D11ShaderResourceView : public D3D11ViewOf<D3D11_SHADER_RESOURCE_VIEW_DESC>
{
    using D3D11ViewOf::D3D11ViewOf;
};
class ID3D11DepthStencilView : public D3D11ViewOf<D3D11_DEPTH_STENCIL_VIEW_DESC>
{
    using D3D11ViewOf::D3D11ViewOf;
};

template <typename Desc>
class D3D11StateOf : public ID3D11DeviceChild
{
public:
    explicit D3D11StateOf(const Desc& desc) : m_Desc(desc) {}
    void GetDesc(Desc* desc) const { *desc = m_Desc; }

private:
    Desc m_Desc;
};
class ID3D11BlendState : public D3D11StateOf<D3D11_BLEND_DESC>
{
    using D3D11StateOf::D3D11StateOf;
};
class ID3D11DepthStencilState : public D3D11StateOf<D3D11_DEPTH_STENCIL_DESC>
{
    using D3D11StateOf::D3D11StateOf;
};
class ID3D11RasterizerState : public D3D11StateOf<D3D11_RASTERIZER_DESC>
{
    using D3D11StateOf::D3D11StateOf;
};
class ID3D11SamplerState : public D3D11StateOf<D3D11_SAMPLER_DESC>
{
    using D3D11StateOf::D3D11StateOf;
};

// TIMESTAMP takes the layer's GPU time stamp at End; TIMESTAMP_DISJOINT answers the layer's
// frequency and disjoint flag once ended after a Begin.
class ID3D11Query : public D3D11StateOf<D3D11_QUERY_DESC>
{
public:
    using D3D11StateOf::D3D11StateOf;

private:
    friend class ID3D11DeviceContext;
    bool m_Begun = false, m_Ended = false;
    int m_BusyAnswers = 0;
    uint64_t m_Timestamp = 0;
};

class ID3D11DeviceContext : public ID3D11DeviceChild
{
public:
    ID3D11DeviceContext() = default;
    // DISCARD and NO_OVERWRITE need a dynamic resource with CPU write (NO_OVERWRITE a buffer;
    // DISCARD makes the bytes undefined); READ, WRITE and READ_WRITE a staging resource with the
    // matching CPU access. A resource already mapped is refused.
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(ID3D11Resource* resource, UINT subresource);
    // Default-usage resources only; a box outside the subresource is refused (recorded as an error).
    void UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box, const void* source,
                           UINT rowPitch, UINT depthPitch);
    // Resources of the same kind, size, level count and element size.
    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source);
    void CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x, UINT y, UINT z,
                               ID3D11Resource* source, UINT sourceSubresource, const D3D11_BOX* box);
    // Averages each pixel's samples channel by channel (formats of 8-bit channels).
    void ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource, ID3D11Resource* source,
                            UINT sourceSubresource, DXGI_FORMAT format);

    // Constant buffers of the vertex, pixel, geometry, hull and domain stages (14 slots each).
    void VSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void PSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void GSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void HSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void DSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    // Colour targets, depth and random-write views from slot uavStart on (D3D11UnorderedAccessView.cpp):
    // the random-write slots follow the colour targets, so uavStart must be at least count.
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                   ID3D11DepthStencilView* depth, UINT uavStart, UINT uavCount,
                                                   ID3D11UnorderedAccessView* const* uavs, const UINT* initialCounts);
    ID3D11UnorderedAccessView* RandomWriteView(UINT slot) const { return m_RandomWriteViews[slot]; }
    // The first count target views and the depth view, each with a reference for the caller
    // (either array may be null).
    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views, ID3D11DepthStencilView** depth);
    void OMSetBlendState(ID3D11BlendState* state, const float* blendFactor, UINT sampleMask);
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef);
    void RSSetState(ID3D11RasterizerState* state);
    // The stages' shaders (class instances are not used) and the input layout, held with a
    // reference (D3D11LayerShaders.cpp).
    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void IASetInputLayout(ID3D11InputLayout* layout);

    void Begin(ID3D11Query* query);
    void End(ID3D11Query* query);
    // S_FALSE while the result is not ready; the size must be the query kind's.
    HRESULT GetData(ID3D11Query* query, void* data, UINT size, UINT flags);

    // Input assembler, draws, clears, viewports and scissor rectangles (D3D11LayerDraw.cpp).
    // Bound buffers are held with a reference. A draw records what it fetches (D3D11DrawRecord):
    // every index through the bound index buffer (R16_UINT or R32_UINT) and, for each fetched
    // vertex, stride bytes of every bound vertex buffer; a fetch past a buffer is an error and
    // ends the record there.
    void IASetVertexBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets);
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    void Draw(UINT vertexCount, UINT startVertex);
    void DrawIndexed(UINT indexCount, UINT startIndex, int32_t baseVertex);
    void DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex, UINT startInstance);
    // Writes the colour into every pixel of the view's level (8-bit RGBA or BGRA, or 32-bit float
    // RGBA views), the depth and stencil into a depth view's (D24_UNORM_S8_UINT, D16_UNORM,
    // D32_FLOAT or R32_FLOAT views).
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, uint8_t stencil);
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
    void RSSetScissorRects(UINT count, const D3D11_RECT* rects);
    // Shader resources of the five stages (the first 16 slots are kept).
    void VSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    void PSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    void GSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    void HSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    void DSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    // Samplers of the five stages (16 slots each; D3D11LayerTextures.cpp).
    void VSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void PSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void GSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void HSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void DSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    // Fills levels 1 and up of every slice of the view's resource with 2 x 2 box averages of the
    // level above (8-bit four-channel formats); the resource needs GENERATE_MIPS with render-target
    // and shader-resource binding.
    void GenerateMips(ID3D11ShaderResourceView* view);

    // The compute stage (D3D11LayerCompute.cpp): its shader, constant buffers, shader resources and
    // the eight random-write slots, held with a reference. An initial count other than -1 sets
    // the hidden counter of an append or counter view. Dispatch records the group counts with
    // what is bound (D3D11DispatchRecord); CopyStructureCount writes a view's hidden counter into
    // four bytes of a buffer; DrawInstancedIndirect reads its four arguments from a buffer made
    // with D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS and draws as DrawInstanced does.
    void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count);
    void CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers);
    void CSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    void CSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                   const UINT* initialCounts);
    void Dispatch(UINT x, UINT y, UINT z);
    void CopyStructureCount(ID3D11Buffer* destination, UINT byteOffset, ID3D11UnorderedAccessView* source);
    void DrawInstancedIndirect(ID3D11Buffer* arguments, UINT byteOffset);

    // Unbinds everything (releasing the context's references).
    void ClearState();
    void Flush();

    // The layer's reads for tests: what is bound. Stage 0 vertex ... 4 domain.
    enum { kStageCount = 5, kConstantBufferSlots = 14, kRenderTargetSlots = 8 };
    ID3D11Buffer* ConstantBuffer(int stage, UINT slot) const { return m_ConstantBuffers[stage][slot]; }
    ID3D11RenderTargetView* RenderTarget(UINT slot) const { return m_RenderTargets[slot]; }
    ID3D11DepthStencilView* DepthTarget() const { return m_DepthTarget; }
    ID3D11BlendState* BlendState() const { return m_BlendState; }
    ID3D11DepthStencilState* DepthStencilState() const { return m_DepthStencilState; }
    UINT StencilRef() const { return m_StencilRef; }
    ID3D11RasterizerState* RasterizerState() const { return m_RasterizerState; }
    ID3D11Buffer* VertexBuffer(UINT slot) const { return m_VertexBuffers[slot]; }
    UINT VertexStride(UINT slot) const { return m_VertexStrides[slot]; }
    ID3D11Buffer* IndexBuffer() const { return m_IndexBuffer; }
    DXGI_FORMAT IndexFormat() const { return m_IndexFormat; }
    D3D11_PRIMITIVE_TOPOLOGY Topology() const { return m_Topology; }
    const D3D11_VIEWPORT& Viewport() const { return m_Viewport; }
    const D3D11_RECT& ScissorRect() const { return m_ScissorRect; }
    enum { kShaderResourceSlots = 16 };
    ID3D11ShaderResourceView* ShaderResource(int stage, UINT slot) const { return m_ShaderResources[stage][slot]; }
    ID3D11SamplerState* Sampler(int stage, UINT slot) const { return m_Samplers[stage][slot]; }
    // The shader bound at a stage (0 vertex ... 4 domain) and the input layout.
    ID3D11DeviceChild* Shader(int stage) const { return m_Shaders[stage]; }
    ID3D11InputLayout* InputLayout() const { return m_InputLayout; }
    enum { kUnorderedAccessSlots = 8 };
    ID3D11ComputeShader* ComputeShader() const { return m_ComputeShader; }
    ID3D11Buffer* ComputeConstantBuffer(UINT slot) const { return m_ComputeConstantBuffers[slot]; }
    ID3D11ShaderResourceView* ComputeShaderResource(UINT slot) const { return m_ComputeShaderResources[slot]; }
    ID3D11UnorderedAccessView* ComputeUnorderedAccessView(UINT slot) const { return m_ComputeUnorderedAccess[slot]; }
    ID3D11SamplerState* ComputeSampler(UINT slot) const { return m_ComputeSamplers[slot]; }

protected:
    ~ID3D11DeviceContext() override;

private:
    void SetConstantBuffers(const char* name, int stage, UINT first, UINT count, ID3D11Buffer* const* buffers);
    void SetShader(const char* name, int stage, ID3D11DeviceChild* shader);
    void ClearShaderBindings();
    ID3D11DeviceChild* m_Shaders[kStageCount] = {};
    ID3D11InputLayout* m_InputLayout = nullptr;
    ID3D11Buffer* m_ConstantBuffers[kStageCount][kConstantBufferSlots] = {};
    ID3D11RenderTargetView* m_RenderTargets[kRenderTargetSlots] = {};
    ID3D11DepthStencilView* m_DepthTarget = nullptr;
    ID3D11BlendState* m_BlendState = nullptr;
    ID3D11DepthStencilState* m_DepthStencilState = nullptr;
    UINT m_StencilRef = 0;
    ID3D11RasterizerState* m_RasterizerState = nullptr;

    // Input assembler and rasterizer rectangles (D3D11LayerDraw.cpp).
    void ClearInputAssembler();
    // Records one draw of the given vertex numbers (indices: the values read, or empty).
    void RecordDraw(const char* call, std::vector<uint32_t> indices, std::vector<uint32_t> vertices, UINT instances);
    ID3D11Buffer* m_VertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT m_VertexStrides[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT m_VertexOffsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11Buffer* m_IndexBuffer = nullptr;
    DXGI_FORMAT m_IndexFormat = DXGI_FORMAT_UNKNOWN;
    UINT m_IndexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY m_Topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    D3D11_VIEWPORT m_Viewport = {};
    D3D11_RECT m_ScissorRect = {};
    void SetShaderResources(const char* name, int stage, UINT first, UINT count, ID3D11ShaderResourceView* const* views);
    ID3D11ShaderResourceView* m_ShaderResources[kStageCount][kShaderResourceSlots] = {};

    // The compute stage (D3D11LayerCompute.cpp).
    void ClearComputeBindings();
    ID3D11ComputeShader* m_ComputeShader = nullptr;
    ID3D11Buffer* m_ComputeConstantBuffers[kConstantBufferSlots] = {};
    ID3D11ShaderResourceView* m_ComputeShaderResources[kShaderResourceSlots] = {};
    ID3D11UnorderedAccessView* m_ComputeUnorderedAccess[kUnorderedAccessSlots] = {};
    ID3D11SamplerState* m_ComputeSamplers[kShaderResourceSlots] = {};
    void SetSamplers(const char* name, int stage, UINT first, UINT count, ID3D11SamplerState* const* samplers);
    void ClearSamplers();
    ID3D11SamplerState* m_Samplers[kStageCount][kShaderResourceSlots] = {};
    void ClearRandomWriteViews();
    ID3D11UnorderedAccessView* m_RandomWriteViews[kRenderTargetSlots] = {};
};

class ID3D11Device : public ID3D11DeviceChild
{
public:
    ID3D11Device(D3D_FEATURE_LEVEL level, ID3D11DeviceContext* context);
    // Initial data, when given, fills subresource 0 of a buffer and every subresource of a texture.
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Buffer** buffer);
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture2D** texture);
    // Every subresource of a level count of 0 is the full chain (D3D11LayerTextures.cpp).
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture3D** texture);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state);
    // Views need the matching bind flag on the resource, a format of the resource's family (any
    // member of a typeless family; else the resource's own format or its sRGB or linear twin) and
    // levels and slices the resource has.
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view);
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view);
    // E_INVALIDARG without the unordered-access bind flag, for a dimension of the other resource
    // kind, a format outside the resource's family or a range outside the resource
    // (D3D11UnorderedAccessView.cpp).
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** view);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query);
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels);
    // Shaders from a container (D3D11LayerShaders.cpp): E_INVALIDARG for a malformed container,
    // a wrong checksum, a program chunk of another stage, class linkage, or a container without
    // "Aon9" below feature level 10_0.
    HRESULT CreateVertexShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader);
    HRESULT CreatePixelShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader);
    HRESULT CreateGeometryShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                 ID3D11GeometryShader** shader);
    HRESULT CreateHullShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                             ID3D11HullShader** shader);
    HRESULT CreateDomainShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                               ID3D11DomainShader** shader);
    // Compute shaders need feature level 11_0.
    HRESULT CreateComputeShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader);
    // E_INVALIDARG when the signature container is malformed or one of its "ISGN" inputs has no
    // element of its semantic name and index.
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature,
                              size_t length, ID3D11InputLayout** layout);
    D3D_FEATURE_LEVEL GetFeatureLevel() const { return m_Level; }
    // With a reference for the caller.
    void GetImmediateContext(ID3D11DeviceContext** context);
    // IID_IDXGIDevice: the device's DXGI side, with a reference for the caller.
    HRESULT QueryInterface(const GUID& interfaceId, void** object);

protected:
    ~ID3D11Device() override;

private:
    D3D_FEATURE_LEVEL m_Level;
    ID3D11DeviceContext* m_Context;
};

// The exported entry of "d3d11.dll".
typedef HRESULT (*D3D11CreateDeviceFn)(IDXGIAdapter* adapter, UINT driverType, void* software, UINT flags,
                                       const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                                       ID3D11Device** device, D3D_FEATURE_LEVEL* grantedLevel,
                                       ID3D11DeviceContext** context);
