/*
 * Loads, repairs and applies a texture's sampling settings. The anisotropy limits are shared by
 * all textures and are read when a texture's settings are applied, so a changed limit reaches a
 * texture with its next Apply.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Effective limits; mode 1 with the default user maximum.
int s_MinAniso = 1;
int s_MaxAniso = 16;
}

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

INSTANTIATE_TEMPLATE_TRANSFER(GLTextureSettings)

void GLTextureSettings::CheckConsistency()
{
    // Out-of-range values move to the nearest valid mode: a filter of 7 becomes trilinear.
    // Anisotropy and mip bias are not touched here.
    if (m_FilterMode < kTexFilterNearest)
        m_FilterMode = kTexFilterNearest;
    else if (m_FilterMode > kTexFilterTrilinear)
        m_FilterMode = kTexFilterTrilinear;
    if (m_WrapMode < kTexWrapRepeat)
        m_WrapMode = kTexWrapRepeat;
    else if (m_WrapMode > kTexWrapClamp)
        m_WrapMode = kTexWrapClamp;
}

int GLTextureSettings::GetEffectiveAniso() const
{
    // Tested before the limits, so these textures stay at 1 even when the minimum is higher.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    int minAniso = 0, maxAniso = 0;
    TextureSettings::GetAnisoLimits(minAniso, maxAniso);
    // With limits 2 and 8, a setting of 1 gives 2 and 12 gives 8; negative settings also end at
    // the minimum.
    if (m_Aniso < minAniso)
        return minAniso;
    if (m_Aniso > maxAniso)
        return maxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(GfxTextureId texture, int dimension, bool hasMips, int colorSpace) const
{
    // Filter and wrap go out as stored; only the anisotropy is clamped on the way.
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMips,
                                    colorSpace);
}

void TextureSettings::SetAnisoLimits(int minAniso, int maxAniso)
{
    s_MinAniso = minAniso;
    s_MaxAniso = maxAniso;
    if (minAniso <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
}

void TextureSettings::GetAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = s_MinAniso;
    maxAniso = s_MaxAniso;
}
