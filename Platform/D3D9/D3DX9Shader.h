#pragma once
// The shader assembler of the Direct3D 9 helper library, as our own: vs_1_1 to vs_3_0 and ps_2_0
// to ps_3_0 assembly text into shader-model 1-3 token streams (version token, instructions with
// their operand count in bits 24-27 from shader model 2 on, the end token). Text it does not
// understand gives no tokens and an error text naming the line.
#include "Platform/D3D9/D3D9Interfaces.h"

// A block of bytes handed out by the helper library (tokens or error text); released like the
// Direct3D objects, counted among the layer's live objects.
class ID3DXBuffer : public IDirect3DResource9
{
public:
    explicit ID3DXBuffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    void* GetBufferPointer() { return m_Bytes.data(); }
    DWORD GetBufferSize() const { return DWORD(m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
};

enum : DWORD { D3DXSHADER_SKIPVALIDATION = 2 };

// defines and include must be null (the engine passes none). On success *shader holds the tokens
// and *errors is null; on failure *shader is null, *errors (when asked for) the zero-terminated
// text "(line N): error: ..." and the result D3DERR_INVALIDCALL.
HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const void* defines, void* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors);
