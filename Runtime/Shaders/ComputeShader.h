#pragma once
// ComputeShader (class 72): compiled compute kernels with the description of their constant
// buffers and resource bindings. Awake makes one device program per kernel and one device
// constant buffer per declared buffer; values, textures and buffers are then set by name and
// kernels dispatched. Only devices with compute support run kernels. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

// A constant buffer, texture or buffer slot of a kernel.
struct ComputeShaderResource
{
    FastPropertyName name;
    int bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A built-in sampler state (the device's identifier) and its slot.
struct ComputeShaderBuiltinSampler
{
    int sampler = 0;
    int bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A value inside a constant buffer, offset in bytes from the buffer's start.
struct ComputeShaderParam
{
    FastPropertyName name;
    int type = 0;
    int offset = 0;
    int arraySize = 0;
    int rowCount = 0;
    int colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

typedef std::vector<ComputeShaderResource, stl_allocator<ComputeShaderResource, kMemShaderId> > ComputeShaderResources;

struct ComputeShaderCB
{
    FastPropertyName name;
    int byteSize = 0;
    std::vector<ComputeShaderParam, stl_allocator<ComputeShaderParam, kMemShaderId> > params;
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    ComputeShaderResources cbs;
    ComputeShaderResources textures;
    std::vector<ComputeShaderBuiltinSampler, stl_allocator<ComputeShaderBuiltinSampler, kMemShaderId> > builtinSamplers;
    ComputeShaderResources inBuffers;
    ComputeShaderResources outBuffers;
    std::vector<UInt8, stl_allocator<UInt8, kMemShaderId> > code;
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The fewest stored bytes of each record (a name is at least its 4-byte length), so that stored
// counts are bounded by what remains before anything is allocated.
#define VORNA_COMPUTE_RECORD(TYPE, SIZE)                      \
    template<>                                                \
    struct StoredRecordLayout<TYPE>                           \
    {                                                         \
        static constexpr int kMinimumSize = SIZE;             \
        static constexpr bool kBlock = false;                 \
        static constexpr bool kKeepByteOrder = false;         \
    };
VORNA_COMPUTE_RECORD(ComputeShaderResource, 8)
VORNA_COMPUTE_RECORD(ComputeShaderBuiltinSampler, 8)
VORNA_COMPUTE_RECORD(ComputeShaderParam, 24)
VORNA_COMPUTE_RECORD(ComputeShaderCB, 12)
VORNA_COMPUTE_RECORD(ComputeShaderKernel, 28)
#undef VORNA_COMPUTE_RECORD

class ComputeShader : public NamedObject
{
    REGISTER_DERIVED_CLASS(ComputeShader, NamedObject)
public:
    typedef std::vector<ComputeShaderKernel, stl_allocator<ComputeShaderKernel, kMemShaderId> > Kernels;
    typedef std::vector<ComputeShaderCB, stl_allocator<ComputeShaderCB, kMemShaderId> > ConstantBuffers;

    // The layout of a kernel's binding record of 145 ints.
    enum
    {
        kMaxConstantBuffers = 16,
        kMaxEntries = 16,
        kProgram = 0,
        kCBBindPoints = 1,
        kTextureBindPoints = 17,
        kTextures = 33,
        kSamplers = 49,
        kInBufferBindPoints = 65,
        kInBuffers = 81,
        kOutBindPoints = 97,
        kOutBuffers = 113,
        kOutTextures = 129,
        kRecordSize = 145
    };
    // Bit 31 of an output bind point: the output entry holds a texture.
    static const UInt32 kOutputIsTexture = 0x80000000u;

    ComputeShader(MemLabelId label, ObjectCreationMode mode);
    ~ComputeShader() override;

    // "m_Name", "kernels", "constantBuffers".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // CreateRuntimeData.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Device programs and constant buffers for every kernel. A shader whose description does not
    // fit the binding record (more than 16 constant buffers, more than 16 entries of one kind in a
    // kernel, a negative byte size, bind point or sampler, or one the record cannot hold) is
    // refused with an error naming it: it then has no runtime kernels and dispatches nothing.
    void CreateRuntimeData();
    void ReleaseRuntimeData();

    // The first kernel of that name, -1 when none.
    int FindKernel(const FastPropertyName& name) const;
    // Writes byteCount bytes into every constant-buffer value of that name, buffer by buffer;
    // a value that does not fit its buffer (or lies before it) stops the whole write there.
    void SetValueParam(const FastPropertyName& name, int byteCount, const void* data);
    void SetTextureParam(unsigned kernel, const FastPropertyName& name, GfxTextureId texture);
    void SetBufferParam(unsigned kernel, const FastPropertyName& name, UInt32 bufferHandle);
    void DispatchComputeShader(unsigned kernel, int threadsX, int threadsY, int threadsZ);

    Kernels& GetKernels() { return m_Kernels; }
    ConstantBuffers& GetConstantBuffers() { return m_ConstantBuffers; }
    // The runtime kernels (0 before awake or for a refused shader) and their binding records.
    unsigned GetRuntimeKernelCount() const { return unsigned(m_Bindings.size()); }
    const int* GetKernelBindings(unsigned kernel) const { return m_Bindings[kernel].values; }
    UInt32 GetDirtyMask() const { return m_CBDirty; }
    const UInt8* GetConstantData() const { return m_CBData.data(); }
    UInt32 GetConstantDataSize() const { return UInt32(m_CBData.size()); }

private:
    struct KernelBindings
    {
        int values[kRecordSize];
    };
    bool CheckRuntimeLayout() const;

    Kernels m_Kernels;
    ConstantBuffers m_ConstantBuffers;

    std::vector<KernelBindings, stl_allocator<KernelBindings, kMemShaderId> > m_Bindings;
    std::vector<UInt8, stl_allocator<UInt8, kMemShaderId> > m_CBData;
    UInt32 m_CBDirty;
    UInt32 m_CBOffsets[kMaxConstantBuffers];
    UInt32 m_CBSizes[kMaxConstantBuffers];
    UInt32 m_CBHandles[kMaxConstantBuffers];
    unsigned m_CBCount;
};

// Replaces the placeholder of class 72 (before RegisterAllClasses), with its transfer slots.
void RegisterComputeShaderClass();
