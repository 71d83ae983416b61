#pragma once
// GpuProgram: abstract base of every backend's program object, and the output
// record of program creation.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/EngineString.h"

class GpuProgramParamList;

enum GpuProgramType
{
    kShaderProgramUnknown = -1,
    kShaderProgramVertex = 1,
    kShaderProgramFragment = 2,
    kShaderProgramGeometry = 3,
    kShaderProgramHull = 4,
    kShaderProgramDomain = 5,
    kShaderProgramCombinedGLSL = 6,
};

// Errors that program creation adds for the shader importer.
struct GpuProgramCreationOutput
{
    struct Error
    {
        EngineString message;
        int line;
        bool warning;
    };
    std::vector<Error, stl_allocator<Error, kMemShaderId> > errors;

    void AddShaderError(const EngineString& message, int line, bool warning)
    {
        errors.push_back(Error{ message, line, warning });
    }
};

class GpuProgram
{
public:
    GpuProgram() : m_Type(kShaderProgramUnknown), m_NotSupported(false), m_BackendFlag(false), m_BackendValue(0) {}
    virtual ~GpuProgram() {}
    // Binds the program with the values PrepareValues wrote for its parameter list.
    virtual void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) = 0;

    // False when the backend could not compile it, or the desktop OpenGL device lacks its kind.
    bool IsSupported() const;
    // Set by the shader build when the program needs more constant vectors than the device has.
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }
    GpuProgramType GetType() const { return m_Type; }

protected:
    GpuProgramType m_Type;
    bool m_NotSupported;
    bool m_BackendFlag;
    int m_BackendValue;
};

// Base of the OpenGL program objects: keeps the source text.
class GpuProgramGL : public GpuProgram
{
public:
    GpuProgramGL() : m_Words{0, 0, 0, 0} {}
    const EngineString& GetSourceCode() const { return m_SourceCode; }

protected:
    EngineString m_SourceCode;
    int m_Words[4];
};
