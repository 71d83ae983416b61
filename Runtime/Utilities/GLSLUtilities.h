#pragma once
// GLSL source rewriting for the OpenGL backends: fog added to shaders written without it,
// and the array test of reported uniforms. Pure text operations on caller-owned strings,
// free of any device; callable from the thread that creates GPU programs.
//
// The inserted code reads the uniforms "_vorna_FogParams" (x: exponential-squared density,
// y: exponential density, z and w: linear scale and offset) and "_vorna_FogColor" (RGBA).
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

// Fog modes understood by the patchers; any other value adds the declarations only.
enum GLSLFogMode
{
    kGLSLFogLinear = 1,
    kGLSLFogExp = 2,
    kGLSLFogExp2 = 3,
};

// Rewrites a desktop GLSL program (one text with "#ifdef VERTEX" and "#ifdef FRAGMENT"
// sections) in place. True when both stages were patched; on false the text is partly
// rewritten and must be discarded (that fog variant is unsupported).
bool PatchGLSLFog(EngineString& source, int fogMode);

// Rewrites an OpenGL ES 2.0 vertex and fragment text pair in place; premultiplied makes the
// vertex stage also compute the fog colour times (1 - factor). True when both were patched;
// on false both texts must be discarded.
bool PatchGLSLESFog(EngineString& vertexSource, EngineString& fragmentSource, int fogMode, bool premultiplied);

// True when size is above 1 or the name is an array name: at least 4 characters ending in
// "[0]". The name test alone goes to outIsArrayName when it is not null.
bool IsShaderParameterArray(const char* name, size_t nameLength, int size, bool* outIsArrayName = nullptr);

// Text routines of the patchers (positions are byte offsets into the text).

// The start of the first line after the line holding the first occurrence of directive
// (all line breaks after it skipped); -1 when the directive is missing or the text ends
// before another line starts.
int FindLineAfterDirective(const char* directive, const EngineString& text);
// Moves position past the next ';' and the line breaks after it. True only when the
// position is then still inside the text; on false position is left unchanged.
bool SkipToNextStatement(size_t& position, const EngineString& text);
// The start of the statement holding position: just after the nearest ';' or '{' before
// it (or the text's start), past white space.
size_t FindStatementStart(size_t position, const EngineString& text);
