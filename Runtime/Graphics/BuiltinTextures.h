#pragma once
// The small textures the engine makes in code at start-up: the defaults shaders see for
// unset texture properties, the light attenuation and halo falloff lookups, the random
// rotation and LOD dither textures and one default texture per dimension. They are
// hidden and never saved, and bound to the device's built-in texture slots together
// with the matching "_TexelSize" vectors. Main thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

// Creates everything on the current device; a second call does nothing. The 3D default and
// the dither mask exist only with 3D-texture support, the cube default with cube support.
void CreateBuiltinTextures();
// Destroys the textures, empties their slots and defaults, and allows a new creation.
void CleanupBuiltinTextures();

// Null before CreateBuiltinTextures.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
// The 64 x 64 halo falloff used when the render settings have no halo texture.
Texture2D* GetDefaultHaloFalloffTexture();
GfxTextureId GetBlackTextureID();

// The light attenuation over normalized distance x: 1 / (25x + 1), faded to 0 linearly from
// x = 0.64 to 1, and 0 beyond 1. (Lighting's function; the attenuation texture samples it.)
float CalculateLightAttenuation(float x);
