#pragma once
// TrailRenderer (class 96, renderer type 5): records the object's world position as a trail point
// whenever it moved farther than m_MinVertexDistance, forgets points older than m_Time seconds and
// draws the points, newest first, as a camera-facing ribbon coloured by a five-key gradient. With
// m_Autodestruct the object is destroyed once a trail that had 2 points has run out. Main thread.
#include <list>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"

class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
public:
    typedef std::list<Vector3f, stl_allocator<Vector3f, kMemRendererId> > PointList;
    typedef std::list<float, stl_allocator<float, kMemRendererId> > TimeList;

    TrailRenderer(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static void InitializeClass();

    void Reset() override;
    // The per-frame update: expiry, a new point when moved, autodestruct, back into the update list.
    void UpdateSceneRegistration() override;
    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    Gradient& GetColors() { return m_Colors; }
    const PointList& GetPoints() const { return m_Points; }
    const TimeList& GetTimes() const { return m_Times; }
    bool GetHadPoints() const { return m_HadPoints; }
    const MinMaxBounds& GetTrailBounds() const { return m_TrailBounds; }

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override {}
    int GetStaticBatchIndex() const override { return 0; }

private:
    bool m_TransformChanged;
    bool m_HadPoints;
    PointList m_Points;
    TimeList m_Times;
    MinMaxBounds m_TrailBounds;
    Gradient m_Colors;
    LineParameters m_Parameters;
    float m_Time;
    float m_MinVertexDistance;
    bool m_Autodestruct;
};

void RegisterTrailRendererClass();

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if (!m_Autodestruct)
        m_HadPoints = false;
}
