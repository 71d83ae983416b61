#pragma once
// The Direct3D 11 layer's shader objects and input layouts. A shader keeps a copy of the bytecode
// it was made from and its stage; an input layout keeps its elements and the input signature it
// was checked against. The device's creation calls check what a runtime would: the container
// (magic, checksum, every chunk inside it), the program chunk's stage and, below feature level
// 10_0, the shader-model 2 chunk; layouts need an element for every input of the signature.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/D3D11/D3D11Interfaces.h"

enum : UINT { D3D11_INPUT_PER_VERTEX_DATA = 0, D3D11_INPUT_PER_INSTANCE_DATA = 1 };
typedef UINT D3D11_INPUT_CLASSIFICATION;
enum : UINT { D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFF };

struct D3D11_INPUT_ELEMENT_DESC
{
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

// Pipeline stages as the layer numbers them: 0 vertex, 1 pixel, 2 geometry, 3 hull, 4 domain, 5 compute.
enum D3D11LayerStage
{
    kD3D11LayerVertexStage,
    kD3D11LayerPixelStage,
    kD3D11LayerGeometryStage,
    kD3D11LayerHullStage,
    kD3D11LayerDomainStage,
    kD3D11LayerComputeStage,
};

// The container checksum (MD5 block transform over the container padding) of `length` bytes
// from offset 20, computed with OpenSSL as the runtime's own check.
void D3D11LayerContainerChecksum(const uint8_t* data, size_t length, uint8_t digest[16]);
// The layer's container check: magic, stored checksum, the chunk table and every chunk inside
// the bytes.
bool D3D11LayerContainerIsValid(const void* bytes, size_t size);

// A shader of one stage with the bytecode it was made from (none when made directly by a test).
class D3D11LayerShader : public ID3D11DeviceChild
{
public:
    D3D11LayerShader(D3D11LayerStage stage, const void* bytecode, size_t length);
    D3D11LayerStage Stage() const { return m_Stage; }
    const std::vector<uint8_t>& Bytecode() const { return m_Bytecode; }

private:
    D3D11LayerStage m_Stage;
    std::vector<uint8_t> m_Bytecode;
};

template <D3D11LayerStage kStage>
class D3D11LayerShaderOf : public D3D11LayerShader
{
public:
    D3D11LayerShaderOf(const void* bytecode, size_t length) : D3D11LayerShader(kStage, bytecode, length) {}
    // A shader without bytecode, for tests that only bind shaders.
    D3D11LayerShaderOf() : D3D11LayerShader(kStage, nullptr, 0) {}
};
class ID3D11VertexShader : public D3D11LayerShaderOf<kD3D11LayerVertexStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};
class ID3D11PixelShader : public D3D11LayerShaderOf<kD3D11LayerPixelStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};
class ID3D11GeometryShader : public D3D11LayerShaderOf<kD3D11LayerGeometryStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};
class ID3D11HullShader : public D3D11LayerShaderOf<kD3D11LayerHullStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};
class ID3D11DomainShader : public D3D11LayerShaderOf<kD3D11LayerDomainStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};

class ID3D11ComputeShader : public D3D11LayerShaderOf<kD3D11LayerComputeStage>
{
    using D3D11LayerShaderOf::D3D11LayerShaderOf;
};

// An input layout: its elements (names copied) and the signature container it was made against.
class ID3D11InputLayout : public ID3D11DeviceChild
{
public:
    struct Element
    {
        std::string semanticName;
        UINT semanticIndex;
        DXGI_FORMAT format;
        UINT inputSlot, alignedByteOffset;
        D3D11_INPUT_CLASSIFICATION inputSlotClass;
        UINT instanceDataStepRate;
    };
    ID3D11InputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature, size_t length);
    const std::vector<Element>& Elements() const { return m_Elements; }
    const std::vector<uint8_t>& Signature() const { return m_Signature; }

private:
    std::vector<Element> m_Elements;
    std::vector<uint8_t> m_Signature;
};
