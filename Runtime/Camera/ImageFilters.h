#pragma once
// Image effects of a camera and the full-screen blits they use. ImageFilters (a member of the
// camera's RenderLoop) keeps the camera's effects in two lists in component order (those that run
// right after opaque geometry and those that run after the whole camera), owns the camera's first
// and second intermediate targets from Prepare until the end of the final chain, and runs each list
// as a chain: every effect reads a source and writes a destination that becomes the next one's
// source. Blits draw a material's passes over the whole target. Main thread only.
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class Material;
class Object;
class RenderTexture;
class Texture;
class Vector2f;
struct RenderLoop;

// Called with the behaviour, the source and the destination render texture (either may be null:
// a null destination is the screen, or a temporary texture the pool refused).
typedef void ImageFilterCallback(Object* behaviour, Object* source, Object* destination);

struct ImageFilter
{
    Object* behaviour;
    ImageFilterCallback* callback;
    bool transformsToLDR;  // the behaviour's class has "ImageEffectTransformsToLDR"
    bool afterOpaque;      // the behaviour's class has "ImageEffectOpaque"
};

class ImageFilters
{
public:
    ImageFilters();
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Inserts behind the last entry whose behaviour's component index is at most the new one's
    // (at the front when none is), so each list follows the components of the game object.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry with the same behaviour and callback from both lists.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasImageFilters() const { return !m_AfterOpaque.empty() || !m_Final.empty(); }
    bool HasAfterOpaqueFilters() const { return !m_AfterOpaque.empty(); }
    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_Final; }

    // Takes the first (with depth) and second (without) targets of the current camera's size;
    // nothing without effects or an intermediate need. Without render textures of any size it logs
    // "can't use image filters (npot-RT are not supported or RT are disabled completely)" once per run.
    void Prepare(bool needsIntermediate, bool hdr);
    // Runs the after-opaque or the final chain into finalTarget (null: the screen); the final chain
    // hands both intermediate targets back.
    void DoRender(RenderTexture* finalTarget, bool needsIntermediate, bool afterOpaque, bool grabbed, bool hdr);
    // The target that holds the picture once the after-opaque effects ran.
    RenderTexture* GetTargetAfterOpaque(bool needsIntermediate, bool flag) const;
    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    RenderTexture* GetLastTarget() const { return m_LastTarget; }

    // A default-format temporary in place of rt (rt handed back; the first or second target slot
    // follows); null stays null.
    RenderTexture* SwitchToLDR(RenderTexture* rt, bool linear);
    // Hands rt back, clears the target slot it filled, sets rt to null.
    void ReleaseTarget(RenderTexture*& rt);

    // Binds rt; inside an effect writing the chain's final destination of the source's size, rt's
    // colour goes with the source's depth surface. Then the sRGB write mode for rt.
    static void SetActiveTarget(RenderTexture* rt, int flags);
    // With setRT binds dest (null: the screen); then every pass for pass -1, or the one pass, as a
    // full-screen quad; another pass logs "Invalid pass number for Graphics.Blit" and draws nothing.
    static void BlitMaterial(Texture* source, RenderTexture* dest, Material& material, int pass, bool setRT);
    // BlitMaterial with the built-in "Hidden/BlitCopy" material, made once and kept; nothing
    // when the shader is not there.
    static void BlitCopy(Texture* source, RenderTexture* dest);
    // Every pass with count texture coordinates per corner, each offset by offsets[i] texels.
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material& material, int count, const Vector2f* offsets);
    // Destroys the kept copy material (tests; the shader lookup may differ next time).
    static void CleanupBlitCopyMaterial();
    // Lets the one-time missing-render-texture error be logged again (tests).
    static void ResetUnsupportedWarning();

private:
    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_Final;
    RenderTexture* m_FirstTarget;
    RenderTexture* m_SecondTarget;
    RenderTexture* m_LastTarget;
};

// Copies the camera's pixel rectangle of the current target into the chain's source when the
// effects must start from the back buffer (anti-aliased or non-clearing cameras); null otherwise.
RenderTexture* ResolveCameraAntiAliasing(RenderLoop& loop, bool needsIntermediate, bool useFirstTarget);
// Resolve, then one chain of the loop's camera into target; after the opaque chain the camera's
// current target becomes the picture's new holder.
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaque);

// Four vertices at z 0.1 over the unit square, texture coordinates up to (u, v), flipped
// vertically when flipV; then a GPU sample.
void DrawQuad(GfxDevice& device, bool flipV, float u, float v);

// Fills the camera's image-effect seams and the scripting host's filter registration.
void InstallImageFilters();
