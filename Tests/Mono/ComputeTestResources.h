#pragma once
// A compute kernel's resource entry for the compute binding tests.
#include "Runtime/Shaders/ComputeShader.h"

inline ComputeShaderResource ComputeTestResource(const char* name, int bindPoint)
{
    ComputeShaderResource r;
    r.name.Init(name);
    r.bindPoint = bindPoint;
    return r;
}
