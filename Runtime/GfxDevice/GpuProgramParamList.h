#pragma once
// The parameters of one GPU program variant that must be filled from the
// material, global and built-in properties before every draw, and the layout of
// the buffer PrepareValues fills: 16 bytes per scalar or vector, 4 + 4 * count
// per matrix (at most 68), 80 per texture, 4 per compute buffer.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"

namespace Prismel { class PropertyValueSheet; }

// Told, for each value PrepareValues writes, where it went and where it came from (a
// Prismel::PropertySource), so that a recording device can refresh it at replay.
class GpuProgramValueSink
{
public:
    enum Kind { kFloat, kVector, kMatrix, kTexture, kBuffer };
    // count: floats written at at (1 for a float, 4 for a vector, the matrix's count); a texture
    // gives its dimension as count and its stage, at pointing to its 80-byte record.
    virtual void OnPreparedValue(Kind kind, int nameID, int source, UInt8* at, int count, int stage) = 0;

protected:
    ~GpuProgramValueSink() {}
};

class GpuProgramParamList
{
public:
    struct ValueParameter
    {
        int nameID;
        int index;       // register or byte offset
        int arraySize;
        UInt8 rowCount;
        UInt8 colCount;
    };
    struct TextureParameter
    {
        int nameID;
        int index;
        int samplerIndex;
        int dim;
    };
    struct BufferParameter
    {
        int nameID;
        int index;
    };
    template<class T> using Array = std::vector<T, stl_allocator<T, kMemShaderId> >;
    struct ConstantBuffer
    {
        int nameID;
        Array<ValueParameter> valueParams;
        int size;
        int bindSlot;  // the slot the program reads it from; -1 when the program names none
    };
    struct NameIndexEntry
    {
        int nameID;
        int cbIndex;      // -1 = not in a constant buffer
        int paramIndex;
    };

    enum Status { kStatusNew = 0, kStatusChanged = 1, kStatusPrepared = 2 };
    enum { kVectorBytes = 16, kMatrixBytes = 68, kTextureBytes = 80, kBufferBytes = 4 };

    GpuProgramParamList() : m_ValuesSize(0), m_Status(kStatusNew) {}

    // Parameter declarations read from a program. Built-in per-object names only record
    // their place. Shapes the value buffer cannot hold (dimension or rows/columns outside
    // 1-4, arrays) are refused with an error and add nothing.
    void AddVectorParam(const char* name, int index, int dim, int cbIndex);
    void AddMatrixParam(const char* name, int index, int rows, int cols, int cbIndex);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dim);
    void AddBufferParam(const char* name, int index);
    // Declares a constant buffer read from bindSlot (-1: none named) and returns its index for the
    // cbIndex arguments.
    int AddConstantBuffer(const char* name, int size, int bindSlot);

    void PrepareNameIndex();
    // The parameter of a name ID and its constant-buffer index, or null.
    const ValueParameter* FindParam(int nameID, int* outCBIndex);

    // Fills buffer (at least GetValuesSize bytes) and returns the end of what was written.
    UInt8* PrepareValues(const Prismel::PropertyValueSheet* properties, UInt8* buffer,
                         GpuProgramValueSink* sink = nullptr) const;

    void Clear();

    const Array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const Array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const Array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const Array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetStatus() const { return m_Status; }
    bool IsPrepared() const { return m_Status == kStatusPrepared; }

private:
    bool AddValueParam(const char* name, int index, int rows, int cols, int cbIndex);

    Array<ValueParameter> m_ValueParams;
    Array<NameIndexEntry> m_NameIndex;
    Array<TextureParameter> m_TextureParams;
    Array<BufferParameter> m_BufferParams;
    Array<ConstantBuffer> m_ConstantBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    int m_ValuesSize;
    int m_Status;
};
