// The Direct3D 11 device's compute operations: compute programs and their constant buffers,
// compute buffers with their views, data in and out, the kernel's resources, dispatch, procedural
// draws and compute buffers read by the graphics stages.
#include <algorithm>
#include <cstring>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/d3d11/D3D11ComputeTextureStore.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11VBO.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kComputeSource[] = "Runtime/GfxDevice/d3d11/GfxDeviceD3D11Compute.cpp";
// Kind flags of a compute buffer: the random-write view's flags and the argument-buffer mark.
const UInt32 kComputeBufferViewFlags = 7, kComputeBufferRaw = 1, kComputeBufferArguments = 0x100;
// Slots of the compute stage as the API counts them.
const int kComputeConstantBufferSlots = 14, kComputeShaderResourceSlots = 128, kComputeSamplerSlots = 16,
          kComputeRandomWriteSlots = 8;
// Tells the two kinds of output bind word in UpdateComputeResources apart. 0x80000002 is a texture
// for random-write slot 2, and 0x00000002 is a buffer for the same slot.
const UInt32 kTextureOutput = 0x80000000u;

// Random-write views, shader views of compute buffers and indirect draws all depend on this test.
// Below level 11 a compute buffer is created without any view.
bool IsLevel11() { return GetD3D11FeatureLevel() >= D3D_FEATURE_LEVEL_11_0; }

void NameComputeObject(ID3D11DeviceChild* object, const EngineString& name) { SetD3D11DebugName(object, name.c_str()); }
}  // namespace

// Programs and constant buffers -------------------------------------------------------------

UInt32 D3D11GfxDevice::CreateComputeProgram(const UInt8* code, size_t codeSize)
{
    ID3D11Device* device = GetD3D11Device();
    // Handle 0 stands for failure here, so a caller can test the result without knowing which step
    // failed.
    if (device == nullptr || code == nullptr)
        return 0;
    ID3D11ComputeShader* shader = nullptr;
    if (device->CreateComputeShader(code, codeSize, nullptr, &shader) != S_OK || shader == nullptr)
        return 0;
    NameComputeObject(shader, Format("ComputeShader-%d", int(codeSize)));
    // The reference returned by CreateComputeShader is not released here. It passes to the table
    // and is given up in DestroyComputeProgram.
    return m_ComputePrograms.Add(shader);
}

// The handle is taken by reference and zeroed, so the caller does not keep a value whose table
// entry has been released.
void D3D11GfxDevice::DestroyComputeProgram(UInt32& programHandle)
{
    m_ComputePrograms.Release(programHandle);
    programHandle = 0;
}

// Each buffer succeeds or fails on its own: a failed one leaves 0 in its entry and the loop goes
// on. The API wants constant buffer sizes in multiples of 16 bytes, so sizes of {64, 20, 32} leave
// the middle handle 0.
void D3D11GfxDevice::CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* outCBs)
{
    ID3D11Device* device = GetD3D11Device();
    for (unsigned i = 0; i < count; ++i)
    {
        outCBs[i] = 0;
        // Dynamic usage with CPU write access is what allows UpdateComputeConstantBuffers to map
        // the buffer with WRITE_DISCARD. A default-usage buffer would refuse that map.
        D3D11_BUFFER_DESC desc = {sizes[i], D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ID3D11Buffer* buffer = nullptr;
        if (device == nullptr || device->CreateBuffer(&desc, nullptr, &buffer) != S_OK || buffer == nullptr)
            continue;
        NameComputeObject(buffer, Format("CSConstantBuffer-%d-%d", int(i), int(sizes[i])));
        outCBs[i] = m_ComputeConstantBuffers.Add(buffer);
    }
}

void D3D11GfxDevice::DestroyComputeConstantBuffers(unsigned count, UInt32* cbs)
{
    for (unsigned i = 0; i < count; ++i)
    {
        m_ComputeConstantBuffers.Release(cbs[i]);
        cbs[i] = 0;
    }
}

// Uploads the buffers marked dirty and binds every one that is found and has a valid bind point.
// The arrays run in parallel: entry i of cbs, cbSizes, cbOffsets and bindPoints describes the same
// buffer, and cbOffsets[i] is a byte position in data.
void D3D11GfxDevice::UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                                  const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                                  const int* bindPoints)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        // Bind points come from the shader asset: outside the stage's slots the buffer is skipped.
        if (bindPoints[i] < 0 || bindPoints[i] >= kComputeConstantBufferSlots)
            continue;
        ID3D11Buffer* buffer = m_ComputeConstantBuffers.Find(cbs[i]);
        if (buffer == nullptr)
            continue;
        // A range past the value bytes is not copied.
        const bool fits = data != nullptr && uint64_t(cbOffsets[i]) + cbSizes[i] <= dataSize;
        D3D11_MAPPED_SUBRESOURCE mapped;
        // Bit i of cbDirty marks buffer i, so 0x5 uploads buffers 0 and 2. The modulo keeps the
        // shift below 32, which means buffers 0 and 32 share a bit. WRITE_DISCARD drops the whole
        // former contents, so cbSizes[i] has to cover everything the shader reads from the buffer.
        if ((cbDirty & (1u << (i % 32))) != 0 && fits &&
            context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) == S_OK)
        {
            std::memcpy(mapped.pData, data + cbOffsets[i], cbSizes[i]);
            context->Unmap(buffer, 0);
        }
        // Binding happens even when nothing was uploaded. A clean buffer still holds its earlier
        // values, but another kernel may have taken the slot since.
        context->CSSetConstantBuffers(UINT(bindPoints[i]), 1, &buffer);
    }
}

// Compute buffers ----------------------------------------------------------------------------

void D3D11GfxDevice::CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return;
    // The sizes come from scripts: a byte width past 32 bits would wrap into a smaller buffer.
    if (stride != 0 && count > size_t(UINT32_MAX) / stride)
    {
        // With a stride of 16 the limit is 268435455 elements. One more would make 2^32 bytes,
        // which is 0 as a UINT. The handle gets no record in this case.
        DebugStringToFile(Format("ComputeBuffer of %zu elements of %zu bytes is too large", count, stride), 0,
                          kComputeSource, __LINE__, kError);
        return;
    }
    const bool level11 = IsLevel11();
    const bool arguments = (flags & kComputeBufferArguments) != 0;
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = UINT(count * stride);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (level11 ? UINT(D3D11_BIND_UNORDERED_ACCESS) : 0u);
    // Three cases: an ordinary buffer is structured, an argument buffer on level 11 may feed
    // indirect draws, and an argument buffer below level 11 gets no special flag. The API does not
    // allow the structured and indirect flags together, so they exclude each other here.
    desc.MiscFlags = !arguments ? UINT(D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)
                                : level11 ? UINT(D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS) : 0u;
    desc.StructureByteStride = UINT(stride);
    D3D11ComputeBufferRecord record;
    device->CreateBuffer(&desc, nullptr, &record.buffer);
    NameComputeObject(record.buffer, Format("ComputeBuffer-%dx%d", int(count), int(stride)));
    // Argument buffers and all buffers below level 11 keep null views. Code that needs a view must
    // test for that, while data transfers and indirect draws need only the buffer itself.
    if (level11 && !arguments && record.buffer != nullptr)
    {
        D3D11_UNORDERED_ACCESS_VIEW_DESC uav = {};
        // The API accepts a raw view only with the typeless 32-bit format, and a structured view
        // only with the unknown format.
        uav.Format = (flags & kComputeBufferRaw) != 0 ? DXGI_FORMAT_R32_TYPELESS : DXGI_FORMAT_UNKNOWN;
        uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        // The mask passes on just the three low bits. The argument-buffer mark 0x100 is this
        // device's own and means nothing to the view.
        uav.Buffer = {0, UINT(count), flags & kComputeBufferViewFlags};
        device->CreateUnorderedAccessView(record.buffer, &uav, &record.randomWriteView);
        NameComputeObject(record.randomWriteView, Format("ComputeBuffer-UAV-%dx%d", int(count), int(stride)));
        D3D11_SHADER_RESOURCE_VIEW_DESC srv = {};
        srv.Format = DXGI_FORMAT_UNKNOWN;
        srv.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        srv.MostDetailedMip = 0;       // the first element
        srv.MipLevels = UINT(count);   // the element count
        device->CreateShaderResourceView(record.buffer, &srv, &record.shaderView);
        NameComputeObject(record.shaderView, Format("ComputeBuffer-SRV-%dx%d", int(count), int(stride)));
    }
    // The record is stored even if the buffer or a view could not be created. For this reason the
    // other methods test the record's pointers as well as the record.
    m_ComputeBuffers.AddComputeBuffer(bufferHandle, record);
}

void D3D11GfxDevice::DestroyComputeBuffer(UInt32 bufferHandle)
{
    if (bufferHandle != 0)
        m_ComputeBuffers.Remove(bufferHandle);
}

void D3D11GfxDevice::SetComputeBufferData(UInt32 bufferHandle, const void* data, int size)
{
    const D3D11ComputeBufferRecord* record = m_ComputeBuffers.Find(bufferHandle);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (data == nullptr || size <= 0 || record == nullptr || record->buffer == nullptr || context == nullptr)
        return;
    D3D11_BUFFER_DESC desc;
    record->buffer->GetDesc(&desc);
    // For a buffer the box counts bytes from left to right, and the other two extents must be 1 or
    // the box is empty. The right edge is clipped to the buffer, so 100 bytes sent to a 64-byte
    // buffer write the first 64.
    const D3D11_BOX box = {0, 0, 0, std::min(UINT(size), desc.ByteWidth), 1, 1};
    context->UpdateSubresource(record->buffer, 0, &box, data, 0, 0);
}

// Reads the buffer back through a staging copy and waits for the GPU, so it is costly in the
// middle of a frame. If any step fails, dest is left as it was.
void D3D11GfxDevice::GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize)
{
    const D3D11ComputeBufferRecord* record = m_ComputeBuffers.Find(bufferHandle);
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (dest == nullptr || destSize <= 0 || record == nullptr || record->buffer == nullptr || context == nullptr)
        return;
    // A staging copy of the same size, made for this read.
    D3D11_BUFFER_DESC desc;
    record->buffer->GetDesc(&desc);
    // The GPU buffer cannot be mapped for reading, so its description is turned into a staging
    // one. Staging resources allow no bind flags, and ByteWidth must stay unchanged because
    // CopyResource needs equal sizes.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Buffer* staging = nullptr;
    if (device->CreateBuffer(&desc, nullptr, &staging) != S_OK || staging == nullptr)
        return;
    NameComputeObject(staging, Format("CSGetData-Staging-%d", int(desc.ByteWidth)));
    context->CopyResource(staging, record->buffer);
    D3D11_MAPPED_SUBRESOURCE mapped;
    // A read map without the do-not-wait flag blocks until the GPU has finished the copy and all
    // work the copy depends on.
    if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK)
    {
        std::memcpy(dest, mapped.pData, std::min(size_t(destSize), size_t(desc.ByteWidth)));
        context->Unmap(staging, 0);
    }
    // Reached whether or not the map succeeded, so the temporary buffer is freed on both paths.
    staging->Release();
}

void D3D11GfxDevice::CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset)
{
    const D3D11ComputeBufferRecord* source = m_ComputeBuffers.Find(srcBuffer);
    const D3D11ComputeBufferRecord* destination = m_ComputeBuffers.Find(dstBuffer);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (source == nullptr || source->randomWriteView == nullptr || destination == nullptr ||
        destination->buffer == nullptr || context == nullptr)
        return;
    // Writes the hidden counter of the source's random-write view as one 32-bit value at byte
    // dstOffset, which must be a multiple of 4. The destination needs no view, so an argument
    // buffer can receive the count for a later DrawProceduralIndirect.
    context->CopyStructureCount(destination->buffer, dstOffset, source->randomWriteView);
}

// Kernel resources and dispatch ----------------------------------------------------------------

void D3D11GfxDevice::UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                            unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                            const UInt32* inBuffers, const int* inBufferBindPoints,
                                            unsigned outputCount, const UInt32* outBuffers, const int* outTextures,
                                            const UInt32* outBindWords)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    D3D11ComputeTextureStore store(*m_TextureStore);
    // An installed m_ComputeTextures takes precedence. Otherwise the local store, which lives only
    // for this call, serves the lookups from the device's own texture store.
    D3D11ComputeTextures* const kernelTextures = m_ComputeTextures != nullptr ? m_ComputeTextures : &store;
    for (unsigned i = 0; i < texCount; ++i)
    {
        ID3D11ShaderResourceView* view = textures[i] != 0 ? kernelTextures->GetShaderView(textures[i]) : nullptr;
        const UInt32 word = UInt32(texBindPoints[i]);
        // A bind word packs two slots: 0x00020005 puts the texture in resource slot 5 and its
        // sampler in slot 2. A high half of 0xFFFF means the texture brings no sampler.
        const UINT slot = word & 0xFFFF, samplerSlot = word >> 16;
        if (view == nullptr || slot >= UINT(kComputeShaderResourceSlots))
            continue;
        // A texture read while it is a bound target: the back buffer is bound in its place.
        if (kernelTextures->IsBoundAsTarget(textures[i]))
        {
            // This has to come before the view is bound. Direct3D 11 replaces a shader view with
            // null while its resource is still bound for output, and the kernel would then read
            // zeros.
            RenderSurfaceRef noColor = nullptr;
            SetRenderTargets(1, &noColor, nullptr, -1);
        }
        context->CSSetShaderResources(slot, 1, &view);
        if (samplerSlot != 0xFFFF && samplerSlot < UINT(kComputeSamplerSlots))
            kernelTextures->SetComputeSampler(textures[i], int(samplerSlot));
    }
    for (unsigned i = 0; i < samplerCount; ++i)
    {
        // The slot is in the low half and the kind in the high half: 0x00010003 asks for built-in
        // kind 1 in slot 3. Kinds above 3 are skipped.
        const UINT slot = samplers[i] & 0xFFFF, kind = samplers[i] >> 16;
        if (slot < UINT(kComputeSamplerSlots) && kind <= 3)
            kernelTextures->SetBuiltinComputeSampler(int(kind), int(slot));
    }
    for (unsigned i = 0; i < inBufferCount; ++i)
    {
        const D3D11ComputeBufferRecord* record = m_ComputeBuffers.Find(inBuffers[i]);
        if (record == nullptr || inBufferBindPoints[i] < 0 || inBufferBindPoints[i] >= kComputeShaderResourceSlots)
            continue;
        // This can be null for a buffer without views, in which case the slot is cleared. An
        // unknown handle was skipped above and leaves the slot as it was.
        ID3D11ShaderResourceView* view = record->shaderView;
        context->CSSetShaderResources(UINT(inBufferBindPoints[i]), 1, &view);
    }
    for (unsigned i = 0; i < outputCount; ++i)
    {
        const UInt32 word = outBindWords[i];
        ID3D11UnorderedAccessView* view = nullptr;
        if ((word & kTextureOutput) != 0)
        {
            const GfxTextureId texture = GfxTextureId(outTextures[i]);
            if (texture != 0)
                view = kernelTextures->GetRandomWriteView(texture);
        }
        else if (const D3D11ComputeBufferRecord* record = outBuffers[i] != 0 ? m_ComputeBuffers.Find(outBuffers[i]) : nullptr)
            view = record->randomWriteView;
        // Removing the top bit leaves the slot for both kinds of output. Words with other high
        // bits set give a large slot and are dropped by the range test.
        const UINT slot = word & ~kTextureOutput;
        if (view == nullptr || slot >= UINT(kComputeRandomWriteSlots))
            continue;
        // An initial count of -1 tells the API to keep the view's append or consume counter. Any
        // other value would reset it at each bind.
        const UINT keepCounter = UINT(-1);
        context->CSSetUnorderedAccessViews(slot, 1, &view, &keepCounter);
    }
}

void D3D11GfxDevice::DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY,
                                            unsigned threadsZ)
{
    ID3D11ComputeShader* shader = m_ComputePrograms.Find(programHandle);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (shader == nullptr || context == nullptr)
        return;
    // The kernel reads whatever the compute stage has bound at this moment, so
    // UpdateComputeConstantBuffers and UpdateComputeResources must run first.
    context->CSSetShader(shader, nullptr, 0);
    context->Dispatch(threadsX, threadsY, threadsZ);
    // Random-write views stay bound to nothing between dispatches.
    ID3D11UnorderedAccessView* const none[kComputeRandomWriteSlots] = {};
    // While bound for random write, a resource cannot be read through a shader view by a later
    // kernel or draw. Because this clears all eight slots, outputs must be bound again before
    // every dispatch.
    context->CSSetUnorderedAccessViews(0, kComputeRandomWriteSlots, none, nullptr);
}

// Procedural draws -----------------------------------------------------------------------------

bool D3D11GfxDevice::PrepareProceduralDraw(GfxPrimitiveType topology, ID3D11DeviceContext* context)
{
    // Procedural draws fetch no vertices: the vertex shader works from the vertex and instance
    // ids. Slot 0 is emptied and the input layout set to null to match.
    ID3D11Buffer* noBuffer = nullptr;
    const UINT zero = 0;
    context->IASetVertexBuffers(0, 1, &noBuffer, &zero, &zero);
    // Applies the state, shaders and constants like any other draw. The input layout is set after
    // it, so nothing done in the set-up can leave a layout in place.
    BeforeDrawCall(false);
    SetInputLayout(context, nullptr);
    return SetD3D11Topology(topology, *this, context);
}

void D3D11GfxDevice::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || !PrepareProceduralDraw(topology, context))
        return;
    // A negative vertex count becomes 0, since the cast to UINT would otherwise turn -1 into
    // 4294967295. Instance counts below 2 take the plain draw.
    if (instanceCount < 2)
        context->Draw(UINT(std::max(vertexCount, 0)), 0);
    else
        context->DrawInstanced(UINT(std::max(vertexCount, 0)), UINT(instanceCount), 0, 0);
}

void D3D11GfxDevice::DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || !IsLevel11() || !PrepareProceduralDraw(topology, context))
        return;
    // Looked up after the set-up, so an unknown handle still applies the pending state and only
    // the draw itself is left out. The draw counts come from the buffer at byte argsOffset, not
    // from the CPU.
    const D3D11ComputeBufferRecord* record = m_ComputeBuffers.Find(bufferHandle);
    if (record != nullptr && record->buffer != nullptr)
        context->DrawInstancedIndirect(record->buffer, argsOffset);
}

// Searches the current device rather than this object. The result is null without a device, for an
// unknown handle and for a buffer without a random-write view. No reference is added, so the
// caller must not release it.
ID3D11View* D3D11GfxDevice::FindComputeBufferRandomWriteView(UInt32 handle)
{
    const D3D11GfxDevice* device = GetCurrentD3D11GfxDevice();
    const D3D11ComputeBufferRecord* record = device != nullptr ? device->m_ComputeBuffers.Find(handle) : nullptr;
    return record != nullptr ? record->randomWriteView : nullptr;
}

// Graphics stages ------------------------------------------------------------------------------

void D3D11GfxDevice::SetComputeBufferOnStage(ShaderType stage, int slot, UInt32 bufferHandle)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || slot < 0 || slot >= kComputeShaderResourceSlots)
        return;
    const D3D11ComputeBufferRecord* record = m_ComputeBuffers.Find(bufferHandle);
    // An unknown handle gives a null view, which unbinds the slot instead of leaving the former
    // buffer visible to the shader.
    ID3D11ShaderResourceView* view = record != nullptr ? record->shaderView : nullptr;
    switch (stage)
    {
        case kShaderVertex: context->VSSetShaderResources(UINT(slot), 1, &view); break;
        case kShaderFragment: context->PSSetShaderResources(UINT(slot), 1, &view); break;
        case kShaderGeometry: context->GSSetShaderResources(UINT(slot), 1, &view); break;
        case kShaderHull: context->HSSetShaderResources(UINT(slot), 1, &view); break;
        case kShaderDomain: context->DSSetShaderResources(UINT(slot), 1, &view); break;
        default: break;
    }
    // A later SetTexture at this stage and unit reaches the API again.
    if (stage > kShaderNone && stage < kShaderTypeCount && slot < kTextureUnits)
        m_BoundTextures[stage][slot] = 0;
}
