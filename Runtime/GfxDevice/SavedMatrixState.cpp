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

void LoadFullScreenOrthoMatrix(float zNear, float zFar)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    const int width = device.GetCurrentTargetWidth();
    const int height = device.GetCurrentTargetHeight();
    if (device.UsesHalfTexelOffset() && width > 0 && height > 0)
    {
        // Half a texel is 0.5 / size of the 0..1 square, times the scale 2 of the orthographic x and y.
        projection.GetPtr()[12] -= 1.0f / float(width);
        projection.GetPtr()[13] += 1.0f / float(height);
    }
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
}
