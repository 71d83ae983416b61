#pragma once
// Test support: vertex buffers that record what the device layer asks of them. The
// recording device's own buffers are null buffers; tests that look at draws use these.
#include <string>
#include <vector>
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

class GfxDevice;

class RecordingVBO : public VBO
{
public:
    // Stream 0 maps over mappedBytes when mappable (a buffer that cannot be mapped: false).
    explicit RecordingVBO(UInt32 mappedBytes = 0, bool mappable = true);

    std::vector<std::string> calls;
    std::vector<UInt16> lastIndices;        // the indices of the last DrawCustomIndexed
    std::vector<UInt8> mapped;              // the bytes stream 0 maps over
    int mapCount = 0, unmapCount = 0;
    bool mappable;

    // What the last uploads gave: the layout, a copy of the vertex bytes (empty for a null buffer)
    // and the indices.
    VertexBufferData lastVertices = {};
    std::vector<UInt8> vertexBytes;
    std::vector<UInt16> indices;
    // Set for the recording device's own buffers: each vertex upload also becomes the mapped bytes
    // of stream 0 (as a dynamic stream holds them), with its stride and vertex count.
    bool mapsUploadedStream = false;
    // Answers of the buffer's queries.
    bool lost = false, usesSourceVertices = false, usesSourceIndices = false;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void SetVertexStreamMode(unsigned stream, VertexStreamMode mode) override;
    void SetIndicesDynamic(bool dynamic) override;
    bool IsUsingSourceVertices() const override { return usesSourceVertices; }
    bool IsUsingSourceIndices() const override { return usesSourceIndices; }
    void DrawVBO(const ShaderChannelBindings& channels, UInt32 firstIndexByte, UInt32 indexCount,
                 GfxPrimitiveType topology, UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override { return lost; }
    int GetRuntimeMemorySize() const override { return 0; }
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    // device: whose world matrix DrawChunk records (may be null).
    explicit RecordingDynamicVBO(GfxDevice* device) : m_Device(device) {}

    std::vector<std::string> calls;
    std::vector<UInt8> vertices;            // the chunk's blocks
    std::vector<UInt16> indices;
    bool grant = true;
    std::vector<float> worldAtDraw;         // the device's world matrix when DrawChunk ran
    ShaderChannelBindings channelsAtDraw;   // the vertex inputs DrawChunk was given last

    bool GetChunk(UInt32 shaderChannelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBORenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ShaderChannelBindings& channels) override;

private:
    GfxDevice* m_Device;
};
