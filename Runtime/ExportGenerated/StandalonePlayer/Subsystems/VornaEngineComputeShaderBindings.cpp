// The bodies of VornaEngine.ComputeShader's and VornaEngine.ComputeBuffer's internal calls:
// kernels, constant-buffer values, a kernel's textures and buffers, dispatch, and the native
// buffers that managed buffers own.
#include "VornaEngineComputeShaderBindings.gen.h"

#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace
{
ComputeBuffer* NativeBuffer(MonoObject* buffer)
{
    return buffer != nullptr ? static_cast<ComputeBuffer*>(ScriptingObjectNativePtr(buffer)) : nullptr;
}

ComputeBuffer& NativeBufferOrThrow(MonoObject* buffer)
{
    ComputeBuffer* native = NativeBuffer(buffer);
    if (native == nullptr)
        RaiseNullExceptionObject(nullptr);
    return *native;
}

// The bytes a copy of the array may move: elementSize x length, but never more than the array
// really holds (0 for a null array or a size below 1).
int ArrayBytes(MonoArray* data, int32_t elementSize)
{
    if (data == nullptr || elementSize <= 0)
        return 0;
    const SInt64 length = SInt64(GetScriptingArrayLength(data));
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(data)));
    const SInt64 real = length * SInt64(element != nullptr ? mono_class_array_element_size(element) : 0);
    SInt64 bytes = length * SInt64(elementSize);
    if (bytes > real)
        bytes = real;
    return bytes > SInt64(0x7fffffff) ? 0x7fffffff : int(bytes);
}

template<class T>
void SetValues(ComputeShader& self, MonoString* name, MonoArray* values)
{
    const size_t count = values != nullptr ? GetScriptingArrayLength(values) : 0;
    if (count == 0 || count > size_t(0x7fffffff) / sizeof(T))
        return;
    self.SetValueParam(ScriptingStringToPropertyName(name), int(count * sizeof(T)), GetScriptingArrayData<T>(values));
}
}  // namespace

// ---- ComputeShader

int32_t ComputeShader_FindKernel(ComputeShader& self, MonoString* name) { return self.FindKernel(ScriptingStringToPropertyName(name)); }
void ComputeShader_SetFloat(ComputeShader& self, MonoString* name, float val)
{
    self.SetValueParam(ScriptingStringToPropertyName(name), 4, &val);
}
void ComputeShader_SetInt(ComputeShader& self, MonoString* name, int32_t val)
{
    self.SetValueParam(ScriptingStringToPropertyName(name), 4, &val);
}
void ComputeShader_INTERNAL_CALL_SetVector(ComputeShader& self, MonoString* name, const Vector4f& val)
{
    const float values[4] = { val.x, val.y, val.z, val.w };
    self.SetValueParam(ScriptingStringToPropertyName(name), 16, values);
}
void ComputeShader_Internal_SetFloats(ComputeShader& self, MonoString* name, MonoArray* values)
{
    SetValues<float>(self, name, values);
}
void ComputeShader_Internal_SetInts(ComputeShader& self, MonoString* name, MonoArray* values)
{
    SetValues<int32_t>(self, name, values);
}

// The texture is checked before the shader is looked at.
void ComputeShader_SetTexture(MonoObject* self, int32_t kernelIndex, MonoString* name, Texture* texture)
{
    if (texture == nullptr)
        RaiseNullExceptionObject(nullptr);
    ComputeShader& shader = GetNativeObjectOrThrow<ComputeShader>(self);
    if (kernelIndex >= 0)
        shader.SetTextureParam(unsigned(kernelIndex), ScriptingStringToPropertyName(name), texture->GetTextureID());
}

void ComputeShader_SetBuffer(ComputeShader& self, int32_t kernelIndex, MonoString* name, MonoObject* buffer)
{
    const ComputeBuffer& native = NativeBufferOrThrow(buffer);
    if (kernelIndex >= 0)
        self.SetBufferParam(unsigned(kernelIndex), ScriptingStringToPropertyName(name), native.GetBufferHandle());
}

// Negative indices name no kernel; negative group counts dispatch nothing.
void ComputeShader_Dispatch(ComputeShader& self, int32_t kernelIndex, int32_t threadsX, int32_t threadsY, int32_t threadsZ)
{
    if (kernelIndex < 0)
    {
        self.DispatchComputeShader(self.GetRuntimeKernelCount(), 0, 0, 0);
        return;
    }
    if (threadsX < 0 || threadsY < 0 || threadsZ < 0)
        threadsX = threadsY = threadsZ = 0;
    self.DispatchComputeShader(unsigned(kernelIndex), threadsX, threadsY, threadsZ);
}

// ---- ComputeBuffer

// A buffer the sizes refuse has no device buffer; every operation on it then does nothing.
void ComputeBuffer_InitBuffer(MonoObject* buf, int32_t count, int32_t stride, int32_t type)
{
    if (buf == nullptr)
        RaiseNullExceptionObject(nullptr);
    ComputeBuffer* native = VORNA_NEW(ComputeBuffer, kMemDefault)(count, stride, UInt32(type));
    void* previous = __atomic_exchange_n(&ScriptingObjectNativePtr(buf), static_cast<void*>(native), __ATOMIC_ACQ_REL);
    if (previous != nullptr)
        VORNA_DELETE(static_cast<ComputeBuffer*>(previous), kMemDefault);
}

// The pointer is taken away in one step before the buffer is freed, so two releases never free
// it twice.
void ComputeBuffer_DestroyBuffer(MonoObject* buf)
{
    if (buf == nullptr)
        return;
    void* native = __atomic_exchange_n(&ScriptingObjectNativePtr(buf), nullptr, __ATOMIC_ACQ_REL);
    if (native != nullptr)
        VORNA_DELETE(static_cast<ComputeBuffer*>(native), kMemDefault);
}

int32_t ComputeBuffer_get_count(MonoObject* self) { return NativeBufferOrThrow(self).GetCount(); }
int32_t ComputeBuffer_get_stride(MonoObject* self) { return NativeBufferOrThrow(self).GetStride(); }

void ComputeBuffer_InternalSetData(MonoObject* self, MonoObject* data, int32_t elementSize)
{
    ComputeBuffer& native = NativeBufferOrThrow(self);
    MonoArray* array = reinterpret_cast<MonoArray*>(data);
    const int bytes = ArrayBytes(array, elementSize);
    if (bytes > 0)
        native.SetData(GetScriptingArrayData<UInt8>(array), bytes);
}

void ComputeBuffer_InternalGetData(MonoObject* self, MonoObject* data, int32_t elementSize)
{
    ComputeBuffer& native = NativeBufferOrThrow(self);
    MonoArray* array = reinterpret_cast<MonoArray*>(data);
    const int bytes = ArrayBytes(array, elementSize);
    if (bytes > 0)
        native.GetData(GetScriptingArrayData<UInt8>(array), bytes);
}

void ComputeBuffer_CopyCount(MonoObject* src, MonoObject* dst, int32_t dstOffset)
{
    ComputeBuffer::CopyCount(NativeBuffer(src), NativeBuffer(dst), UInt32(dstOffset));
}
