#pragma once
// The OpenGL ES 2.0 form ("!!GLES") of a built-in shader's desktop GLSL program ("!!GLSL"): its
// vertex and fragment blocks gathered into one section each (the output written through a local,
// for the device's fog patch), the desktop built-ins replaced by what the ES 2.0 device feeds
// (the _gles vertex attributes, glstate_matrix_mvp for ftransform(), glstate_matrix_modelview0),
// high float and sampler precision where the fragment stage has it, and, when the program defines
// SHADOWS_NATIVE, the shadow map sampled through GL_EXT_shadow_samplers' compare sampler.
#include <string>
#include <vector>

// Empty when the text is not a desktop GLSL program, or when its ES form would still name a
// desktop-only built-in (the ES compiler rejects those).
std::string ToGLSLESProgram(const std::string& desktopProgram);
// The first desktop-only built-in (gl_Vertex, gl_ModelViewMatrix, ftransform, shadow2D, ...) the
// GLSL text names as a whole identifier; empty when it names none.
std::string FindDesktopOnlyBuiltin(const std::string& program);
// Every "!!GLES" program of a shader text: its "#extension" lines before anything else and no
// desktop-only built-in, and no ES subprogram left without its text. False with the reason.
bool CheckGLSLESPrograms(const std::string& shaderText, std::string& error);
// `      SubProgram "gles " { Keywords { ... } "<ES text>" }` and a line break, for a program whose
// keywords are the space-separated list (no Keywords block when it is empty).
std::string GLSLESSubProgram(const char* keywords, const std::string& desktopProgram);
// A combined program stands in the vertex slot on desktop OpenGL and in the fragment slot on the
// ES 2.0 device, the other slot holding an empty program of the device's kind (each device binds
// only its own slot): the empty ES subprogram for a pass's "vp" block, which binds the mesh channels
// of the vertex attributes the pass's ES subprograms use (the pass draws with the vertex slot's
// bindings), and the pass's "fp" block of the empty desktop program and the ES subprograms.
std::string GLSLESVertexSubProgram(const std::string& esSubPrograms);
std::string GLSLESFragmentProgramBlock(const std::string& esSubPrograms);

// One program of a pass and the space-separated keywords it is chosen by (none: empty).
struct KeywordedProgram
{
    const char* keywords;
    std::string desktopProgram;
};
// A pass's program blocks: the "vp" block with a desktop subprogram per program and the ES
// device's empty program, then the "fp" block with the ES form of each program and of the
// ES-only ones.
std::string DesktopAndESProgramBlocks(const std::vector<KeywordedProgram>& programs,
                                      const std::vector<KeywordedProgram>& esOnly = std::vector<KeywordedProgram>());
