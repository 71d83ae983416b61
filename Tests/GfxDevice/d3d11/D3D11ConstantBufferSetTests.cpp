// The Direct3D 11 constant-buffer set over the recording layer: uploads only of changed copies,
// binds only of changed slots, buffers keyed by name and size, stages that let go, and writes
// from shader data that do not fit.
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/d3d11/D3D11ConstantBufferSet.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
enum { kVertex = 1, kPixel = 2, kGeometry = 3 };

// A context without a device object, and a set of its own (cleared before the context ends).
struct ConstantBufferFixture
{
    D3D11TestEnvironment env;
    D3D11ConstantBufferSet set;
    bool ready = InitializeD3D11();
    ~ConstantBufferFixture()
    {
        set.Clear();
        ShutdownD3D11();
        CleanupD3D11();
    }
    int Uploads() const { return env.layer.CountCalls("UpdateSubresource"); }
};
}  // namespace

TEST(D3D11ConstantBuffers, UnchangedWritesNeitherUploadNorRebind)
{
    ConstantBufferFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11ConstantBufferSet& set = fixture.set;
    set.AddBuffer(7, 64);
    set.AddBuffer(7, 64);  // the same pair again: nothing new
    ASSERT_EQ(1, set.GetBufferCount());
    EXPECT_EQ("ConstantBuffer-7-64", set.GetBuffer(0).buffer->GetDebugName());
    const int index = set.FindAndBind(7, kVertex, 3, 64);
    ASSERT_EQ(0, index);
    const float value = 2.5f;
    set.SetByIndex(index, 8, &value, 4);
    EXPECT_EQ(1, set.UpdateAndBind());
    EXPECT_EQ(1, fixture.Uploads());
    const D3D11Call upload = fixture.env.layer.CallsNamed("UpdateSubresource")[0];
    EXPECT_EQ(64, upload.args[4]);  // row pitch: the size
    EXPECT_EQ(1, upload.args[5]);
    EXPECT_EQ(set.GetBuffer(0).buffer, GetD3D11Context()->ConstantBuffer(0, 3));
    float stored;
    std::memcpy(&stored, set.GetBuffer(0).buffer->Bytes(0)->data() + 8, 4);
    EXPECT_EQ(2.5f, stored);
    // The same four bytes again, and a 16-byte write of what is there: clean, nothing reaches the API.
    set.SetByIndex(index, 8, &value, 4);
    float zeros[4] = {0, 0, 0, 0};
    set.SetByName(7, 16, zeros, 16);
    fixture.env.layer.calls.clear();
    set.UpdateAndBind();
    EXPECT_EQ("", fixture.env.layer.CallNames());
    EXPECT_FALSE(set.GetBuffer(0).dirty);
}

TEST(D3D11ConstantBuffers, NameAndSizeTogetherKeyABuffer)
{
    ConstantBufferFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11ConstantBufferSet& set = fixture.set;
    set.AddBuffer(5, 16);
    set.AddBuffer(5, 32);
    // A key of name | size << 16 would give these the same word as (5, 16) and lose 65,536.
    set.AddBuffer(0x100005, 16);
    set.AddBuffer(5, 65536);
    ASSERT_EQ(4, set.GetBufferCount());
    EXPECT_EQ(0, set.FindAndBind(5, kPixel, -1, 16));
    EXPECT_EQ(1, set.FindAndBind(5, kPixel, -1, 32));
    EXPECT_EQ(2, set.FindAndBind(0x100005, kPixel, -1, 16));
    EXPECT_EQ(3, set.FindAndBind(5, kPixel, -1, 65536));
    EXPECT_EQ(-1, set.FindAndBind(5, kPixel, 0, 48));
    // A slot below 0 finds without binding.
    EXPECT_EQ(0u, set.GetBuffer(0).stageMask);
    // By name the first buffer of that name takes the write, whatever its size.
    const UInt32 word = 0x01020304;
    set.SetByName(5, 12, &word, 4);
    EXPECT_EQ(0, std::memcmp(set.GetBuffer(0).data + 12, &word, 4));
    EXPECT_EQ(0, std::memcmp(set.GetBuffer(1).data + 12, "\0\0\0\0", 4));
    EXPECT_EQ("ConstantBuffer-5-65536", set.GetBuffer(3).buffer->GetDebugName());
}

TEST(D3D11ConstantBuffers, UnusedBuffersStayDirtyAndAResetStageKeepsItsLastBinding)
{
    ConstantBufferFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11ConstantBufferSet& set = fixture.set;
    set.AddBuffer(1, 32);
    set.AddBuffer(2, 32);
    const int shared = set.FindAndBind(1, kVertex, 0, 32);
    set.FindAndBind(1, kPixel, 1, 32);
    set.UpdateAndBind();
    EXPECT_EQ(1, fixture.Uploads());
    // Buffer 2 has no stage: neither uploaded nor bound, and still dirty.
    EXPECT_TRUE(set.GetBuffer(1).dirty);
    EXPECT_EQ(0u, set.GetBuffer(1).stageMask);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("VSSetConstantBuffers"));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("PSSetConstantBuffers"));

    // The pixel stage lets go and binds nothing new: nothing is rebound there, and the API
    // keeps the buffer it had.
    set.ResetStage(kPixel);
    const float value = 1.0f;
    set.SetByIndex(shared, 0, &value, 4);
    fixture.env.layer.calls.clear();
    set.UpdateAndBind();
    EXPECT_EQ("UpdateSubresource", fixture.env.layer.CallNames());
    EXPECT_EQ(set.GetBuffer(0).buffer, GetD3D11Context()->ConstantBuffer(1, 1));
    // A stage that takes the unused buffer uploads it then.
    set.FindAndBind(2, kGeometry, 4, 32);
    fixture.env.layer.calls.clear();
    set.UpdateAndBind();
    EXPECT_EQ("UpdateSubresource GSSetConstantBuffers", fixture.env.layer.CallNames());
    EXPECT_FALSE(set.GetBuffer(1).dirty);
}

TEST(D3D11ConstantBuffers, WritesOutsideABufferAreRefusedAndReportedOnce)
{
    ConstantBufferFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11ConstantBufferSet& set = fixture.set;
    set.AddBuffer(9, 32);
    set.UpdateAndBind();
    set.FindAndBind(9, kVertex, 0, 32);
    set.UpdateAndBind();
    ASSERT_FALSE(set.GetBuffer(0).dirty);
    const UInt8 bytes[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    LogCapture log;
    const struct
    {
        int offset, size;
    } kBad[] = {{24, 16}, {32, 4}, {-4, 4}, {0, 64}, {0x7FFFFFF0, 32}, {4, -1}};
    for (const auto& write : kBad)
    {
        set.SetByIndex(0, write.offset, bytes, write.size);
        set.SetByName(9, write.offset, bytes, write.size);
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(0, set.GetBuffer(0).data[i]) << i;
    EXPECT_FALSE(set.GetBuffer(0).dirty);
    int errors = 0;
    for (const CapturedLine& line : log.Lines())
        errors += line.text.find("is outside it") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, errors) << log.Text();
    // The last bytes that fit are still written; bad indices are ignored.
    set.SetByIndex(0, 16, bytes, 16);
    EXPECT_EQ(16, set.GetBuffer(0).data[31]);
    set.SetByIndex(5, 0, bytes, 4);
    set.SetByIndex(-1, 0, bytes, 4);
}
