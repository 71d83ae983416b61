#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Hidden and never saved.
const int kHiddenNotSaved = 13;
// The kept copy material, by instance ID so that a destroyed one is made again.
int s_BlitCopyMaterialID = 0;

// The blit's target and the flip of a source stored upside down; the main texture becomes the
// source when the material has one.
bool PrepareSource(Texture* source, Material& material)
{
    if (source == nullptr)
        return false;
    static const FastPropertyName kMainTex("_MainTex");
    if (material.HasProperty(kMainTex))
        material.SetTexture(kMainTex, source);
    return source->GetTexelSizeY() < 0.0f;
}

void SetPassOfMaterial(Material& material, int pass)
{
    Shader* shader = material.GetShader();
    material.SetPass(pass, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
}
}  // namespace

void DrawQuad(bool flipV, float u, float v)
{
    GfxDevice& device = GetGfxDevice();
    const float va = flipV ? v : 0.0f;
    const float vb = flipV ? 0.0f : v;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    device.ImmediateTexCoordAll(0, va, 0);
    device.ImmediateVertex(0, 0, 0.1f);
    device.ImmediateTexCoordAll(0, vb, 0);
    device.ImmediateVertex(0, 1, 0.1f);
    device.ImmediateTexCoordAll(u, vb, 0);
    device.ImmediateVertex(1, 1, 0.1f);
    device.ImmediateTexCoordAll(u, va, 0);
    device.ImmediateVertex(1, 0, 0.1f);
    device.ImmediateEnd();
}

void ImageFilters::BlitMaterial(Texture* source, RenderTexture* dest, Material& material, int pass, bool setRT)
{
    PROFILER_AUTO(gGraphicsBlit, material.GetShader());
    if (setRT)
    {
        RenderTexture::SetActive(dest, -1, 0);
        RenderTexture::SetSRGBWriteForActive(dest);
    }
    const bool flip = PrepareSource(source, material);
    const int passCount = material.GetPassCount();
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorString("Invalid pass number for Graphics.Blit");
        return;
    }
    SavedMatrixState saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < end; ++i)
    {
        SetPassOfMaterial(material, i);
        DrawQuad(flip, 1.0f, 1.0f);
    }
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* dest)
{
    Material* material = static_cast<Material*>(Object::IDToPointer(s_BlitCopyMaterialID));
    if (material == nullptr)
    {
        Shader* shader = FindSupportedBuiltinShader("Hidden/BlitCopy");
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(*shader, kHiddenNotSaved);
        if (material == nullptr)
            return;
        s_BlitCopyMaterialID = material->GetInstanceID();
    }
    BlitMaterial(source, dest, *material, -1, true);
}

void ImageFilters::CleanupBlitCopyMaterial()
{
    if (Object* material = Object::IDToPointer(s_BlitCopyMaterialID))
        DestroySingleObject(material);
    s_BlitCopyMaterialID = 0;
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* dest, Material& material, int count, const Vector2f* offsets)
{
    PROFILER_AUTO(gGraphicsBlit, material.GetShader());
    RenderTexture::SetActive(dest, -1, 0);
    RenderTexture::SetSRGBWriteForActive(dest);
    const bool flip = PrepareSource(source, material);
    Vector2f texel(0.0f, 0.0f);
    if (source != nullptr && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        texel = Vector2f(1.0f / float(source->GetGLWidth()), 1.0f / float(source->GetGLHeight()));
    SavedMatrixState saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    GfxDevice& device = GetGfxDevice();
    static const FastPropertyName kBlurOffsets("_BlurOffsets");
    const float va = flip ? 1.0f : 0.0f;
    const float vb = flip ? 0.0f : 1.0f;
    const float corners[4][2] = { { 0, va }, { 0, vb }, { 1, vb }, { 1, va } };
    const int passCount = material.GetPassCount();
    for (int p = 0; p < passCount; ++p)
    {
        if (count > 0)
            material.SetColor(kBlurOffsets, ColorRGBAf(offsets[0].x, offsets[0].y, 0.0f, flip ? 1.0f : 0.0f));
        SetPassOfMaterial(material, p);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const float* corner : corners)
        {
            for (int i = 0; i < count; ++i)
            {
                const float dy = flip ? -offsets[i].y : offsets[i].y;
                device.ImmediateTexCoord(i, corner[0] + texel.x * offsets[i].x, corner[1] + texel.y * dy, 0.0f);
            }
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
}
