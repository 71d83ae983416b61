/*
 * Drives the vertex buffer classes of the client device and compares what reaches the recording
 * objects on the real side. Each test issues calls on the client, lets fixture.Calls() bring the
 * real side up to date, and only then reads the recorded state. The ThreadedVBO tests cover
 * updates, mapping and memory size of a VBO; the last test covers chunks of a dynamic VBO. The
 * bytes from MakeVertices are the shared input of the VBO tests.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"

namespace
{
// Every byte differs, so a shifted or partial copy shows up in the comparison.
const UInt8 kVertices[24] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };

// Two vertices of one 12-byte position channel in stream 0.
VertexBufferData MakeVertices()
{
    // Zeroing leaves the other channels and streams empty. Three 4-byte floats give the stride of
    // 12, and two vertices of 12 bytes use all 24 bytes of kVertices.
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = kVertices;
    data.bufferSize = sizeof(kVertices);
    data.vertexCount = 2;
    return data;
}

TEST(ThreadedVBO, BufferOperationsReachTheRealBufferInBothModes)
{
    // The same expectations hold with the threaded flag and with no flags at all.
    for (const UInt32 flags : { UInt32(kGfxCreateDeviceThreaded), UInt32(0) })
    {
        ClientOverRecording fixture(flags);
        // Must be set before CreateVBO, since the cast to RecordingVBO below relies on the real
        // buffer being one.
        fixture.Real().createRecordingVBOs = true;
        GfxClientDevice& c = *fixture.client;
        VBO* vbo = c.CreateVBO();
        EXPECT_EQ(c.GetVBOCount(), 1);
        vbo->UpdateVertexData(MakeVertices());
        const UInt16 indices[3] = { 0, 1, 0 };
        vbo->UpdateIndexData(IndexBufferData{ indices, 3, 1 });
        vbo->SetVertexStreamMode(0, kStreamModeMappable);
        vbo->SetVertexStreamMode(0, kStreamModeMappable);  // unchanged: no second command
        vbo->DrawVBO(ShaderChannelBindings(), 0, 3, kPrimitiveTriangles, 0, 2);
        vbo->DrawCustomIndexed(ShaderChannelBindings(), indices, 3, kPrimitiveTriangles, 0, 2, 2);
        fixture.Calls();
        // The cell is the client's link to the real buffer, so it is read only after Calls() has
        // run the creation.
        const VBOHandleCell* cell = static_cast<ThreadedVBO*>(vbo)->GetCell();
        ASSERT_NE(cell->Get(), nullptr);
        RecordingVBO& real = *static_cast<RecordingVBO*>(cell->Get());
        EXPECT_EQ(real.vertexBytes, std::vector<UInt8>(kVertices, kVertices + 24));
        EXPECT_EQ(real.indices, std::vector<UInt16>(indices, indices + 3));
        // indices holds what UpdateIndexData sent, lastIndices what the custom draw brought along
        // itself.
        EXPECT_EQ(real.lastIndices, std::vector<UInt16>(indices, indices + 3));
        size_t modeCalls = 0;
        // The prefix "SetVertexStreamMode(" is 20 characters long; each match adds 1, any other
        // call 0.
        for (const std::string& call : real.calls)
            modeCalls += call.compare(0, 20, "SetVertexStreamMode(") == 0;
        EXPECT_EQ(modeCalls, 1u) << flags;
        c.DeleteVBO(vbo);
        fixture.Calls();
        EXPECT_EQ(c.GetVBOCount(), 0);
        EXPECT_EQ(fixture.Real().GetVBOCount(), 0);
    }
}

TEST(ThreadedVBO, AMappedStreamIsWrittenInTheCopyAndShippedWhenUnmapped)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    fixture.Real().createRecordingVBOs = true;
    VBO* vbo = fixture.client->CreateVBO();
    // The stream has to be dynamic for the reset further down to lose its contents.
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    vbo->UpdateVertexData(MakeVertices());
    VertexStreamData mapped = {};
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_TRUE(vbo->IsVertexStreamMapped(0));
    EXPECT_EQ(mapped.vertexCount, 2u);
    mapped.buffer[0] = 99;
    fixture.Calls();
    RecordingVBO& real = *static_cast<RecordingVBO*>(static_cast<ThreadedVBO*>(vbo)->GetCell()->Get());
    // Writing 99 through the mapped pointer touched only the client's copy, so even after Calls()
    // the real buffer has not been mapped.
    EXPECT_EQ(real.mapCount, 0);
    vbo->UnmapVertexStream(0);
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    fixture.Calls();
    // The worker mapped the real stream once to copy the shipped bytes in, and unmapped it.
    EXPECT_EQ(real.mapCount, 1);
    EXPECT_EQ(real.unmapCount, 1);
    // The client's copy keeps the edited byte after the unmap.
    EXPECT_EQ(static_cast<BufferedVBO*>(vbo)->GetStreamData(0)[0], 99);

    // Lost after a reset of its dynamic stream, until the next vertex update.
    vbo->ResetDynamicStreams();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    vbo->UpdateVertexData(MakeVertices());
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    fixture.client->DeleteVBO(vbo);
}

TEST(ThreadedVBO, MemorySizeIsAnsweredFromTheSizesSentOnceTheBufferExists)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    GfxClientDevice& c = *fixture.client;
    VBO* vbo = c.CreateVBO();
    vbo->UpdateVertexData(MakeVertices());
    const UInt16 indices[3] = { 0, 1, 0 };
    vbo->UpdateIndexData(IndexBufferData{ indices, 3, 1 });
    fixture.Calls();
    // 24 vertex bytes plus three 2-byte indices.
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 24 + 6);
    c.DeleteVBO(vbo);
}

TEST(ThreadedDynamicVBO, AChunkWithoutVerticesIsNeitherSentNorDrawn)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    RecordingDynamicVBO dynamic(nullptr);
    fixture.Calls();
    fixture.Real().dynamicVBOOverride = &dynamic;
    DynamicVBO& chunks = fixture.client->GetDynamicVBO();
    // The client hands out its own chunk object, not the recorder behind it.
    EXPECT_NE(&chunks, &dynamic);
    void* vertices = nullptr;
    void* indices = nullptr;
    // Positions (12 bytes) and colours (4 bytes): stride 16.
    ASSERT_TRUE(chunks.GetChunk(1 | 4, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_EQ(chunks.m_LastChunkStride, 16u);
    // Only three of the four requested vertices are filled: 48 bytes, the last at index 47.
    std::memset(vertices, 7, 3 * 16);
    const UInt16 triangle[3] = { 0, 1, 2 };
    std::memcpy(indices, triangle, sizeof(triangle));
    chunks.ReleaseChunk(3, 3);
    // The pass's vertex inputs travel with the draw.
    ShaderChannelBindings channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, ShaderChannelBindings::kSlotFirstStageTexCoord + 2);
    chunks.DrawChunk(channels);
    ASSERT_TRUE(chunks.GetChunk(1, 4, 0, kDrawTriangleStrip, &vertices, nullptr));
    chunks.ReleaseChunk(0, 0);
    chunks.DrawChunk(ShaderChannelBindings());
    fixture.Calls();
    // dynamic is declared after the fixture and so destroyed before it; clearing the override
    // keeps the device from holding a dangling pointer.
    fixture.Real().dynamicVBOOverride = nullptr;
    // The recorded GetChunk has the mask 1 | 4 = 5 and the released counts 3 and 3, not the
    // requested 4 and 6. The exact match also proves that the empty second chunk left no call.
    EXPECT_EQ(dynamic.calls, (std::vector<std::string>{ "GetChunk(5, 3, 3, 0)", "ReleaseChunk(3, 3)", "DrawChunk()" }));
    EXPECT_EQ(channels.GetSourceMask(), dynamic.channelsAtDraw.GetSourceMask());
    EXPECT_EQ(kShaderChannelColor,
              dynamic.channelsAtDraw.GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord + 2));
    ASSERT_GE(dynamic.vertices.size(), 48u);
    EXPECT_EQ(dynamic.vertices[47], 7);
    EXPECT_EQ(std::vector<UInt16>(dynamic.indices.begin(), dynamic.indices.begin() + 3),
              std::vector<UInt16>(triangle, triangle + 3));
}
}
