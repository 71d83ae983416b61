#pragma once
// LODGroup (class 205): up to eight levels of detail of a set of renderers, each level
// with the screen-relative height below which it gives way to the next one. An active
// group has an entry in the LOD group manager; a disabled one uses the reserved entry 0.
// This form keeps the fields, the registration and the setters that the LOD utility
// and scripts use; level selection and the renderers' claims come with the renderer.
// Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

struct LOD
{
    typedef std::vector<PPtr<Vorna::Component>, stl_allocator<PPtr<Vorna::Component>, kMemRendererId> > RendererArray;

    float screenRelativeHeight = 0.0f;
    // The renderers drawn at this level (null references for empty slots).
    RendererArray renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LODGroup : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(LODGroup, Vorna::Component)
public:
    typedef std::vector<LOD, stl_allocator<LOD, kMemRendererId> > LODArray;
    enum { kMaximumLODLevels = 8 };

    LODGroup(MemLabelId label, ObjectCreationMode mode);

    // "m_LocalReferencePoint", "m_Size", "m_ScreenRelativeTransitionHeight", "m_LODs", "m_Enabled".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    float GetSize() const { return m_Size; }
    const LODArray& GetLODs() const { return m_LODs; }
    int GetLODCount() const { return int(m_LODs.size()); }
    bool GetEnabled() const { return m_Enabled; }
    // -1 while not registered; 0 while registered disabled.
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }

    // Each setter stores the value and refreshes the group's manager entry when registered.
    void SetLocalReferencePoint(const Vector3f& point);
    void SetSize(float size);
    void SetLODs(const LODArray& lods);
    void SetEnabled(bool enabled);
    // Called by the manager when it moves the group's entry.
    void SetLODGroupIndex(int index) { m_LODGroupIndex = index; }

    // The largest absolute component of the transform's lossy world scale.
    float GetWorldSpaceScale() const;
    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceSize() const { return m_Size * GetWorldSpaceScale(); }

private:
    void Register();
    void Unregister();

    Vector3f m_LocalReferencePoint;
    float m_Size;
    LODArray m_LODs;
    int m_LODGroupIndex;
    bool m_Enabled;
    float m_ScreenRelativeTransitionHeight;
};

void RegisterLODGroupClass();
