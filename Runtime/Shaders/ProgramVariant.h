#pragma once
// One compiled GPU program of a shader slot with its parameter lists (one for
// every fog mode, or four when the device compiles fog variants) and its vertex
// input bindings. (Least form for the graphics device layer.)
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

class GpuProgram;

namespace Prismel
{
class ProgramVariant
{
public:
    ProgramVariant() : m_Program(nullptr), m_FogVariants(false) {}

    // false: one list serves every fog mode; true: list i serves fog mode i.
    void SetupFogVariants(bool perFogMode) { m_FogVariants = perFogMode; }
    // The list of a fog mode (a negative or unknown mode uses list 0).
    GpuProgramParamList* GetParamsForFogMode(int fogMode)
    {
        return &m_Params[m_FogVariants && fogMode > 0 && fogMode < kFogModeCount ? fogMode : 0];
    }
    GpuProgram* GetGpuProgram() const { return m_Program; }
    void SetGpuProgram(GpuProgram* program) { m_Program = program; }
    ShaderChannelBindings& GetChannels() { return m_Channels; }

private:
    GpuProgram* m_Program;
    bool m_FogVariants;
    GpuProgramParamList m_Params[kFogModeCount];
    ShaderChannelBindings m_Channels;
};
}
