#pragma once
// Where a GPU program keeps the built-in per-object matrices and "vorna_Scale":
// one record per parameter list, and one per device for the state with no program.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int gpuIndex;              // -1 = the program does not use it
        UInt16 rows;
        UInt16 cols;
        int cbIndex;               // -1 = no constant buffer
    };
    struct VectorParamData
    {
        int gpuIndex;
        UInt16 dim;
        int cbIndex;
    };

    MatrixParamData mat[kShaderInstanceMatCount];
    VectorParamData vec[kShaderInstanceVecCount];

    BuiltinShaderParamIndices();

    // When name is a per-object matrix: records its place and returns true.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbIndex);
    // When name is "vorna_Scale": records its place and returns true.
    bool CheckVectorParam(const char* name, int gpuIndex, int dim, int cbIndex);
};
