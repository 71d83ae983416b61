/*
 * Keeps the world-view product up to date lazily: setters raise dirty bits, and the product is
 * computed when asked for. The view, projection and view-projection matrices live in the built-in
 * shader values passed in, not in this record.
 */
#include "Runtime/GfxDevice/TransformState.h"
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"

void MultiplyGfxMatrices(const float a[16], const float b[16], float result[16])
{
    // Each element is a row of a times a column of b: result[13] = a[1]*b[12] + a[5]*b[13] +
    // a[9]*b[14] + a[13]*b[15].
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            result[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                                    a[2 * 4 + row] * b[col * 4 + 2] + a[3 * 4 + row] * b[col * 4 + 3];
}

void TransformState::Invalidate()
{
    std::memcpy(worldMatrix, kIdentity, sizeof(worldMatrix));
    std::memcpy(projectionMatrixOriginal, kIdentity, sizeof(projectionMatrixOriginal));
    std::memcpy(worldViewMatrix, kIdentity, sizeof(worldViewMatrix));
    for (int i = 0; i < 8; ++i)
        std::memcpy(texMatrices[i], kIdentity, sizeof(texMatrices[i]));
    dirtyFlags = kWorldViewProjDirty;
}

void TransformState::UpdateWorldViewMatrix(const BuiltinShaderParamValues& builtins)
{
    if (dirtyFlags & (kWorldDirty | kViewDirty))
    {
        MultiplyGfxMatrices(builtins.GetMatrixParam(kShaderMatView), worldMatrix, worldViewMatrix);
        // The projection bit is left set, since this product does not involve the projection.
        dirtyFlags &= ~UInt32(kWorldDirty | kViewDirty);
    }
}

void TransformState::SetViewMatrix(const float matrix[16], BuiltinShaderParamValues& builtins)
{
    dirtyFlags |= kWorldDirty | kViewDirty;
    builtins.SetMatrixParam(kShaderMatView, matrix);
    MultiplyGfxMatrices(builtins.GetMatrixParam(kShaderMatProj), matrix, builtins.GetWritableMatrixParam(kShaderMatViewProj));
    // A world matrix set before the view is lost, so callers set the view first.
    std::memcpy(worldMatrix, kIdentity, sizeof(worldMatrix));
}
