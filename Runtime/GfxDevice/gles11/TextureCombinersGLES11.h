#pragma once
// Fixed-function texturing of the OpenGL ES 1.1 device: combiner objects and the translation
// of a stage's colour and alpha words into GL_COMBINE texture environments. The unit
// operations themselves are members of DeviceStateGLES11 (TextureCombinersGLES11.cpp).
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"

namespace Prismel { struct TexStage; }

// The pass's stages (not copied: the pass outlives the object).
struct TextureCombinersGLES11
{
    int count;
    const Prismel::TexStage* stages;
};

// Null for more stages than units, a three-operand colour word other than lerp, or (with a
// sheet) a stage texture of a dimension the device lacks.
TextureCombinersGLES11* CreateTextureCombinersGLES11(int count, const Prismel::TexStage* stages,
                                                     const Prismel::PropertyValueSheet* props);
void DeleteTextureCombinersGLES11(TextureCombinersGLES11* combiners);
// On the active unit: the words that differ from the unit's cached ones. A dot3 colour word
// also writes alpha, so its alpha word is cached without being applied.
void ApplyCombinerWordsGLES11(TextureUnitStateGLES11& unit, UInt32 colorWord, UInt32 alphaWord);

// The vertex-lit render loop's flag: while it is set, applying the combiner object and sheet
// applied last re-applies nothing.
void SetTextureCombinerReuse(bool reuse);
bool GetTextureCombinerReuse();
