#pragma once
// The OpenGL ES 2.0 form ("!!GLES") of a built-in shader's desktop GLSL program ("!!GLSL"): its
// vertex and fragment blocks gathered into one section each (the output written through a local,
// for the device's fog patch), the desktop built-ins replaced by what the ES 2.0 device feeds
// (the _gles vertex attributes, glstate_matrix_mvp for ftransform(), glstate_matrix_modelview0),
// high float precision where the fragment stage has it, and, when the program defines
// SHADOWS_NATIVE, the shadow map sampled through GL_EXT_shadow_samplers' compare sampler.
#include <string>

// Empty when the text is not a desktop GLSL program.
std::string ToGLSLESProgram(const std::string& desktopProgram);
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
