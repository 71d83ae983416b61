#pragma once
// HaloManager (class 127, the per-scene manager of context slot 19): the halos of the scene, from
// Halo components and from lights, as one camera renderable at queue 3000. Every halo drawn for a
// camera is a fan of 21 strip vertices in camera space, all of them in one dynamic-buffer chunk and
// one draw with the built-in halo material. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Material;

struct HaloEntry
{
    Vector3f position;
    PackedColor32 color;
    float size;      // radius in world units
    int handle;      // 1 or more
    UInt32 layerMask;
};

class HaloManager : public LevelGameManager, public Renderable
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    typedef std::vector<HaloEntry, stl_allocator<HaloEntry, kMemRendererId> > Entries;
    enum { kRenderQueue = 3000, kVerticesPerHalo = 21, kMaxHalos = 3120 };

    HaloManager(MemLabelId label, ObjectCreationMode mode);
    // Leaves the render manager's renderables.
    ~HaloManager() override;

    // Nothing stored of its own.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // Joins the render manager's renderables at queue 3000 (leaving them first, so a second awake
    // does not draw every halo twice).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A new entry at the origin, colour (0, 0, 0, 255), size 1, layer mask 1: handle 1 for an empty
    // list, else the last entry's handle + 1.
    int AddHalo();
    // The first entry with the handle takes the values; no entry, no effect.
    void UpdateHalo(int handle, const Vector3f& position, const PackedColor32& color, float size, UInt32 layerMask);
    // Erases the first entry with the handle, keeping the order of the rest.
    void DeleteHalo(int handle);
    const Entries& GetEntries() const { return m_Halos; }

    // Draws the halos for the render manager's current camera; none with a replacement shader, none
    // without the halo material.
    void RenderHalos(bool hasReplacementShader);
    void RenderRenderable(bool hasReplacementShader) override { RenderHalos(hasReplacementShader); }

private:
    Entries m_Halos;
};

// The manager of context slot 19, or null.
HaloManager* GetHaloManager();

// The halo material, made by the first Halo component awoken while it is missing from the built-in
// shader "Internal-Halo.shader" (hide flags 13); null until then.
Material* GetHaloMaterial();
void CreateHaloMaterialIfMissing();
// Destroys the halo material (class clean-up at shutdown).
void CleanupHaloMaterial();
