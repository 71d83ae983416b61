// The Direct3D 11 layer's resources, views and immediate context: bytes behind Map, updates and
// copies, bindings kept with a reference, every call recorded.
#include <algorithm>
#include <cstring>
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
// A pointer goes into a recorded call as a plain integer: it takes no reference, so it identifies
// the object by address and must not be followed later.
int64_t ContextArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Folds the bytes in order into one 64-bit number, so both a changed value and a changed position
// alter it. The result is only compared with another digest from this same function: Map stores
// one for a READ map and Unmap compares against it.
uint64_t D3D11BytesDigest(const std::vector<uint8_t>& bytes)
{
    uint64_t digest = 1469598103934665603ull;
    for (uint8_t byte : bytes)
        digest = (digest ^ byte) * 1099511628211ull;
    return digest;
}

// The element size of both resources when they can be copied into each other, else 0.
UINT CopyableElementBytes(ID3D11Resource* destination, ID3D11Resource* source)
{
    // A resource can't be copied onto itself, a buffer can't be mixed with a texture, and an
    // immutable destination is never written. Usage is checked on the destination alone, so an
    // immutable source is accepted.
    if (destination == nullptr || source == nullptr || destination == source ||
        destination->IsBuffer() != source->IsBuffer() || destination->Usage() == D3D11_USAGE_IMMUTABLE)
        return 0;
    // For buffers one element is one byte, which makes the widths and offsets in the copy code
    // plain byte counts.
    if (destination->IsBuffer())
        return 1;
    // Formats need not be equal, only equal in size: DXGI_FORMAT_R32_FLOAT and
    // DXGI_FORMAT_R8G8B8A8_UNORM both give 4 and can be copied into each other. Two
    // DXGI_FORMAT_UNKNOWN textures give 0 and so count as not copyable.
    const UINT bytes = D3D11LayerElementBytes(destination->Format());
    if (bytes != D3D11LayerElementBytes(source->Format()) || destination->SampleCount() != source->SampleCount())
        return 0;
    // The samples of a pixel lie side by side in the bytes, so a pixel of 4 bytes with 4 samples
    // is copied as one unit of 16. AddTextureLevels sizes its rows by the same product, and the
    // two must stay in step.
    return bytes * destination->SampleCount();
}
}  // namespace

// For the formats that D3D11LayerIsBlockFormat accepts, the result is the size of a whole 4x4
// block; for the others it is the size of one texel. Callers must therefore round widths and
// heights up to blocks before multiplying. A format that is not listed falls to the default of 4
// bytes.
UINT D3D11LayerElementBytes(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case 3:
    case 4:
        return 16;
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return 8;
    case DXGI_FORMAT_R16_TYPELESS:
    case 54:
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_R16_UINT:
    case 58:
    case 59:
    case DXGI_FORMAT_B5G6R5_UNORM:
    case DXGI_FORMAT_B5G5R5A1_UNORM:
        return 2;
    case 60:
    case DXGI_FORMAT_R8_UNORM:
    case 62:
    case 63:
    case 64:
    case DXGI_FORMAT_A8_UNORM:
        return 1;
    case 70:
    case DXGI_FORMAT_BC1_UNORM:
    case 72:
    case 79:
    case 80:
    case 81:
        return 8;
    case 73:
    case DXGI_FORMAT_BC2_UNORM:
    case 75:
    case 76:
    case DXGI_FORMAT_BC3_UNORM:
    case 78:
    case 82:
    case 83:
    case 84:
        return 16;
    case DXGI_FORMAT_UNKNOWN:
        return 0;
    default:
        return 4;
    }
}

// This range must agree with the block sizes in D3D11LayerElementBytes: a format accepted here has
// its size multiplied by a count of blocks, not of texels.
bool D3D11LayerIsBlockFormat(DXGI_FORMAT format) { return format >= 70 && format <= 84; }

// Resources ----------------------------------------------------------------------------------

ID3D11Resource::ID3D11Resource(bool isBuffer, D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess, DXGI_FORMAT format,
                               UINT samples)
    : m_Usage(usage), m_BindFlags(bindFlags), m_CPUAccess(cpuAccess), m_Format(format), m_Samples(samples),
      m_IsBuffer(isBuffer)
{
}

// Returns the live storage, not a copy, so writes through the pointer change the resource. An
// index past the end gives null, which the clear calls use to detect a mip level the resource
// lacks.
std::vector<uint8_t>* ID3D11Resource::Bytes(UINT subresource)
{
    return subresource < m_Subresources.size() ? &m_Subresources[subresource].bytes : nullptr;
}
UINT ID3D11Resource::RowPitch(UINT subresource) const
{
    return subresource < m_Subresources.size() ? m_Subresources[subresource].rowPitch : 0;
}
UINT ID3D11Resource::RowCount(UINT subresource) const
{
    return subresource < m_Subresources.size() ? m_Subresources[subresource].rows : 0;
}
UINT ID3D11Resource::Width(UINT subresource) const
{
    return subresource < m_Subresources.size() ? m_Subresources[subresource].width : 0;
}
UINT ID3D11Resource::Height(UINT subresource) const
{
    return subresource < m_Subresources.size() ? m_Subresources[subresource].height : 0;
}
// A mapType of 0 stands for "not mapped", which works because the D3D11_MAP values start at 1. An
// index past the end also reads as not mapped, so Unmap can rely on this one test before it
// indexes the subresource.
bool ID3D11Resource::IsMapped(UINT subresource) const
{
    return subresource < m_Subresources.size() && m_Subresources[subresource].mapType != 0;
}

// A buffer is kept as one subresource with a single row of ByteWidth bytes. That shape lets the
// update and copy code treat it as an image one row high, with left and right as byte offsets.
ID3D11Buffer::ID3D11Buffer(const D3D11_BUFFER_DESC& desc)
    : ID3D11Resource(true, desc.Usage, desc.BindFlags, desc.CPUAccessFlags, DXGI_FORMAT_UNKNOWN, 1), m_Desc(desc)
{
    Subresource sub;
    sub.bytes.assign(desc.ByteWidth, 0);
    sub.width = sub.rowPitch = desc.ByteWidth;
    sub.height = sub.rows = 1;
    m_Subresources.push_back(std::move(sub));
}

// The base constructor must have stored the format and sample count before AddTextureLevels runs,
// since the size of each level is computed from them.
ID3D11Texture2D::ID3D11Texture2D(const D3D11_TEXTURE2D_DESC& desc)
    : ID3D11Resource(false, desc.Usage, desc.BindFlags, desc.CPUAccessFlags, desc.Format, desc.SampleDesc.Count),
      m_Desc(desc)
{
    m_Dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    m_MiscFlags = desc.MiscFlags;
    AddTextureLevels(desc.Width, desc.Height, 1, desc.MipLevels, desc.ArraySize);
    // The description may have asked for 0 levels; writing the resolved count back makes m_Desc
    // state how many levels really exist.
    m_Desc.MipLevels = m_MipLevels;
}

// Appends the subresources slice by slice with all levels of a slice together, so level 1 of slice
// 2 in a 5-level texture has index 2 * 5 + 1 = 11. The full chain is as long as the largest
// dimension can be halved before reaching 0: 256x64 gives 9 levels.
void ID3D11Resource::AddTextureLevels(UINT width, UINT height, UINT depth, UINT levels, UINT arraySize)
{
    // A level count of 0 asks for the full chain.
    if (levels == 0)
        for (UINT size = std::max({width, height, depth}); size > 0; size >>= 1)
            ++levels;
    m_MipLevels = levels;
    const bool blocks = D3D11LayerIsBlockFormat(m_Format);
    // For multisampled textures an element holds all samples of the pixel; ResolveSubresource
    // depends on this interleaved layout.
    const UINT elementBytes = D3D11LayerElementBytes(m_Format) * m_Samples;
    for (UINT slice = 0; slice < arraySize; ++slice)
        for (UINT level = 0; level < levels; ++level)
        {
            Subresource sub;
            // A level never shrinks below 1 in any dimension, so the narrow side of a 256x64
            // texture stays at 1 for the last levels of its chain.
            sub.width = std::max(1u, width >> level);
            sub.height = std::max(1u, height >> level);
            sub.depth = std::max(1u, depth >> level);
            // Partial blocks at the edge take a full block. A 10x6 DXGI_FORMAT_BC1_UNORM level has
            // (10 + 3) / 4 = 3 blocks a row, a pitch of 3 * 8 = 24 bytes, and (6 + 3) / 4 = 2
            // rows, 48 bytes in all.
            sub.rowPitch = (blocks ? (sub.width + 3) / 4 : sub.width) * elementBytes;
            sub.rows = blocks ? (sub.height + 3) / 4 : sub.height;
            // New storage starts as zeros. The widening to size_t comes before the
            // multiplications, so on a 64-bit build a large level does not wrap at 32 bits.
            sub.bytes.assign(size_t(sub.rowPitch) * sub.rows * sub.depth, 0);
            m_Subresources.push_back(std::move(sub));
        }
}

UINT ID3D11Resource::Depth(UINT subresource) const
{
    return subresource < m_Subresources.size() ? m_Subresources[subresource].depth : 0;
}

// A view owns one reference to its resource from construction to destruction, so the resource
// outlives the view even when its creator has released it. The resource must not be null.
ID3D11View::ID3D11View(ID3D11Resource* resource) : m_Resource(resource) { m_Resource->AddRef(); }
ID3D11View::~ID3D11View() { m_Resource->Release(); }

// The caller receives a reference of its own and has to release it; the one held by the view is
// unaffected.
void ID3D11View::GetResource(ID3D11Resource** resource)
{
    m_Resource->AddRef();
    *resource = m_Resource;
}

// The context: resources ------------------------------------------------------------------------

ID3D11DeviceContext::~ID3D11DeviceContext() { ClearState(); }

// Gives direct access to the stored bytes if usage, CPU access flags and map type fit together. A
// refusal returns E_INVALIDARG without calling RecordError, unlike the void methods of the
// context, which have no result to return.
HRESULT ID3D11DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                 D3D11_MAPPED_SUBRESOURCE* mapped)
{
    D3D11Layer& layer = GetD3D11Layer();
    // The call is recorded before the arguments are checked, so a refused Map still shows up in
    // the record.
    layer.Record("Map", {ContextArg(resource), int64_t(subresource), int64_t(type), int64_t(flags)});
    // Cleared ahead of the checks so that a failed Map leaves null and zero pitches instead of the
    // caller's old values.
    if (mapped != nullptr)
        *mapped = {};
    if (resource == nullptr || mapped == nullptr || subresource >= resource->SubresourceCount() ||
        resource->IsMapped(subresource))
        return E_INVALIDARG;
    const bool dynamic = resource->Usage() == D3D11_USAGE_DYNAMIC;
    const bool staging = resource->Usage() == D3D11_USAGE_STAGING;
    const UINT access = resource->CPUAccess();
    bool allowed = false;
    switch (type)
    {
    // The two WRITE_ variants below need dynamic usage, while READ, WRITE and READ_WRITE need
    // staging. DEFAULT and IMMUTABLE resources pass none of the cases and can't be mapped at all.
    case D3D11_MAP_WRITE_DISCARD:
        allowed = dynamic && (access & D3D11_CPU_ACCESS_WRITE) != 0;
        break;
    case D3D11_MAP_WRITE_NO_OVERWRITE:
        // Only buffers may be mapped without overwriting; a dynamic texture has to use
        // WRITE_DISCARD.
        allowed = dynamic && resource->IsBuffer() && (access & D3D11_CPU_ACCESS_WRITE) != 0;
        break;
    case D3D11_MAP_READ:
        allowed = staging && (access & D3D11_CPU_ACCESS_READ) != 0;
        break;
    case D3D11_MAP_WRITE:
        allowed = staging && (access & D3D11_CPU_ACCESS_WRITE) != 0;
        break;
    case D3D11_MAP_READ_WRITE:
        // Comparing with the full mask demands both access bits; a plain non-zero test would
        // accept a resource that has just one of them.
        allowed = staging && (access & (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) ==
                                 (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
        break;
    default:
        break;
    }
    if (!allowed)
        return E_INVALIDARG;
    ID3D11Resource::Subresource& sub = resource->m_Subresources[subresource];
    // Discard gives up the old contents. Overwriting them with a fixed byte makes a caller that
    // writes only part of the data, and counts on the rest surviving, produce visibly different
    // bytes.
    if (type == D3D11_MAP_WRITE_DISCARD)
        std::fill(sub.bytes.begin(), sub.bytes.end(), kD3D11UndefinedByte);
    // The pointer handed out is writable even for a READ map, so the digest taken here is what
    // lets Unmap notice a write.
    if (type == D3D11_MAP_READ)
        sub.readDigest = D3D11BytesDigest(sub.bytes);
    sub.mapType = type;
    // The pointer leads straight into the subresource's storage. Writes take effect at once, and
    // Unmap has nothing to copy back.
    mapped->pData = sub.bytes.data();
    mapped->RowPitch = sub.rowPitch;
    mapped->DepthPitch = UINT(sub.bytes.size());
    return S_OK;
}

void ID3D11DeviceContext::Unmap(ID3D11Resource* resource, UINT subresource)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("Unmap", {ContextArg(resource), int64_t(subresource)});
    // Covers null, an index out of range and a second Unmap in a row, since IsMapped answers false
    // for the last two.
    if (resource == nullptr || !resource->IsMapped(subresource))
    {
        layer.RecordError("Unmap of a subresource that is not mapped");
        return;
    }
    ID3D11Resource::Subresource& sub = resource->m_Subresources[subresource];
    if (sub.mapType == D3D11_MAP_READ && D3D11BytesDigest(sub.bytes) != sub.readDigest)
        layer.RecordError("bytes written under a READ map");
    // The mapping ends even when the READ check has just recorded an error; otherwise every later
    // Map of this subresource would be refused.
    sub.mapType = 0;
}

// Copies caller memory into a box of one subresource, or into all of it when box is null.
// Everything is validated first, so a refused update leaves the bytes untouched.
void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                            const void* source, UINT rowPitch, UINT depthPitch)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("UpdateSubresource", {ContextArg(destination), int64_t(subresource), ContextArg(box),
                                       ContextArg(source), int64_t(rowPitch), int64_t(depthPitch)});
    // Only D3D11_USAGE_DEFAULT resources are updated this way; dynamic and staging ones are
    // written through Map.
    if (destination == nullptr || source == nullptr || subresource >= destination->SubresourceCount() ||
        destination->Usage() != D3D11_USAGE_DEFAULT)
    {
        layer.RecordError("UpdateSubresource of a resource it cannot update");
        return;
    }
    ID3D11Resource::Subresource& sub = destination->m_Subresources[subresource];
    const bool blocks = !destination->IsBuffer() && D3D11LayerIsBlockFormat(destination->Format());
    const UINT unit = blocks ? 4 : 1;
    // The box is in texels, or in bytes for a buffer, even for block formats; the division by unit
    // comes later.
    UINT left = 0, top = 0, right = sub.width, bottom = sub.height, front = 0, back = sub.depth;
    if (box != nullptr)
    {
        left = box->left;
        top = box->top;
        right = box->right;
        bottom = box->bottom;
        front = box->front;
        back = box->back;
    }
    // An empty or inverted box is an error here and not a silent no-op. For block formats left and
    // top must lie on a block boundary, because a copy can't start inside a block; right and
    // bottom are rounded up to whole blocks further down.
    if (left >= right || top >= bottom || front >= back || right > sub.width || bottom > sub.height ||
        back > sub.depth || (blocks && (left % 4 != 0 || top % 4 != 0)))
    {
        layer.RecordError("UpdateSubresource box outside the subresource");
        return;
    }
    // Dividing the pitch by the number of columns gives the element size with the sample count
    // already included. For the 10-texel DXGI_FORMAT_BC1_UNORM level it is 24 / 3 = 8.
    const UINT elementBytes = destination->IsBuffer() ? 1 : sub.rowPitch / ((sub.width + unit - 1) / unit);
    // A box from left 4 to right 10 in that level covers (6 + 3) / 4 = 2 blocks, so 16 bytes are
    // copied for each row.
    const UINT rowBytes = (right - left + unit - 1) / unit * elementBytes;
    const UINT rows = (bottom - top + unit - 1) / unit;
    // A pitch matters only when there is a next row or slice to step to, so a one-row update, such
    // as a buffer's, may pass 0. The product is taken in 64 bits so that it can't wrap and let a
    // short depthPitch through.
    if ((rows > 1 && rowPitch < rowBytes) || (back - front > 1 && depthPitch < uint64_t(rowPitch) * rows))
    {
        layer.RecordError("UpdateSubresource row or depth pitch shorter than its data");
        return;
    }
    const size_t slicePitch = size_t(sub.rowPitch) * sub.rows;
    // The destination offset starts at the box, but the source is read from its first byte: source
    // points at the data for the box, not for the whole subresource. With left 4, top 4, right 10,
    // bottom 6 in the 10x6 level, one row of 16 bytes goes to offset 1 * 24 + 1 * 8 = 32 and ends
    // exactly at byte 48.
    for (UINT slice = front; slice < back; ++slice)
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(sub.bytes.data() + slice * slicePitch + size_t(top / unit + row) * sub.rowPitch +
                            size_t(left / unit) * elementBytes,
                        static_cast<const uint8_t*>(source) + size_t(slice - front) * depthPitch +
                            size_t(row) * rowPitch,
                        rowBytes);
}

void ID3D11DeviceContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("CopyResource", {ContextArg(destination), ContextArg(source)});
    // The subresource counts must match as well, because the loops below index both resources with
    // the same number.
    if (CopyableElementBytes(destination, source) == 0 ||
        destination->SubresourceCount() != source->SubresourceCount())
    {
        layer.RecordError("CopyResource between resources that differ");
        return;
    }
    // All sizes are compared before the first byte is copied, so a mismatch in a late subresource
    // can't leave the destination half written.
    for (UINT sub = 0; sub < source->SubresourceCount(); ++sub)
        if (destination->m_Subresources[sub].bytes.size() != source->m_Subresources[sub].bytes.size())
        {
            layer.RecordError("CopyResource between resources that differ");
            return;
        }
    // Only the bytes are assigned; the destination keeps its own pitches and map state.
    for (UINT sub = 0; sub < source->SubresourceCount(); ++sub)
        destination->m_Subresources[sub].bytes = source->m_Subresources[sub].bytes;
}

void ID3D11DeviceContext::CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x,
                                                UINT y, UINT z, ID3D11Resource* source, UINT sourceSubresource,
                                                const D3D11_BOX* box)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("CopySubresourceRegion", {ContextArg(destination), int64_t(destinationSubresource), int64_t(x),
                                           int64_t(y), int64_t(z), ContextArg(source), int64_t(sourceSubresource),
                                           ContextArg(box)});
    const UINT elementBytes = CopyableElementBytes(destination, source);
    const bool blocks = !destination->IsBuffer() && D3D11LayerIsBlockFormat(destination->Format());
    // Equal element size is not enough here: a DXGI_FORMAT_BC1_UNORM block and a
    // DXGI_FORMAT_R16G16B16A16_FLOAT texel are both 8 bytes, yet one spans 4x4 texels. Both sides
    // must therefore be block formats or neither. Subresources deeper than 1 and a non-zero z are
    // refused, as the copy loop has no slice step.
    if (elementBytes == 0 || destinationSubresource >= destination->SubresourceCount() ||
        sourceSubresource >= source->SubresourceCount() || z != 0 ||
        blocks != (!source->IsBuffer() && D3D11LayerIsBlockFormat(source->Format())) ||
        destination->Depth(destinationSubresource) != 1 || source->Depth(sourceSubresource) != 1)
    {
        layer.RecordError("CopySubresourceRegion the layer cannot make");
        return;
    }
    ID3D11Resource::Subresource& to = destination->m_Subresources[destinationSubresource];
    const ID3D11Resource::Subresource& from = source->m_Subresources[sourceSubresource];
    UINT left = 0, top = 0, right = from.width, bottom = from.height;
    if (box != nullptr)
    {
        // With single-slice subresources the only valid depth range is 0 to 1.
        if (box->front != 0 || box->back != 1)
        {
            layer.RecordError("CopySubresourceRegion outside a subresource");
            return;
        }
        left = box->left;
        top = box->top;
        right = box->right;
        bottom = box->bottom;
    }
    // The destination offset is added in 64 bits, so a huge x or y can't wrap round to a small
    // value and pass the bounds test.
    if (left >= right || top >= bottom || right > from.width || bottom > from.height ||
        uint64_t(x) + (right - left) > to.width || uint64_t(y) + (bottom - top) > to.height)
    {
        layer.RecordError("CopySubresourceRegion outside a subresource");
        return;
    }
    // Block formats copy whole blocks: every edge on a block boundary or the level's own edge.
    const UINT unit = blocks ? 4 : 1;
    // In a level 10 texels wide, right may be 4, 8 or 10: the last block is partly outside the
    // level but stored in full. A right of 9 would cut through that block and is refused.
    if (blocks && (left % 4 != 0 || top % 4 != 0 || x % 4 != 0 || y % 4 != 0 ||
                   (right % 4 != 0 && right != from.width) || (bottom % 4 != 0 && bottom != from.height)))
    {
        layer.RecordError("CopySubresourceRegion of part of a block");
        return;
    }
    // After the checks above, rounding up only ever completes the block at the level's edge: 10
    // texels give (10 + 3) / 4 = 3 blocks.
    const UINT rowElements = (right - left + unit - 1) / unit, rows = (bottom - top + unit - 1) / unit;
    // Rows are copied one at a time because the two pitches can differ. For buffers there is one
    // row, and x and left are byte offsets into it.
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(to.bytes.data() + size_t(y / unit + row) * to.rowPitch + size_t(x / unit) * elementBytes,
                    from.bytes.data() + size_t(top / unit + row) * from.rowPitch + size_t(left / unit) * elementBytes,
                    size_t(rowElements) * elementBytes);
}

// Averages the samples of each source pixel into a single-sample destination of the same width and
// height. Only the listed formats with four one-byte channels are accepted, since the loop works
// on single bytes.
void ID3D11DeviceContext::ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource,
                                             ID3D11Resource* source, UINT sourceSubresource, DXGI_FORMAT format)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("ResolveSubresource", {ContextArg(destination), int64_t(destinationSubresource), ContextArg(source),
                                        int64_t(sourceSubresource), int64_t(format)});
    const bool byteChannels = format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
                              format == DXGI_FORMAT_R8G8B8A8_TYPELESS || format == DXGI_FORMAT_B8G8R8A8_UNORM;
    if (destination == nullptr || source == nullptr || !byteChannels || destination->IsBuffer() ||
        source->IsBuffer() || destination->SampleCount() != 1 || source->SampleCount() < 2 ||
        destinationSubresource >= destination->SubresourceCount() || sourceSubresource >= source->SubresourceCount() ||
        destination->Width(destinationSubresource) != source->Width(sourceSubresource) ||
        destination->Height(destinationSubresource) != source->Height(sourceSubresource))
    {
        layer.RecordError("ResolveSubresource the layer cannot make");
        return;
    }
    const UINT samples = source->SampleCount();
    std::vector<uint8_t>& to = destination->m_Subresources[destinationSubresource].bytes;
    const std::vector<uint8_t>& from = source->m_Subresources[sourceSubresource].bytes;
    // The pixel count comes from the destination, which has one 4-byte element per pixel; the
    // source holds samples times as many.
    const size_t pixels = to.size() / 4;
    for (size_t pixel = 0; pixel < pixels; ++pixel)
        for (size_t channel = 0; channel < 4; ++channel)
        {
            UINT sum = 0;
            // Samples of a pixel are adjacent: with 4 samples, channel 1 of sample 2 in pixel 3 is
            // byte (3 * 4 + 2) * 4 + 1 = 57. The stored byte values 0, 0, 255, 255 sum to 510, and
            // (510 + 2) / 4 gives 128.
            for (UINT sample = 0; sample < samples; ++sample)
                sum += from[(pixel * samples + sample) * 4 + channel];
            // Rounded to the nearest value.
            to[pixel * 4 + channel] = uint8_t((sum + samples / 2) / samples);
        }
}

// The context: bindings and queries -------------------------------------------------------------

void ID3D11DeviceContext::SetConstantBuffers(const char* name, int stage, UINT first, UINT count,
                                             ID3D11Buffer* const* buffers)
{
    // The buffers are appended to the recorded call one by one, and a null array is recorded as
    // count nulls.
    D3D11Call& call = GetD3D11Layer().Record(name, {int64_t(first), int64_t(count)});
    for (UINT i = 0; i < count; ++i)
        call.args.push_back(ContextArg(buffers != nullptr ? buffers[i] : nullptr));
    // The sum is taken in 64 bits because first + count could wrap in 32 and look small. A range
    // that goes too far is refused whole, so no slot changes.
    if (uint64_t(first) + count > kConstantBufferSlots)
    {
        GetD3D11Layer().RecordError(std::string(name) + " past the last slot");
        return;
    }
    // A null entry, or a null array, unbinds the slot and gives up the reference held there.
    for (UINT i = 0; i < count; ++i)
        D3D11LayerHold(m_ConstantBuffers[stage][first + i], buffers != nullptr ? buffers[i] : nullptr);
}

// The stage number is the first index into m_ConstantBuffers: 0 VS, 1 PS, 2 GS, 3 HS, 4 DS.
// SetShaderResources uses the same numbers, and RecordDraw takes its constants from stages 0 and
// 1, so the order can't be changed in one place alone.
void ID3D11DeviceContext::VSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    SetConstantBuffers("VSSetConstantBuffers", 0, first, count, buffers);
}
void ID3D11DeviceContext::PSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    SetConstantBuffers("PSSetConstantBuffers", 1, first, count, buffers);
}
void ID3D11DeviceContext::GSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    SetConstantBuffers("GSSetConstantBuffers", 2, first, count, buffers);
}
void ID3D11DeviceContext::HSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    SetConstantBuffers("HSSetConstantBuffers", 3, first, count, buffers);
}
void ID3D11DeviceContext::DSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    SetConstantBuffers("DSSetConstantBuffers", 4, first, count, buffers);
}

void ID3D11DeviceContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                             ID3D11DepthStencilView* depth)
{
    D3D11Call& call = GetD3D11Layer().Record("OMSetRenderTargets", {int64_t(count), ContextArg(depth)});
    for (UINT i = 0; i < count; ++i)
        call.args.push_back(ContextArg(views != nullptr ? views[i] : nullptr));
    // On a bad count the method returns before any binding changes: colour targets, depth target
    // and random-write views all stay as they were.
    if (count > kRenderTargetSlots)
    {
        GetD3D11Layer().RecordError("OMSetRenderTargets past the last slot");
        return;
    }
    // Each call replaces the complete set. Slots from count upward are emptied, so binding one
    // target after three leaves only slot 0 bound.
    for (UINT i = 0; i < kRenderTargetSlots; ++i)
        D3D11LayerHold(m_RenderTargets[i], i < count && views != nullptr ? views[i] : nullptr);
    D3D11LayerHold(m_DepthTarget, depth);
    // Binding targets alone drops the random-write views.
    ClearRandomWriteViews();
}

void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState* state, const float* blendFactor, UINT sampleMask)
{
    // Of the blend factor only the pointer is recorded, not its four floats; neither it nor the
    // sample mask is kept in the context.
    GetD3D11Layer().Record("OMSetBlendState", {ContextArg(state), ContextArg(blendFactor), int64_t(sampleMask)});
    D3D11LayerHold(m_BlendState, state);
}

void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef)
{
    GetD3D11Layer().Record("OMSetDepthStencilState", {ContextArg(state), int64_t(stencilRef)});
    D3D11LayerHold(m_DepthStencilState, state);
    // The reference value is kept beside the state because RecordDraw copies both into each draw
    // record.
    m_StencilRef = stencilRef;
}

void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState* state)
{
    GetD3D11Layer().Record("RSSetState", {ContextArg(state)});
    D3D11LayerHold(m_RasterizerState, state);
}

// Starts a disjoint or occlusion query; a timestamp query has no beginning and is only ended. The
// query must not be null, as its description is read at once.
void ID3D11DeviceContext::Begin(ID3D11Query* query)
{
    GetD3D11Layer().Record("Begin", {ContextArg(query)});
    D3D11_QUERY_DESC desc;
    query->GetDesc(&desc);
    if (desc.Query != D3D11_QUERY_TIMESTAMP_DISJOINT && desc.Query != D3D11_QUERY_OCCLUSION)
    {
        GetD3D11Layer().RecordError("Begin of a query that is only ended");
        return;
    }
    query->m_Begun = true;
    // Restarting a query drops its earlier result: GetData returns DXGI_ERROR_INVALID_CALL until
    // the next End.
    query->m_Ended = false;
}

void ID3D11DeviceContext::End(ID3D11Query* query)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("End", {ContextArg(query)});
    D3D11_QUERY_DESC desc;
    query->GetDesc(&desc);
    // Queries that span a range need a Begin first. The others skip this test, so a timestamp
    // query can be ended again and again.
    if ((desc.Query == D3D11_QUERY_TIMESTAMP_DISJOINT || desc.Query == D3D11_QUERY_OCCLUSION) && !query->m_Begun)
    {
        layer.RecordError("End of a query that was not begun");
        return;
    }
    // Clearing the flag means that a second End without a new Begin is an error for the range
    // queries.
    query->m_Begun = false;
    query->m_Ended = true;
    // The busy count and the timestamp are copied at End. Later changes to the layer's values
    // affect only queries ended after them.
    query->m_BusyAnswers = layer.queryBusyAnswers;
    query->m_Timestamp = layer.gpuTimestamp;
}

// Answers in a fixed order: not ended, still busy, a result queued in the layer, then the real
// data. The ended flag is left set, so a finished query can be read more than once.
HRESULT ID3D11DeviceContext::GetData(ID3D11Query* query, void* data, UINT size, UINT flags)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("GetData", {ContextArg(query), int64_t(size), int64_t(flags)});
    if (query == nullptr || !query->m_Ended)
        return DXGI_ERROR_INVALID_CALL;
    // Each poll uses up one busy answer. With a count of 2, the first two calls return S_FALSE and
    // the third goes on.
    if (query->m_BusyAnswers > 0)
    {
        --query->m_BusyAnswers;
        return S_FALSE;
    }
    // One queued result is consumed per call that gets past the busy phase. An S_OK entry doesn't
    // end the call; it falls through to the normal answer.
    if (!layer.queryDataResults.empty())
    {
        const HRESULT result = layer.queryDataResults.front();
        layer.queryDataResults.pop_front();
        if (result != S_OK)
            return result;
    }
    D3D11_QUERY_DESC desc;
    query->GetDesc(&desc);
    if (desc.Query == D3D11_QUERY_TIMESTAMP)
    {
        // The size must match exactly; a larger buffer is refused as well.
        if (size != sizeof(uint64_t) || data == nullptr)
            return E_INVALIDARG;
        std::memcpy(data, &query->m_Timestamp, sizeof(uint64_t));
        return S_OK;
    }
    if (desc.Query == D3D11_QUERY_TIMESTAMP_DISJOINT)
    {
        if (size != sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT) || data == nullptr)
            return E_INVALIDARG;
        // Unlike the timestamp, the frequency and the disjoint flag are read from the layer now
        // and not saved at End.
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT answer = {layer.timestampFrequency, layer.disjoint ? TRUE : FALSE};
        std::memcpy(data, &answer, sizeof(answer));
        return S_OK;
    }
    // For the remaining query kinds the layer has no data to hand out: a call with size 0 can
    // learn that the query is finished, and any other size is refused.
    return size == 0 ? S_OK : E_INVALIDARG;
}

// Gives up every reference the context holds. The destructor calls this too, so the layer must
// still be usable when a context is destroyed, and that call is recorded like any other.
void ID3D11DeviceContext::ClearState()
{
    GetD3D11Layer().Record("ClearState");
    for (auto& stage : m_ConstantBuffers)
        for (ID3D11Buffer*& slot : stage)
            D3D11LayerHold(slot, static_cast<ID3D11Buffer*>(nullptr));
    for (ID3D11RenderTargetView*& slot : m_RenderTargets)
        D3D11LayerHold(slot, static_cast<ID3D11RenderTargetView*>(nullptr));
    D3D11LayerHold(m_DepthTarget, static_cast<ID3D11DepthStencilView*>(nullptr));
    D3D11LayerHold(m_BlendState, static_cast<ID3D11BlendState*>(nullptr));
    D3D11LayerHold(m_DepthStencilState, static_cast<ID3D11DepthStencilState*>(nullptr));
    D3D11LayerHold(m_RasterizerState, static_cast<ID3D11RasterizerState*>(nullptr));
    m_StencilRef = 0;
    // The rest of the state is reset by helpers. Despite its name, ClearInputAssembler also
    // empties the shader resource slots, the viewport and the scissor rectangle.
    ClearInputAssembler();
    ClearShaderBindings();
    ClearComputeBindings();
    ClearSamplers();
    ClearRandomWriteViews();
}

// Updates and copies act on the bytes immediately, so there is no queued work and only the call
// itself is recorded.
void ID3D11DeviceContext::Flush() { GetD3D11Layer().Record("Flush"); }
