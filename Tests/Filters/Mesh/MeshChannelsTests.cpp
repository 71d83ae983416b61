// Mesh vertex channels: the vertex limits, the channel setters, colours and the re-layout.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Filters/Mesh/MeshTestUsers.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Exercises the vertex channels of a mesh through its setters: which input is accepted, which is
// refused with a log line or ignored, what new vertices are filled with, and which messages
// follow. Positions supplies predictable vertices, and Bytes copies the raw vertex buffer so that
// a refusal can be shown to have changed nothing. Device capabilities are global state that some
// tests switch and must put back. Setup edits send messages too, so the received ones are cleared
// right before a step whose messages are checked.
std::vector<Vector3f> Positions(UInt32 count)
{
    std::vector<Vector3f> p(count);
    for (UInt32 i = 0; i < count; ++i)
        p[i] = Vector3f(float(i), float(i % 7), -float(i));
    return p;
}

std::vector<UInt8> Bytes(const VertexData& data)
{
    return std::vector<UInt8>(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
}

// Sets the global swizzle flag for one scope. The destructor puts the old value back even when an
// ASSERT leaves the test early, so later tests do not inherit it.
struct ScopedSwizzle
{
    // The initializer saves the old flag before the body overwrites it.
    explicit ScopedSwizzle(bool on) : m_Old(gGraphicsCaps.needsToSwizzleVertexColors) { gGraphicsCaps.needsToSwizzleVertexColors = on; }
    ~ScopedSwizzle() { gGraphicsCaps.needsToSwizzleVertexColors = m_Old; }
    bool m_Old;
};
}

TEST(MeshVertices, LimitAndShrinkRefusalsLeaveTheMeshUnchanged)
{
    MeshWithUser m;
    const std::vector<Vector3f> many = Positions(65536);
    // The array holds 65536 positions but only 65535 are passed: that count is accepted, and the
    // same array with one more is refused below.
    m.mesh->SetVertices(many.data(), 65535);
    EXPECT_EQ(65535u, m.mesh->GetVertexCount());
    EXPECT_EQ(many[65534].x, m.mesh->GetVertexBegin()[65534].x);

    // Taken after the accepted call, so the comparison below covers the whole vertex buffer and
    // not just the count.
    const std::vector<UInt8> before = Bytes(m.mesh->GetVertexData());
    ClearReceivedMessages();
    {
        LogCapture log;
        m.mesh->SetVertices(many.data(), 65536);
        EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    }
    EXPECT_EQ(65535u, m.mesh->GetVertexCount());
    EXPECT_EQ(before, Bytes(m.mesh->GetVertexData()));
    EXPECT_TRUE(ReceivedMeshMessages().empty());

    // Index 9 is referenced: 9 vertices are too few, 10 are enough.
    m.mesh->SetVertices(many.data(), 12);
    const UInt32 triangle[3] = { 0, 9, 3 };
    // The shrink checks below depend on index 9 being stored, so a failure here has to stop the
    // test.
    ASSERT_TRUE(m.mesh->SetIndices(triangle, 3, 0, kTopologyTriangles));
    {
        LogCapture log;
        m.mesh->SetVertices(many.data(), 9);
        EXPECT_TRUE(log.Contains("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                 "referenced by the triangles array."));
        EXPECT_EQ(12u, m.mesh->GetVertexCount());
    }
    // Ten vertices cover indices 0 to 9, so the highest referenced index plus one is the smallest
    // count allowed.
    m.mesh->SetVertices(many.data(), 10);
    EXPECT_EQ(10u, m.mesh->GetVertexCount());
}

TEST(MeshVertices, GrowingFillsDefaultsAndOnlyCountChangesTouchBounds)
{
    MeshWithUser m;
    const std::vector<Vector3f> p = Positions(5);
    m.mesh->SetVertices(p.data(), 3);
    const Vector3f normals[3] = { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) };
    m.mesh->SetNormals(normals, 3);
    const PackedColor32 colors[3] = { PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8), PackedColor32(9, 9, 9, 9) };
    m.mesh->SetColors(colors, 3);
    // Growing from 3 to 5 keeps the channels of vertices 0 to 2. The new vertices 3 and 4 get a
    // zero normal and opaque white.
    m.mesh->SetVertices(p.data(), 5);
    for (UInt32 i = 3; i < 5; ++i)
    {
        const Vector3f n = m.mesh->GetNormalBegin()[i];
        EXPECT_EQ(0.0f, n.x + n.y + n.z);
        EXPECT_EQ(PackedColor32(255, 255, 255, 255), m.mesh->GetColorBegin()[i]);
    }
    // Vertex 1 still has its own normal (0, 1, 0) and colour, so growing carried the old data over
    // instead of refilling it.
    EXPECT_EQ(0.0f, m.mesh->GetNormalBegin()[1].x);
    EXPECT_EQ(1.0f, m.mesh->GetNormalBegin()[1].y);
    EXPECT_EQ(PackedColor32(5, 6, 7, 8), m.mesh->GetColorBegin()[1]);
    // Bounds of (0..4, i % 7, -i): centre (2, 2, -2), extent (2, 2, 2).
    EXPECT_EQ(2.0f, m.mesh->GetBounds().GetCenter().x);
    EXPECT_EQ(2.0f, m.mesh->GetBounds().GetExtent().z);

    ClearReceivedMessages();
    const std::vector<Vector3f> moved = Positions(5);
    // Setting 5 vertices on a mesh of 5 sends the modified message alone. The bounds message comes
    // only with the change from 5 to 4 further down.
    m.mesh->SetVertices(moved.data(), 5);
    EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
    EXPECT_EQ(0, CountReceived("OnDidModifyMeshBounds"));
    ClearReceivedMessages();
    m.mesh->SetVertices(moved.data(), 4);
    EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
    EXPECT_EQ(1, CountReceived("OnDidModifyMeshBounds"));
}

TEST(MeshChannels, WrongCountsAreRefusedWithTheChannelsName)
{
    MeshWithUser m;
    const std::vector<Vector3f> p = Positions(4);
    m.mesh->SetVertices(p.data(), 4);
    const Vector3f normals[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
    m.mesh->SetNormals(normals, 4);
    // The contents of these arrays do not matter, because a count of 3 on a mesh of 4 vertices is
    // refused.
    const Vector2f uvs[3];
    const Vector4f tangents[3];
    const PackedColor32 colors[3];
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // The calls are stored as functions so that each runs inside the loop, after the snapshot, the
    // message reset and the log capture are in place. UV set 0 is reported as "uv" and set 1 as
    // "uv2".
    const Case cases[] = {
        { "normals", [&] { m.mesh->SetNormals(normals, 3); } },
        { "uv", [&] { m.mesh->SetUv(0, uvs, 3); } },
        { "uv2", [&] { m.mesh->SetUv(1, uvs, 3); } },
        { "tangents", [&] { m.mesh->SetTangents(tangents, 3); } },
        { "colors", [&] { m.mesh->SetColors(colors, 3); } },
    };
    for (const Case& c : cases)
    {
        const std::vector<UInt8> before = Bytes(m.mesh->GetVertexData());
        ClearReceivedMessages();
        LogCapture log;
        c.call();
        const std::string expected = std::string("Mesh.") + c.name +
                                     " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
        EXPECT_TRUE(log.Contains(expected.c_str())) << c.name;
        EXPECT_EQ(before, Bytes(m.mesh->GetVertexData())) << c.name;
        // 0x03 is positions (0x01) plus normals (0x02): the refused normals did not remove the
        // existing ones, and no refused channel was added.
        EXPECT_EQ(0x03u, m.mesh->GetAvailableChannels()) << c.name;
        EXPECT_TRUE(ReceivedMeshMessages().empty()) << c.name;
    }
}

TEST(MeshChannels, NullRemovesAndStreamCompressionIgnores)
{
    MeshWithUser m;
    const std::vector<Vector3f> p = Positions(3);
    m.mesh->SetVertices(p.data(), 3);
    // The positions serve as normals here; only the presence of the channel is checked.
    m.mesh->SetNormals(p.data(), 3);
    const Vector2f uvs[3] = { Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6) };
    m.mesh->SetUv(1, uvs, 3);
    // 0x01 positions + 0x02 normals + 0x10 second UV set = 0x13.
    EXPECT_EQ(0x13u, m.mesh->GetAvailableChannels());
    EXPECT_EQ(3.0f, m.mesh->GetUvBegin(1)[1].x);
    ClearReceivedMessages();
    // A null pointer removes the channel although the count matches: 0x13 loses 0x02 and becomes
    // 0x11. The UV values have to survive the new layout.
    m.mesh->SetNormals(nullptr, 3);
    EXPECT_EQ(0x11u, m.mesh->GetAvailableChannels());
    EXPECT_EQ(1, CountReceived("OnDidModifyMesh"));
    EXPECT_EQ(6.0f, m.mesh->GetUvBegin(1)[2].y);
    // A count of 0 removes the channel too, even with a valid pointer, and is not treated as a
    // wrong count.
    m.mesh->SetUv(1, uvs, 0);
    EXPECT_EQ(0x01u, m.mesh->GetAvailableChannels());

    // With stream compression set, the normals are dropped silently. The count of 2 would
    // otherwise be logged as out of bounds, so the empty log shows that the compression check
    // comes before the count check.
    m.mesh->SetStreamCompression(1);
    ClearReceivedMessages();
    LogCapture log;
    m.mesh->SetNormals(p.data(), 3);
    m.mesh->SetNormals(p.data(), 2);
    EXPECT_EQ(0x01u, m.mesh->GetAvailableChannels());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(ReceivedMeshMessages().empty());
}

TEST(MeshChannels, ColoursFollowTheDevicesByteOrder)
{
    // Components are clamped to 0..1 and rounded to 8 bits: 1.2 becomes 255, -0.1 becomes 0, and
    // 0.5 * 255 = 127.5 becomes 128.
    const ColorRGBAf floats[2] = { ColorRGBAf(1.2f, 0.5f, -0.1f, 1.0f), ColorRGBAf(0, 0, 0, 0) };
    for (bool swizzle : { false, true })
    {
        // In place before the colours are set, because the flag decides the byte order in which
        // SetColors stores them.
        ScopedSwizzle scope(swizzle);
        MeshWithUser m;
        const std::vector<Vector3f> p = Positions(2);
        m.mesh->SetVertices(p.data(), 2);
        m.mesh->SetColors(floats, 2);
        EXPECT_EQ(swizzle, m.mesh->GetColorsSwapped());
        const PackedColor32 stored = m.mesh->GetColorBegin()[0];
        // Swizzling swaps red and blue in storage: (255, 128, 0, 255) is held as (0, 128, 255,
        // 255). Both GetColors overloads undo this, so callers see the same colour either way.
        EXPECT_EQ(swizzle ? PackedColor32(0, 128, 255, 255) : PackedColor32(255, 128, 0, 255), stored);
        PackedColor32 out[2];
        m.mesh->GetColors(out);
        EXPECT_EQ(PackedColor32(255, 128, 0, 255), out[0]);
        ColorRGBAf outFloat[2];
        m.mesh->GetColors(outFloat);
        EXPECT_EQ(1.0f, outFloat[0].r);
        // The float read back is 128 / 255, about 0.502 and not the 0.5 that was set, since
        // colours are stored with 8 bits per component.
        EXPECT_EQ(128.0f / 255.0f, outFloat[0].g);
        EXPECT_EQ(0.0f, outFloat[0].b);
    }
}

TEST(MeshChannels, FormatVerticesSwapsStoredColoursOnce)
{
    MeshWithUser m;
    const std::vector<Vector3f> p = Positions(1);
    m.mesh->SetVertices(p.data(), 1);
    const PackedColor32 c(10, 20, 30, 40);
    m.mesh->SetColors(&c, 1);
    // Begins after the colour was stored, so the mesh holds it in the old order when the device
    // starts to ask for the swapped one.
    ScopedSwizzle scope(true);
    m.mesh->FormatVertices();
    // The second call must find the colours already swapped. Swapping again would bring back (10,
    // 20, 30, 40).
    m.mesh->FormatVertices();
    EXPECT_EQ(PackedColor32(30, 20, 10, 40), m.mesh->GetColorBegin()[0]);
    PackedColor32 out;
    m.mesh->GetColors(&out);
    EXPECT_EQ(c, out);
}

TEST(MeshChannels, EditsWaitOnThePendingFence)
{
    RecordingGfxDevice device;
    // Device and scope are declared before the mesh. Locals are destroyed in reverse order, so the
    // mesh goes while the recording device is still in place.
    ScopedGfxDevice scope(&device);
    MeshWithUser m;
    const std::vector<Vector3f> p = Positions(3);
    m.mesh->SetVertices(p.data(), 3);
    EXPECT_TRUE(device.CallsNamed("WaitOnCPUFence").empty());
    m.mesh->SetCpuFence(7);
    m.mesh->SetNormals(p.data(), 3);
    // The first SetNormals waits on fence 7 and uses it up, so this second one records no further
    // wait.
    m.mesh->SetNormals(p.data(), 3);
    EXPECT_EQ(std::vector<std::string>{ "WaitOnCPUFence(7)" }, device.CallsNamed("WaitOnCPUFence"));
    m.mesh->SetCpuFence(8);
    m.mesh->Clear(true);
    m.mesh->SetCpuFence(9);
    const UInt32 none = 0;
    // Edits that bring no data, such as zero indices here and null bone weights below, still wait
    // for the pending fence.
    m.mesh->SetIndices(&none, 0, 0, kTopologyTriangles);
    m.mesh->SetCpuFence(10);
    m.mesh->SetBoneWeights(nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{ "WaitOnCPUFence(7)", "WaitOnCPUFence(8)", "WaitOnCPUFence(9)", "WaitOnCPUFence(10)" }),
              device.CallsNamed("WaitOnCPUFence"));
}

TEST(MeshChannels, CompressedTablesOnlyWhenTheDeviceAcceptsThem)
{
    MeshWithUser m;
    // Put back by hand at the end. Only EXPECT checks lie between; an ASSERT would return early
    // and leave the global changed for later tests.
    const bool old = gGraphicsCaps.acceptsCompressedVertexChannels;
    // Format and dimension of the normal channel by row: row 0 is the uncompressed layout, rows 1
    // and 2 belong to compression selectors 1 and 2.
    const UInt8 expectedNormal[3][2] = { { kVertexFormatFloat, 3 }, { kVertexFormatHalf, 4 }, { kVertexFormatByte, 4 } };
    for (bool accepts : { false, true })
    {
        gGraphicsCaps.acceptsCompressedVertexChannels = accepts;
        for (UInt8 selector = 0; selector < 4; ++selector)
        {
            m.mesh->SetStreamCompression(selector);
            const VertexChannelsLayout layout = m.mesh->GetChannelsLayout();
            // Selectors 0 and 3 use the uncompressed row, as does any selector when the device
            // does not accept compressed channels. With acceptance, selector 2 gives row 2, a
            // normal of four bytes.
            const int row = accepts && (selector == 1 || selector == 2) ? selector : 0;
            EXPECT_EQ(expectedNormal[row][0], layout.channels[kShaderChannelNormal].format) << accepts << int(selector);
            EXPECT_EQ(expectedNormal[row][1], layout.channels[kShaderChannelNormal].dimension) << accepts << int(selector);
            // Positions stay float in all rows, while the second UV set is half in both compressed
            // ones.
            EXPECT_EQ(kVertexFormatFloat, layout.channels[kShaderChannelVertex].format);
            EXPECT_EQ(row == 0 ? kVertexFormatFloat : kVertexFormatHalf, layout.channels[kShaderChannelTexCoord1].format);
        }
    }
    gGraphicsCaps.acceptsCompressedVertexChannels = old;
}
