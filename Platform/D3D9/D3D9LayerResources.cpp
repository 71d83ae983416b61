// The recording layer's resources and drawing: surface pixel sizes, buffers with their lock
// rules, declarations, sampler and texture binding, viewport, scissor, Clear and the two draws.
#include <algorithm>
#include <cstring>
#include <string>
#include "Platform/D3D9/D3D9Layer.h"

namespace
{
int64_t D3D9ResourceArg(const void* pointer) { return int64_t(reinterpret_cast<uintptr_t>(pointer)); }

// An empty queue means success, so tests script only the results they care about. Taking a result
// removes it, and the next creation sees the one after.
HRESULT TakeCreationResult(std::deque<HRESULT>& results)
{
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// The creation of a buffer or declaration after its call is recorded: the out-pointer checked and
// cleared, the next scripted result taken, then valid decides (else D3DERR_INVALIDCALL) and
// make() makes the object, which is recorded as the call's product.
template<class Resource, class Make>
HRESULT CreateRecordedResource(Resource** out, bool outValid, std::deque<HRESULT>& results, bool valid, Make make)
{
    // A bad out-pointer returns before the queue is touched, so such a call uses up no scripted
    // result.
    if (out == nullptr || !outValid)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Taken before valid is looked at: a request with bad parameters still consumes one scripted
    // result, and a scripted failure wins over D3DERR_INVALIDCALL.
    const HRESULT result = TakeCreationResult(results);
    if (result != S_OK)
        return result;
    if (!valid)
        return D3DERR_INVALIDCALL;
    *out = make();
    // make() may refuse by returning null, as the declaration builder does for a list it does not
    // accept.
    if (*out == nullptr)
        return D3DERR_INVALIDCALL;
    D3D9Layer& layer = GetD3D9Layer();
    // The creation is taken to be the last entry in the log, so the caller must record it before
    // coming here and make() must not record a call of its own.
    layer.RecordMade(layer.calls.size() - 1, *out);
    return S_OK;
}

// Corners of primitiveCount primitives of the type.
UINT D3D9CornerCount(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    // For 4 primitives a triangle list has 12 corners but a strip has 6, since after the first
    // triangle a strip adds one corner per primitive.
    switch (type)
    {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP: return primitiveCount + 2;
    }
    // A type not listed gives 0 corners, which the draw methods turn into D3DERR_INVALIDCALL.
    return 0;
}

// Replaces the binding, holding one reference on what is bound.
template<class T> void Rebind(T*& slot, T* object)
{
    // The new reference is taken before the old one is dropped. Binding the object that is already
    // bound would otherwise destroy it when the slot holds its last reference.
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}
}

int D3D9BytesPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        // The two FourCC formats are compared through casts here instead of having case labels. A
        // "NULL" surface has 0 bytes per pixel, so its row pitch is 0 as well.
        return format == D3DFORMAT(kD3D9FourCC_NULL) ? 0 : format == D3DFORMAT(kD3D9FourCC_DF16) ? 2 : 4;
    }
}

// The digest starts from the size, so that buffers of different lengths start from different
// values, and then mixes in the bytes in order.
uint64_t D3D9BytesDigest(const std::vector<uint8_t>& bytes)
{
    uint64_t digest = bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
    {
        uint64_t word;
        // Copied with memcpy because the vector's bytes are read as a wider type; the word takes
        // the machine's byte order, so digests are comparable only between machines of the same
        // order.
        std::memcpy(&word, bytes.data() + i, 8);
        digest = (digest ^ word) * 0x9E3779B97F4A7C15ull;
        digest ^= digest >> 29;
    }
    // The up to 7 bytes left after the last full word are mixed in one at a time; 19 bytes make
    // two words and three single steps.
    for (; i < bytes.size(); ++i)
        digest = (digest ^ bytes[i]) * 0x100000001B3ull;
    return digest;
}

bool D3D9IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Meaningful for block formats only: a format that is not DXT1 gets 16, so callers ask
// D3D9IsBlockFormat first.
int D3D9BlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

size_t D3D9RowPitch(D3DFORMAT format, UINT width)
{
    // Widths round up to whole blocks: a DXT1 level 5 pixels wide takes 2 blocks, 16 bytes, and
    // one 1 pixel wide still takes a full 8-byte block.
    if (D3D9IsBlockFormat(format))
        return size_t((width + 3) / 4) * size_t(D3D9BlockBytes(format));
    return size_t(width) * size_t(D3D9BytesPerPixel(format));
}

// Must round the same way as D3D9RowPitch, because the pitch of a block format covers four pixel
// rows: a height of 5 gives 2 block rows.
UINT D3D9RowCount(D3DFORMAT format, UINT height) { return D3D9IsBlockFormat(format) ? (height + 3) / 4 : height; }

bool D3D9FormatHasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4;
}

// Bytes one vertex element occupies in its stream. Types not listed give 0, which RecordDraw has
// to handle before it fetches.
int D3D9DeclTypeSize(BYTE type)
{
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: return 4;
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

// Buffers ------------------------------------------------------------------------------------

D3D9BufferResource::D3D9BufferResource(const char* kind, UINT length, DWORD usage, D3DPOOL pool)
    : m_Kind(kind), m_Bytes(length), m_Usage(usage), m_Pool(pool)
{
    // The layer holds a plain pointer without a reference, so the list does not keep the buffer
    // alive and the destructor has to take the entry out again.
    GetD3D9Layer().buffers.push_back(this);
}

D3D9BufferResource::~D3D9BufferResource()
{
    std::vector<D3D9BufferResource*>& buffers = GetD3D9Layer().buffers;
    buffers.erase(std::remove(buffers.begin(), buffers.end(), this), buffers.end());
}

HRESULT D3D9BufferResource::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    D3D9Layer& layer = GetD3D9Layer();
    // Recorded with the arguments as given, before the checks, so refused locks show up in the log
    // too.
    layer.Record("Lock", {D3D9ResourceArg(this), int64_t(offset), int64_t(size), int64_t(flags)});
    // One lock at a time: a second Lock before Unlock is refused, and the caller's pointer is then
    // left as it was.
    if (data == nullptr || m_Locked)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const size_t length = m_Bytes.size();
    // Size 0 means the rest of the buffer: in a buffer of 100 bytes, offset 40 with size 0 locks
    // 60. With an offset past the end the size stays 0, so the subtraction cannot wrap and the
    // range check below refuses the call.
    const size_t bytes = size == 0 && offset <= length ? length - offset : size;
    if (size_t(offset) + bytes > length)
    {
        layer.RecordError(std::string(m_Kind) + " lock of " + std::to_string(bytes) + " bytes at " +
                          std::to_string(offset) + " outside its " + std::to_string(length) + " bytes");
        return D3DERR_INVALIDCALL;
    }
    // A write-only buffer cannot be locked for reading. The pointer has been nulled by now, so the
    // caller gets no address along with the failure.
    if ((flags & D3DLOCK_READONLY) && (m_Usage & D3DUSAGE_WRITEONLY))
        return D3DERR_INVALIDCALL;
    // Discard and no-overwrite take effect on dynamic buffers only; on others the two flags are
    // logged and otherwise ignored.
    const bool dynamic = (m_Usage & D3DUSAGE_DYNAMIC) != 0;
    if (dynamic && (flags & D3DLOCK_DISCARD))
    {
        // New memory: earlier draws keep theirs, and the new contents are undefined.
        m_Bytes.assign(length, 0xCD);
        // The fresh contents have not been read by a draw, so the old ranges must go, or later
        // no-overwrite locks would be reported against bytes that no longer exist.
        m_DrawReads.clear();
    }
    else if (dynamic && (flags & D3DLOCK_NOOVERWRITE))
    {
        // Both ranges are half-open, so touching is not overlapping. After a draw read [0, 96), a
        // lock at 96 passes while one of 8 bytes at 92 is reported.
        for (const std::pair<size_t, size_t>& read : m_DrawReads)
            if (read.first < offset + bytes && offset < read.second)
            {
                // The misuse is noted for the test but the lock still succeeds; one error per lock
                // is enough, hence the break.
                layer.RecordError(std::string(m_Kind) + " no-overwrite lock at " + std::to_string(offset) +
                                  " over bytes a draw of this frame read");
                break;
            }
    }
    // Set only once the checks have passed, so a refused lock needs no Unlock.
    m_Locked = true;
    *data = m_Bytes.data() + offset;
    return S_OK;
}

HRESULT D3D9BufferResource::Unlock()
{
    GetD3D9Layer().Record("Unlock", {D3D9ResourceArg(this)});
    // An Unlock without a matching Lock is refused, though it is recorded.
    if (!m_Locked)
        return D3DERR_INVALIDCALL;
    m_Locked = false;
    return S_OK;
}

// Does two jobs for the draws: it checks that the bytes lie inside the buffer, and remembers them
// so that a later no-overwrite lock can be compared with them. False leaves the list unchanged,
// and the caller must then not read the bytes.
bool D3D9BufferResource::NoteDrawRead(size_t offset, size_t size)
{
    if (offset + size > m_Bytes.size())
        return false;
    // Reads of one draw are mostly adjacent: extend the last range when they touch.
    if (!m_DrawReads.empty() && m_DrawReads.back().second >= offset && m_DrawReads.back().first <= offset)
        m_DrawReads.back().second = std::max(m_DrawReads.back().second, offset + size);
    else
        m_DrawReads.push_back({offset, offset + size});
    return true;
}

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(UINT length, DWORD usage, D3DPOOL pool)
    : D3D9BufferResource("vertex buffer", length, usage, pool)
{
}

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : D3D9BufferResource("index buffer", length, usage, pool), m_Format(format)
{
}

// Device: samplers, textures, viewport, scissor, Clear --------------------------------------

int IDirect3DDevice9::SamplerSlot(DWORD sampler)
{
    // Pixel samplers 0 to 15 keep their numbers and the four vertex texture samplers follow as
    // slots 16 to 19. Other numbers give -1, which must be checked before indexing the arrays.
    if (sampler < 16)
        return int(sampler);
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return 16 + int(sampler - D3DVERTEXTEXTURESAMPLER0);
    return -1;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    GetD3D9Layer().Record("SetSamplerState", {int64_t(sampler), int64_t(type), int64_t(value)});
    const int slot = SamplerSlot(sampler);
    // Both indexes are checked before the write, as the value goes straight into a two-dimensional
    // array.
    if (slot < 0 || type >= kD3D9SamplerStateCount)
        return D3DERR_INVALIDCALL;
    m_SamplerStates[slot][type] = value;
    return S_OK;
}

DWORD IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const
{
    const int slot = SamplerSlot(sampler);
    // There is no error to return here, so an unknown sampler or state reads as 0, the same as a
    // state whose value is 0.
    return slot >= 0 && type < kD3D9SamplerStateCount ? m_SamplerStates[slot][type] : 0;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    GetD3D9Layer().Record("SetTexture", {int64_t(sampler), D3D9ResourceArg(texture)});
    const int slot = SamplerSlot(sampler);
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    // The slot holds a reference, so a bound texture outlives its creator's Release; passing null
    // unbinds it.
    Rebind(m_Textures[slot], texture);
    return S_OK;
}

IDirect3DBaseTexture9* IDirect3DDevice9::GetBoundTexture(DWORD sampler) const
{
    const int slot = SamplerSlot(sampler);
    return slot >= 0 ? m_Textures[slot] : nullptr;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    GetD3D9Layer().Record("SetTextureStageState", {int64_t(stage), int64_t(type), int64_t(value)});
    // Stages run from 0 to 7. RecordDraw copies the table as one flat block, so stage s and type t
    // land at s * kD3D9TextureStageStateCount + t in the draw record.
    if (stage >= 8 || type >= kD3D9TextureStageStateCount)
        return D3DERR_INVALIDCALL;
    m_TextureStageStates[stage][type] = value;
    return S_OK;
}

DWORD IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const
{
    return stage < 8 && type < kD3D9TextureStageStateCount ? m_TextureStageStates[stage][type] : 0;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    // Checked before recording, because the recorded arguments are read through the pointer; a
    // null viewport therefore leaves no entry in the log.
    if (viewport == nullptr)
        return D3DERR_INVALIDCALL;
    GetD3D9Layer().Record("SetViewport", {int64_t(viewport->X), int64_t(viewport->Y), int64_t(viewport->Width),
                                          int64_t(viewport->Height)});
    // The whole structure is kept, though the log shows just the position and size. Clear works
    // from this copy.
    m_Viewport = *viewport;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect)
{
    if (rect == nullptr)
        return D3DERR_INVALIDCALL;
    GetD3D9Layer().Record("SetScissorRect",
                          {int64_t(rect->left), int64_t(rect->top), int64_t(rect->right), int64_t(rect->bottom)});
    // Stored whether or not the scissor test is on; Clear looks at the render state to decide if
    // the rectangle counts.
    m_Scissor = *rect;
    return S_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("Clear", {int64_t(count), int64_t(flags), int64_t(color), int64_t(stencil)});
    // Only clears without a rectangle list are modelled. A call that names no buffer to clear is
    // refused as well.
    if (count != 0 || rects != nullptr || flags == 0)
        return D3DERR_INVALIDCALL;
    const bool depthWanted = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    // Must come before the stencil check, which reads the depth surface's description through this
    // pointer.
    if (depthWanted && m_DepthStencil == nullptr)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !D3D9FormatHasStencil(m_DepthStencil->Desc().Format))
        return D3DERR_INVALIDCALL;

    // The viewport, cut by the scissor rectangle while the scissor test is on.
    LONG left = LONG(m_Viewport.X), top = LONG(m_Viewport.Y);
    LONG right = LONG(m_Viewport.X + m_Viewport.Width), bottom = LONG(m_Viewport.Y + m_Viewport.Height);
    // Intersects the two rectangles: a viewport from (0, 0) to (100, 100) with a scissor from (20,
    // 20) to (200, 60) leaves (20, 20) to (100, 60). If they do not meet, an edge passes its
    // opposite and the pixel loops run zero times.
    if (m_RenderStates[D3DRS_SCISSORTESTENABLE] != FALSE)
    {
        left = std::max(left, m_Scissor.left), top = std::max(top, m_Scissor.top);
        right = std::min(right, m_Scissor.right), bottom = std::min(bottom, m_Scissor.bottom);
    }
    // Calls write for the pixels that lie both in the rectangle and on the surface. The clamping
    // to 0 and to the surface's size keeps the address in range for a viewport larger than the
    // surface or a negative scissor edge. Rows are taken as tightly packed, Width * bpp bytes
    // apart.
    auto forEachPixel = [&](IDirect3DSurface9* surface, auto write) {
        const D3DSURFACE_DESC& desc = surface->Desc();
        const int bpp = D3D9BytesPerPixel(desc.Format);
        const LONG endX = std::min(LONG(desc.Width), right), endY = std::min(LONG(desc.Height), bottom);
        for (LONG y = std::max(top, LONG(0)); y < endY; ++y)
            for (LONG x = std::max(left, LONG(0)); x < endX; ++x)
                write(surface->GetBytes().data() + (size_t(y) * desc.Width + x) * bpp, bpp);
    };
    if ((flags & D3DCLEAR_TARGET) && m_RenderTarget != nullptr)
        forEachPixel(m_RenderTarget, [color](uint8_t* pixel, int bpp) {
            // The colour is copied as its four bytes, so targets with another pixel size keep
            // their contents.
            if (bpp == 4)
                std::memcpy(pixel, &color, 4);
        });
    if (depthWanted)
    {
        const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0, clearStencil = (flags & D3DCLEAR_STENCIL) != 0;
        // Values outside 0 to 1 would not fit the integer depth formats, so they are clamped
        // before the conversion.
        const float depth = std::clamp(z, 0.0f, 1.0f);
        // Depth in the high bits; a stencil byte (where the format has one) in the low byte.
        forEachPixel(m_DepthStencil, [&](uint8_t* pixel, int bpp) {
            if (bpp == 2)
            {
                if (clearDepth)
                {
                    // Scaled to the full 16 bits and rounded to nearest: a depth of 0.5 gives
                    // 32768 and 1.0 gives 65535.
                    const uint16_t value = uint16_t(depth * 65535.0f + 0.5f);
                    std::memcpy(pixel, &value, 2);
                }
                return;
            }
            uint32_t value;
            // The old value is read first because depth and stencil share the four bytes: clearing
            // one must leave the bits of the other as they were.
            std::memcpy(&value, pixel, 4);
            if (clearDepth)
                value = (value & 0xFFu) | (uint32_t(depth * 16777215.0f + 0.5f) << 8);
            // Only the low eight bits of the stencil value fit; 0x1FF is stored as 0xFF.
            if (clearStencil)
                value = (value & ~0xFFu) | (stencil & 0xFFu);
            std::memcpy(pixel, &value, 4);
        });
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    GetD3D9Layer().Record("SetVertexShader", {D3D9ResourceArg(shader)});
    // Null unbinds the shader, and later draw records then carry no vertex shader tokens and no
    // constants.
    Rebind(m_VertexShader, shader);
    return S_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    GetD3D9Layer().Record("SetPixelShader", {D3D9ResourceArg(shader)});
    Rebind(m_PixelShader, shader);
    return S_OK;
}

HRESULT IDirect3DDevice9::SetSoftwareVertexProcessing(BOOL software)
{
    // Logged and accepted; the switch changes no state here, and draws are recorded the same way
    // in both modes.
    GetD3D9Layer().Record("SetSoftwareVertexProcessing", {int64_t(software)});
    return S_OK;
}

// Device: buffers and declarations -----------------------------------------------------------

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateVertexBuffer", {int64_t(length), int64_t(usage), int64_t(fvf), int64_t(pool)});
    // Direct3D does not allow dynamic buffers in the managed pool, so the pair is refused here, as
    // is a length of 0.
    const bool valid = length != 0 && !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
    // Passing a shared handle counts as a bad call and is refused before a scripted result is
    // used. The object is made inside the lambda so that nothing is allocated when the creation
    // fails.
    return CreateRecordedResource(buffer, sharedHandle == nullptr, layer.createVertexBufferResults, valid,
                                  [&] { return new IDirect3DVertexBuffer9(length, usage, pool); });
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateIndexBuffer", {int64_t(length), int64_t(usage), int64_t(format), int64_t(pool)});
    // 16-bit indices are the only format accepted, and DrawIndexedPrimitive relies on that: it
    // reads two bytes per index without asking the buffer for its format.
    const bool valid =
        length != 0 && format == D3DFMT_INDEX16 && !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
    return CreateRecordedResource(buffer, sharedHandle == nullptr, layer.createIndexBufferResults, valid,
                                  [&] { return new IDirect3DIndexBuffer9(length, usage, format, pool); });
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("CreateVertexDeclaration");
    std::vector<D3DVERTEXELEMENT9> list;
    // The list must end within a sane length: 64 elements are more than any layout has.
    auto make = [&]() -> IDirect3DVertexDeclaration9* {
        // Reads up to the end marker, whose Stream is 0xFF; the marker itself is not stored. The
        // lambda may dereference elements because a null list is refused before it runs.
        for (int i = 0; elements[i].Stream != 0xFF; ++i)
        {
            // Up to 64 elements are accepted. The limit on Stream matters later: RecordDraw
            // indexes the four stream bindings with it unchecked. Null becomes D3DERR_INVALIDCALL
            // in CreateRecordedResource.
            if (i == 64 || elements[i].Stream >= 4)
                return nullptr;
            list.push_back(elements[i]);
        }
        return new IDirect3DVertexDeclaration9(std::move(list));
    };
    return CreateRecordedResource(declaration, elements != nullptr, layer.createDeclarationResults, true, make);
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    GetD3D9Layer().Record("SetStreamSource", {int64_t(stream), D3D9ResourceArg(buffer), int64_t(offset), int64_t(stride)});
    if (stream >= 4)
        return D3DERR_INVALIDCALL;
    // A null buffer unbinds the stream while the offset and stride are still taken over. Whether
    // the data fits the buffer is decided at the draw, once the vertices are known.
    Rebind(m_Streams[stream].buffer, buffer);
    m_Streams[stream].offset = offset;
    m_Streams[stream].stride = stride;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    GetD3D9Layer().Record("SetIndices", {D3D9ResourceArg(buffer)});
    Rebind(m_Indices, buffer);
    return S_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    GetD3D9Layer().Record("SetVertexDeclaration", {D3D9ResourceArg(declaration)});
    Rebind(m_Declaration, declaration);
    return S_OK;
}

// Device: draws ----------------------------------------------------------------------------

bool IDirect3DDevice9::RecordDraw(D3DPRIMITIVETYPE type, bool indexed, UINT primitiveCount,
                                  const std::vector<UINT>& vertices, const uint8_t* userVertices, size_t userBytes,
                                  UINT userStride)
{
    D3D9Layer& layer = GetD3D9Layer();
    if (m_Declaration == nullptr)
    {
        layer.RecordError("draw without a vertex declaration");
        return false;
    }
    D3D9DrawRecord draw;
    draw.type = type;
    draw.indexed = indexed;
    draw.primitiveCount = primitiveCount;
    draw.vertices = vertices;
    // Copied by value, like the rest of the state below, so that calls made after the draw do not
    // alter its record.
    draw.renderStates.assign(m_RenderStates, m_RenderStates + kD3D9RenderStateCount);
    for (const D3DVERTEXELEMENT9& element : m_Declaration->Elements())
    {
        const BoundStream& stream = m_Streams[element.Stream];
        const int size = D3D9DeclTypeSize(element.Type);
        D3D9FetchedElement fetched = {element.Usage, element.UsageIndex, element.Type, {}};
        if (userVertices != nullptr && element.Stream == 0)
        {
            for (UINT vertex : vertices)
            {
                // For vertex 2 at stride 16 and an element at offset 4 this is byte 36.
                const size_t at = size_t(vertex) * userStride + element.Offset;
                // Comparing with the bytes left avoids adding to at, which could wrap. With 48
                // bytes given, 12 remain at byte 36, so a FLOAT3 just fits.
                if (size <= 0 || at > userBytes || size_t(size) > userBytes - at)
                {
                    layer.RecordError("draw fetches vertex " + std::to_string(vertex) + " past the given vertices");
                    return false;
                }
                fetched.bytes.insert(fetched.bytes.end(), userVertices + at, userVertices + at + size);
            }
            draw.elements.push_back(std::move(fetched));
            continue;
        }
        // An element of size 0 fetches nothing, so its stream needs no buffer.
        if (size > 0 && stream.buffer == nullptr)
        {
            layer.RecordError("draw reads stream " + std::to_string(element.Stream) + ", which has no buffer");
            return false;
        }
        for (UINT vertex : vertices)
        {
            // Leaves before the stream's buffer is touched, since it may be null in this case; the
            // element is still recorded, with no bytes.
            if (size == 0)
                break;
            // Stream offset, then whole vertices, then the place within the vertex: offset 64,
            // vertex 3, stride 32 and element offset 12 give byte 172. The casts make the sum in
            // size_t.
            const size_t at = size_t(stream.offset) + size_t(vertex) * stream.stride + element.Offset;
            // Must run before the bytes are read below, as it is the bounds check; it also marks
            // them as used for the no-overwrite rule.
            if (!stream.buffer->NoteDrawRead(at, size_t(size)))
            {
                layer.RecordError("draw fetches vertex " + std::to_string(vertex) + " of stream " +
                                  std::to_string(element.Stream) + " past the end of its buffer");
                return false;
            }
            const uint8_t* bytes = stream.buffer->Bytes().data() + at;
            fetched.bytes.insert(fetched.bytes.end(), bytes, bytes + size);
        }
        draw.elements.push_back(std::move(fetched));
    }
    if (m_VertexShader != nullptr)
    {
        draw.vertexShader = m_VertexShader->Tokens();
        // The registers lie one after another with four values each, so 256 of them are copied as
        // 1024 floats, and the 16 integer ones as 64 ints.
        draw.vertexConstants.assign(&m_VertexConstants[0][0], &m_VertexConstants[0][0] + 256 * 4);
        draw.vertexConstantsI.assign(&m_VertexConstantsI[0][0], &m_VertexConstantsI[0][0] + 16 * 4);
    }
    if (m_PixelShader != nullptr)
        draw.pixelShader = m_PixelShader->Tokens();
    const D3DTRANSFORMSTATETYPE kept[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    for (int i = 0; i < 3; ++i)
        draw.transforms[i] = *GetTransform(kept[i]);
    draw.material = m_Material;
    std::copy(m_Lights, m_Lights + 8, draw.lights);
    std::copy(m_LightEnabled, m_LightEnabled + 8, draw.lightEnabled);
    draw.textureStageStates.assign(&m_TextureStageStates[0][0], &m_TextureStageStates[0][0] + 8 * kD3D9TextureStageStateCount);
    layer.draws.push_back(std::move(draw));
    return true;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    GetD3D9Layer().Record("DrawPrimitive", {int64_t(type), int64_t(startVertex), int64_t(primitiveCount)});
    const UINT corners = D3D9CornerCount(type, primitiveCount);
    // A corner count of 0 covers the primitive types the layer does not know.
    if (primitiveCount == 0 || corners == 0)
        return D3DERR_INVALIDCALL;
    std::vector<UINT> vertices(corners);
    // Corners are consecutive vertices: two triangles of a list from vertex 10 use 10 to 15.
    for (UINT i = 0; i < corners; ++i)
        vertices[i] = startVertex + i;
    return RecordDraw(type, false, primitiveCount, vertices) ? HRESULT(S_OK) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                          UINT stride)
{
    GetD3D9Layer().Record("DrawPrimitiveUP", {int64_t(type), int64_t(primitiveCount), int64_t(stride)});
    const UINT corners = D3D9CornerCount(type, primitiveCount);
    if (primitiveCount == 0 || corners == 0 || vertexData == nullptr || stride == 0)
        return D3DERR_INVALIDCALL;
    std::vector<UINT> vertices(corners);
    for (UINT i = 0; i < corners; ++i)
        vertices[i] = i;
    // The memory is taken to hold exactly one vertex per corner, since corners number from 0.
    const bool drawn = RecordDraw(type, false, primitiveCount, vertices, static_cast<const uint8_t*>(vertexData),
                                  size_t(corners) * stride, stride);
    // Direct3D leaves stream 0 unbound after a draw from user memory, so the caller must set it
    // again before the next buffered draw. This also happens when the draw failed, but not when
    // the arguments were refused above.
    Rebind(m_Streams[0].buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    m_Streams[0].offset = m_Streams[0].stride = 0;
    return drawn ? HRESULT(S_OK) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                                 const void* vertexData, UINT stride)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("DrawIndexedPrimitiveUP", {int64_t(type), int64_t(minVertexIndex), int64_t(numVertices),
                                            int64_t(primitiveCount), int64_t(indexFormat), int64_t(stride)});
    const UINT corners = D3D9CornerCount(type, primitiveCount);
    if (primitiveCount == 0 || corners == 0 || indexData == nullptr || vertexData == nullptr || stride == 0 ||
        indexFormat != D3DFMT_INDEX16)
        return D3DERR_INVALIDCALL;
    std::vector<UINT> vertices(corners);
    for (UINT i = 0; i < corners; ++i)
    {
        uint16_t index;
        // Indices are copied out with memcpy because the caller's pointer need not be aligned for
        // 16-bit reads.
        std::memcpy(&index, static_cast<const uint8_t*>(indexData) + size_t(i) * 2, 2);
        // The stated range is half-open: minVertexIndex 4 with numVertices 3 allows 4, 5 and 6. An
        // index outside ends the call before the streams and the index buffer are unbound.
        if (index < minVertexIndex || index >= minVertexIndex + numVertices)
        {
            layer.RecordError("indexed draw from memory uses vertex " + std::to_string(index) +
                              " outside its stated range");
            return D3DERR_INVALIDCALL;
        }
        vertices[i] = index;
    }
    // Index 0 is the start of the vertex memory, whatever minVertexIndex is, so the size counts
    // the vertices below the minimum as well.
    const bool drawn = RecordDraw(type, true, primitiveCount, vertices, static_cast<const uint8_t*>(vertexData),
                                  size_t(minVertexIndex + numVertices) * stride, stride);
    Rebind(m_Streams[0].buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    m_Streams[0].offset = m_Streams[0].stride = 0;
    // The index buffer is unbound along with stream 0, as both came from memory in this draw.
    Rebind(m_Indices, static_cast<IDirect3DIndexBuffer9*>(nullptr));
    return drawn ? HRESULT(S_OK) : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int baseVertexIndex, UINT minVertexIndex,
                                               UINT numVertices, UINT startIndex, UINT primitiveCount)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record("DrawIndexedPrimitive", {int64_t(type), int64_t(baseVertexIndex), int64_t(minVertexIndex),
                                          int64_t(numVertices), int64_t(startIndex), int64_t(primitiveCount)});
    const UINT corners = D3D9CornerCount(type, primitiveCount);
    if (primitiveCount == 0 || corners == 0)
        return D3DERR_INVALIDCALL;
    if (m_Indices == nullptr)
    {
        layer.RecordError("indexed draw without an index buffer");
        return D3DERR_INVALIDCALL;
    }
    // Checks that the indices lie in the buffer before they are read, and marks them so that a
    // later no-overwrite lock over them is reported. Start 6 with 3 corners covers bytes 12 to 18.
    if (!m_Indices->NoteDrawRead(size_t(startIndex) * 2, size_t(corners) * 2))
    {
        layer.RecordError("indexed draw reads " + std::to_string(corners) + " indices from " +
                          std::to_string(startIndex) + " past the end of its index buffer");
        return D3DERR_INVALIDCALL;
    }
    std::vector<UINT> vertices(corners);
    for (UINT i = 0; i < corners; ++i)
    {
        uint16_t index;
        std::memcpy(&index, m_Indices->Bytes().data() + (size_t(startIndex) + i) * 2, 2);
        // The range applies to the index as stored, before the base vertex is added.
        if (index < minVertexIndex || index >= minVertexIndex + numVertices)
        {
            layer.RecordError("index " + std::to_string(index) + " outside the draw's vertex range [" +
                              std::to_string(minVertexIndex) + ", " + std::to_string(minVertexIndex + numVertices) +
                              ")");
            return D3DERR_INVALIDCALL;
        }
        // The base may be negative as long as the sum is not: base -10 with index 12 fetches
        // vertex 2. The sum is made in 64 bits so that a large base cannot overflow.
        const int64_t vertex = int64_t(baseVertexIndex) + index;
        if (vertex < 0)
        {
            layer.RecordError("indexed draw fetches a negative vertex");
            return D3DERR_INVALIDCALL;
        }
        vertices[i] = UINT(vertex);
    }
    return RecordDraw(type, true, primitiveCount, vertices) ? HRESULT(S_OK) : HRESULT(D3DERR_INVALIDCALL);
}

// Device: shaders and their constants ------------------------------------------------------------

namespace
{
// The tokens up to and including the end token; empty when the stream is not of the stage
// (0xFFFE vertex, 0xFFFF pixel), above maxVersion or has no end token within a sane length.
std::vector<DWORD> CheckedShaderTokens(const DWORD* tokens, DWORD stageBits, DWORD maxVersion)
{
    std::vector<DWORD> kept;
    // The upper half of the first token names the stage and the lower half the version, so
    // 0xFFFE0200 passes a limit of 0xFFFE0300 but not the other way round. The limit is masked
    // because the caps value carries the stage bits too.
    if (tokens == nullptr || (tokens[0] >> 16) != stageBits || (tokens[0] & 0xFFFF) > (maxVersion & 0xFFFF))
        return kept;
    const size_t kMaxTokens = 1 << 16;
    for (size_t i = 0; i < kMaxTokens; ++i)
    {
        kept.push_back(tokens[i]);
        if (i > 0 && tokens[i] == 0x0000FFFF)
            return kept;
    }
    // No end token was found within the limit, so the partial copy is dropped; callers take an
    // empty list as refusal.
    kept.clear();
    return kept;
}

// The next scripted creation result (S_OK when none is left).
HRESULT TakeShaderCreateResult()
{
    // Vertex and pixel shaders share one queue, so scripted results are consumed in the order of
    // the creation calls of both kinds.
    std::deque<HRESULT>& results = GetD3D9Layer().createShaderResults;
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// Records a constants call with its words; true when the values are there and the registers
// [start, start + count) lie within the file's registers.
bool RecordConstants(const char* name, UINT start, const void* values, UINT count, UINT registers)
{
    D3D9Call& call = GetD3D9Layer().Record(name, {int64_t(start), int64_t(count)});
    const uint32_t* words = static_cast<const uint32_t*>(values);
    // Four words per register, logged as bit patterns for float and int registers alike. They are
    // logged even if the range is refused below; with null values the log holds just start and
    // count.
    for (UINT i = 0; values != nullptr && i < count * 4; ++i)
        call.args.push_back(int64_t(words[i]));
    // Subtracting instead of adding start and count avoids a wrap on large numbers. Of 256
    // registers, start 250 takes a count of 6 but not 7.
    return values != nullptr && start <= registers && count <= registers - start;
}

// A shader of the stage (stageBits of its version token) after its call is recorded: the tokens
// checked against the stage and maxVersion, then the next scripted result.
template<class Shader>
HRESULT CreateRecordedShader(const char* name, const DWORD* tokens, DWORD stageBits, DWORD maxVersion, Shader** out)
{
    D3D9Layer& layer = GetD3D9Layer();
    layer.Record(name, {tokens != nullptr ? int64_t(tokens[0]) : 0});
    if (out == nullptr)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Checked before a scripted result is taken, so a refused stream leaves the queue for the next
    // one that passes. Buffers and declarations do it in the other order.
    std::vector<DWORD> kept = CheckedShaderTokens(tokens, stageBits, maxVersion);
    if (kept.empty())
        return D3DERR_INVALIDCALL;
    if (const HRESULT scripted = TakeShaderCreateResult(); scripted != S_OK)
        return scripted;
    *out = new Shader(std::move(kept));
    // Relies on the call recorded at the top still being the last one in the log.
    layer.RecordMade(layer.calls.size() - 1, *out);
    return S_OK;
}
}

HRESULT IDirect3DDevice9::CreateVertexShader(const DWORD* tokens, IDirect3DVertexShader9** shader)
{
    // The version limit comes from the device's own caps, so a test that lowers them gets newer
    // shaders refused.
    return CreateRecordedShader("CreateVertexShader", tokens, 0xFFFE, m_Caps.VertexShaderVersion, shader);
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* tokens, IDirect3DPixelShader9** shader)
{
    return CreateRecordedShader("CreatePixelShader", tokens, 0xFFFF, m_Caps.PixelShaderVersion, shader);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(UINT start, const float* values, UINT count)
{
    if (!RecordConstants("SetVertexShaderConstantF", start, values, count, 256))
        return D3DERR_INVALIDCALL;
    // Runs only after the range check, which is what keeps the copy inside the array. The values
    // stay until overwritten, and draws with a vertex shader copy them.
    std::memcpy(m_VertexConstants[start], values, size_t(count) * 4 * sizeof(float));
    return S_OK;
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(UINT start, const float* values, UINT count)
{
    // Checked against 224 registers and logged, but not stored: draw records have no field for
    // pixel constants, so tests find them among the calls.
    return RecordConstants("SetPixelShaderConstantF", start, values, count, 224) ? HRESULT(S_OK)
                                                                                 : HRESULT(D3DERR_INVALIDCALL);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantI(UINT start, const int* values, UINT count)
{
    if (!RecordConstants("SetVertexShaderConstantI", start, values, count, 16))
        return D3DERR_INVALIDCALL;
    // Same layout as the float registers, four ints for each of the 16 registers.
    std::memcpy(m_VertexConstantsI[start], values, size_t(count) * 4 * sizeof(int));
    return S_OK;
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantI(UINT start, const int* values, UINT count)
{
    // As with the pixel float constants, the log entry is the only trace of the values.
    return RecordConstants("SetPixelShaderConstantI", start, values, count, 16) ? HRESULT(S_OK)
                                                                                : HRESULT(D3DERR_INVALIDCALL);
}
