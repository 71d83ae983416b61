/*
 * Turns a loaded description of compute kernels into device programs, constant buffers and one
 * flat integer record per kernel. Awakening checks the description and builds this runtime state.
 * The setters then look names up in the description and write into the record or into a CPU copy
 * of the constant data, and a dispatch passes both to the device before running the program.
 * Constant data and its dirty mask are shared by all kernels of the shader, while textures and
 * buffers are set per kernel. The records run parallel to the kernel list, so changed descriptions
 * need CreateRuntimeData again before further use.
 */
#include "Runtime/Shaders/ComputeShader.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(ComputeShader)

template<class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template<class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params");
}

template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Transfer(textures, "textures");
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Transfer(outBuffers, "outBuffers");
    // The byte array aligns to 4 after its data.
    transfer.Transfer(code, "code", 1);
}

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_CBDirty(0), m_CBOffsets(), m_CBSizes(), m_CBHandles(), m_CBCount(0)
{
}

// Programs and constant buffers are plain device handles that no member destroys by itself, so
// they are released explicitly.
ComputeShader::~ComputeShader()
{
    ReleaseRuntimeData();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the description is transferred. Bindings, handles and constant values are runtime state
    // that CreateRuntimeData makes afresh.
    transfer.Transfer(m_Kernels, "kernels");
    transfer.Transfer(m_ConstantBuffers, "constantBuffers");
}

INSTANTIATE_TEMPLATE_TRANSFER(ComputeShader)

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CreateRuntimeData();
}

namespace
{
// A constant buffer larger than a device can bind (4096 vectors of 16 bytes) is refused.
const int kMaxConstantBufferBytes = 65536;

template<class Entries>
bool FitsRecord(const Entries& entries)
{
    // Each kind of entry has 16 consecutive ints in the record, so a 17th would overwrite the
    // group that follows.
    return entries.size() <= size_t(ComputeShader::kMaxEntries);
}

// Negative bind points would collide with the record's own markers: -1 stands for an unbound
// constant buffer, and bit 31 of an output marks a texture.
bool BindPointsFit(const ComputeShaderResources& entries)
{
    for (const ComputeShaderResource& entry : entries)
        if (entry.bindPoint < 0)
            return false;
    return true;
}
}

// The first problem found is kept and reported, and later checks are skipped. CreateRuntimeData
// relies on a true result for its unchecked writes into fixed-size arrays.
bool ComputeShader::CheckRuntimeLayout() const
{
    const char* problem = nullptr;
    if (m_ConstantBuffers.size() > size_t(kMaxConstantBuffers))
        problem = "it declares more than 16 constant buffers";
    for (const ComputeShaderCB& cb : m_ConstantBuffers)
        if (problem == nullptr && (cb.byteSize < 0 || cb.byteSize > kMaxConstantBufferBytes))
            problem = "a constant buffer has an invalid size";
    for (const ComputeShaderKernel& kernel : m_Kernels)
    {
        if (problem != nullptr)
            break;
        if (!FitsRecord(kernel.cbs) || !FitsRecord(kernel.textures) || !FitsRecord(kernel.builtinSamplers) ||
            !FitsRecord(kernel.inBuffers) || !FitsRecord(kernel.outBuffers))
            problem = "a kernel has more than 16 entries of one kind";
        else if (!BindPointsFit(kernel.cbs) || !BindPointsFit(kernel.textures) || !BindPointsFit(kernel.inBuffers) ||
                 !BindPointsFit(kernel.outBuffers))
            problem = "a kernel has a negative bind point";
        // Sampler and bind point share one int, 15 bits above 16, so larger values would spill
        // into each other or into the sign bit.
        for (const ComputeShaderBuiltinSampler& sampler : kernel.builtinSamplers)
            if (problem == nullptr &&
                (sampler.sampler < 0 || sampler.sampler > 0x7FFF || sampler.bindPoint < 0 || sampler.bindPoint > 0xFFFF))
                problem = "a kernel has a built-in sampler that cannot be bound";
    }
    if (problem == nullptr)
        return true;
    ErrorStringObject(Format("Compute shader '%s' cannot be used: %s.", GetName(), problem), GetInstanceID());
    return false;
}

void ComputeShader::CreateRuntimeData()
{
    // Releasing first lets this run repeatedly without leaking device objects, and leaves a
    // refused shader with no bindings at all.
    ReleaseRuntimeData();
    if (!CheckRuntimeLayout() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    m_Bindings.resize(m_Kernels.size());
    for (size_t k = 0; k < m_Kernels.size(); ++k)
    {
        const ComputeShaderKernel& kernel = m_Kernels[k];
        int* r = m_Bindings[k].values;
        std::memset(r, 0, sizeof(m_Bindings[k].values));
        r[kProgram] = int(device.CreateComputeProgram(kernel.code.data(), kernel.code.size()));
        // Zero is a valid bind point, so the cleared record needs -1 to say that the kernel does
        // not use a buffer.
        for (int i = 0; i < kMaxConstantBuffers; ++i)
            r[kCBBindPoints + i] = -1;
        // Record positions follow the shader's constant buffer list, not the kernel's own. If a
        // kernel names only the shader's third buffer, with bind point 0, then position 2 receives
        // 0 and the others stay -1. A name that matches no declared buffer is ignored.
        for (const ComputeShaderResource& entry : kernel.cbs)
            for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
                if (m_ConstantBuffers[i].name == entry.name)
                {
                    r[kCBBindPoints + i] = entry.bindPoint;
                    break;
                }
        for (size_t j = 0; j < kernel.textures.size(); ++j)
            r[kTextureBindPoints + j] = kernel.textures[j].bindPoint;
        // The sampler goes in the high half and the slot in the low half: sampler 3 at bind point
        // 2 gives 0x00030002.
        for (size_t j = 0; j < kernel.builtinSamplers.size(); ++j)
            r[kSamplers + j] = (kernel.builtinSamplers[j].sampler << 16) | kernel.builtinSamplers[j].bindPoint;
        for (size_t j = 0; j < kernel.inBuffers.size(); ++j)
            r[kInBufferBindPoints + j] = kernel.inBuffers[j].bindPoint;
        for (size_t j = 0; j < kernel.outBuffers.size(); ++j)
            r[kOutBindPoints + j] = kernel.outBuffers[j].bindPoint;
    }
    m_CBDirty = 0;
    m_CBCount = unsigned(m_ConstantBuffers.size());
    UInt32 total = 0;
    for (unsigned i = 0; i < m_CBCount; ++i)
    {
        // The buffers lie back to back in one array. Sizes 64 and 16 give offsets 0 and 64 and a
        // total of 80. The checked limits keep the sum at or below 16 x 65536 bytes, so it cannot
        // overflow.
        m_CBOffsets[i] = total;
        m_CBSizes[i] = UInt32(m_ConstantBuffers[i].byteSize);
        total += m_CBSizes[i];
    }
    m_CBData.assign(total, 0);
    device.CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

void ComputeShader::ReleaseRuntimeData()
{
    // The device objects must go before the lists and counts below are reset, since those hold the
    // handles. Without a device only the CPU state is cleared, and a second call finds nothing to
    // destroy.
    if ((!m_Bindings.empty() || m_CBCount != 0) && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        for (KernelBindings& bindings : m_Bindings)
        {
            UInt32 program = UInt32(bindings.values[kProgram]);
            device.DestroyComputeProgram(program);
        }
        device.DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    }
    m_Bindings.clear();
    m_CBData.clear();
    m_CBDirty = 0;
    m_CBCount = 0;
    for (int i = 0; i < kMaxConstantBuffers; ++i)
        m_CBOffsets[i] = m_CBSizes[i] = m_CBHandles[i] = 0;
}

int ComputeShader::FindKernel(const FastPropertyName& name) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
        if (m_Kernels[i].name == name)
            return int(i);
    return -1;
}

void ComputeShader::SetValueParam(const FastPropertyName& name, int byteCount, const void* data)
{
    // Null data is accepted only with a count of zero.
    if (byteCount < 0 || (data == nullptr && byteCount != 0))
        return;
    for (unsigned i = 0; i < m_CBCount; ++i)
        for (const ComputeShaderParam& param : m_ConstantBuffers[i].params)
        {
            if (param.name != name)
                continue;
            // Offsets come from the asset: one before the buffer or past its end stops the write.
            const SInt64 size = m_CBSizes[i];
            // The sum is formed in 64 bits so that a large byteCount cannot wrap. In a 64-byte
            // buffer, 16 bytes at offset 56 would end at 72, so the write stops. Values already
            // written in earlier buffers stay written.
            if (param.offset < 0 || param.offset >= size || SInt64(param.offset) + byteCount > size)
                return;
            // Each buffer has one bit, so buffer 2 sets mask 4. The data reaches the device only
            // with a later dispatch.
            m_CBDirty |= 1u << i;
            std::memcpy(m_CBData.data() + m_CBOffsets[i] + param.offset, data, size_t(byteCount));
        }
}

namespace
{
// The position of the resource of the name in the kernel's list, or -1.
int FindComputeResource(const ComputeShaderResources& resources, const FastPropertyName& name)
{
    for (size_t i = 0; i < resources.size(); ++i)
        if (resources[i].name == name)
            return int(i);
    return -1;
}
}  // namespace

void ComputeShader::SetTextureParam(unsigned kernel, const FastPropertyName& name, GfxTextureId texture)
{
    // A shader that was refused or has not been awakened has no runtime kernels, so any index
    // returns here before the record is touched.
    if (kernel >= GetRuntimeKernelCount())
        return;
    const ComputeShaderKernel& description = m_Kernels[kernel];
    int* r = m_Bindings[kernel].values;
    if (const int i = FindComputeResource(description.textures, name); i >= 0)
        r[kTextures + i] = int(texture);
    // Outputs are searched even after a texture matched, so a name present in both lists is set in
    // both.
    if (const int i = FindComputeResource(description.outBuffers, name); i >= 0)
    {
        r[kOutTextures + i] = int(texture);
        // The flag is added to the stored bind point, so slot 1 becomes 0x80000001. Setting the
        // same texture output again changes nothing more.
        r[kOutBindPoints + i] = int(UInt32(r[kOutBindPoints + i]) | kOutputIsTexture);
    }
}

void ComputeShader::SetBufferParam(unsigned kernel, const FastPropertyName& name, UInt32 bufferHandle)
{
    if (kernel >= GetRuntimeKernelCount())
        return;
    const ComputeShaderKernel& description = m_Kernels[kernel];
    int* r = m_Bindings[kernel].values;
    if (const int i = FindComputeResource(description.inBuffers, name); i >= 0)
        r[kInBuffers + i] = int(bufferHandle);
    if (const int i = FindComputeResource(description.outBuffers, name); i >= 0)
    {
        r[kOutBuffers + i] = int(bufferHandle);
        // An output can hold either kind, and the last setter decides. Clearing the bit restores
        // the plain bind point after a texture had been set; the old texture entry stays in the
        // record, no longer marked as the one in use.
        r[kOutBindPoints + i] = int(UInt32(r[kOutBindPoints + i]) & ~kOutputIsTexture);
    }
}

void ComputeShader::DispatchComputeShader(unsigned kernel, int threadsX, int threadsY, int threadsZ)
{
    if (!gGraphicsCaps.hasComputeShader)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    if (kernel >= GetRuntimeKernelCount())
        return;
    // The GPU time category is set to 0 for the dispatch and put back at the end. The early
    // returns come before this point, so they cannot leave it changed.
    const int savedCategory = GetProfilerGPUTimeCategory();
    SetProfilerGPUTimeCategory(0);
    {
        PROFILER_AUTO(gComputeDispatch, this);
        GfxDevice& device = GetGfxDevice();
        const ComputeShaderKernel& description = m_Kernels[kernel];
        const int* r = m_Bindings[kernel].values;
        // Constants and resources are handed over before the program is dispatched, so that it
        // runs with the values set so far. The dirty mask goes along with the full data and this
        // kernel's bind points.
        device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_CBDirty, m_CBData.size(), m_CBData.data(), m_CBSizes,
                                            m_CBOffsets, r + kCBBindPoints);
        // The outputs go as buffers, textures, then bind points (bit 31 marking a texture).
        device.UpdateComputeResources(
            unsigned(description.textures.size()), reinterpret_cast<const GfxTextureId*>(r + kTextures),
            r + kTextureBindPoints, unsigned(description.builtinSamplers.size()),
            reinterpret_cast<const unsigned*>(r + kSamplers), unsigned(description.inBuffers.size()),
            reinterpret_cast<const UInt32*>(r + kInBuffers), r + kInBufferBindPoints,
            unsigned(description.outBuffers.size()), reinterpret_cast<const UInt32*>(r + kOutBuffers),
            r + kOutTextures, reinterpret_cast<const UInt32*>(r + kOutBindPoints));
        device.DispatchComputeProgram(UInt32(r[kProgram]), unsigned(threadsX), unsigned(threadsY), unsigned(threadsZ));
        profiler_add_gpu_sample();
        // Only buffers bound by this kernel lose their dirty bit. With mask 3 and a kernel that
        // binds only buffer 0, the mask becomes 2, so buffer 1 is still reported as changed when a
        // kernel that uses it is dispatched.
        for (unsigned i = 0; i < m_CBCount; ++i)
            if (r[kCBBindPoints + i] != -1)
                m_CBDirty &= ~(1u << i);
    }
    SetProfilerGPUTimeCategory(savedCategory);
}

void RegisterComputeShaderClass()
{
    SetClassRegistrationWithTransferSlots<ComputeShader>();
}
