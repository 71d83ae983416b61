/*
 * Creates a variant's GPU program on the current device, applies it with the parameter list of the
 * requested fog mode, and destroys it when the owner asks.
 */
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Profiler/Profiler.h"

namespace Prismel
{
static ProfilerInformation gCreateGPUProgram("Shader.CreateGPUProgram", kProfilerRender);

ProgramVariant::ProgramVariant(const char* source, GpuProgramCreationOutput& output)
    : m_Program(nullptr), m_FogVariants(false)
{
    PROFILER_AUTO(gCreateGPUProgram, nullptr);
    // The device receives this object while m_Program is still null; a null source is passed as
    // "".
    m_Program = GetGfxDevice().CreateGpuProgram(*this, source != nullptr ? source : "", output);
}

void ProgramVariant::ApplyForFogMode(int fogMode, const UInt8* values)
{
    if (m_Program != nullptr)
        m_Program->ApplyGpuProgram(*GetParamsForFogMode(fogMode), values);
}

void ProgramVariant::ReleaseGpuProgram()
{
    if (m_Program == nullptr)
        return;
    GetGfxDevice().DestroyGpuProgram(m_Program);
    // Cleared so that a second release does nothing.
    m_Program = nullptr;
}
}
