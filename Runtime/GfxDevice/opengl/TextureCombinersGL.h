#pragma once
// Fixed-function texture stages of the desktop OpenGL device: each stage's colour and alpha
// combiner words run through the GL_COMBINE texture environment (with the dot3 extension), the
// three-operand forms other than lerp through GL_ATI_texture_env_combine3 or, without it,
// GL_NV_texture_env_combine4.
#include "Runtime/GfxDevice/opengl/DeviceStateGL.h"

namespace Prismel { struct TexStage; }

// The combiner object: the pass's stages (not copied; the pass outlives the object).
struct TextureCombinersGL
{
    int count;
    const Prismel::TexStage* stages;
};

// Whether the driver's texture-environment extensions run the colour word.
bool IsCombineModeSupportedGL(UInt32 colorWord);
// Sets the texture environment of the active unit for the words that differ from the unit's
// cached ones, and caches them. A dot3 colour word also writes alpha: its alpha word is cached
// without being applied.
void ApplyCombinerWords(TextureUnitStateGL& unit, UInt32 colorWord, UInt32 alphaWord);
