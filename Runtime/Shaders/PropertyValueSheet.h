#pragma once
// Current values of shader properties keyed by property-name id: floats,
// vectors, float arrays used as matrices, texture environments and compute
// buffers; plus the parameter lookups that fall back from a material's sheet to
// the global sheet and to the device's built-in values.
// (Least form for the graphics device layer: storage, setters, getters and the
// lookups; reference counting, companions, copying and Lerp come with the
// shader library.)
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismel
{
// Where a looked-up value came from.
enum PropertySource
{
    kPropSourceSheet = 0,
    kPropSourceGlobal = 1,
    kPropSourceBuiltin = 2,
    kPropSourceConstant = 3,
    kPropSourceNotFound = 4,
};

class PropertyValueSheet
{
public:
    PropertyValueSheet();
    virtual ~PropertyValueSheet();

    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const float value[4]);
    void SetVectorFromFloats(FastPropertyName name, float x, float y, float z, float w);
    // A new entry takes the end of the value array; a larger count moves the entry to the end.
    void SetMatrix(FastPropertyName name, int count, const float* values);
    void SetBuffer(FastPropertyName name, UInt32 handle);
    // The texture environment of a name, created empty when missing.
    TexEnv& GetOrCreateTexEnv(FastPropertyName name);

    // Stored value or null / 0 when the name has no entry of that kind.
    const float* FindFloat(int nameID) const;
    const float* FindVector(int nameID) const;
    const float* FindMatrix(int nameID, int* outCount) const;
    const TexEnv* FindTexEnv(int nameID) const;
    bool FindBuffer(int nameID, UInt32* outHandle) const;

    PropertyValueSheet(const PropertyValueSheet&) = delete;
    PropertyValueSheet& operator=(const PropertyValueSheet&) = delete;

private:
    struct Vector4 { float v[4]; };
    struct MatrixEntry { int start; int count; };
    template<class V> using Map = std::map<int, V, std::less<int>, stl_allocator<std::pair<const int, V>, kMemShaderId> >;
    Map<float> m_Floats;
    Map<Vector4> m_Vectors;
    Map<MatrixEntry> m_Matrices;
    std::vector<float, stl_allocator<float, kMemDynamicArrayId> > m_MatrixValues;
    Map<TexEnv*> m_TexEnvs;
    Map<UInt32> m_Buffers;
};

// The process-wide global sheet (set when the shader library starts; null before).
PropertyValueSheet* GetGlobalProperties();
void SetGlobalProperties(PropertyValueSheet* sheet);

// Parameter lookups: the given sheet, then the global sheet; ids with the built-in
// tag read the current device's built-in values. outSource receives a PropertySource.
float GetFloatProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
// Four floats; a missing vector reads (0, 0, 0, 0).
const float* GetVectorProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
// At least min(wantedCount, 16) floats; an entry is taken only when it holds the wanted count
// (above 16 accepts any); otherwise the identity. outCount receives the usable float count.
const float* GetMatrixProperty(const PropertyValueSheet* sheet, int nameID, int wantedCount, int* outCount,
                               int* outSource = nullptr);
// The first environment with a texture of the wanted dimension (5 = any), else the default.
const TexEnv* GetTexEnvProperty(const PropertyValueSheet* sheet, int nameID, int dimension, int* outSource = nullptr);
// A compute-buffer handle; 0 when none.
UInt32 GetBufferProperty(const PropertyValueSheet* sheet, int nameID, int* outSource = nullptr);
}
