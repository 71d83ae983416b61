/*
 * Lends temporary render textures from the pool, fills them from the current render target and
 * remembers them until the camera's rendering ends. AcquireGrabTexture finds a texture or has
 * MakeGrabTexture produce one, and ReleaseGrabTextures hands them back. Both work on the same two
 * statics, a list keyed by property id and a slot for the unnamed texture, without locking.
 */
#include "Runtime/Shaders/GrabTextures.h"
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace Prismel
{
namespace
{
struct NamedGrabTexture
{
    int nameID;
    RenderTexture* texture;
};
std::vector<NamedGrabTexture, stl_allocator<NamedGrabTexture, kMemShaderId> > s_NamedGrabTextures;
RenderTexture* s_UnnamedGrabTexture = nullptr;

// Adds a half and truncates, so for non-negative input 2.4 gives 2 and 2.5 gives 3.
int RoundToInt(float value)
{
    return int(value + 0.5f);
}

RenderTexture* MakeGrabTexture(const float pixelRect[4], bool hdr)
{
    int width, height;
    // With an active render texture the copy takes that texture's full size; the rectangle sets
    // the size only when there is none.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        width = RoundToInt(pixelRect[2]);
        height = RoundToInt(pixelRect[3]);
    }
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormat24, hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0,
                                               kRTReadWriteDefault);
    if (texture == nullptr)
        return nullptr;
    texture->GrabPixels(int(pixelRect[0]), int(pixelRect[1]), RoundToInt(pixelRect[2]), RoundToInt(pixelRect[3]));
    texture->FlipTexelSizeY(false);
    return texture;
}
}

RenderTexture* AcquireGrabTexture(int nameID, const float pixelRect[4], bool hdr)
{
    if (nameID != -1)
    {
        for (size_t i = 0; i < s_NamedGrabTextures.size(); ++i)
            if (s_NamedGrabTextures[i].nameID == nameID)
                return s_NamedGrabTextures[i].texture;
        RenderTexture* texture = MakeGrabTexture(pixelRect, hdr);
        // A failed grab is not recorded, so the next pass naming this id tries again.
        if (texture != nullptr)
            s_NamedGrabTextures.push_back(NamedGrabTexture{ nameID, texture });
        return texture;
    }
    RenderTexture* texture = MakeGrabTexture(pixelRect, hdr);
    if (texture == nullptr)
        return nullptr;
    // The old texture goes back only after the new one is lent, so a failed grab leaves it in
    // place.
    if (s_UnnamedGrabTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(s_UnnamedGrabTexture);
    s_UnnamedGrabTexture = texture;
    return texture;
}

void ReleaseGrabTextures()
{
    // Cameras call this after every rendering; the pool is touched only when something was grabbed.
    if (s_UnnamedGrabTexture == nullptr && s_NamedGrabTextures.empty())
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    if (s_UnnamedGrabTexture != nullptr)
        pool.ReleaseTempBuffer(s_UnnamedGrabTexture);
    s_UnnamedGrabTexture = nullptr;
    for (size_t i = 0; i < s_NamedGrabTextures.size(); ++i)
        pool.ReleaseTempBuffer(s_NamedGrabTextures[i].texture);
    // Emptying the slot and the list keeps a second call from returning the same textures twice.
    s_NamedGrabTextures.clear();
}

void ForgetGrabTextures()
{
    s_UnnamedGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}

int GetNamedGrabTextureCount()
{
    return int(s_NamedGrabTextures.size());
}
}
