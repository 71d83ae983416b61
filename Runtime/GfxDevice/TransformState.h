#pragma once
// The transform record that the OpenGL ES 2.0 and Direct3D devices and the
// threaded client keep. Matrices are 16 floats, column-major (they become the
// engine's matrix type once the math library lands).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BuiltinShaderParamValues;

struct TransformState
{
    enum DirtyBits { kWorldDirty = 1, kViewDirty = 2, kProjDirty = 4, kWorldViewProjDirty = 7 };

    float worldMatrix[16];
    float projectionMatrixOriginal[16];   // as the engine set it
    float texMatrices[8][16];
    float worldViewMatrix[16];
    UInt32 dirtyFlags;

    TransformState() { Invalidate(); }
    // Identity world, projection and world-view; texture matrices identity; every bit dirty.
    void Invalidate();
    // When the world or view is dirty: world-view = built-in view x world; clears both bits.
    void UpdateWorldViewMatrix(const BuiltinShaderParamValues& builtins);
    // Stores the view in the built-in values, recomputes view-projection = projection x view,
    // resets the world matrix to identity and marks world and view dirty.
    void SetViewMatrix(const float matrix[16], BuiltinShaderParamValues& builtins);
};

// result = a x b for column-major 4 x 4 matrices (result may not alias a or b).
void MultiplyGfxMatrices(const float a[16], const float b[16], float result[16]);
