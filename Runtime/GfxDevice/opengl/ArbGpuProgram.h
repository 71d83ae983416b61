#pragma once
// ARB assembly programs of the desktop OpenGL device ("!!ARBvp1.0" vertex and "!!ARBfp1.0"
// fragment programs, optionally behind "3.0-"), with one OpenGL program per fog mode built on
// first use: fragment programs ask OpenGL to fog through a program option, vertex programs write
// the depth of their output position as fog coordinate.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/EngineString.h"

class ArbGpuProgram : public GpuProgramGL
{
public:
    enum { kFogModes = 4 };
    // kind: kShaderProgramVertex or kShaderProgramFragment. A text OpenGL rejects is logged and
    // leaves the program not supported; a "3.0-" text below shader level 30, another kind or a
    // missing extension leave it not supported without a message.
    ArbGpuProgram(const char* text, GpuProgramType kind);
    ~ArbGpuProgram() override;
    ArbGpuProgram(const ArbGpuProgram&) = delete;
    ArbGpuProgram& operator=(const ArbGpuProgram&) = delete;

    // The OpenGL program of a fog mode's variant (the plain one for fog off, an empty source
    // or a fog mode whose variant could not be built); builds the variant on first use.
    GLuint GetForFog(int fogMode);
    // Vector and matrix parameters as local parameters, then (fragment programs) the textures.
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) override;

    int GetLevel() const { return m_Level; }
    bool IsFogModeFailed(int fogMode) const { return fogMode >= 0 && fogMode < kFogModes && m_FailedFog[fogMode]; }
    // The program name of a fog mode's slot (0 = not built).
    GLuint GetVariantName(int fogMode) const { return fogMode >= 0 && fogMode < kFogModes ? GLuint(m_Words[fogMode]) : 0; }

private:
    // Generates a name, binds and uploads the text; the name, or 0 (deleted) when OpenGL
    // reports an error position.
    GLuint Upload(const EngineString& text, bool logErrors);

    int m_Level;
    bool m_FailedFog[kFogModes];
};

// The OpenGL target of an ARB program kind (0 for other kinds).
GLenum GetArbProgramTarget(int kind);
// Inserts the fog option of fogMode (1-3) on the line after the "!!ARBfp1.0" header; false
// (text unchanged) when the text already has a fog option, lacks the header or has nothing
// after the header line.
bool PatchArbFragmentFog(EngineString& text, int fogMode);
// Adds, after the first line writing the output position's z (else the whole position), a copy
// of that line writing result.fogcoord instead; false (text unchanged) when the text already
// writes result.fogcoord, never writes result.position, or writes the whole position on a line
// that does not end in ';'.
bool PatchArbVertexFog(EngineString& text);
