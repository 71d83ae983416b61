/*
 * Creates the GUI's clip texture and its three materials on first request and finds them again by
 * instance id afterwards. The material getters share one helper, which also makes sure the clip
 * texture exists whenever it creates a material. The texture is registered in the global shader
 * properties together with the name of the matrix that SetGUIClipRect fills for each clip.
 */
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const int kGUIClipTextureSize = 16;
// Texture coordinates generated from the eye-space vertex position (the GUI's view matrix is
// identity, or the text's offset when text is drawn, so that is the GUI position).
const int kGUIClipTexGenEyeLinear = 3;

// Instance ids and not pointers: once an object is destroyed its id no longer resolves, and the
// next request creates a new one.
int gGUIClipTextureID = 0;
int gGUIBlitMaterialID = 0;
int gGUIClipMaterialID = 0;
int gGUIClipTextMaterialID = 0;

// materialID is both the cache and the output. It stays unset when the shader isn't found and
// becomes 0 when creation fails, so a later call tries again.
Material* GUIMaterialForShader(int& materialID, const char* shaderName)
{
    if (Object* existing = Object::IDToPointer(materialID))
        return static_cast<Material*>(existing);
    Object* object = GetBuiltinResourceManager().GetResource(CLASS_Shader, shaderName);
    if (object == nullptr || !object->IsDerivedFrom(CLASS_Shader))
        return nullptr;
    Material* material = Material::CreateMaterial(*static_cast<Shader*>(object), kHiddenNotSaved);
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    InitializeGUIClipTexture();
    return material;
}
}

uint8_t GUIClipTexturePixel(int x, int y)
{
    const int last = kGUIClipTextureSize - 1;
    return x != 0 && y != 0 && x != last && y != last ? 255 : 0;
}

Texture2D* InitializeGUIClipTexture()
{
    if (Object* existing = Object::IDToPointer(gGUIClipTextureID))
        return static_cast<Texture2D*>(existing);
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->SetHideFlags(kHiddenNotSaved);
    texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1);
    uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
            pixels[y * kGUIClipTextureSize + x] = GUIClipTexturePixel(x, y);
    // Nearest filtering keeps the clip edge hard; blending between texels would fade the drawing
    // near it.
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    // Clamping gives coordinates beyond 0 to 1 the border's alpha of 0. With repeat, the opaque
    // inside would show up again further out.
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
    texture->UpdateImageDataDontTouchMipmap();
    gGUIClipTextureID = texture->GetInstanceID();

    if (Prismel::PropertyValueSheet* global = Prismel::GetGlobalProperties())
    {
        static const FastPropertyName kClipTexture("_GUIClipTexture");
        static const FastPropertyName kClipMatrix("_GUIClipTextureMatrix");
        Prismel::TexEnv& env = global->SetTexture(kClipTexture, texture);
        // The coordinates come from vertex positions, so GUI meshes need no second set for
        // clipping.
        env.SetTexGen(kGUIClipTexGenEyeLinear);
        env.SetMatrixName(kClipMatrix.index);
    }
    return texture;
}

Material* GetGUIBlitMaterial()
{
    return GUIMaterialForShader(gGUIBlitMaterialID, "Internal-GUITextureBlit.shader");
}

Material* GetGUIClipMaterial()
{
    return GUIMaterialForShader(gGUIClipMaterialID, "Internal-GUITextureClip.shader");
}

Material* GetGUIClipTextMaterial()
{
    return GUIMaterialForShader(gGUIClipTextMaterialID, "Internal-GUITextureClipText.shader");
}
