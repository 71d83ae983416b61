#pragma once
// A program double for the Direct3D 11 device's tests: hands over a layer shader object of its
// stage for every fog mode (or reports that the fog variants are missing) and counts its calls.
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"

class D3D11TestProgram : public D3D11StageProgram
{
public:
    explicit D3D11TestProgram(ShaderType stage, bool hasFogVariants = true);
    ~D3D11TestProgram() override;
    ID3D11DeviceChild* GetForFog(int fogMode, bool vertexVariantSuppressed, bool& outFellBack) override;
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override { ++applied; }

    ID3D11DeviceChild* shader;
    bool hasFogVariants;
    int fogRequests = 0;
    int applied = 0;
};

// Makes the generated test vertex program's input signature the current one, as applying a
// vertex program does, so that draws get input layouts (and immediate batches draw at all).
void UseTestVertexSignature();
