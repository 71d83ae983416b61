/*
 * Holds the parameters a GPU program reads and writes their current values into one flat buffer.
 * The Add methods collect values, constant buffers, textures and buffers, while m_ValuesSize adds
 * up the room their entries need. PrepareValues walks the same lists in a fixed order, writes one
 * entry after another and tells an optional sink where each one landed. FindParam looks up value
 * parameters by name through an index, which it rebuilds, sorting the lists, when values were
 * added since.
 */
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool ByNameID(const GpuProgramParamList::ValueParameter& a, const GpuProgramParamList::ValueParameter& b)
{
    return a.nameID < b.nameID;
}

// Shader data describes the parameter shapes; anything the fixed buffer slots cannot
// hold (vectors up to 4 floats, matrices up to 4 x 4, no arrays) is refused.
bool IsValueShapeSupported(const char* name, int rows, int cols)
{
    if (rows >= 1 && rows <= 4 && cols >= 1 && cols <= 4)
        return true;
    char message[256];
    std::snprintf(message, sizeof(message), "Shader parameter %s has unsupported size %dx%d; ignored", name, rows, cols);
    ErrorString(message);
    return false;
}
}

bool GpuProgramParamList::AddValueParam(const char* name, int index, int rows, int cols, int cbIndex)
{
    if (!IsValueShapeSupported(name, rows, cols))
        return false;
    // A negative cbIndex means a parameter outside any constant buffer. Other indices come from
    // AddConstantBuffer, so a buffer has to be declared before its parameters.
    if (cbIndex >= int(m_ConstantBuffers.size()))
    {
        ErrorString("Shader parameter refers to an undeclared constant buffer; ignored");
        return false;
    }
    FastPropertyName id(name);
    ValueParameter param = { id.index, index, 1, UInt8(rows), UInt8(cols) };
    if (cbIndex < 0)
        m_ValueParams.push_back(param);
    else
        m_ConstantBuffers[cbIndex].valueParams.push_back(param);
    // Makes the next FindParam rebuild the index, which does not hold this parameter yet.
    m_Status = kStatusChanged;
    return true;
}

void GpuProgramParamList::AddVectorParam(const char* name, int index, int dim, int cbIndex)
{
    // A parameter that m_BuiltinParams takes is handled there and gets no entry or room in the
    // value buffer.
    if (m_BuiltinParams.CheckVectorParam(name, index, dim, cbIndex))
        return;
    if (AddValueParam(name, index, 1, dim, cbIndex))
        m_ValuesSize += kVectorBytes;
}

void GpuProgramParamList::AddMatrixParam(const char* name, int index, int rows, int cols, int cbIndex)
{
    if (m_BuiltinParams.CheckMatrixParam(name, index, rows, cols, cbIndex))
        return;
    // Room is reserved for the largest shape: a 3 x 3 matrix writes 4 + 9 * 4 = 40 of its 68
    // bytes. The sum is therefore an upper bound, not the length PrepareValues writes.
    if (AddValueParam(name, index, rows, cols, cbIndex))
        m_ValuesSize += kMatrixBytes;
}

void GpuProgramParamList::AddTextureParam(const char* name, int index, int samplerIndex, int dim)
{
    FastPropertyName id(name);
    m_TextureParams.push_back(TextureParameter{ id.index, index, samplerIndex, dim });
    // The status stays as it is, because the name index covers value parameters and not textures
    // or buffers.
    m_ValuesSize += kTextureBytes;
}

void GpuProgramParamList::AddBufferParam(const char* name, int index)
{
    FastPropertyName id(name);
    m_BufferParams.push_back(BufferParameter{ id.index, index });
    m_ValuesSize += kBufferBytes;
}

int GpuProgramParamList::AddConstantBuffer(const char* name, int size, int bindSlot)
{
    FastPropertyName id(name);
    m_ConstantBuffers.push_back(ConstantBuffer{ id.index, Array<ValueParameter>(), size, bindSlot });
    return int(m_ConstantBuffers.size()) - 1;
}

void GpuProgramParamList::PrepareNameIndex()
{
    m_NameIndex.clear();
    // Reorders the parameters themselves and not just the index, so a pointer from an earlier
    // FindParam may show a different parameter afterwards.
    std::sort(m_ValueParams.begin(), m_ValueParams.end(), ByNameID);
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NameIndex.push_back(NameIndexEntry{ m_ValueParams[i].nameID, -1, int(i) });
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
    {
        Array<ValueParameter>& params = m_ConstantBuffers[cb].valueParams;
        std::sort(params.begin(), params.end(), ByNameID);
        for (size_t i = 0; i < params.size(); ++i)
            m_NameIndex.push_back(NameIndexEntry{ params[i].nameID, int(cb), int(i) });
    }
    // Stable, so for a name found in several places the entry outside constant buffers comes
    // first, then the one in the lowest buffer; FindParam returns the first match.
    std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                     [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.nameID < b.nameID; });
    m_Status = kStatusPrepared;
}

const GpuProgramParamList::ValueParameter* GpuProgramParamList::FindParam(int nameID, int* outCBIndex)
{
    if (m_Status == kStatusChanged)
        PrepareNameIndex();
    for (size_t i = 0; i < m_NameIndex.size(); ++i)
    {
        const NameIndexEntry& e = m_NameIndex[i];
        if (e.nameID != nameID)
            continue;
        if (outCBIndex)
            *outCBIndex = e.cbIndex;
        // Points into the list's own storage, so it holds only until parameters are added, sorted
        // or cleared.
        return e.cbIndex < 0 ? &m_ValueParams[e.paramIndex] : &m_ConstantBuffers[e.cbIndex].valueParams[e.paramIndex];
    }
    return nullptr;
}

namespace
{
UInt8* PrepareValueParams(const GpuProgramParamList::Array<GpuProgramParamList::ValueParameter>& params,
                          const Prismel::PropertyValueSheet* properties, UInt8* out, GpuProgramValueSink* sink)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const GpuProgramParamList::ValueParameter& p = params[i];
        int source = Prismel::kPropSourceSheet;
        if (p.rowCount == 1 && p.colCount == 1 && p.arraySize == 1)
        {
            // A scalar is padded to four floats and so takes the same room as a vector, which lets
            // AddVectorParam add one size for every dim.
            const float v[4] = { Prismel::GetFloatProperty(properties, p.nameID, &source), 0.0f, 0.0f, 0.0f };
            std::memcpy(out, v, sizeof(v));
            // The sink is called after the bytes are written and gets their address inside the
            // buffer, here and for the other kinds.
            if (sink)
                sink->OnPreparedValue(GpuProgramValueSink::kFloat, p.nameID, source, out, 1, 0);
            out += sizeof(v);
        }
        else if (p.rowCount == 1 && p.arraySize == 1)
        {
            // Four floats are copied whatever colCount is, so the entry's size does not depend on
            // it.
            std::memcpy(out, Prismel::GetVectorProperty(properties, p.nameID, &source), sizeof(float) * 4);
            if (sink)
                sink->OnPreparedValue(GpuProgramValueSink::kVector, p.nameID, source, out, 4, 0);
            out += sizeof(float) * 4;
        }
        else
        {
            // Shapes were checked when added, so count <= 16 and the entry fits its 68 bytes.
            const int count = p.arraySize * p.rowCount * p.colCount;
            int available = 0;
            const float* m =
                Prismel::GetMatrixProperty(properties, p.nameID, std::max(count, 16), &available, &source);
            // Zeroed so that elements beyond available are written as 0.
            float values[16] = { 0 };
            std::memcpy(values, m, sizeof(float) * std::min(available, 16));
            const SInt32 stored = count;
            // The count goes ahead of the floats because this entry's length varies with the
            // shape. Entries follow each other without padding, so memcpy is used instead of typed
            // writes that would need alignment.
            std::memcpy(out, &stored, sizeof(stored));
            std::memcpy(out + sizeof(stored), values, sizeof(float) * count);
            if (sink)
                sink->OnPreparedValue(GpuProgramValueSink::kMatrix, p.nameID, source, out + sizeof(stored), count, 0);
            out += sizeof(stored) + sizeof(float) * count;
        }
    }
    return out;
}
}

UInt8* GpuProgramParamList::PrepareValues(const Prismel::PropertyValueSheet* properties, UInt8* buffer,
                                          GpuProgramValueSink* sink) const
{
    // The order is fixed: values outside constant buffers, then each constant buffer's values,
    // textures and buffer handles. Code reading the buffer has to follow it. The caller provides
    // the room, and the returned pointer is one past the last byte written.
    UInt8* out = PrepareValueParams(m_ValueParams, properties, buffer, sink);
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        out = PrepareValueParams(m_ConstantBuffers[cb].valueParams, properties, out, sink);
    for (size_t i = 0; i < m_TextureParams.size(); ++i)
    {
        const TextureParameter& t = m_TextureParams[i];
        int source = Prismel::kPropSourceSheet;
        // A default texture standing in for the sheet's own is patched under the default's name.
        int resolvedName = t.nameID;
        Prismel::TexEnv* env = Prismel::GetTexEnvProperty(properties, t.nameID, t.dim, &source, &resolvedName);
        Prismel::TexEnvData data;
        env->PrepareData(t.index, properties, data);
        std::memcpy(out, &data, sizeof(data));
        if (sink)
            sink->OnPreparedValue(GpuProgramValueSink::kTexture, resolvedName, source, out, t.dim, t.index);
        out += sizeof(data);
    }
    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        int source = Prismel::kPropSourceSheet;
        const UInt32 handle = Prismel::GetBufferProperty(properties, m_BufferParams[i].nameID, &source);
        std::memcpy(out, &handle, sizeof(handle));
        if (sink)
            sink->OnPreparedValue(GpuProgramValueSink::kBuffer, m_BufferParams[i].nameID, source, out, 1, 0);
        out += sizeof(handle);
    }
    return out;
}

void GpuProgramParamList::Clear()
{
    m_ValueParams.clear();
    m_NameIndex.clear();
    m_TextureParams.clear();
    m_BufferParams.clear();
    m_ConstantBuffers.clear();
    m_BuiltinParams = BuiltinShaderParamIndices();
    // Has to fall to 0 together with the lists it sums, or later additions would count on top of
    // removed parameters.
    m_ValuesSize = 0;
    m_Status = kStatusNew;
}
