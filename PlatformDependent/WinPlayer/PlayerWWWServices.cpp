#include "PlatformDependent/WinPlayer/PlayerWWWServices.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"

namespace
{
Object* CreateTexture2D() { return CreateObjectFromCode<Texture2D>(); }

bool IsTexture2D(Object& object) { return object.IsDerivedFrom(Texture2D::GetClassIDStatic()); }

int GetTextureFormat(Object& texture) { return static_cast<Texture2D&>(texture).GetTextureFormat(); }

// A new movie texture that plays from the request as it arrives; the texture keeps its own
// reference of the request, so either may go first.
Object* CreateMovieTextureFromWWW(WWW& request)
{
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    texture->SetMovieStream(&request);
    return texture;
}

// A new clip that plays from the request: from its whole body once it finished, or, with
// stream set, from the bytes received so far while it still arrives. A refused request
// (unknown or unsupported type, logged by the clip) leaves no clip behind.
Object* CreateAudioClipFromWWW(WWW& request, bool threeD, bool stream, int audioType)
{
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    if (clip == nullptr)
        return nullptr;
    clip->Set3D(threeD);
    if (!clip->InitStream(&request, nullptr, stream, audioType))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

void LoadImageIntoTexture(Object& texture, const uint8_t* data, size_t size, int compressMode, bool markNonReadable)
{
    LoadMemoryBufferIntoTexture(static_cast<Texture2D&>(texture), data, size, compressMode, markNonReadable);
}
}

void InstallPlayerWWWServices()
{
    ScriptingWWWServices services = GetScriptingWWWServices();
    services.createTexture2D = &CreateTexture2D;
    services.isTexture2D = &IsTexture2D;
    services.getTextureFormat = &GetTextureFormat;
    services.loadImageIntoTexture = &LoadImageIntoTexture;
    services.createMovieTextureFromWWW = &CreateMovieTextureFromWWW;
    services.createAudioClipFromWWW = &CreateAudioClipFromWWW;
    SetScriptingWWWServices(services);
}
