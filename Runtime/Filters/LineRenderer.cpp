/*
 * Keeps a polyline's points and, at each draw, turns them into a camera-facing strip in the
 * device's dynamic buffer. Changes to the points or their space mark the bounds changed, and
 * UpdateTransformInfo rebuilds the boxes from the points when it finds them dirty. Render brings
 * the points to world space and passes them to DrawLineRibbon, which takes a chunk, lets
 * BuildLineStrip fill it with camera-space vertices and draws it with the camera-to-world matrix
 * as world matrix. A line of fewer than two points is hidden and draws nothing.
 */
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/RendererScratch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LineRenderer)

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(6, label, mode), m_UseWorldSpace(false)
{
    // There are no points yet, so the renderer starts hidden; Reset, AwakeFromLoad and
    // SetVertexCount show it once it has two or more.
    SetVisible(false);
}

void LineRenderer::InitializeClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    m_Positions.assign({ Vector3f(0, 0, 0), Vector3f(0, 0, 1) });
    m_Parameters.m_StartColor = m_Parameters.m_EndColor = PackedColor32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    SetVisible(m_Positions.size() > 1);
    if ((int(mode) & 1) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    if (IsBoundsDirty())
        BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        count = 0;
    }
    SetRendererListMembership(true);
    // Existing points keep their values and added ones start at the origin: going from 2 to 4
    // leaves points 2 and 3 at (0, 0, 0), where they are drawn and widen the bounds until
    // SetPosition moves them.
    m_Positions.resize(size_t(count), Vector3f(0, 0, 0));
    SetVisible(m_Positions.size() > 1);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetRendererListMembership(true);
    if (index < 0 || size_t(index) >= m_Positions.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions[size_t(index)] = position;
    BoundsChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    // The boxes are built from the bare points, so a new width marks no bounds change.
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
}

void LineRenderer::SetColors(const PackedColor32& start, const PackedColor32& end)
{
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    SetRendererListMembership(true);
    // The same stored points now lie in another space, so both boxes have to be rebuilt.
    BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    RendererTransformRecord& info = m_TransformInfo;
    Transform& transform = GetRenderTransform();
    // The matrix is refreshed before the boxes because the object-space branch below carries its
    // box through it.
    if (IsTransformDirty())
    {
        info.invScale = 1.0f;
        info.transformType = int(transform.CalculateTransformMatrix(info.worldMatrix));
    }
    if (!IsBoundsDirty())
        return;
    MinMaxBounds box;
    for (const Vector3f& p : m_Positions)
        box.Encapsulate(p);
    // Without points the box was never grown and is not valid; a zero-sized box at the origin
    // takes its place.
    const AABB bounds = box.IsValid() ? AABB(box.GetCenter(), box.GetExtent()) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (m_UseWorldSpace)
    {
        // The box around the stored points is exact in their own space; the other one is derived
        // from it, here through the world-to-local matrix.
        info.worldAABB = bounds;
        TransformAABB(bounds, transform.GetWorldToLocalMatrix(), info.localAABB);
    }
    else
    {
        info.localAABB = bounds;
        TransformAABB(bounds, info.worldMatrix, info.worldAABB);
    }
}

void GetLineCameraMatrices(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr)
    {
        worldToCamera = camera->GetWorldToCameraMatrix();
        cameraToWorld = camera->GetCameraToWorldMatrix();
        return;
    }
    // With no current camera only the view matrix is at hand, so its inverse is computed. The two
    // results must stay inverse to each other: vertices are built with the first and brought back
    // by the second.
    worldToCamera = Matrix4x4f(GetGfxDevice().GetViewMatrix());
    InvertMatrix4x4Full(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
}

bool DrawLineRibbon(LineParameters& parameters, const Vector3f* points, size_t n, MinMaxBounds& bounds,
                    const MaterialPropertyBlock* properties, const ShaderChannelBindings& channels)
{
    // Two vertices per point must fit the chunk's 32-bit count.
    if (n < 2 || n > 0x7fffffffu / kLineVertexStride)
        return false;
    // The limit above is 0x7fffffff / 24 = 89478485 points, thus 178956970 vertices or 4294967280
    // bytes, just within 32 bits. It also keeps the cast of n to int in range.
    const UInt32 vertexCount = UInt32(n * 2);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kLineChannelMask, vertexCount, 0, kDrawTriangleStrip, &vertices, &indices) || vertices == nullptr)
        return false;
    Matrix4x4f cameraToWorld;
    GetLineCameraMatrices(parameters.worldToCamera, cameraToWorld);
    parameters.output = vertices;
    parameters.bounds = &bounds;
    BuildLineStrip(parameters, points, int(n));
    // With n at least 2, BuildLineStrip has written all 2n vertices, so the full count is
    // released.
    vbo.ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space; this world matrix takes them back to world space before
    // the view is applied.
    device.SetWorldMatrix(cameraToWorld.GetPtr());
    if (properties != nullptr)
        device.SetMaterialProperties(*properties);
    PROFILER_AUTO(gMeshSubmitVBO, nullptr);
    vbo.DrawChunk(channels);
    return true;
}

void LineRenderer::Render(int, const ShaderChannelBindings& channels)
{
    const size_t n = m_Positions.size();
    if (n < 2)
        return;
    RendererScratch<Vector3f> scratch(n, kMemRendererTemp);
    Vector3f* points = scratch.Get();
    if (points == nullptr)
        return;
    // Both branches must leave world-space points, as DrawLineRibbon expects.
    if (m_UseWorldSpace)
        std::copy(m_Positions.begin(), m_Positions.end(), points);
    else
    {
        Transform& transform = GetRenderTransform();
        for (size_t i = 0; i < n; ++i)
            points[i] = transform.TransformPoint(m_Positions[i]);
    }
    // The bounds grown during the build are dropped; the renderer's own come from
    // UpdateTransformInfo.
    MinMaxBounds unused;
    DrawLineRibbon(m_Parameters, points, n, unused, m_CustomProperties, channels);
}

void RegisterLineRendererClass()
{
    SetClassRegistrationWithTransferSlots<LineRenderer>(&LineRenderer::InitializeClass);
}

INSTANTIATE_TEMPLATE_TRANSFER(LineRenderer)
