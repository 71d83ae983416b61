#pragma once
// Matrix set-ups shared by the device helpers: saving and restoring the device's view,
// world and projection matrices, and the full-screen orthographic projection.
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

// Saves the current device's view, world and projection matrices; restores them (in that order) on destruction.
class SavedMatrixState
{
public:
    SavedMatrixState();
    ~SavedMatrixState();

    SavedMatrixState(const SavedMatrixState&) = delete;
    SavedMatrixState& operator=(const SavedMatrixState&) = delete;

private:
    Matrix4x4f m_View, m_World, m_Projection;
};

// View and world identity, projection orthographic over the 0..1 square with these planes;
// shifted by half a texel of the viewport on devices that use the half-texel offset (unless
// noTexelOffset), upwards for the back buffer.
void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noTexelOffset = false);
