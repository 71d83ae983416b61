// The Direct3D 11 recording layer's resources: bytes behind the map kinds, updates within a box,
// whole and partial copies, the multisample resolve, and the misuse it records.
#include <cstring>
#include <gtest/gtest.h>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"

namespace
{
// A device and context from the layer itself, released at the end.
struct LayerDevice
{
    // Members are initialised in this order, and the order matters: the environment has to exist
    // before InitializeD3D11 runs in the next initialiser, and the device and context can be
    // fetched only after that.
    D3D11TestEnvironment env;
    bool ready = InitializeD3D11();
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    ~LayerDevice()
    {
        ShutdownD3D11();
        CleanupD3D11();
    }
    // Makes a buffer without initial data. A failure is reported but doesn't stop the test, and
    // the pointer is then returned as the call left it. The caller owns the one reference and has
    // to release it before the fixture goes.
    ID3D11Buffer* Buffer(UINT bytes, D3D11_USAGE usage, UINT cpu, UINT bind = D3D11_BIND_VERTEX_BUFFER)
    {
        D3D11_BUFFER_DESC desc = {bytes, usage, bind, cpu, 0, 0};
        ID3D11Buffer* buffer = nullptr;
        EXPECT_EQ(S_OK, device->CreateBuffer(&desc, nullptr, &buffer));
        return buffer;
    }
    // Makes a single RGBA8 texture without initial data, owned by the caller. A level count of 0
    // asks for the full mip chain down to 1x1.
    ID3D11Texture2D* Texture(UINT width, UINT height, UINT samples, D3D11_USAGE usage, UINT cpu, UINT levels = 1)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = levels;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {samples, 0};
        desc.Usage = usage;
        // Direct3D 11 doesn't let a staging resource be bound to the pipeline, so it must carry no
        // bind flags.
        desc.BindFlags = usage == D3D11_USAGE_STAGING ? 0u : UINT(D3D11_BIND_SHADER_RESOURCE);
        desc.CPUAccessFlags = cpu;
        ID3D11Texture2D* texture = nullptr;
        EXPECT_EQ(S_OK, device->CreateTexture2D(&desc, nullptr, &texture));
        return texture;
    }
};
}  // namespace

TEST(D3D11Layer, MapKindsFollowUsageAndAccess)
{
    LayerDevice fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11DeviceContext* context = fixture.context;
    ID3D11Buffer* dynamic = fixture.Buffer(16, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_EQ(S_OK, context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
    // Discarded bytes are undefined until written; mapping twice is refused.
    EXPECT_EQ(kD3D11UndefinedByte, static_cast<uint8_t*>(mapped.pData)[5]);
    // Fills all sixteen bytes with a known value for the no-overwrite map below to find again.
    std::memset(mapped.pData, 7, 16);
    EXPECT_EQ(E_INVALIDARG, context->Map(dynamic, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped));
    context->Unmap(dynamic, 0);
    // No-overwrite keeps what is there.
    ASSERT_EQ(S_OK, context->Map(dynamic, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped));
    EXPECT_EQ(7, static_cast<uint8_t*>(mapped.pData)[15]);
    context->Unmap(dynamic, 0);
    // The buffer was made with write access only, so a read map is refused even though nothing is
    // mapped now.
    EXPECT_EQ(E_INVALIDARG, context->Map(dynamic, 0, D3D11_MAP_READ, 0, &mapped));

    // A default-usage buffer without CPU access can't be mapped, not even to discard its contents.
    ID3D11Buffer* plain = fixture.Buffer(16, D3D11_USAGE_DEFAULT, 0);
    EXPECT_EQ(E_INVALIDARG, context->Map(plain, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
    ID3D11Texture2D* staging = fixture.Texture(4, 4, 1, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ);
    // Access decides for staging too: this texture was given read access only, so the write map
    // fails and the read map succeeds.
    EXPECT_EQ(E_INVALIDARG, context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped));
    ASSERT_EQ(S_OK, context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
    // Four pixels of four bytes, with no padding at the end of a row.
    EXPECT_EQ(16u, mapped.RowPitch);
    // Writing under a read map is misuse the layer records.
    static_cast<uint8_t*>(mapped.pData)[0] = 1;
    // A store through a pointer makes no call, so the layer can't notice the write before this
    // unmap.
    context->Unmap(staging, 0);
    // Nothing is mapped any more, so this call is the second misuse expected below.
    context->Unmap(staging, 0);
    ASSERT_EQ(2u, fixture.env.layer.errors.size());
    EXPECT_EQ("bytes written under a READ map", fixture.env.layer.errors[0]);
    fixture.env.layer.errors.clear();
    dynamic->Release();
    plain->Release();
    staging->Release();
}

TEST(D3D11Layer, UpdatesCopiesAndTheResolveMoveTheRightBytes)
{
    LayerDevice fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11DeviceContext* context = fixture.context;
    ID3D11Texture2D* texture = fixture.Texture(4, 4, 1, D3D11_USAGE_DEFAULT, 0, 0);
    EXPECT_EQ(3u, texture->SubresourceCount());  // 4x4, 2x2, 1x1
    // Two rows of two pixels into the box (1, 2)-(3, 4) of level 0.
    const uint32_t pixels[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    // A box lists left, top, front, right, bottom, back, and its far edges are exclusive: this one
    // is 3 - 1 = 2 wide, 4 - 2 = 2 high and one slice deep.
    const D3D11_BOX box = {1, 2, 0, 3, 4, 1};
    // The pitch of 8 describes the source array, two four-byte pixels to a row, and not the
    // texture, whose rows are 16 bytes.
    context->UpdateSubresource(texture, 0, &box, pixels, 8, 0);
    // A reference to the layer's own storage, not a copy: it shows later writes and is valid only
    // while the texture lives.
    const std::vector<uint8_t>& level0 = *texture->Bytes(0);
    uint32_t read;
    // Row 2, column 1 is byte 2 * 16 + 4 = 36, where the first source pixel belongs.
    std::memcpy(&read, &level0[2 * 16 + 1 * 4], 4);
    EXPECT_EQ(0x11111111u, read);
    // Row 3, column 2 is byte 56, the box's last pixel. A wrong source pitch would put another
    // value here.
    std::memcpy(&read, &level0[3 * 16 + 2 * 4], 4);
    EXPECT_EQ(0x44444444u, read);
    // Column 3 lies just outside the exclusive right edge; an edge taken as inclusive would have
    // overwritten it.
    std::memcpy(&read, &level0[3 * 16 + 3 * 4], 4);
    EXPECT_EQ(0u, read);
    // The right edge of 5 is past the width of 4. An update returns no result code, so the
    // recorded error is the only sign of the refusal.
    const D3D11_BOX outside = {3, 3, 0, 5, 4, 1};
    context->UpdateSubresource(texture, 0, &outside, pixels, 8, 0);
    ASSERT_EQ(1u, fixture.env.layer.errors.size());
    fixture.env.layer.errors.clear();

    // The same size, format and level count as the source, which a whole-resource copy needs.
    ID3D11Texture2D* copy = fixture.Texture(4, 4, 1, D3D11_USAGE_DEFAULT, 0, 0);
    context->CopyResource(copy, texture);
    EXPECT_EQ(level0, *copy->Bytes(0));
    // A 2x1 region from (1, 3) to (0, 0) of another texture.
    ID3D11Texture2D* target = fixture.Texture(2, 2, 1, D3D11_USAGE_DEFAULT, 0);
    const D3D11_BOX region = {1, 3, 0, 3, 4, 1};
    context->CopySubresourceRegion(target, 0, 0, 0, 0, texture, 0, &region);
    // Row 3 of the source holds 0x33333333 at column 1 and 0x44444444 at column 2, so the second
    // lands at column 1 of the target, byte 4.
    std::memcpy(&read, &(*target->Bytes(0))[4], 4);
    EXPECT_EQ(0x44444444u, read);
    context->CopyResource(target, texture);  // sizes differ
    ASSERT_EQ(1u, fixture.env.layer.errors.size());
    fixture.env.layer.errors.clear();

    // Four samples per pixel average to one, rounded to nearest.
    ID3D11Texture2D* multisampled = fixture.Texture(2, 2, 4, D3D11_USAGE_DEFAULT, 0);
    std::vector<uint8_t>& samples = *multisampled->Bytes(0);
    // Four pixels of four samples of four bytes are 64 bytes. The samples of one pixel lie next to
    // each other, so the first 16 bytes are all of pixel 0.
    ASSERT_EQ(2u * 2 * 4 * 4, samples.size());
    const uint8_t pixel0[4][4] = {{0, 10, 255, 1}, {0, 20, 255, 2}, {255, 30, 255, 2}, {255, 41, 255, 2}};
    std::memcpy(samples.data(), pixel0, sizeof(pixel0));
    context->ResolveSubresource(target, 0, multisampled, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t>& resolved = *target->Bytes(0);
    // Red is 510 / 4 = 127.5, rounded up to 128; green is 101 / 4 = 25.25, giving 25; alpha is 7 /
    // 4 = 1.75, giving 2. Plain truncation would give 127 for red and 1 for alpha.
    EXPECT_EQ((std::vector<uint8_t>{128, 25, 255, 2}), std::vector<uint8_t>(resolved.begin(), resolved.begin() + 4));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
    // Released last because level0, samples and resolved all refer to bytes inside these textures.
    for (ID3D11Texture2D* made : {texture, copy, target, multisampled})
        made->Release();
}

TEST(D3D11Layer, DrawsRecordWhatTheyFetchAndAFetchPastABufferIsMisuse)
{
    LayerDevice fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11DeviceContext* context = fixture.context;
    // Four 8-byte vertices whose bytes are their numbers; indices 3, 1 and 0 at index offset 2.
    const uint8_t vertexBytes[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                     2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    // The two nines sit before the start offset and name no vertex of the four, so a draw that
    // ignored the offset would be noticed.
    const uint16_t indexValues[5] = {9, 9, 3, 1, 0};
    // Immutable buffers can't be written later, so both get their contents at creation: 4 * 8 = 32
    // bytes of vertices and 5 * 2 = 10 bytes of indices.
    D3D11_BUFFER_DESC vertexDesc = {32, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_BUFFER_DESC indexDesc = {10, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA vertexData = {vertexBytes, 0, 0}, indexData = {indexValues, 0, 0};
    ID3D11Buffer* vertices = nullptr;
    ID3D11Buffer* indices = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateBuffer(&vertexDesc, &vertexData, &vertices));
    ASSERT_EQ(S_OK, fixture.device->CreateBuffer(&indexDesc, &indexData, &indices));
    const UINT stride = 8, offset = 0;
    // Slot 0 stays empty on purpose of the check below: the record has to carry the real slot
    // number, 1, and not the stream's place in the list.
    context->IASetVertexBuffers(1, 1, &vertices, &stride, &offset);
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The arguments are the index count, the first index and the base vertex, so this reads
    // indices 2, 3 and 4.
    context->DrawIndexed(3, 2, 0);
    ASSERT_EQ(1u, fixture.env.layer.draws.size());
    const D3D11DrawRecord& draw = fixture.env.layer.draws[0];
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 0}), draw.indices);
    ASSERT_EQ(1u, draw.streams.size());
    EXPECT_EQ(1u, draw.streams[0].slot);
    // Stream bytes follow the order of fetching. The first index is 3, so the first eight bytes
    // are those of vertex 3, at 24 to 31 in the buffer.
    EXPECT_EQ(std::vector<uint8_t>(vertexBytes + 24, vertexBytes + 32),
              std::vector<uint8_t>(draw.streams[0].bytes.begin(), draw.streams[0].bytes.begin() + 8));
    // A base vertex of 1 reaches vertex 4 of four; reading past the index buffer is misuse too.
    context->DrawIndexed(3, 2, 1);
    // Two indices from position 4 are 4 and 5, while the buffer ends at 4.
    context->DrawIndexed(2, 4, 0);
    // Two vertices from number 3 are 3 and 4, and the last one there is 3.
    context->Draw(2, 3);
    // Each of the three draws adds one error, in the order they were issued.
    ASSERT_EQ(3u, fixture.env.layer.errors.size());
    EXPECT_EQ("DrawIndexed fetches vertex 4 past the vertex buffer at slot 1", fixture.env.layer.errors[0]);
    EXPECT_EQ("DrawIndexed reads index 5 past the index buffer", fixture.env.layer.errors[1]);
    EXPECT_EQ("Draw fetches vertex 4 past the vertex buffer at slot 1", fixture.env.layer.errors[2]);
    fixture.env.layer.errors.clear();

    // Clears write the view's bytes: 8-bit colour and a 24-bit depth with the stencil above it.
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 2;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* color = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&desc, nullptr, &color));
    // The description is reused: only the format and the binding change, and the size stays 2x2
    // with one level.
    desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depth = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&desc, nullptr, &depth));
    ID3D11RenderTargetView* colorView = nullptr;
    ID3D11DepthStencilView* depthView = nullptr;
    const D3D11_RENDER_TARGET_VIEW_DESC colorDesc = {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE2D, 0, 0, 0};
    const D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc = {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, 0};
    ASSERT_EQ(S_OK, fixture.device->CreateRenderTargetView(color, &colorDesc, &colorView));
    ASSERT_EQ(S_OK, fixture.device->CreateDepthStencilView(depth, &depthDesc, &depthView));
    const float rgba[4] = {0.0f, 0.2f, 1.0f, 2.0f};
    context->ClearRenderTargetView(colorView, rgba);
    // Channels are clamped to 0..1 and scaled by 255: 0.2 gives 51, and 2.0 gives 255 like 1.0.
    // Bytes 12 to 15 are the last of the four pixels, so the clear has to reach the end of the
    // surface.
    EXPECT_EQ((std::vector<uint8_t>{0, 51, 255, 255}),
              std::vector<uint8_t>(color->Bytes(0)->begin() + 12, color->Bytes(0)->begin() + 16));
    // The flags choose the part to clear. The depth value passed here and the stencil value passed
    // next have to be ignored, or the second clear would wipe out the 7.
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_STENCIL, 0.0f, 7);
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 0.5f, 0);
    uint32_t word = 0;
    std::memcpy(&word, depth->Bytes(0)->data() + 4, 4);
    // Half of the 24-bit range rounds to 0x800000, and the stencil value 7 sits in the top byte.
    // The word read is the second pixel's.
    EXPECT_EQ(0x07800000u, word);
    colorView->Release();
    depthView->Release();
    color->Release();
    depth->Release();
    vertices->Release();
    indices->Release();
}

// Views take formats of their resource's family only (any member of a typeless one, the twin of
// a typed one); block formats copy in whole blocks; random-write views sit past the targets.
TEST(D3D11Layer, ViewsKeepToTheFamilyBlocksCopyWholeAndRandomWritesFollowTheTargets)
{
    LayerDevice fixture;
    ASSERT_TRUE(fixture.ready);
    // Each row pairs a resource format with a view format and the expected result. The sixth shows
    // that a typeless format is refused for a view even when it is the resource's own, since a
    // view has to say how the bits are read.
    const struct
    {
        DXGI_FORMAT resource, view;
        HRESULT expected;
    } kViews[] = {
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM, S_OK},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, S_OK},
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, S_OK},
        {DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, S_OK},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R16G16B16A16_FLOAT, E_INVALIDARG},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_TYPELESS, E_INVALIDARG},
        {DXGI_FORMAT_R8G8B8A8_UNORM, 30, E_INVALIDARG},
        {DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R8_UNORM, E_INVALIDARG},
    };
    for (const auto& c : kViews)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = 4;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = c.resource;
        desc.SampleDesc = {1, 0};
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture2D* texture = nullptr;
        ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&desc, nullptr, &texture));
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {c.view, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 1};
        ID3D11ShaderResourceView* view = nullptr;
        EXPECT_EQ(c.expected, fixture.device->CreateShaderResourceView(texture, &viewDesc, &view))
            << c.resource << " as " << c.view;
        // Refused pairs leave the pointer null, so there is a view to release only in the accepted
        // rows.
        if (view != nullptr)
            view->Release();
        texture->Release();
    }

    // BC1: a 2 x 2 level is one block; a box ending inside a block of a larger level is refused.
    D3D11_TEXTURE2D_DESC blockDesc = {};
    // BC1 stores each 4x4 block in 8 bytes, so the 8x8 level has four blocks or 32 bytes, and the
    // 4x4 and 2x2 levels have one block of 8 bytes each.
    blockDesc.Width = blockDesc.Height = 8;
    blockDesc.MipLevels = 3;
    blockDesc.ArraySize = 1;
    blockDesc.Format = DXGI_FORMAT_BC1_UNORM;
    blockDesc.SampleDesc = {1, 0};
    blockDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* source = nullptr;
    ID3D11Texture2D* destination = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&blockDesc, nullptr, &source));
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&blockDesc, nullptr, &destination));
    // Gives each byte a value that tells its level and position: level 0 holds 0 to 31, level 1
    // holds 64 to 71 and level 2 holds 128 to 135.
    for (UINT sub = 0; sub < 3; ++sub)
        for (size_t i = 0; i < source->Bytes(sub)->size(); ++i)
            (*source->Bytes(sub))[i] = uint8_t(sub * 64 + i);
    // A null box takes the entire source level. At 2x2 it is smaller than a block but still
    // occupies a full one.
    fixture.context->CopySubresourceRegion(destination, 2, 0, 0, 0, source, 2, nullptr);
    EXPECT_EQ(*source->Bytes(2), *destination->Bytes(2));
    // The block at (4, 4) is the fourth of level 0, bytes 24 to 31, and it fills the single block
    // of level 1.
    const D3D11_BOX lastBlock = {4, 4, 0, 8, 8, 1};
    fixture.context->CopySubresourceRegion(destination, 1, 0, 0, 0, source, 0, &lastBlock);
    EXPECT_EQ(std::vector<uint8_t>(source->Bytes(0)->begin() + 24, source->Bytes(0)->end()), *destination->Bytes(1));
    // The right edge of 2 cuts through a block of a level that is 8 wide. That width is fine only
    // where the level itself ends there.
    const D3D11_BOX partBlock = {0, 0, 0, 2, 4, 1};
    fixture.context->CopySubresourceRegion(destination, 0, 0, 0, 0, source, 0, &partBlock);
    ASSERT_EQ(1u, fixture.env.layer.errors.size());
    fixture.env.layer.errors.clear();
    // A box past the source level, or one that would land past the destination level, is refused
    // and copies nothing.
    const std::vector<uint8_t> untouched = *destination->Bytes(0);
    // All edges are multiples of four, so the box breaks no block rule and fails only because 12
    // is past the width of 8.
    const D3D11_BOX pastSource = {0, 0, 0, 12, 8, 1};
    fixture.context->CopySubresourceRegion(destination, 0, 0, 0, 0, source, 0, &pastSource);
    const D3D11_BOX wholeLevel = {0, 0, 0, 8, 8, 1};
    // The box fits the source, but placed at x = 4 it would end at 4 + 8 = 12 in a destination 8
    // wide.
    fixture.context->CopySubresourceRegion(destination, 0, 4, 0, 0, source, 0, &wholeLevel);
    EXPECT_EQ(2u, fixture.env.layer.errors.size());
    EXPECT_EQ(untouched, *destination->Bytes(0));
    fixture.env.layer.errors.clear();
    source->Release();
    destination->Release();

    // Random-write views: unordered-access binding needed; their slots start at the target count.
    D3D11_TEXTURE2D_DESC targetDesc = {};
    targetDesc.Width = targetDesc.Height = 2;
    targetDesc.MipLevels = targetDesc.ArraySize = 1;
    targetDesc.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
    targetDesc.SampleDesc = {1, 0};
    // Both bindings are set so that one texture can back a target view and a random-write view;
    // being typeless, it leaves the format to each view.
    targetDesc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS;
    ID3D11Texture2D* target = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&targetDesc, nullptr, &target));
    D3D11_UNORDERED_ACCESS_VIEW_DESC uavDesc = {};
    uavDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    uavDesc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    ID3D11UnorderedAccessView* uav = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateUnorderedAccessView(target, &uavDesc, &uav));
    D3D11_RENDER_TARGET_VIEW_DESC rtvDesc = {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE2D, 0, 0, 0};
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateRenderTargetView(target, &rtvDesc, &rtv));
    const UINT counts[1] = {0};
    // Targets and random-write views share one row of slots. The single target takes slot 0, so a
    // view starting at 0 collides with it.
    fixture.context->OMSetRenderTargetsAndUnorderedAccessViews(1, &rtv, nullptr, 0, 1, &uav, counts);
    ASSERT_EQ(1u, fixture.env.layer.errors.size()) << "slot 0 is a target's";
    fixture.env.layer.errors.clear();
    // Starting at slot 1, just past the target, is accepted.
    fixture.context->OMSetRenderTargetsAndUnorderedAccessViews(1, &rtv, nullptr, 1, 1, &uav, counts);
    EXPECT_EQ(rtv, fixture.context->RenderTarget(0));
    // The index is the shared slot number, so the first random-write view is found at 1 and not at
    // 0.
    EXPECT_EQ(uav, fixture.context->RandomWriteView(1));
    // Targets alone drop the random-write views.
    fixture.context->OMSetRenderTargets(1, &rtv, nullptr);
    EXPECT_EQ(nullptr, fixture.context->RandomWriteView(1));
    // The same description without the unordered-access flag. The view description already worked
    // above, so the refusal comes from the missing binding.
    targetDesc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* plain = nullptr;
    ASSERT_EQ(S_OK, fixture.device->CreateTexture2D(&targetDesc, nullptr, &plain));
    ID3D11UnorderedAccessView* refused = nullptr;
    EXPECT_EQ(E_INVALIDARG, fixture.device->CreateUnorderedAccessView(plain, &uavDesc, &refused));
    // Makes the context let go of the target view before the test gives up its own references.
    fixture.context->ClearState();
    plain->Release();
    rtv->Release();
    uav->Release();
    target->Release();
    // The refused view was reported through its result code alone and added no error.
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Every call that makes an object records the object's address as its last argument, so that a
// log tells a new object from a released one whose address it reuses; a refused call makes none.
TEST(D3D11Layer, EveryMadeObjectIsRecordedLastInItsCall)
{
    LayerDevice fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11Device* device = fixture.device;
    D3D11Layer& layer = fixture.env.layer;
    // Keeps every object alive until the end, so no address can be reused while the calls are
    // being compared.
    std::vector<ID3D11DeviceChild*> made;
    // Looks at the newest recorded call, so it has to run directly after the creation it checks.
    // The object is stored before the other checks, because a failed assertion leaves only this
    // lambda and the object must still be released.
    auto expectMadeLast = [&layer, &made](const char* name, ID3D11DeviceChild* object) {
        ASSERT_NE(nullptr, object) << name;
        made.push_back(object);
        const D3D11Call& call = layer.calls.back();
        EXPECT_EQ(name, call.name);
        EXPECT_TRUE(call.made) << name;
        ASSERT_FALSE(call.args.empty()) << name;
        EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(object)), call.args.back()) << name;
    };

    ID3D11Buffer* buffer = fixture.Buffer(64, D3D11_USAGE_DEFAULT, 0);
    expectMadeLast("CreateBuffer", buffer);
    ID3D11Texture2D* texture = fixture.Texture(4, 4, 1, D3D11_USAGE_DEFAULT, 0);
    expectMadeLast("CreateTexture2D", texture);

    D3D11_TEXTURE3D_DESC volumeDesc = {4, 4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture3D* volume = nullptr;
    EXPECT_EQ(S_OK, device->CreateTexture3D(&volumeDesc, nullptr, &volume));
    expectMadeLast("CreateTexture3D", volume);

    ID3D11ShaderResourceView* view = nullptr;
    // With a null description the view takes its format and range from the texture.
    EXPECT_EQ(S_OK, device->CreateShaderResourceView(texture, nullptr, &view));
    expectMadeLast("CreateShaderResourceView", view);

    D3D11_BLEND_DESC blendDesc = {};
    ID3D11BlendState* blend = nullptr;
    EXPECT_EQ(S_OK, device->CreateBlendState(&blendDesc, &blend));
    expectMadeLast("CreateBlendState", blend);
    D3D11_DEPTH_STENCIL_DESC depthDesc = {};
    ID3D11DepthStencilState* depth = nullptr;
    EXPECT_EQ(S_OK, device->CreateDepthStencilState(&depthDesc, &depth));
    expectMadeLast("CreateDepthStencilState", depth);
    D3D11_RASTERIZER_DESC rasterDesc = {};
    ID3D11RasterizerState* raster = nullptr;
    EXPECT_EQ(S_OK, device->CreateRasterizerState(&rasterDesc, &raster));
    expectMadeLast("CreateRasterizerState", raster);
    D3D11_SAMPLER_DESC samplerDesc = {};
    samplerDesc.MaxAnisotropy = 1;
    ID3D11SamplerState* sampler = nullptr;
    EXPECT_EQ(S_OK, device->CreateSamplerState(&samplerDesc, &sampler));
    expectMadeLast("CreateSamplerState", sampler);
    D3D11_QUERY_DESC queryDesc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    EXPECT_EQ(S_OK, device->CreateQuery(&queryDesc, &query));
    expectMadeLast("CreateQuery", query);

    // Refused: no object, no address.
    D3D11_BUFFER_DESC empty = {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* none = nullptr;
    EXPECT_NE(S_OK, device->CreateBuffer(&empty, nullptr, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_FALSE(layer.calls.back().made);
    // Just the call's own four arguments; a recorded address would show up as a fifth.
    EXPECT_EQ(4u, layer.calls.back().args.size());

    // Goes backwards so that the view is released before the texture it was made from.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        (*it)->Release();
}
