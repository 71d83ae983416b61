// The texture base: device id, settings setters, texture-environment users and the
// engine-wide anisotropy mode, limits and master texture limit.
#include "Runtime/Graphics/Texture.h"
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/PropertyValueSheet.h"

// Keeps the settings, device id and environment links that concrete textures share. The setters
// compare, store and then call the virtual ApplySettings, which sends the sampling state to the
// device under m_TexID and passes the mip bias on to the linked texture environments. An
// environment remembers its own slot in the user list, so adding, removing and teardown must keep
// both sides in step. The file-level values apply to the whole engine: a change of anisotropy
// re-applies the settings of loaded textures, while a new master limit can re-create the device
// textures.
IMPLEMENT_ABSTRACT_CLASS(Texture)

namespace
{
int s_AnisoMode = 1;
// The user limits are kept apart from the effective ones, so a switch to mode 0 and back to mode 2
// restores them.
int s_UserMinAniso = 9;
int s_UserMaxAniso = 16;
int s_MasterTextureLimit = 0;

// Every texture, loading those not in memory, told to re-create its device texture.
void (*s_AfterReloadAll)() = nullptr;

void ReloadAllTexturesToDevice()
{
    // IDs are collected rather than pointers because an entry may have no object in memory until
    // its turn comes.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Texture::GetClassIDStatic(), &ids);
    for (int id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(id);
        // A failed load leaves a null object; dynamic_cast of null gives null, so that entry is
        // skipped.
        if (Texture* texture = dynamic_cast<Texture*>(object))
            texture->ReloadToGfxDevice();
    }
    if (s_AfterReloadAll != nullptr)
        s_AfterReloadAll();
}
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(IsGfxDevice() ? GetGfxDevice().CreateTextureID() : 0), m_LightmapFormat(0),
      m_ColorSpace(0), m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_TexelSizeX(1.0f), m_TexelSizeY(1.0f),
      m_TexEnvUsers(kMemTexture)
{
}

Texture::~Texture() { ReleaseTextureIDAndUsers(); }

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

INSTANTIATE_TEMPLATE_TRANSFER(Texture)

void Texture::ReleaseTextureIDAndUsers()
{
    if (m_TexID != 0 && IsGfxDevice())
        GetGfxDevice().FreeTextureID(m_TexID);
    // Clearing the id lets this run twice, first from MainThreadCleanup and then from the
    // destructor, without freeing the id again.
    m_TexID = 0;
    // The environments hold a pointer back to this texture, so they are unlinked before the list
    // that finds them is emptied.
    for (Prismel::TexEnv* user : m_TexEnvUsers)
        user->SetTextureUser(nullptr, -1);
    m_TexEnvUsers.clear();
}

bool Texture::MainThreadCleanup()
{
    ReleaseTextureIDAndUsers();
    return Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const { return GetActiveColorSpace() == 1 ? m_ColorSpace : 0; }

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    NotifyMipBiasChanged();
}

void* Texture::GetNativeTexturePointer() const { return GetGfxDevice().GetNativeTexturePointer(m_TexID); }

void Texture::SetFilterMode(int mode)
{
    // A value written through the non-const GetSettings is already stored here, so setting it
    // again returns early; such a writer calls ApplySettings itself.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetUVScale(float u, float v)
{
    if (m_UVScaleX == u && m_UVScaleY == v)
        return;
    m_UVScaleX = u;
    m_UVScaleY = v;
    NotifyUVScaleChanged();
}

void Texture::AddTexEnvUser(Prismel::TexEnv* user)
{
    // The slot is the list size before the push: the first user gets 0, the third gets 2.
    user->SetTextureUser(this, int(m_TexEnvUsers.size()));
    m_TexEnvUsers.push_back(user);
}

void Texture::RemoveTexEnvUser(Prismel::TexEnv* user, int index)
{
    const int last = int(m_TexEnvUsers.size()) - 1;
    // A stale or foreign index is ignored, so one environment can't unlink another.
    if (index < 0 || index > last || m_TexEnvUsers[index] != user)
        return;
    // The last user fills the gap and is told its new slot. Removing A from [A, B, C] gives [C,
    // B], with C now at index 0; the order of users is not kept.
    if (index != last)
    {
        m_TexEnvUsers[index] = m_TexEnvUsers[last];
        m_TexEnvUsers[index]->SetTextureUser(this, index);
    }
    m_TexEnvUsers.pop_back();
    user->SetTextureUser(nullptr, -1);
}

void Texture::GetTexEnvTexelSize(float out[4]) const
{
    out[0] = m_TexelSizeX;
    out[1] = m_TexelSizeY;
    out[2] = float(GetGLWidth());
    out[3] = float(GetGLHeight());
}

void Texture::SetGlobalProperty(FastPropertyName name)
{
    Prismel::PropertyValueSheet* global = Prismel::GetGlobalProperties();
    if (global == nullptr)
        return;
    global->SetTexture(name, this).ResetMatrix();
}

void Texture::NotifyMipBiasChanged()
{
    for (Prismel::TexEnv* user : m_TexEnvUsers)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (Prismel::TexEnv* user : m_TexEnvUsers)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

// ---------------------------------------------------------------- engine-wide settings

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    // With user limits 9 and 16, mode 0 gives (1, 1), mode 2 gives (9, 16), and mode 1 or another
    // value gives (1, 16).
    if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetAnisoLimits(s_UserMinAniso, s_UserMaxAniso);
    else
        TextureSettings::SetAnisoLimits(1, s_UserMaxAniso);
    std::vector<Object*> textures;
    Object::FindObjectsOfType(GetClassIDStatic(), &textures);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode() { return s_AnisoMode; }

void Texture::SetGlobalAnisoLimits(int minAniso, int maxAniso)
{
    // The defaults are filled in before the comparison, so (-1, -1) does nothing while 9 and 16
    // are in force.
    if (minAniso == -1)
        minAniso = 9;
    if (maxAniso == -1)
        maxAniso = 16;
    if (minAniso == s_UserMinAniso && maxAniso == s_UserMaxAniso)
        return;
    s_UserMinAniso = minAniso;
    s_UserMaxAniso = maxAniso;
    // The mode itself has not changed, so without force the call would return before the new
    // limits took effect.
    SetAnisotropicFilteringMode(s_AnisoMode, true);
}

void Texture::GetGlobalAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = s_UserMinAniso;
    maxAniso = s_UserMaxAniso;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the reload, because uploads read it through GetMasterTextureLimit. Without
    // reload it counts from a texture's next upload.
    s_MasterTextureLimit = limit;
    if (reload)
        ReloadAllTexturesToDevice();
}

int Texture::GetMasterTextureLimit() { return s_MasterTextureLimit; }

void Texture::ReloadAll() { ReloadAllTexturesToDevice(); }

void Texture::SetAfterReloadAllCallback(void (*callback)()) { s_AfterReloadAll = callback; }
