/*
 * Turns a channel layout into a Direct3D 9 vertex declaration and keeps it in a map, so that equal
 * layouts share one object. GetVertexDeclaration copies the channels into a key and, on a miss,
 * has BuildElements write the element list for the device. The map holds the references until
 * ReleaseAllDeclarations.
 */
#include "Runtime/GfxDevice/d3d/VertexDeclarationCacheD3D9.h"
#include <cstring>
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

namespace
{
const BYTE kChannelUsage[kShaderChannelCount] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL,   D3DDECLUSAGE_COLOR,
                                                 D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT};
// Tells the two TEXCOORD channels apart: the fourth channel is TEXCOORD0, the fifth TEXCOORD1.
const BYTE kChannelUsageIndex[kShaderChannelCount] = {0, 0, 0, 0, 1, 0};

BYTE DeclTypeOfChannel(const ChannelInfo& channel)
{
    // Relies on FLOAT1 to FLOAT4 being consecutive: dimension 3 gives FLOAT1 + 2, which is FLOAT3.
    if (channel.format == kVertexFormatFloat && channel.dimension >= 1 && channel.dimension <= 4)
        return BYTE(D3DDECLTYPE_FLOAT1 + channel.dimension - 1);
    if (channel.format == kVertexFormatHalf && channel.dimension == 2)
        return D3DDECLTYPE_FLOAT16_2;
    if (channel.format == kVertexFormatHalf && channel.dimension == 4)
        return D3DDECLTYPE_FLOAT16_4;
    if (channel.format == kVertexFormatColor)
        return D3DDECLTYPE_D3DCOLOR;
    return D3DDECLTYPE_UNUSED;
}
}

bool VertexDeclarationCacheD3D9::LayoutLess::operator()(const D3D9ChannelLayout& a, const D3D9ChannelLayout& b) const
{
    // Any strict order serves the map. Comparing raw bytes means two layouts that differ in any
    // byte, even of an absent channel, get separate entries.
    return std::memcmp(&a, &b, sizeof(D3D9ChannelLayout)) < 0;
}

void VertexDeclarationCacheD3D9::BuildElements(const ChannelInfo channels[kShaderChannelCount],
                                               D3DVERTEXELEMENT9 outElements[kShaderChannelCount + 1])
{
    int count = 0;
    // The outer loop groups the elements by stream in ascending order. At most one element per
    // channel is written, which leaves room for the end element.
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const ChannelInfo& info = channels[channel];
            if (info.stream != stream || info.dimension == 0)
                continue;
            outElements[count++] = {WORD(stream), WORD(info.offset), DeclTypeOfChannel(info), D3DDECLMETHOD_DEFAULT,
                                    kChannelUsage[channel], kChannelUsageIndex[channel]};
        }
    outElements[count] = D3D9DeclarationEnd();
}

IDirect3DVertexDeclaration9* VertexDeclarationCacheD3D9::GetVertexDeclaration(
    const ChannelInfo channels[kShaderChannelCount])
{
    D3D9ChannelLayout key;
    std::memcpy(key.channels, channels, sizeof(key.channels));
    DeclarationMap::iterator it = m_Declarations.find(key);
    if (it != m_Declarations.end())
        return it->second;
    IDirect3DDevice9* device = GetD3D9Device();
    // Nothing is cached without a device, so a later call can still create the declaration.
    if (device == nullptr)
        return nullptr;
    D3DVERTEXELEMENT9 elements[kShaderChannelCount + 1];
    BuildElements(channels, elements);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (device->CreateVertexDeclaration(elements, &declaration) != S_OK)
        declaration = nullptr;
    // A null from a failed creation is stored too, which makes the next lookup a hit.
    m_Declarations.insert(std::make_pair(key, declaration));
    return declaration;
}

void VertexDeclarationCacheD3D9::ReleaseAllDeclarations()
{
    for (DeclarationMap::value_type& entry : m_Declarations)
        if (entry.second != nullptr)
            entry.second->Release();
    // Dropping the entries removes the released pointers and the remembered failures, so later
    // lookups create again.
    m_Declarations.clear();
}
