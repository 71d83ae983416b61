// The soft-shadow blur of the screen-space shadow texture: eight taps of the built-in blur shader
// (the rotated one where the device's fill rate allows) spread by the light's softness.
#include <algorithm>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The kept material of a blur shader (made again when destroyed or when the name finds another
// shader); null without the shader.
Material* BlurMaterial(const char* shaderName, int& materialID)
{
    // Without a script mapper the shader is passed on as null, the same as for a name that is not
    // found.
    ScriptMapper* mapper = GetScriptMapperPtr();
    return Material::GetKeptMaterial(materialID, mapper != nullptr ? mapper->FindShader(shaderName) : nullptr,
                                     kHiddenNotSaved);
}
}  // namespace

// Takes over the input and hands back exactly one texture to release: the blurred one after
// releasing the input, or the input itself on every path that cannot blur. Null gives null.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* screenShadows, int, float cameraFar, float softness,
                                      float softnessFade)
{
    if (screenShadows == nullptr)
        return nullptr;
    // Each shader needs an ID of its own that outlives the call; with a shared one the two
    // materials would keep replacing each other.
    static int s_PlainID = 0, s_RotatedID = 0;
    Material* plain = BlurMaterial("Hidden/Shadow-ScreenBlur", s_PlainID);
    Material* rotated = BlurMaterial("Hidden/Shadow-ScreenBlurRotated", s_RotatedID);
    const bool rotatedUsable = rotated != nullptr && rotated->GetShader() != nullptr && rotated->GetShader()->IsSupported();
    Material* material = plain;
    if (UseRotatedShadowBlur(rotatedUsable, LookupGraphicsPixelFillrate(UInt32(gGraphicsCaps.vendorID),
                                                                       UInt32(gGraphicsCaps.rendererID))))
    {
        material = rotated;
        // The rotated shader gets a narrower spread: softness 1 becomes 0.8.
        softness *= 0.8f;
    }
    if (material == nullptr)
        return screenShadows;

    // Both values are divided by the far plane, which must not be zero. Far 1000 and softness fade
    // 1 give 0.0002 and 0.004.
    if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
        globals->SetVectorFromFloats(FastPropertyName("vorna_ShadowBlurParams"), 0.2f / cameraFar,
                                     4.0f / cameraFar * softnessFade, 0.0f, 0.0f);
    screenShadows->SetFilterMode(0);
    RenderBufferManager& buffers = GetRenderBufferManager();
    RenderTexture* target = buffers.GetTempBuffer(-1, -1, 0, 0, 0, kRTReadWriteLinear);
    // Checked before the active target and wireframe state change, so this exit has nothing to
    // restore.
    if (target == nullptr)
        return screenShadows;
    RenderTexture::SetActive(target, -1, 6);
    GfxDevice& device = GetGfxDevice();
    // In wireframe only the quad's edges would be drawn, leaving most of the target unwritten; the
    // caller's setting is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    const int* viewport = GetRenderManager().GetCurrentViewPort();
    const float scale = CalculateShadowBlurScale(viewport[2], viewport[3]) * softness;
    // Converts texels to texture coordinates. In a 1920 x 1080 view with softness 1 and the
    // rotated shader, the scale is 2 x 0.8 = 1.6, so on a texture 1920 wide ox is 1.6 / 1920,
    // about 0.00083.
    const float ox = screenShadows->GetTexelSizeX() * scale, oy = screenShadows->GetTexelSizeY() * scale;
    {
        // The full-screen projection is needed only for this quad; the block ends the saved
        // state's life before the function returns, so the caller's matrices come back.
        SavedMatrixState saved;
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
        static const char* const kOffsetNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                                    "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
        const float* offsets = GetShadowBlurOffsets();
        // The offsets and the texture must be set before SetPass, which applies the material's
        // values to the device.
        for (int k = 0; k < 8; ++k)
            material->SetColor(FastPropertyName(kOffsetNames[k]),
                               ColorRGBAf(ox * offsets[k * 2], oy * offsets[k * 2 + 1], 0.0f, 0.0f));
        material->SetTexture(FastPropertyName("_MainTex"), screenShadows);
        material->SetPass(0, material->GetShader()->GetActiveSubShaderIndex());
        device.ImmediateBegin(kPrimitiveQuads);
        // The corners serve as both position and texture coordinate, so the quad fills the target
        // and maps the input onto it one to one.
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const float* c : corners)
        {
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device.ImmediateVertex(c[0], c[1], 0.0f);
        }
        device.ImmediateEnd();
    }
    // Released only after the quad has been drawn from it; released earlier, the buffer could be
    // handed out again while still needed as the source.
    buffers.ReleaseTempBuffer(screenShadows);
    device.SetWireframe(wireframe);
    return target;
}
