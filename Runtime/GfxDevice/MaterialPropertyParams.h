#pragma once
// The shared walk of the devices that upload a material property block at draw time: each
// property's first value (16 floats for a matrix, up to 4 otherwise, missing components 0; an
// array gives only its first element) with the parameter of each stage whose program reads it.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class GpuProgram;

// fn(stage, parameter, value, isMatrix) for stages 1-5 with both a program and a list; the lists
// are only read (their name index was prepared with their values).
template<class Fn>
void ForEachMaterialPropertyParam(const MaterialPropertyBlock& block, const GpuProgram* const programs[kShaderTypeCount],
                                  const GpuProgramParamList* const lists[kShaderTypeCount], Fn fn)
{
    const float* values = block.GetBufferBegin();
    const size_t valueCount = block.GetBufferSize();
    for (const MaterialPropertyBlock::Property* property = block.GetPropertiesBegin();
         property != block.GetPropertiesEnd(); ++property)
    {
        const size_t offset = size_t(std::max<SInt32>(property->offset, 0));
        const size_t available = offset < valueCount ? valueCount - offset : 0;
        const bool isMatrix = property->rows > 1;
        float value[16] = {};
        const size_t wanted = isMatrix ? 16 : std::min<size_t>(property->cols, 4);
        if (available > 0)
            std::copy(values + offset, values + offset + std::min(wanted, available), value);
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            GpuProgramParamList* list = const_cast<GpuProgramParamList*>(lists[stage]);
            if (list == nullptr || programs[stage] == nullptr)
                continue;
            if (const GpuProgramParamList::ValueParameter* param = list->FindParam(property->name.index, nullptr))
                fn(stage, *param, value, isMatrix);
        }
    }
}
