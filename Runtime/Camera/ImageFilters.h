#pragma once
// Full-screen blits of image effects and of scripts: a material's passes drawn over the whole
// target with the source as its main texture. Main thread.
class Material;
class RenderTexture;
class Texture;
class Vector2f;

class ImageFilters
{
public:
    // Binds dest (null: the screen) when setRT; then draws every pass for pass -1, or the one
    // pass, as a full-screen quad; another pass logs "Invalid pass number for Graphics.Blit".
    static void BlitMaterial(Texture* source, RenderTexture* dest, Material& material, int pass, bool setRT);
    // BlitMaterial with the built-in "Hidden/BlitCopy" material, made once and kept; nothing
    // when the shader is not there.
    static void BlitCopy(Texture* source, RenderTexture* dest);
    // Every pass with count texture coordinates per corner, each offset by offsets[i] texels.
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material& material, int count, const Vector2f* offsets);
    // Destroys the kept copy material (tests; the shader lookup may differ next time).
    static void CleanupBlitCopyMaterial();
};

// Four vertices at z 0.1 over the unit square, texture coordinates up to (u, v), flipped
// vertically when flipV.
void DrawQuad(bool flipV, float u, float v);
