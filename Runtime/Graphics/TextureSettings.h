#pragma once
// Sampling settings of one texture (GLTextureSettings) and the engine-wide anisotropy
// limits they are clamped to. Main thread only.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum TexFilterMode { kTexFilterNearest = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
enum TexWrapMode { kTexWrapRepeat = 0, kTexWrapClamp = 1 };

struct GLTextureSettings
{
    int m_FilterMode = kTexFilterBilinear;
    int m_Aniso = 1;
    float m_MipBias = 0.0f;
    int m_WrapMode = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Back to the defaults.
    void Reset() { *this = GLTextureSettings(); }
    // Filter clamped to 0..2; a wrap below 0 becomes repeat, above 1 clamp.
    void CheckConsistency();
    // The anisotropy the device samples with: 1 for m_Aniso 0 or point filtering, else
    // m_Aniso clamped to the effective limits.
    int GetEffectiveAniso() const;
    // Hands filter, wrap, that anisotropy, hasMips and colorSpace to the device's
    // SetTextureParams for the id (the mip bias goes with the texture environments).
    void Apply(GfxTextureId texture, int dimension, bool hasMips, int colorSpace) const;
};

namespace TextureSettings
{
// Stores the effective limits; min <= 0 logs "gUserMinAniso < 1", max > 16 logs
// "gUserMaxAniso > 16"; the values are kept either way.
void SetAnisoLimits(int minAniso, int maxAniso);
void GetAnisoLimits(int& minAniso, int& maxAniso);
}
