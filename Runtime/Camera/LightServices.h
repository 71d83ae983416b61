#pragma once
// What lights take from the render settings (the ambient light comes through the forward loop's
// services) and hand to the halo and flare managers. The render
// settings and the two managers install the entries; without them a light sees a halo strength of
// 0.5, a flare strength of 1 and no spot cookie, and gets no halo or flare handle.
// Main thread.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Texture;

struct LightServices
{
    // ---- render settings
    float (*getHaloStrength)() = nullptr;
    float (*getFlareStrength)() = nullptr;
    // The default cookie of spot lights without their own; null when missing.
    Texture* (*getSpotCookie)() = nullptr;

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

// The render settings' values through the services, with the defaults above.
float GetLightHaloStrength();
float GetLightFlareStrength();
Texture* GetLightSpotCookie();
