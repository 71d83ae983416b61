/*
 * Starts with each slot marked unused; the Check methods then look a reported name up and fill the
 * slot its index selects, leaving everything as it was for other names.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"

BuiltinShaderParamIndices::BuiltinShaderParamIndices()
{
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        mat[i] = MatrixParamData{ -1, 0, 0, -1 };
    for (int i = 0; i < kShaderInstanceVecCount; ++i)
        vec[i] = VectorParamData{ -1, 0, -1 };
}

bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbIndex)
{
    int index;
    if (!FindBuiltinInstanceMatrixParam(name, &index))
        return false;
    // A name reported again replaces its earlier record.
    mat[index] = MatrixParamData{ gpuIndex, UInt16(rows), UInt16(cols), cbIndex };
    return true;
}

bool BuiltinShaderParamIndices::CheckVectorParam(const char* name, int gpuIndex, int dim, int cbIndex)
{
    int index;
    if (!FindBuiltinInstanceVectorParam(name, &index))
        return false;
    vec[index] = VectorParamData{ gpuIndex, UInt16(dim), cbIndex };
    return true;
}
