#pragma once
// What lights hand to the halo and flare managers (they install the entries; without them a light
// gets no halo or flare handle), and the render settings' values that lights read: without loaded
// render settings a halo strength of 0.5, a flare strength of 1 and no spot cookie. Main thread.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Texture;

struct LightServices
{
    // ---- halo manager: a new halo's handle (0 = none), its update and deletion
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, const PackedColor32& color, float size,
                       UInt32 layerMask) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;

    // ---- flare manager: a new flare's handle (-1 = none), its update and deletion
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, int flareInstanceID, const Vector3f& position, bool infinite, float brightness,
                        const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};
LightServices& GetLightServices();

// The render settings' values, with the defaults above when no scene has loaded them.
float GetLightHaloStrength();
float GetLightFlareStrength();
Texture* GetLightSpotCookie();
