/*
 * Keeps a CPU copy beside each API constant buffer, so that many small shader-value writes cost at
 * most one upload per buffer and update. Buffers are added first, then FindAndBind records which
 * stage and slot want them, and the setters change the CPU bytes and mark the buffer dirty.
 * UpdateAndBind then uploads and binds what differs from the context's last known state, which
 * m_Bound mirrors. That mirror holds only if constant buffers are bound through this class.
 */
#include "Runtime/GfxDevice/d3d11/D3D11ConstantBufferSet.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Each shader stage has its own API entry, so the stage number picks the call. Stage 0 and unknown
// numbers bind nothing.
void SetStageConstantBuffer(ID3D11DeviceContext& context, int stage, UINT slot, ID3D11Buffer* buffer)
{
    switch (stage)
    {
    case 1:
        context.VSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 2:
        context.PSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 3:
        context.GSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 4:
        context.HSSetConstantBuffers(slot, 1, &buffer);
        break;
    case 5:
        context.DSSetConstantBuffers(slot, 1, &buffer);
        break;
    default:
        break;
    }
}
}  // namespace

void D3D11ConstantBufferSet::AddBuffer(int name, int size)
{
    // Keyed by the pair: a 16-bit size field would lose 65,536-byte buffers and mix up names
    // above 65,535.
    for (const Buffer& buffer : m_Buffers)
        if (buffer.name == name && buffer.size == size)
            return;
    if (size <= 0)
        return;
    Buffer record;
    // -1 means that the stage does not use the buffer, since 0 is a valid slot.
    for (SInt32& slot : record.bindSlot)
        slot = -1;
    record.name = name;
    record.size = size;
    record.stageMask = 0;
    record.dirty = true;
    record.reportedBadWrite = false;
    record.data = static_cast<UInt8*>(VORNA_MALLOC(kMemGfxDevice, size_t(size)));
    std::memset(record.data, 0, size_t(size));
    record.buffer = nullptr;
    if (ID3D11Device* device = GetD3D11Device())
    {
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = UINT(size);
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        // The record is kept even if creation fails: writes still reach the CPU copy, and
        // UpdateAndBind skips it.
        if (device->CreateBuffer(&desc, nullptr, &record.buffer) != S_OK)
            record.buffer = nullptr;
        SetD3D11DebugName(record.buffer, Format("ConstantBuffer-%d-%d", name, size).c_str());
    }
    m_Buffers.push_back(record);
}

int D3D11ConstantBufferSet::FindAndBind(int name, int stage, int bindSlot, int size)
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        Buffer& buffer = m_Buffers[i];
        if (buffer.name != name || buffer.size != size)
            continue;
        // An out-of-range slot or stage records nothing, but the index is still returned. The
        // check also keeps UpdateAndBind inside m_Bound.
        if (bindSlot >= 0 && bindSlot < kSlotCount && stage > 0 && stage < kStageCount)
        {
            buffer.bindSlot[stage] = bindSlot;
            buffer.stageMask |= 1u << stage;
        }
        return int(i);
    }
    return -1;
}

void D3D11ConstantBufferSet::ResetStage(int stage)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    // m_Bound stays as it is, because the API still has the buffers bound. A stage that asks for
    // the same buffer and slot again costs no call.
    for (Buffer& buffer : m_Buffers)
    {
        buffer.bindSlot[stage] = -1;
        buffer.stageMask &= ~(1u << stage);
    }
}

void D3D11ConstantBufferSet::Write(Buffer& buffer, int offset, const void* data, int size)
{
    // The sum is taken in 64 bits so that a huge offset cannot wrap. In a 64-byte buffer, 4 bytes
    // at offset 60 end at 64 and pass, while 8 bytes end at 68 and are refused.
    if (offset < 0 || size < 0 || int64_t(offset) + size > buffer.size)
    {
        if (!buffer.reportedBadWrite)
            ErrorString(Format("Constant buffer %d (%d bytes): a write of %d bytes at offset %d is outside it",
                               buffer.name, buffer.size, size, offset));
        buffer.reportedBadWrite = true;
        return;
    }
    UInt8* target = buffer.data + offset;
    if (size == 4)
    {
        // The common single-float case in one comparison.
        UInt32 current, incoming;
        std::memcpy(&current, target, 4);
        std::memcpy(&incoming, data, 4);
        if (current == incoming)
            return;
    }
    else if (std::memcmp(target, data, size_t(size)) == 0)
        return;
    std::memcpy(target, data, size_t(size));
    buffer.dirty = true;
}

void D3D11ConstantBufferSet::SetByIndex(int index, int offset, const void* data, int size)
{
    if (index < 0 || size_t(index) >= m_Buffers.size())
        return;
    Write(m_Buffers[size_t(index)], offset, data, size);
}

void D3D11ConstantBufferSet::SetByName(int name, int offset, const void* data, int size)
{
    for (Buffer& buffer : m_Buffers)
        if (buffer.name == name)
        {
            Write(buffer, offset, data, size);
            return;
        }
}

int D3D11ConstantBufferSet::UpdateAndBind()
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (Buffer& buffer : m_Buffers)
    {
        // A buffer that no stage uses stays dirty, so its pending bytes are uploaded once a stage
        // asks for it.
        if (buffer.stageMask == 0 || context == nullptr || buffer.buffer == nullptr)
            continue;
        if (buffer.dirty)
            context->UpdateSubresource(buffer.buffer, 0, nullptr, buffer.data, UINT(buffer.size), 1);
        for (int stage = 1; stage < kStageCount; ++stage)
        {
            const int slot = buffer.bindSlot[stage];
            if (slot < 0 || m_Bound[stage][slot] == buffer.buffer)
                continue;
            SetStageConstantBuffer(*context, stage, UINT(slot), buffer.buffer);
            m_Bound[stage][slot] = buffer.buffer;
        }
        buffer.dirty = false;
    }
    return int(m_Buffers.size());
}

void D3D11ConstantBufferSet::Clear()
{
    // These pointers own nothing. They are cleared because a later buffer could get the same
    // address and be taken for already bound.
    for (auto& stage : m_Bound)
        for (ID3D11Buffer*& slot : stage)
            slot = nullptr;
    for (Buffer& buffer : m_Buffers)
    {
        VORNA_FREE(kMemGfxDevice, buffer.data);
        if (buffer.buffer != nullptr)
            buffer.buffer->Release();
    }
    m_Buffers.clear();
}
