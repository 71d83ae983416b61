#pragma once
// LineRenderer (class 120, renderer type 6): a polyline drawn as a camera-facing ribbon whose
// width and colour run from the first to the last point, built into the device's dynamic buffer
// at each draw. Points are in world space or in the object's space. Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"

class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
public:
    typedef std::vector<Vector3f, stl_allocator<Vector3f, kMemRendererId> > PositionArray;

    LineRenderer(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The renamed "m_WorldSpace" of older files.
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateSceneRegistration() override;

    // A negative count logs "LineRenderer.SetVertexCount: Vertex count can't be set to negative
    // value!" and empties the line.
    void SetVertexCount(int count);
    int GetVertexCount() const { return int(m_Positions.size()); }
    // An index outside the points logs "LineRenderer.SetPosition index out of bounds!"; the
    // bounds are marked changed either way.
    void SetPosition(int index, const Vector3f& position);
    const PositionArray& GetPositions() const { return m_Positions; }
    void SetWidth(float start, float end);
    void SetColors(const PackedColor32& start, const PackedColor32& end);
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    const LineParameters& GetParameters() const { return m_Parameters; }

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override {}
    int GetStaticBatchIndex() const override { return 0; }

private:
    bool m_UseWorldSpace;
    LineParameters m_Parameters;
    PositionArray m_Positions;
};

// The camera matrices the ribbons are built with: the current camera's, else the device's view.
void GetLineCameraMatrices(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld);
// Draws a ribbon of n points (in world space) with the parameters through the dynamic buffer;
// false when the device grants no chunk (nothing drawn). channels: the pass's vertex inputs.
bool DrawLineRibbon(LineParameters& parameters, const Vector3f* points, size_t n, MinMaxBounds& bounds,
                    const MaterialPropertyBlock* properties, const ShaderChannelBindings& channels);

void RegisterLineRendererClass();

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}
