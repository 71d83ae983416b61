/*
 * Brackets temporary matrix changes on the current device: construction copies the three matrices
 * out and destruction writes them back, so LoadFullScreenOrthoMatrix can be called within such a
 * scope without a lasting effect on them.
 */
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/GfxDevice/GfxDevice.h"

SavedMatrixState::SavedMatrixState()
{
    GfxDevice& device = GetGfxDevice();
    m_View = Matrix4x4f(device.GetViewMatrix());
    m_World = Matrix4x4f(device.GetWorldMatrix());
    m_Projection = Matrix4x4f(device.GetProjectionMatrix());
}

SavedMatrixState::~SavedMatrixState()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_View.GetPtr());
    device.SetWorldMatrix(m_World.GetPtr());
    device.SetProjectionMatrix(m_Projection.GetPtr());
}

void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noTexelOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f, dy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noTexelOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // A viewport 1000 wide gives 0.5 / 1000 = 0.0005, half a texel in the 0..1 range of the
        // projection; an empty viewport gives no shift instead of a division by zero.
        dx = viewport[2] > 0 ? 0.5f / float(viewport[2]) : 0.0f;
        dy = viewport[3] > 0 ? 0.5f / float(viewport[3]) : 0.0f;
        // The back buffer's rows run the other way.
        if (device.GetActiveRenderTexture() == nullptr)
            dy = -dy;
    }
    Matrix4x4f projection;
    projection.SetOrtho(dx, dx + 1.0f, dy, dy + 1.0f, zNear, zFar);
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
}
