/*
 * Fills a fixed set of small textures on the CPU, uploads them and publishes them to the device as
 * slot textures or per-dimension defaults. CreateBuiltinTextures drives it: NewBuiltin makes each
 * object and records it in s_Textures, a fill writes the pixels, an upload call sends them, and
 * BindSlot or SetDefaultTextureIDForDimension makes them visible to shaders. The getters read
 * file-level pointers to objects that s_Textures also holds. CleanupBuiltinTextures unbinds before
 * it destroys, then clears s_Created so that creation can run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/EngineString.h"

namespace
{
// Built-in texture slots (rows of the device's texture table).
enum
{
    kSlotWhite = 0, kSlotBlack, kSlotRed, kSlotGray, kSlotGrey, kSlotGrayscaleRamp, kSlotGreyscaleRamp, kSlotBump,
    kSlotLightmap, kSlotLightmap0, kSlotLightmapInd, kSlotLightmapThird, kSlotDitherMaskLOD, kSlotRandomRotation,
};
// Hidden and not saved.
const int kBuiltinHideFlags = 13;
// Ten 2D textures, the default volume, the default cube and the dither volume make 13 when the
// device supports all kinds. NewBuiltin appends without comparing against this count, so it must
// grow with each texture added.
const int kCreatedCount = 13;

bool s_Created = false;
Texture* s_Textures[kCreatedCount] = {};
int s_TextureCount = 0;
Texture2D* s_White = nullptr;
Texture2D* s_Black = nullptr;
Texture2D* s_Attenuation = nullptr;
Texture2D* s_HaloFalloff = nullptr;

// Clamps to 0..1 and rounds to nearest, so 0.5 becomes 127.5 + 0.5 = 128.
UInt8 ToByte(float v)
{
    v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return UInt8(v * 255.0f + 0.5f);
}

template<class T>
T* NewBuiltin()
{
    T* texture = CreateObjectFromCode<T>(kInstantiateOrCreateFromCodeAwakeFromLoad, MemLabelId(kMemBaseObjectId));
    texture->SetHideFlags(kBuiltinHideFlags);
    s_Textures[s_TextureCount++] = texture;
    return texture;
}

// A 2D texture without mips whose pixels come from fill(pixel, x, y, width, height), one call
// per pixel in row order; T is the pixel's storage (8, 16 or 32 bits).
template<class T, class Fill>
Texture2D* Make2D(int width, int height, int format, int flags, Fill fill)
{
    Texture2D* texture = NewBuiltin<Texture2D>();
    texture->InitTexture(width, height, format, flags, 1);
    texture->GetSettings().m_Aniso = 0;
    // The size of T has to equal the format's bytes per pixel, because rows are addressed as width
    // packed elements. This fills the CPU image only; the caller uploads it.
    T* pixels = reinterpret_cast<T*>(texture->GetRawImageData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(pixels + y * width + x, x, y, width, height);
    return texture;
}

Texture2D* MakeSolid(int width, int height, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    return Make2D<UInt8[4]>(width, height, kTexFormatRGBA32, 0, [=](UInt8 (*p)[4], int, int, int, int) {
        (*p)[0] = r;
        (*p)[1] = g;
        (*p)[2] = b;
        (*p)[3] = a;
    });
}

void Clamp(Texture* texture)
{
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
}

// Binds a texture to a built-in slot and writes the slot's "_TexelSize" vector.
void BindSlot(int slot, Texture* texture)
{
    const EngineString texelName = EngineString(GetBuiltinTextureParamName(slot)) + "_TexelSize";
    const FastPropertyName texelSize(texelName.c_str());
    const int row = IsShaderPropBuiltinVector(texelSize.index) ? GetBuiltinPropIndex(texelSize.index) : -1;
    float size[4];
    GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(slot).SetTextureFromObject(texture, size, row);
}

// The generator of the random-rotation texture: xorshift128 from the state seed 0 gives.
struct RotationRandom
{
    UInt32 x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    UInt32 Next()
    {
        // In the starting state x is 0, so t is 0 and the first result is w ^ (w >> 19) =
        // 0x714ACB3F ^ 0xE29 = 0x714AC516. The state is fixed, so each creation yields the same
        // sequence.
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Per slice of the dither mask, memory order (rows of 4).
const UInt8 kDitherThresholds[16] = { 0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5 };
}

float CalculateLightAttenuation(float x)
{
    if (x > 1.0f)
        return 0.0f;
    float value = 1.0f / (25.0f * x + 1.0f);
    // The fade factor is 1 at 0.64 and 0 at 1, so the curve has no step at either end. At x = 0.82
    // the base 1 / 21.5 = 0.0465 is halved to about 0.0233.
    if (x >= 0.64000005f)
        value *= 1.0f - (x - 0.64000005f) / 0.35999995f;
    return value;
}

void CreateBuiltinTextures()
{
    if (s_Created)
        return;
    s_Created = true;

    Texture2D* bump = MakeSolid(4, 4, 127, 127, 255, 127);
    bump->UpdateImageDataDontTouchMipmap();
    BindSlot(kSlotBump, bump);

    s_White = MakeSolid(4, 4, 255, 255, 255, 255);
    s_White->UpdateImageDataDontTouchMipmap();
    BindSlot(kSlotWhite, s_White);

    s_Black = MakeSolid(4, 4, 0, 0, 0, 0);
    s_Black->UpdateImageDataDontTouchMipmap();
    for (int slot : { int(kSlotBlack), int(kSlotLightmap), int(kSlotLightmap0), int(kSlotLightmapInd),
                      int(kSlotLightmapThird) })
        BindSlot(slot, s_Black);

    RotationRandom random;
    Texture2D* rotation = Make2D<UInt8[4]>(16, 16, kTexFormatRGBA32, 0, [&random](UInt8 (*p)[4], int, int, int, int) {
        // The low 23 bits divided by 2^23 give a fraction in [0, 1), scaled to an angle within one
        // turn. The four bytes are the rotation matrix c, -s, s, c mapped from -1..1 to 0..255;
        // angle 0 gives 255, 128, 128, 255.
        const float a = float(random.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f) * 2.0f * 3.1415927f;
        const float c = std::cos(a), s = std::sin(a);
        (*p)[0] = ToByte(c * 0.5f + 0.5f);
        (*p)[1] = ToByte(-s * 0.5f + 0.5f);
        (*p)[2] = ToByte(s * 0.5f + 0.5f);
        (*p)[3] = ToByte(c * 0.5f + 0.5f);
    });
    rotation->UpdateImageDataDontTouchMipmap();
    BindSlot(kSlotRandomRotation, rotation);

    Texture2D* red = Make2D<UInt8[4]>(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, [](UInt8 (*p)[4], int, int, int, int) {
        (*p)[0] = 255;
        (*p)[1] = (*p)[2] = (*p)[3] = 0;
    });
    red->UpdateImageData();
    BindSlot(kSlotRed, red);

    Texture2D* gray = MakeSolid(4, 4, 127, 127, 127, 127);
    gray->UpdateImageDataDontTouchMipmap();
    BindSlot(kSlotGray, gray);
    BindSlot(kSlotGrey, gray);

    Texture2D* ramp = Make2D<UInt8[4]>(256, 2, kTexFormatRGBA32, 0, [](UInt8 (*p)[4], int x, int, int, int) {
        std::memset(*p, x, 4);
    });
    // Clamping keeps filtering at the ends from blending value 0 with value 255 across the wrap.
    Clamp(ramp);
    ramp->UpdateImageDataDontTouchMipmap();
    BindSlot(kSlotGrayscaleRamp, ramp);
    BindSlot(kSlotGreyscaleRamp, ramp);

    // The value is 1 - r2 around texel (32, 32): 255 in the centre and 0 from 32 texels outwards.
    // In row 32, x = 63 gives r2 = 0.938 and a value of 16, while x = 0 gives 0.
    s_HaloFalloff = Make2D<UInt8>(64, 64, kTexFormatAlpha8, 0, [](UInt8* p, int x, int y, int, int) {
        const float dx = (x - 32) / 32.0f, dy = (y - 32) / 32.0f;
        float r2 = dx * dx + dy * dy;
        if (r2 > 1.0f)
            r2 = 1.0f;
        *p = UInt8((1.0f - r2) * 255.0f + 0.5f);
    });
    Clamp(s_HaloFalloff);
    s_HaloFalloff->UpdateImageDataDontTouchMipmap();

    // The curve drops quickly to small values, where 16 bits keep far more steps: at x = 512 it is
    // 1 / 13.5, stored as 4854 in 16 bits but as 19 in 8.
    if (gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16])
        s_Attenuation = Make2D<UInt16>(1024, 1, kTexFormatAlpha16, 0, [](UInt16* p, int x, int, int, int) {
            *p = UInt16(CalculateLightAttenuation(x / 1024.0f) * 65535.0f + 0.5f);
        });
    else
        s_Attenuation = Make2D<UInt8>(1024, 1, kTexFormatAlpha8, 0, [](UInt8* p, int x, int, int, int) {
            *p = UInt8(CalculateLightAttenuation(x / 1024.0f) * 255.0f + 0.5f);
        });
    Clamp(s_Attenuation);
    s_Attenuation->UpdateImageDataDontTouchMipmap();

    Texture2D* default2D = MakeSolid(16, 16, 128, 128, 128, 128);
    default2D->UpdateImageDataDontTouchMipmap();
    SetDefaultTextureIDForDimension(kTexDim2D, default2D->GetTextureID());
    SetDefaultTextureIDForDimension(kTexDimAny, default2D->GetTextureID());

    if (gGraphicsCaps.has3DTextures)
    {
        Texture3D* default3D = NewBuiltin<Texture3D>();
        if (default3D->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
            std::memset(default3D->GetWritableData(), 128, 4);
        default3D->UploadTexture(false);
        SetDefaultTextureIDForDimension(kTexDim3D, default3D->GetTextureID());
    }

    if (gGraphicsCaps.hasCubeTextures)
    {
        Cubemap* cube = NewBuiltin<Cubemap>();
        cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6);
        std::memset(cube->GetRawImageData(), 128, 6 * 4);
        Clamp(cube);
        cube->UploadTexture(false);
        SetDefaultTextureIDForDimension(kTexDimCUBE, cube->GetTextureID());
    }

    if (gGraphicsCaps.has3DTextures)
    {
        Texture3D* dither = NewBuiltin<Texture3D>();
        if (dither->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            // Nearest filtering keeps the cells at exactly 0 or 255; linear filtering would blend
            // neighbouring cells and slices.
            dither->GetSettings().m_FilterMode = kTexFilterNearest;
            dither->GetSettings().m_Aniso = 0;
            dither->ApplySettings();
            UInt8* slices = dither->GetWritableData();
            for (int i = 0; i < 8; ++i)
            {
                for (int t = 0; t < 16; ++t)
                {
                    // Slice i has i of its 16 cells set, as the thresholds 0 to 7 occur once each
                    // and a 9 is never below i. Slice 15 - i is its complement: slice 4 has 4
                    // cells set, slice 11 has 12, and slices 0 and 15 are all 0 and all 255.
                    slices[i * 16 + t] = kDitherThresholds[t] < i ? 255 : 0;
                    slices[(15 - i) * 16 + t] = kDitherThresholds[t] >= i ? 255 : 0;
                }
            }
        }
        dither->UploadTexture(false);
        BindSlot(kSlotDitherMaskLOD, dither);
    }
}

void CleanupBuiltinTextures()
{
    // The slots let go of their textures before the objects are destroyed below. Without a device
    // there are no slots to empty, but the defaults and the objects are still dealt with.
    if (IsGfxDevice())
    {
        for (int slot = 0; slot < kShaderTexEnvCount; ++slot)
        {
            Prismel::TexEnv& env = GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(slot);
            float size[4];
            if (env.HasTexture())
                env.SetTextureFromObject(nullptr, size, -1);
        }
    }
    for (int d = 0; d <= kTexDimAny; ++d)
        SetDefaultTextureIDForDimension(d, 0);
    for (int i = 0; i < s_TextureCount; ++i)
        DestroySingleObject(s_Textures[i]);
    s_TextureCount = 0;
    s_White = s_Black = s_Attenuation = s_HaloFalloff = nullptr;
    s_Created = false;
}

Texture2D* GetWhiteTexture() { return s_White; }
Texture2D* GetBlackTexture() { return s_Black; }
Texture2D* GetAttenuationTexture() { return s_Attenuation; }
Texture2D* GetDefaultHaloFalloffTexture() { return s_HaloFalloff; }
GfxTextureId GetBlackTextureID() { return s_Black != nullptr ? s_Black->GetTextureID() : 0; }
