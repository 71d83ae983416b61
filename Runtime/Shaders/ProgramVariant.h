#pragma once
// One compiled GPU program of a shader slot with its parameter lists (one serving every fog
// mode, or one per fog mode 0-3 when the device compiles fog variants) and the bindings of its
// vertex inputs, which the device fills while creating the program.
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

class GpuProgram;
struct GpuProgramCreationOutput;

namespace Prismel
{
class ProgramVariant
{
public:
    // No device program yet (devices and tests attach one with SetGpuProgram).
    ProgramVariant() : m_Program(nullptr), m_FogVariants(false) {}
    // One parameter list and fresh bindings; the current device creates the program from the
    // text inside the profiler marker "Shader.CreateGPUProgram" (compile messages go to output).
    // A text the device cannot use leaves the variant without a program.
    ProgramVariant(const char* source, GpuProgramCreationOutput& output);
    // The device program is the owner's to destroy (ReleaseGpuProgram): variants made on the
    // stack for a device test keep theirs.
    ~ProgramVariant() {}
    ProgramVariant(const ProgramVariant&) = delete;
    ProgramVariant& operator=(const ProgramVariant&) = delete;

    // false: one list serves every fog mode; true: list i serves fog mode i.
    void SetupFogVariants(bool perFogMode) { m_FogVariants = perFogMode; }
    bool HasFogVariants() const { return m_FogVariants; }
    // The list of a fog mode (a negative or unknown mode uses list 0).
    GpuProgramParamList* GetParamsForFogMode(int fogMode)
    {
        return &m_Params[m_FogVariants && fogMode > 0 && fogMode < kFogModeCount ? fogMode : 0];
    }
    // Hands the device program the list of the fog mode with the values prepared for it;
    // nothing without a program.
    void ApplyForFogMode(int fogMode, const UInt8* values);
    GpuProgram* GetGpuProgram() const { return m_Program; }
    void SetGpuProgram(GpuProgram* program) { m_Program = program; }
    // Destroys the device program through the current device (nothing without one).
    void ReleaseGpuProgram();
    ShaderChannelBindings& GetChannels() { return m_Channels; }
    const ShaderChannelBindings& GetChannels() const { return m_Channels; }

private:
    GpuProgram* m_Program;
    bool m_FogVariants;
    GpuProgramParamList m_Params[kFogModeCount];
    ShaderChannelBindings m_Channels;
};
}
