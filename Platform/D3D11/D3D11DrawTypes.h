#pragma once
// Types of the Direct3D 11 input assembler, draws, clears, viewports and scissor rectangles, and
// the layer's record of a draw: the indices it read and the vertex bytes it fetched.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Win32/Win32Types.h"

typedef UINT D3D11_PRIMITIVE_TOPOLOGY;
enum : D3D11_PRIMITIVE_TOPOLOGY
{
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    // n control points: 32 + n.
    D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST = 33,
    D3D11_PRIMITIVE_TOPOLOGY_2_CONTROL_POINT_PATCHLIST = 34,
    D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST = 35,
    D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST = 36,
};

enum : UINT { D3D11_CLEAR_DEPTH = 0x1, D3D11_CLEAR_STENCIL = 0x2 };
enum : UINT { D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 16, D3D11_VIEWPORT_AND_SCISSORRECT_MAX = 16 };

struct D3D11_VIEWPORT
{
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};
typedef RECT D3D11_RECT;

// One stream of a recorded draw: the slot, its stride and byte offset, and stride bytes for each
// fetched vertex in fetch order.
struct D3D11FetchedStream
{
    UINT slot;
    UINT stride;
    UINT offset;
    std::vector<uint8_t> bytes;
};

// A draw as the layer saw it. Vertices are the vertex numbers fetched in order (index plus base
// vertex for indexed draws, one per index); indices the values read from the index buffer.
struct D3D11DrawRecord
{
    std::string call;  // "Draw", "DrawIndexed" or "DrawInstanced"
    D3D11_PRIMITIVE_TOPOLOGY topology;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> vertices;
    std::vector<D3D11FetchedStream> streams;
    UINT instanceCount;
    // What was bound: state objects, the viewport and the shaders of the five stages.
    const void* blendState;
    const void* depthStencilState;
    UINT stencilRef;
    const void* rasterizerState;
    D3D11_VIEWPORT viewport;
    const void* shaders[5];
    // The input layout, and the bytes of the constant buffers at slot 0 of the vertex and pixel
    // stages (empty without one).
    const void* inputLayout;
    std::vector<uint8_t> constants[2];
};

// A dispatch as the layer saw it: the group counts with the compute stage's shader, constant
// buffers, shader resources and random-write views bound at that moment.
struct D3D11DispatchRecord
{
    UINT x, y, z;
    const void* shader;
    const void* constantBuffers[14];
    const void* shaderResources[16];
    const void* unorderedAccessViews[8];
};
