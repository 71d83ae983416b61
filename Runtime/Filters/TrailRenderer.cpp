#include "Runtime/Filters/TrailRenderer.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/RendererScratch.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(TrailRenderer)

namespace
{
void OnTrailTransformChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(static_cast<Vorna::Component*>(receiver))->OnTransformChanged();
}

// Delay that runs the destruction at the next processing of delayed calls.
const float kDestroyAtNextDelayedCalls = -100.0f;
}  // namespace

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(5, label, mode), m_TransformChanged(false), m_HadPoints(false),
      m_Time(0), m_MinVertexDistance(0), m_Autodestruct(false)
{
    m_Parameters.gradient = &m_Colors;
}

void TrailRenderer::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(TrailRenderer), kTransformChanged, &OnTrailTransformChangedMessage,
                                              kIntMessageParameter);
}

void TrailRenderer::Reset()
{
    Renderer::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = PackedColor32(255, 255, 255, 255);
    m_Colors.m_Color[4] = PackedColor32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    m_TransformChanged = true;
    m_Points.clear();
    m_Times.clear();
    m_TrailBounds.Init();
}

void TrailRenderer::OnTransformChanged()
{
    TransformChanged();
    m_TransformChanged = true;
}

void TrailRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    while (!m_Times.empty() && m_Times.back() + m_Time < now)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_TransformChanged)
    {
        const Vector3f p = GetRenderTransform().GetPosition();
        const bool farEnough =
            m_Points.empty() || SqrMagnitude(p - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance;
        if (farEnough)
        {
            m_Points.push_front(p);
            m_Times.push_front(now);
        }
        const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        const Vector3f extent(half, half, half);
        m_TrailBounds.Encapsulate(m_Points.front() - extent);
        m_TrailBounds.Encapsulate(m_Points.front() + extent);
        BoundsChanged();
    }
    if (m_Points.size() >= 2)
        m_HadPoints = true;
    else if (m_Autodestruct && m_HadPoints && IsWorldPlaying())
        DestroyObjectDelayed(GetGameObjectPtr(), kDestroyAtNextDelayedCalls);
    SetRendererListMembership(true);
    m_TransformChanged = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    RendererTransformRecord& info = m_TransformInfo;
    Transform& transform = GetRenderTransform();
    info.invScale = 1.0f;
    info.transformType = int(transform.CalculateTransformMatrix(info.worldMatrix));
    // Before its first point the trail has no extent: it stands at the object.
    info.worldAABB = m_TrailBounds.IsValid() ? AABB(m_TrailBounds.GetCenter(), m_TrailBounds.GetExtent())
                                             : AABB(transform.GetPosition(), Vector3f(0, 0, 0));
    InverseTransformAABB(info.worldAABB, transform.GetPosition(), transform.GetRotation(), info.localAABB);
}

void TrailRenderer::Render(int, const ShaderChannelBindings& channels)
{
    PROFILER_AUTO(gTrailRendererRender, this);
    const size_t n = m_Points.size();
    if (n < 2)
        return;
    RendererScratch<Vector3f> scratch(n, kMemRendererTemp);
    Vector3f* points = scratch.Get();
    if (points == nullptr)
        return;
    std::copy(m_Points.begin(), m_Points.end(), points);
    // The trail always starts at the object.
    points[0] = GetRenderTransform().GetPosition();
    MinMaxBounds built;
    m_Parameters.gradient = &m_Colors;
    if (!DrawLineRibbon(m_Parameters, points, n, built, m_CustomProperties, channels))
        return;
    const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    const Vector3f extent(half, half, half);
    const MinMaxBounds widened(built.GetMin() - extent, built.GetMax() + extent);
    if (!(widened.GetMin() == m_TrailBounds.GetMin()) || !(widened.GetMax() == m_TrailBounds.GetMax()))
    {
        m_TrailBounds = widened;
        BoundsChanged();
    }
}

void RegisterTrailRendererClass()
{
    SetClassRegistrationWithTransferSlots<TrailRenderer>(&TrailRenderer::InitializeClass);
}

INSTANTIATE_TEMPLATE_TRANSFER(TrailRenderer)
