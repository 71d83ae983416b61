#pragma once
// The process-wide flare manager: one entry per flare source (LensFlare components and lights with
// a flare), handed out by index with freed slots reused, and per camera with an enabled flare layer
// the visibility of every entry, which fades towards 1 while the source is on screen and not hidden
// by a collider, towards 0 otherwise. After a camera has drawn its scene the manager draws every
// visible flare with the built-in flare material. Main thread only.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Camera;
class Flare;
class Material;

struct FlareEntry
{
    ColorRGBAf color;
    Vector3f position;  // world position, or the forward direction of a directional source
    int flare;          // instance ID of the Flare asset, 0 for none
    UInt32 layerMask;
    UInt32 ignoreLayers;
    float brightness;
    bool directional;
    bool used;
};

class FlareManager
{
public:
    typedef std::vector<FlareEntry, stl_allocator<FlareEntry, kMemRendererId> > Entries;
    typedef std::vector<float, stl_allocator<float, kMemRendererId> > Visibility;
    // Keyed by the camera's instance ID.
    typedef std::map<int, Visibility, std::less<int>, stl_allocator<std::pair<const int, Visibility>, kMemRendererId> >
        CameraVisibility;

    // The first unused slot (its visibility reset for every camera), else a new entry at the end.
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers);
    void UpdateFlare(int handle, int flareInstanceID, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers);
    // Marks the entry unused; its data stays until the slot is reused.
    void DeleteFlare(int handle);
    // The camera's visibility starts at 0 for every entry.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades the current camera's visibility and draws the visible flares; nothing without the flare
    // material.
    void RenderFlares();
    // The fade step for the current camera (RenderFlares runs it).
    void UpdateVisibility(Camera& camera);

    const Entries& GetEntries() const { return m_Flares; }
    // Null when the camera has no visibility array.
    const Visibility* GetVisibility(const Camera& camera) const;

private:
    Entries m_Flares;
    CameraVisibility m_Visibility;
};

// The manager (made by the first call); every call makes the flare material from the built-in
// shader "Internal-Flare.shader" (hide flags 13) while it is missing.
FlareManager& GetFlareManager();
Material* GetFlareMaterial();
// Destroys the flare material (class clean-up at shutdown).
void CleanupFlareMaterial();
