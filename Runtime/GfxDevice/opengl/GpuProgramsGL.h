#pragma once
// Parameter uploads shared by the desktop OpenGL program kinds: ARB programs (kinds 1 and 2)
// take local parameters of their target, GLSL programs (kind 6) uniforms at their location.
// Each goes to the program currently bound for that kind.
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/BaseTypes.h"

class GpuProgram;

// One vector: ARB as one local parameter of four floats, GLSL by its column count 1-4.
void UploadVectorParamGL(int kind, int index, const float values[4], int columns);
// A column-major matrix: ARB as four local parameters index..index + 3 holding its rows, GLSL as
// one 4 x 4 uniform (not transposed).
void UploadMatrixParamGL(int kind, int index, const float matrix[16]);
// Uploads the matrix entry of a parameter buffer (a count word, then that many floats, at most
// 16) and returns the address after it.
const UInt8* UploadMatrixEntryGL(int kind, int index, const UInt8* entry);
// The OpenGL handle of a program's variant for the fog mode, built on first use (the plain one
// for a negative mode); 0 for programs of other kinds.
GLuint GetProgramForFogGL(GpuProgram& program, int fogMode);
