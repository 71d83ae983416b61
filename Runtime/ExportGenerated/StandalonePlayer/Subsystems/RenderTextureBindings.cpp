// The bodies of VornaEngine.RenderTexture's internal calls: creation from script, the
// temporary pool, the active target and the engine-wide switch, the description (refused by
// the texture once its surfaces exist) and the surfaces handed to scripts.
#include "GraphicsBindings.gen.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptingPropertyName.h"

namespace
{
// Carries the script interface of render textures to the native class, the temporary buffer pool
// and the graphics device. Calls that receive a reference use it directly, those that receive a
// pointer pass it through ResolvedTexture first, and creation and the buffer getters start from
// the managed object. Depth is counted in bits on the script side and kept as one of these formats
// on the native side, so two helpers translate at the border. The buffer getters share one helper
// that creates missing surfaces on demand.
enum { kDepthNone = 0, kDepth16 = 1, kDepth24 = 2 };

// Rounds a bit count up to the next format: 0 or less gives none, 1 to 16 gives kDepth16, and
// anything from 17 up, 32 included, gives kDepth24.
int DepthBitsToFormat(int bits) { return bits <= 0 ? kDepthNone : bits <= 16 ? kDepth16 : kDepth24; }
// The way back is not exact for odd requests: a depth set as 20 is stored as kDepth24 and reads
// 24. A format outside the known ones reads 0.
int DepthFormatToBits(int format) { return format == kDepth16 ? 16 : format == kDepth24 ? 24 : 0; }

// 0 counts as a power of two, as an unset side does.
bool IsPowerOfTwoOrZero(int side) { return side >= 0 && (side & (side - 1)) == 0; }

// A destroyed or missing texture answers the screen's buffer; a texture without surfaces
// creates them first.
void GetBuffer(MonoObject* self, ScriptingRenderBuffer& out, bool depth)
{
    // Both fields are cleared before the lookup, so the early return leaves ID 0 and a null
    // pointer, which stand for the screen's buffer.
    out.m_RenderTextureInstanceID = 0;
    out.m_BufferPtr = nullptr;
    RenderTexture* texture = ScriptingObjectToObject<RenderTexture>(self);
    if (texture == nullptr)
        return;
    // Must come before the handles are read below, as they belong to surfaces that exist only
    // after creation.
    if (!texture->IsCreated())
        texture->Create();
    out.m_RenderTextureInstanceID = texture->GetInstanceID();
    out.m_BufferPtr = depth ? texture->GetDepthSurfaceHandle() : texture->GetColorSurfaceHandle();
}
}

void RenderTexture_Internal_CreateRenderTexture(MonoObject* rt)
{
    // Built in steps whose order matters: the object is produced, given an instance ID, set to its
    // defaults, tied to its wrapper and only then awakened.
    RenderTexture* texture =
        static_cast<RenderTexture*>(RenderTexture::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->SetContentsDisposable(true);
    texture->Reset();
    // Without a wrapper the native texture is still created and awakened; it just has no managed
    // side attached here.
    if (rt != nullptr)
        ConnectScriptingWrapper(rt, texture);
    // Comes last so that waking code sees an object with its ID, its defaults and its wrapper in
    // place.
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

RenderTexture* RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                          int32_t readWrite)
{
    // Only the depth changes on the way to the pool: a request for 24 bits becomes kDepth24. Size,
    // colour format and the read/write mode are passed as they come.
    return GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToFormat(depthBuffer), format,
                                                  kRBContentsDisposable, readWrite);
}

void RenderTexture_ReleaseTemporary(RenderTexture* temp)
{
    // Releasing null does nothing, so scripts may release a variable they never filled.
    if (temp != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(temp);
}

int32_t RenderTexture_Internal_GetWidth(RenderTexture* mono) { return ResolvedTexture(mono).GetWidth(); }
void RenderTexture_Internal_SetWidth(RenderTexture* mono, int32_t width) { ResolvedTexture(mono).SetWidth(width); }
int32_t RenderTexture_Internal_GetHeight(RenderTexture* mono) { return ResolvedTexture(mono).GetHeight(); }
// The parameter called width carries the new height.
void RenderTexture_Internal_SetHeight(RenderTexture* mono, int32_t width) { ResolvedTexture(mono).SetHeight(width); }
void RenderTexture_Internal_SetSRGBReadWrite(RenderTexture* mono, mono_byte sRGB)
{
    ResolvedTexture(mono).SetSRGBReadWrite(sRGB != 0);
}

int32_t RenderTexture_get_depth(RenderTexture& self) { return DepthFormatToBits(self.GetDepthFormat()); }
// Goes through the same rounding as GetTemporary, so a later read returns 0, 16 or 24 and not
// necessarily the number written.
void RenderTexture_set_depth(RenderTexture& self, int32_t value) { self.SetDepthFormat(DepthBitsToFormat(value)); }
mono_byte RenderTexture_get_isPowerOfTwo(RenderTexture& self)
{
    // Both sides must pass: 256 by 512 is true and 256 by 300 is false, since 300 & 299 leaves
    // 296. A side of 0 passes and a negative one fails.
    return IsPowerOfTwoOrZero(self.GetWidth()) && IsPowerOfTwoOrZero(self.GetHeight());
}
// Accepts the assignment and changes nothing; the getter always works from the current width and
// height.
void RenderTexture_set_isPowerOfTwo(RenderTexture&, mono_byte) {}
mono_byte RenderTexture_get_sRGB(RenderTexture& self) { return self.GetSRGBReadWrite(); }
int32_t RenderTexture_get_format(RenderTexture& self) { return self.GetColorFormat(); }
void RenderTexture_set_format(RenderTexture& self, int32_t value) { self.SetColorFormat(value); }
mono_byte RenderTexture_get_useMipMap(RenderTexture& self) { return self.GetMipMap(); }
void RenderTexture_set_useMipMap(RenderTexture& self, mono_byte value) { self.SetMipMap(value != 0); }
mono_byte RenderTexture_get_isCubemap(RenderTexture& self) { return self.GetDimension() == kTexDimCUBE; }
void RenderTexture_set_isCubemap(RenderTexture& self, mono_byte value)
{
    // Cube and volume share one dimension field, so the flags exclude each other. Writing false
    // stores 2D whatever the dimension was, which also ends a volume texture.
    self.SetDimension(value != 0 ? kTexDimCUBE : kTexDim2D);
}
mono_byte RenderTexture_get_isVolume(RenderTexture& self) { return self.GetDimension() == kTexDim3D; }
void RenderTexture_set_isVolume(RenderTexture& self, mono_byte value)
{
    self.SetDimension(value != 0 ? kTexDim3D : kTexDim2D);
}
int32_t RenderTexture_get_volumeDepth(RenderTexture& self) { return self.GetVolumeDepth(); }
void RenderTexture_set_volumeDepth(RenderTexture& self, int32_t value) { self.SetVolumeDepth(value); }
mono_byte RenderTexture_get_enableRandomWrite(RenderTexture& self) { return self.GetEnableRandomWrite(); }
void RenderTexture_set_enableRandomWrite(RenderTexture& self, mono_byte value) { self.SetEnableRandomWrite(value != 0); }

mono_byte RenderTexture_INTERNAL_CALL_Create(RenderTexture* self) { return ResolvedTexture(self).Create(); }
void RenderTexture_INTERNAL_CALL_Release(RenderTexture* self) { ResolvedTexture(self).Release(); }
mono_byte RenderTexture_INTERNAL_CALL_IsCreated(RenderTexture* self) { return ResolvedTexture(self).IsCreated(); }
void RenderTexture_INTERNAL_CALL_DiscardContents(RenderTexture* self)
{
    RenderTexture& texture = ResolvedTexture(self);
    // Both handles are fetched first, then the device is told to drop the colour and the depth
    // contents. The surfaces themselves are not released.
    RenderSurfaceRef color = texture.GetColorSurfaceHandle();
    RenderSurfaceRef depth = texture.GetDepthSurfaceHandle();
    GetGfxDevice().DiscardContents(color);
    GetGfxDevice().DiscardContents(depth);
}

void RenderTexture_SetGlobalShaderProperty(RenderTexture& self, MonoString* propertyName)
{
    self.SetGlobalProperty(ScriptingStringToPropertyName(propertyName));
}

RenderTexture* RenderTexture_get_active() { return RenderTexture::GetActive(); }
void RenderTexture_set_active(RenderTexture* value)
{
    // The target is switched first, then the sRGB write state is set for the same pointer. Both
    // calls run for null as well, so the state follows each switch.
    RenderTexture::SetActive(value, -1, 0);
    RenderTexture::SetSRGBWriteForActive(value);
}

mono_byte RenderTexture_get_enabled() { return RenderTexture::IsAvailable(); }
void RenderTexture_set_enabled(mono_byte value) { RenderTexture::SetEnabled(value != 0); }

// Devices that place pixel centres on whole coordinates need no offset: the texture is not
// looked at then.
void RenderTexture_Internal_GetTexelOffset(RenderTexture* tex, Vector2f& output)
{
    if (!GetGfxDevice().UsesHalfTexelOffset())
    {
        output = Vector2f(0.0f, 0.0f);
        return;
    }
    const RenderTexture& texture = ResolvedTexture(tex);
    // Half a texel on each axis: a texel size of 0.25 by 0.5 gives an offset of 0.125 by 0.25.
    output = Vector2f(texture.GetTexelSizeX() * 0.5f, texture.GetTexelSizeY() * 0.5f);
}

// The last argument picks the surface: false for colour, true for depth. Reading either buffer can
// therefore create the texture's surfaces.
void RenderTexture_GetColorBuffer(MonoObject* self, ScriptingRenderBuffer& res) { GetBuffer(self, res, false); }
void RenderTexture_GetDepthBuffer(MonoObject* self, ScriptingRenderBuffer& res) { GetBuffer(self, res, true); }
