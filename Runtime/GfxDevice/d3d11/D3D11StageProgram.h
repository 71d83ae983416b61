#pragma once
// What a Direct3D 11 program of a stage hands the device at draw time.
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class D3D11StageProgram : public GpuProgram
{
public:
    // The API shader of the variant for the fog mode (vertexVariantSuppressed: a domain shader
    // produces the position, so a vertex shader keeps its plain form); outFellBack is set when
    // the variant is not available.
    virtual ID3D11DeviceChild* GetForFog(int fogMode, bool vertexVariantSuppressed, bool& outFellBack) = 0;
};
