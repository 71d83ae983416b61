#include "PlatformDependent/WinPlayer/PlayerWWWServices.h"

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
    SetScriptingWWWServices(services);
}
