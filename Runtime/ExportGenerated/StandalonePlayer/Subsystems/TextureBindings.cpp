// The bodies of VornaEngine.Texture's and VornaEngine.Texture2D's internal calls: the
// engine-wide texture switches, sampler settings, creation from script and the pixel access
// of image 0. Pixel calls check readability before any other argument.
#include "GraphicsBindings.gen.h"
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptTextures.h"
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingWWWServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
MonoArray* NewArray(MonoClass* elementClass, size_t count)
{
    return mono_array_new(mono_domain_get(), elementClass, count);
}
}

int32_t Texture_get_masterTextureLimit() { return Texture::GetMasterTextureLimit(); }
void Texture_set_masterTextureLimit(int32_t value) { Texture::SetMasterTextureLimit(value, true); }
int32_t Texture_get_anisotropicFiltering() { return Texture::GetAnisotropicFilteringMode(); }
void Texture_set_anisotropicFiltering(int32_t value) { Texture::SetAnisotropicFilteringMode(value); }
void Texture_SetGlobalAnisotropicFilteringLimits(int32_t forcedMin, int32_t globalMax)
{
    Texture::SetGlobalAnisoLimits(forcedMin, globalMax);
}
int32_t Texture_Internal_GetWidth(Texture* mono) { return ResolvedTexture(mono).GetDataWidth(); }
int32_t Texture_Internal_GetHeight(Texture* mono) { return ResolvedTexture(mono).GetDataHeight(); }
int32_t Texture_get_filterMode(Texture& self) { return self.GetFilterMode(); }
void Texture_set_filterMode(Texture& self, int32_t value) { self.SetFilterMode(value); }
int32_t Texture_get_anisoLevel(Texture& self) { return self.GetAnisoLevel(); }
void Texture_set_anisoLevel(Texture& self, int32_t value) { self.SetAnisoLevel(value); }
int32_t Texture_get_wrapMode(Texture& self) { return self.GetWrapMode(); }
void Texture_set_wrapMode(Texture& self, int32_t value) { self.SetWrapMode(value); }
float Texture_get_mipMapBias(Texture& self) { return self.GetMipMapBias(); }
void Texture_set_mipMapBias(Texture& self, float value) { self.SetMipMapBias(value); }
void Texture_Internal_GetTexelSize(Texture* tex, Vector2f& output)
{
    const Texture& texture = ResolvedTexture(tex);
    output = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}
void* Texture_GetNativeTexturePtr(Texture& self) { return self.GetNativeTexturePointer(); }
int32_t Texture_GetNativeTextureID(Texture& self) { return int32_t(self.GetTextureID()); }

// A texture that InitTexture refuses is destroyed before the exception: no object is left.
void Texture2D_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t format, mono_byte mipmap,
                               mono_byte linear)
{
    CreateScriptTexture<Texture2D>(mono, [&](Texture2D& texture) {
        if (!texture.InitTexture(width, height, format, mipmap != 0 ? Texture2D::kMipmapMask : 0, 1))
            return false;
        texture.SetStoredColorSpace(linear != 0 ? 0 : 1);
        return true;
    });
}

int32_t Texture2D_get_mipmapCount(Texture2D& self) { return self.CountDataMipmaps(); }
int32_t Texture2D_get_format(Texture2D& self) { return self.GetTextureFormat(); }

mono_byte Texture2D_Resize(Texture2D& self, int32_t width, int32_t height, int32_t format, mono_byte hasMipMap)
{
    return self.ResizeWithFormat(width, height, format, hasMipMap != 0);
}

mono_byte Texture2D_Internal_ResizeWH(Texture2D& self, int32_t width, int32_t height)
{
    RaiseUnlessReadable(self);
    return self.ResizeWithFormat(width, height, self.GetTextureFormat(), self.HasMipMap());
}

void Texture2D_INTERNAL_CALL_Compress(Texture2D* self, mono_byte highQuality)
{
    ResolvedTexture(self).Compress(highQuality != 0);
}

void Texture2D_Apply(Texture2D& self, mono_byte updateMipmaps, mono_byte makeNoLongerReadable)
{
    RaiseUnlessReadable(self);
    self.Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

// False when neither decoder accepts the bytes; the texture then holds the placeholder.
mono_byte Texture2D_LoadImage(Texture2D& self, MonoArray* data)
{
    const int format = self.GetTextureFormat();
    const int compressMode = format >= kTexFormatDXT1 && format <= kTexFormatDXT5 ? 2 : 0;
    const int count = ScriptArrayCount(data);
    const UInt8* bytes = count > 0 ? GetScriptingArrayData<UInt8>(data) : nullptr;
    return DecodeMemoryBufferIntoTexture(self, bytes, size_t(count), compressMode, false);
}

MonoArray* Texture2D_EncodeToPNG(Texture2D& self)
{
    RaiseUnlessReadable(self);
    dynamic_array<UInt8> buffer(kMemTextureTemp);
    if (!self.EncodeToPNG(buffer))
        return nullptr;
    return CreateScriptingArrayFromBytes(buffer.data(), buffer.size(), GetCommonScriptingClasses().byteClass);
}

MonoArray* Texture2D_PackTextures(Texture2D& self, MonoArray* textures, int32_t padding, int32_t maximumAtlasSize,
                                  mono_byte makeNoLongerReadable)
{
    const int count = ScriptArrayCount(textures);
    MonoArray* rects = NewArray(GetCommonScriptingClasses().rect, size_t(count));
    bool packed = false;
    {
        dynamic_array<Texture2D*> sources(kMemTextureTemp);
        sources.resize_initialized(size_t(count));
        MonoObject** elements = count > 0 ? GetScriptingArrayData<MonoObject*>(textures) : nullptr;
        for (int i = 0; i < count; ++i)
        {
            Texture2D* texture = ScriptingObjectToObject<Texture2D>(elements[i]);
            if (texture != nullptr && !texture->GetIsReadable())
            {
                ErrorString("Texture atlas needs textures to have Readable flag set!");
                texture = nullptr;
            }
            sources[i] = texture;
        }
        packed = PackTexturesIntoAtlas(self, maximumAtlasSize, count, sources.data(), GetScriptingArrayData<Rectf>(rects),
                                       padding, true, makeNoLongerReadable != 0);
    }
    return packed ? rects : nullptr;
}

void Texture2D_INTERNAL_CALL_ReadPixels(Texture2D* self, const Rectf& source, int32_t destX, int32_t destY,
                                        mono_byte recalculateMipMaps)
{
    Texture2D& texture = ResolvedTexture(self);
    RaiseUnlessReadable(texture);
    if (!IsScriptScreenReadingAllowed())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
    const bool flip = GetGfxDevice().GetInvertProjectionMatrix();
    texture.ReadPixels(0, int(source.x), int(source.y), int(source.width), int(source.height), destX, destY, flip,
                       recalculateMipMaps != 0);
}

void Texture2D_INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, const ColorRGBAf& color)
{
    Texture2D& texture = ResolvedTexture(self);
    RaiseUnlessReadable(texture);
    texture.SetPixel(0, x, y, color);
}

ColorRGBAf Texture2D_GetPixel(Texture2D& self, int32_t x, int32_t y)
{
    RaiseUnlessReadable(self);
    return self.GetPixel(0, x, y);
}

ColorRGBAf Texture2D_GetPixelBilinear(Texture2D& self, float u, float v)
{
    RaiseUnlessReadable(self);
    return self.GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(Texture2D& self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         MonoArray* colors, int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const int count = ScriptArrayCount(colors);
    const ColorRGBAf* elements = count > 0 ? GetScriptingArrayData<ColorRGBAf>(colors) : nullptr;
    self.SetPixels(x, y, blockWidth, blockHeight, count, elements, miplevel);
}

void Texture2D_SetPixels32(Texture2D& self, MonoArray* colors, int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const int count = ScriptArrayCount(colors);
    self.SetPixels32(miplevel, count > 0 ? GetScriptingArrayData<PackedColor32>(colors) : nullptr, count);
}

// Null for a block whose element count overflows or is negative, before any allocation;
// elements the texture operation does not write stay zero.
MonoArray* Texture2D_GetPixels(Texture2D& self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                               int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const long long elements = (long long)blockWidth * blockHeight;
    if (blockWidth < 0 || blockHeight < 0 || elements > 0x7fffffffLL)
        return nullptr;
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().color, size_t(elements), sizeof(ColorRGBAf));
    if (array != nullptr)
        self.GetPixels(x, y, blockWidth, blockHeight, miplevel, GetScriptingArrayData<ColorRGBAf>(array), 0);
    return array;
}

// The mip level's width x height elements; at most that many are copied from the texture.
// Uncompressed levels are converted straight into the array; compressed ones are decoded
// into a buffer first.
MonoArray* Texture2D_GetPixels32(Texture2D& self, int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const int w = ScriptMipSide(self.GetDataWidth(), miplevel), h = ScriptMipSide(self.GetDataHeight(), miplevel);
    const size_t count = size_t(w) * h;
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().color32, count, sizeof(PackedColor32));
    if (array == nullptr)
        return nullptr;
    PackedColor32* elements = GetScriptingArrayData<PackedColor32>(array);
    ImageReference level;
    if (self.GetImageReference(&level, 0, miplevel) && level.GetWidth() == w && level.GetHeight() == h)
    {
        ImageReference view(w, h, w * 4, kTexFormatRGBA32, elements);
        view.BlitImage(level, ImageReference::kBlitCopy);
        return array;
    }
    dynamic_array<PackedColor32> pixels(kMemTextureTemp);
    if (self.GetPixels32(miplevel, pixels))
        memcpy(elements, pixels.data(), std::min(count, pixels.size()) * sizeof(PackedColor32));
    return array;
}
