#pragma once
// Shaders the tests write with the device's builder (both shader models through the dual
// emitter): a vertex program transforming POSITION by cb0[0..3] and passing COLOR and TEXCOORD
// on, pixel programs with and without a texture, and the magenta pair.
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

enum
{
    kTestVertexProgram,
    kTestPixelTextured,
    kTestPixelPlain,
    kTestVertexNormals,
    kErrorShaderVertex,  // the built-in error shader's pair: the position by the matrix in cb0[0..3]
    kErrorShaderPixel,   // magenta
    kTestGeneratedCount
};

// The container of generated shader `which`.
TestBytes BuildTestShader(int which);
