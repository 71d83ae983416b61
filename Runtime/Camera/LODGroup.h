#pragma once
// LODGroup (class 205): up to eight levels of detail of a set of renderers, each level
// with the screen-relative height below which it gives way to the next one. An active
// group has an entry in the LOD group manager (a disabled one uses the reserved entry 0)
// and claims the renderers of its levels: each claimed renderer points back at the group,
// and its scene slot carries the group's manager index and the renderer's level bits.
// Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(renderer, "renderer"); }
};

struct LOD
{
    typedef dynamic_array<LODRenderer> RendererArray;

    LOD() : screenRelativeHeight(0.0f), renderers(kMemRenderer) {}

    float screenRelativeHeight;
    // The renderers drawn at this level (null references for empty slots).
    RendererArray renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Vorna::Component
{
    REGISTER_DERIVED_CLASS(LODGroup, Vorna::Component)
public:
    typedef std::vector<LOD, stl_allocator<LOD, kMemRendererId> > LODArray;
    enum { kMaximumLODLevels = 8 };

    LODGroup(MemLabelId label, ObjectCreationMode mode);
    // Leaves the manager and lets its renderers go when it was not deactivated first.
    ~LODGroup() override;

    // "m_LocalReferencePoint", "m_Size", "m_ScreenRelativeTransitionHeight", "m_LODs", "m_Enabled".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the kTransformChanged handler and makes the manager; the clean-up frees it.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The component's check, then at most eight levels.
    void CheckConsistency() override;
    void Reset() override;
    // Three levels with heights 0.6, 0.3 and 0.1 and no renderers.
    void SmartReset() override;
    void Deactivate(Vorna::DeactivateOperation operation) override;

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    float GetSize() const { return m_Size; }
    const LODArray& GetLODs() const { return m_LODs; }
    int GetLODCount() const { return int(m_LODs.size()); }
    bool GetEnabled() const { return m_Enabled; }
    // -1 while not registered; 0 while registered disabled.
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }

    // Each setter stores the value and re-registers the group when it is registered.
    void SetLocalReferencePoint(const Vector3f& point);
    void SetSize(float size);
    void SetScreenRelativeTransitionHeight(float height);
    // Keeps at most eight levels (a warning names the limit).
    void SetLODs(const LODArray& lods);
    // Moves between the enabled and the disabled registration.
    void SetEnabled(bool enabled);
    // Called by the manager when it moves the group's entry; the claimed renderers' slots follow.
    void SetLODGroupIndex(int index);

    // The group's manager index and the bits 1 << i of every level i that lists the renderer.
    void GetLODGroupIndexAndMask(const Renderer& renderer, int* index, UInt32* mask) const;
    // Forgets a claimed renderer (its destructor calls this).
    void RemoveFromCachedRenderers(Renderer* renderer);
    // The renderers this group has claimed (tests).
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    // kTransformChanged: a scale change rebuilds the entry, other changes move its reference point.
    void OnTransformChanged(int changeMask);

    // The largest absolute component of the transform's lossy world scale.
    float GetWorldSpaceScale() const;
    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceSize() const { return m_Size * GetWorldSpaceScale(); }

private:
    // The number of levels every loop may visit.
    size_t GetUsableLODCount() const;
    void Register();
    void Unregister();
    void Reregister();
    void RegisterCachedRenderers();
    void ClearCachedRenderers();

    Vector3f m_LocalReferencePoint;
    float m_Size;
    LODArray m_LODs;
    int m_LODGroupIndex;
    bool m_Enabled;
    float m_ScreenRelativeTransitionHeight;
    dynamic_array<Renderer*> m_CachedRenderers;
};

void RegisterLODGroupClass();
