// The bodies of VornaEngine.Cubemap's and VornaEngine.Texture3D's internal calls. A cubemap is
// a Texture2D whose face is the image index (faces outside 0 - 5 are refused by the pixel
// operations); a 3D texture has no readable flag.
#include "GraphicsBindings.gen.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptTextures.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
// The elements have the managed colour class, and callers write ColorRGBAf values straight into
// the array's memory, so both layouts must agree. Callers also test the result for null before
// filling it.
MonoArray* NewColorArray(size_t count)
{
    return mono_array_new(mono_domain_get(), GetCommonScriptingClasses().color, count);
}
}

void Cubemap_Internal_Create(MonoObject* mono, int32_t size, int32_t format, mono_byte mipmap)
{
    // The helper hands the native texture to this lambda and receives InitTexture's result back,
    // so a refused size or format is reported through it.
    CreateScriptTexture<Cubemap>(mono, [&](Cubemap& texture) {
        // One size serves as width and height because faces are square; the last argument asks for
        // six images, one for each face.
        return texture.InitTexture(size, size, format, mipmap != 0 ? Texture2D::kMipmapMask : 0, 6);
    });
}

int32_t Cubemap_get_format(Cubemap& self) { return self.GetTextureFormat(); }

void Cubemap_INTERNAL_CALL_SetPixel(Cubemap* self, int32_t face, int32_t x, int32_t y, const ColorRGBAf& color)
{
    // This call receives a plain pointer where its neighbours get a reference, so it has to be
    // resolved before the readable check uses it.
    Cubemap& texture = ResolvedTexture(self);
    RaiseUnlessReadable(texture);
    texture.SetPixel(face, x, y, color);
}

ColorRGBAf Cubemap_GetPixel(Cubemap& self, int32_t face, int32_t x, int32_t y)
{
    RaiseUnlessReadable(self);
    return self.GetPixel(face, x, y);
}

MonoArray* Cubemap_GetPixels(Cubemap& self, int32_t face, int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const int side = ScriptMipSide(self.GetDataWidth(), miplevel);
    // A side of 16 gives 256 colours. The cast comes before the multiplication so that the product
    // is not computed as a signed int.
    MonoArray* array = NewColorArray(size_t(side) * side);
    if (array != nullptr)
        self.GetPixels(0, 0, side, side, miplevel, GetScriptingArrayData<ColorRGBAf>(array), face);
    return array;
}

void Cubemap_SetPixels(Cubemap& self, MonoArray* colors, int32_t face, int32_t miplevel)
{
    RaiseUnlessReadable(self);
    const int side = ScriptMipSide(self.GetDataWidth(), miplevel);
    const int count = ScriptArrayCount(colors);
    // The count travels with the pointer, and an empty array is passed as null with count 0, so
    // its data is never addressed.
    self.SetPixels(0, 0, side, side, count, count > 0 ? GetScriptingArrayData<ColorRGBAf>(colors) : nullptr, miplevel,
                   face);
}

void Cubemap_Apply(Cubemap& self, mono_byte updateMipmaps, mono_byte makeNoLongerReadable)
{
    // Has to come before the flag is cleared below: an Apply that gives up readability still
    // passes, and a later one on the same cubemap raises.
    RaiseUnlessReadable(self);
    if (makeNoLongerReadable != 0)
    {
        // Both flags are set before the upload, so the update below already runs with them in
        // place.
        self.SetIsReadable(false);
        self.SetIsUnreloadable(true);
    }
    if (updateMipmaps != 0)
        self.UpdateImageData();
    else
        self.UpdateImageDataDontTouchMipmap();
}

void Cubemap_SmoothEdges(Cubemap& self, int32_t smoothRegionWidthInPixels) { self.SmoothEdges(smoothRegionWidthInPixels); }

void Texture3D_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t depth, int32_t format,
                               mono_byte mipmap)
{
    // Unlike the cubemap's InitTexture, this one takes mipmaps as a plain bool, not as a flag
    // mask.
    CreateScriptTexture<Texture3D>(mono, [&](Texture3D& texture) {
        return texture.InitTexture(width, height, depth, format, mipmap != 0);
    });
}

int32_t Texture3D_get_depth(Texture3D& self) { return self.GetDepth(); }
int32_t Texture3D_get_format(Texture3D& self) { return self.GetTextureFormat(); }

MonoArray* Texture3D_GetPixels(Texture3D& self, int32_t miplevel)
{
    // Depth shrinks with the mip level just as width and height do. A level of 32 by 16 by 8 needs
    // 4096 colours.
    const size_t count = size_t(ScriptMipSide(self.GetDataWidth(), miplevel)) * ScriptMipSide(self.GetDataHeight(), miplevel) *
                         ScriptMipSide(self.GetDepth(), miplevel);
    MonoArray* array = NewColorArray(count);
    if (array != nullptr)
        self.GetPixels(GetScriptingArrayData<ColorRGBAf>(array), miplevel);
    return array;
}

void Texture3D_SetPixels(Texture3D& self, MonoArray* colors, int32_t miplevel)
{
    const int count = ScriptArrayCount(colors);
    self.SetPixels(count > 0 ? GetScriptingArrayData<ColorRGBAf>(colors) : nullptr, count, miplevel);
}

void Texture3D_Apply(Texture3D& self, mono_byte updateMipmaps) { self.Apply(updateMipmaps != 0); }
