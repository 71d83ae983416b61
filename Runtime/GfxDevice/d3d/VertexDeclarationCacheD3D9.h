#pragma once
// The Direct3D 9 device's vertex declarations, one per distinct channel layout (six ChannelInfo
// records compared byte for byte). Callers never own or release what it answers; a layout whose
// creation failed answers null from then on, without a retry.
#include <map>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/VBO.h"

struct D3D9ChannelLayout
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(D3D9ChannelLayout) == 24, "six four-byte records");

class VertexDeclarationCacheD3D9
{
public:
    VertexDeclarationCacheD3D9() {}
    ~VertexDeclarationCacheD3D9() { ReleaseAllDeclarations(); }

    IDirect3DVertexDeclaration9* GetVertexDeclaration(const ChannelInfo channels[kShaderChannelCount]);
    void ReleaseAllDeclarations();
    size_t size() const { return m_Declarations.size(); }

    // The element list of a layout: by stream, then channel order; absent channels left out;
    // ends with the end element.
    static void BuildElements(const ChannelInfo channels[kShaderChannelCount],
                              D3DVERTEXELEMENT9 outElements[kShaderChannelCount + 1]);

    VertexDeclarationCacheD3D9(const VertexDeclarationCacheD3D9&) = delete;
    VertexDeclarationCacheD3D9& operator=(const VertexDeclarationCacheD3D9&) = delete;

private:
    struct LayoutLess
    {
        bool operator()(const D3D9ChannelLayout& a, const D3D9ChannelLayout& b) const;
    };
    typedef std::map<D3D9ChannelLayout, IDirect3DVertexDeclaration9*, LayoutLess,
                     stl_allocator<std::pair<const D3D9ChannelLayout, IDirect3DVertexDeclaration9*>, kMemGfxDeviceId> >
        DeclarationMap;
    DeclarationMap m_Declarations;
};
