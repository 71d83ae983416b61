#pragma once
// The buffer suites' fixture for a backend over its recording layer: the environment's device,
// current for the test and started from an unknown state, with every VBO the test made deleted at
// the end; beside it the reads of the layer's records both Direct3D suites make.
#include <cstdint>
#include <type_traits>
#include <vector>
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

template<class Environment, class Device, class DeviceVBO>
struct VBOTestDevice
{
    Environment env;
    Device* device = static_cast<Device*>(env.CreateDevice());
    ScopedGfxDevice current{device};
    std::vector<VBO*> made;

    VBOTestDevice()
    {
        if (device != nullptr)
            device->InvalidateState();
    }
    ~VBOTestDevice()
    {
        for (VBO* vbo : made)
            device->DeleteVBO(vbo);
    }
    DeviceVBO& NewVBO()
    {
        made.push_back(device->CreateVBO());
        return *static_cast<DeviceVBO*>(made.back());
    }
    // A new VBO with the vertices uploaded.
    DeviceVBO& NewVBO(const VertexBufferData& vertices)
    {
        DeviceVBO& vbo = NewVBO();
        vbo.UpdateVertexData(vertices);
        return vbo;
    }
};

// A pass's bindings of the position (to vertexSlot, where the backend's passes take it), and of
// the colour when asked.
inline ShaderChannelBindings PositionPassBindings(int vertexSlot, bool withColor)
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, vertexSlot);
    if (withColor)
        bindings.Bind(kShaderChannelColor, 2);
    return bindings;
}

// Quads (a, b, c, d) as the triangles (a, b, c, a, c, d) their draw fetches.
inline std::vector<uint32_t> ExpandQuads(const std::vector<UInt16>& quads)
{
    std::vector<uint32_t> triangles;
    for (size_t q = 0; q + 3 < quads.size(); q += 4)
        triangles.insert(triangles.end(), {quads[q], quads[q + 1], quads[q + 2], quads[q], quads[q + 2], quads[q + 3]});
    return triangles;
}

// The vertices every draw the layer recorded fetched, in draw order.
template<class Layer>
std::vector<uint32_t> AllDrawnVertices(const Layer& layer)
{
    std::vector<uint32_t> vertices;
    for (const auto& draw : layer.draws)
        vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
    return vertices;
}

// The layer's calls of the name whose first argument is the object, in order.
template<class Layer>
auto CallsOn(const Layer& layer, const char* name, const void* object) -> decltype(layer.CallsNamed(name))
{
    decltype(layer.CallsNamed(name)) calls;
    for (const auto& call : layer.CallsNamed(name))
        if (call.args[0] == int64_t(reinterpret_cast<intptr_t>(object)))
            calls.push_back(call);
    return calls;
}
