// Image effects: the two lists, the intermediate targets, the chains and the anti-aliasing resolve;
// the blits; the seams that connect them to camera rendering and the scripting host.
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderStageScopes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Hidden and never saved.
// Draw category of image-effect GPU samples.
const int kImageEffectsGPUSection = 6;
// Depth value of the first target's depth buffer.
const int kTargetDepthFormat = 2;
// The kept copy material, by instance ID so that a destroyed one is made again.
int s_BlitCopyMaterialID = 0;
// Limits the error in Prepare to one report until ResetUnsupportedWarning clears it.
bool s_WarnedUnsupported = false;

// The running chain, read by SetActiveTarget while an effect's callback runs.
bool s_InsideEffect = false;
// Borrowed pointers, valid only while DoRender walks its list; DoRender sets them before a
// callback and clears them after the loop.
RenderTexture* s_ChainSource = nullptr;
RenderTexture* s_ChainDestination = nullptr;

bool CanUseImageFilters() { return RenderTexture::IsAvailable() && gGraphicsCaps.npotRT > 0; }

// Gives the sort key of a filter: the position of its behaviour among the game object's
// components. A null object, a non-component or a component without a game object yields -1 and so
// sorts to the front.
int ComponentIndexOf(Object* behaviour)
{
    if (behaviour == nullptr || !behaviour->IsDerivedFrom(CLASS_Component))
        return -1;
    Vorna::Component* component = static_cast<Vorna::Component*>(behaviour);
    Vorna::GameObject* go = component->GetGameObjectPtr();
    return go != nullptr ? go->GetComponentIndex(component) : -1;
}

// The texture is lent by the pool, so whoever takes it must see that it goes back through
// ReleaseTempBuffer. sRGB read and write is chosen only for a non-HDR texture in linear colour
// space; the other combinations use the linear mode. The result can be null, which callers have to
// expect.
RenderTexture* TakeTemporaryFilterTexture(int depthFormat, bool hdr, bool linear)
{
    const int colorMode = linear && !hdr ? kRTReadWriteSRGB : kRTReadWriteLinear;
    RenderTexture* rt = GetRenderBufferManager().GetTempBuffer(-1, -1, depthFormat, hdr ? kRTFormatDefaultHDR : kRTFormatDefault,
                                                               0, colorMode);
    if (rt != nullptr)
        rt->FlipTexelSizeY(true);
    return rt;
}

// The main texture becomes the source when the material has one; true when the source is stored
// upside down.
bool PrepareSource(Texture* source, Material& material)
{
    // With no source the material keeps whatever main texture it already has, and the quad is
    // drawn unflipped.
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

// ---------------------------------------------------------------- lists

ImageFilters::ImageFilters()
    : m_AfterOpaque(kMemRenderer), m_Final(kMemRenderer), m_FirstTarget(nullptr), m_SecondTarget(nullptr),
      m_LastTarget(nullptr)
{
}

ImageFilters::~ImageFilters()
{
    // A render cut short leaves its targets lent; give them back with the loop.
    if (m_FirstTarget != nullptr || m_SecondTarget != nullptr)
    {
        RenderBufferManager& pool = GetRenderBufferManager();
        pool.ReleaseTempBuffer(m_FirstTarget);
        pool.ReleaseTempBuffer(m_SecondTarget);
    }
}

// Keeps each list sorted by component index, with equal indices in the order they were added. The
// search runs from the back for the last entry whose index is not greater. For indices 1, 4 and a
// new 2, insertAt is 1 and the result is 1, 2, 4; if no entry qualifies, it stays 0 and the filter
// goes first.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_Final;
    const int index = ComponentIndexOf(filter.behaviour);
    size_t insertAt = 0;
    for (size_t i = list.size(); i-- > 0;)
    {
        if (ComponentIndexOf(list[i].behaviour) <= index)
        {
            insertAt = i + 1;
            break;
        }
    }
    // This only grows the list by one; the loop then shifts the tail up from the end, so no entry
    // is overwritten before it has been moved.
    list.push_back(filter);
    for (size_t i = list.size() - 1; i > insertAt; --i)
        list[i] = list[i - 1];
    list[insertAt] = filter;
}

// Searches both lists and ignores the afterOpaque and transformsToLDR flags, so a caller need not
// know where the filter was put. Matches are squeezed out in place, duplicates included, and the
// survivors keep their sorted order.
void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>* lists[2] = {&m_AfterOpaque, &m_Final};
    for (dynamic_array<ImageFilter>* list : lists)
    {
        size_t kept = 0;
        for (size_t i = 0; i < list->size(); ++i)
        {
            const ImageFilter& f = (*list)[i];
            if (f.behaviour == filter.behaviour && f.callback == filter.callback)
                continue;
            (*list)[kept++] = f;
        }
        list->resize_uninitialized(kept);
    }
}

// ---------------------------------------------------------------- targets

void ImageFilters::Prepare(bool needsIntermediate, bool hdr)
{
    // Without filters or a need for an intermediate target nothing is taken, and targets from an
    // earlier call stay as they are.
    if (!HasImageFilters() && !needsIntermediate)
        return;
    if (!CanUseImageFilters())
    {
        if (!s_WarnedUnsupported)
        {
            s_WarnedUnsupported = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // Targets of a render that never reached its final chain go back before new ones are taken.
    RenderBufferManager& pool = GetRenderBufferManager();
    pool.ReleaseTempBuffer(m_FirstTarget);
    pool.ReleaseTempBuffer(m_SecondTarget);
    const bool linear = GetActiveColorSpace() == 1;
    // The first target carries the depth buffer the scene is rendered with. The second is taken
    // without one; SetActiveTarget can pair its colour with the depth of the chain's source.
    m_FirstTarget = TakeTemporaryFilterTexture(kTargetDepthFormat, hdr, linear);
    // The second target receives the after-opaque result, so a single filter there that converts
    // to LDR is enough to make it LDR.
    bool secondHDR = hdr;
    for (size_t i = 0; i < m_AfterOpaque.size(); ++i)
        if (m_AfterOpaque[i].transformsToLDR)
            secondHDR = false;
    m_SecondTarget = TakeTemporaryFilterTexture(0, secondHDR, linear);
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool needsIntermediate, bool flag) const
{
    // Gives the second target only when after-opaque filters exist and something follows them.
    // With one filter in each list and no intermediate needed, flag = false gives the second and
    // flag = true the first. DoRender picks the source of the final chain by the same condition,
    // with grabbed in place of flag; the two must stay in step, or the chain would read a target
    // that was not filled.
    if (m_AfterOpaque.empty() || (m_Final.empty() && !needsIntermediate) || (flag && !needsIntermediate))
        return m_FirstTarget;
    return m_SecondTarget;
}

// Swaps a target for a new LDR one without depth and returns it. The pixels are not carried over,
// so this suits only a buffer whose content is no longer needed. If rt was one of the two member
// targets, that member now points to the replacement, which keeps the later release correct.
RenderTexture* ImageFilters::SwitchToLDR(RenderTexture* rt, bool linear)
{
    if (rt == nullptr)
        return nullptr;
    RenderTexture* ldr = TakeTemporaryFilterTexture(0, false, linear);
    GetRenderBufferManager().ReleaseTempBuffer(rt);
    if (rt == m_FirstTarget)
        m_FirstTarget = ldr;
    else if (rt == m_SecondTarget)
        m_SecondTarget = ldr;
    return ldr;
}

// Clears the caller's pointer and any member naming the same texture, so that a later release in
// DoRender, Prepare or the destructor does not return it a second time.
void ImageFilters::ReleaseTarget(RenderTexture*& rt)
{
    GetRenderBufferManager().ReleaseTempBuffer(rt);
    if (rt != nullptr && rt == m_FirstTarget)
        m_FirstTarget = nullptr;
    if (rt != nullptr && rt == m_SecondTarget)
        m_SecondTarget = nullptr;
    rt = nullptr;
}

// ---------------------------------------------------------------- chains

void ImageFilters::DoRender(RenderTexture* finalTarget, bool needsIntermediate, bool afterOpaque, bool grabbed, bool hdr)
{
    // When unsupported, nothing is drawn and m_LastTarget keeps its earlier value.
    if (!CanUseImageFilters())
        return;
    GfxDevice& device = GetGfxDevice();
    ScopedRenderMarker marker(gCameraImageEffects, nullptr);
    ScopedGPUSection section(kImageEffectsGPUSection);

    const bool linear = GetActiveColorSpace() == 1;
    // Tracks the format for newly taken buffers: it starts as the camera's and drops to LDR for
    // good at the first converting filter that has another one after it.
    bool curHDR = hdr;
    RenderTexture* spare = nullptr;
    // This is the answer when no filter runs and no copy is made: the image stays where it was
    // being rendered.
    m_LastTarget = RenderTexture::GetActive();

    RenderTexture* source = m_FirstTarget;
    RenderTexture* destination = finalTarget;
    // The final chain reads the second target if the after-opaque chain left its result there. The
    // after-opaque chain writes to the second target when final filters will read it or an
    // intermediate is needed; otherwise it goes straight to finalTarget.
    if (!afterOpaque)
    {
        if (!m_AfterOpaque.empty() && (!m_Final.empty() || needsIntermediate) && (!grabbed || needsIntermediate))
            source = m_SecondTarget;
    }
    else if ((!m_Final.empty() && !grabbed) || needsIntermediate)
        destination = m_SecondTarget;
    s_ChainSource = source;
    s_ChainDestination = destination;

    // An effect may enable or disable behaviours while it runs: the list is read afresh at every
    // step, so a removed entry is never called.
    const dynamic_array<ImageFilter>& filters = afterOpaque ? m_AfterOpaque : m_Final;
    // The chain alternates between two buffers. With three filters and no format change, the first
    // writes source S into a new spare T, the second writes T back into S, and the third writes S
    // into the destination, so one extra texture serves any length.
    for (size_t i = 0; i < filters.size(); ++i)
    {
        // Copied by value because the callback may change the list and leave a reference dangling.
        const ImageFilter filter = filters[i];
        RenderTexture* out = destination;
        if (i + 1 != filters.size())
        {
            // Done before the effect writes, so that its output is already LDR. When spare is
            // still null SwitchToLDR returns null, and the block below takes the texture with
            // curHDR already false.
            if (filter.transformsToLDR && curHDR)
            {
                curHDR = false;
                spare = SwitchToLDR(spare, linear);
            }
            if (spare == nullptr)
                spare = TakeTemporaryFilterTexture(0, curHDR, linear);
            out = spare;
        }
        // Renewed at each step because source alternates, and SetActiveTarget compares sizes and
        // borrows depth from the current one.
        s_ChainSource = source;
        s_InsideEffect = true;
        {
            ScopedRenderMarker effectMarker(gCameraImageEffects, filter.behaviour);
            filter.callback(filter.behaviour, source, out);
        }
        s_InsideEffect = false;
        // After the switch to LDR an HDR source must not come back as a later output. Releasing it
        // sets source to null, the swap below moves that null into spare, and the next step that
        // needs a spare takes a fresh LDR texture.
        if (filter.transformsToLDR && hdr && !curHDR)
            ReleaseTarget(source);
        else if (source != nullptr)
            source->FlipTexelSizeY(true);
        RenderTexture* previous = source;
        source = spare;
        spare = previous;
    }
    s_ChainSource = nullptr;
    s_ChainDestination = nullptr;

    bool copied = false;
    // With no final filters the image would otherwise stay in the intermediate target, so a plain
    // copy carries it to the destination.
    if (!afterOpaque && needsIntermediate && filters.empty())
    {
        BlitCopy(source, destination);
        copied = true;
    }
    if (!filters.empty() || copied)
        m_LastTarget = destination;

    // After the swap these two names hold the last buffers used. The member targets are kept out
    // because they have their own release, and the destination because the result is in it; what
    // remains is a temporary taken in the loop.
    RenderTexture* leftovers[2] = {spare, source};
    for (RenderTexture* rt : leftovers)
        if (rt != nullptr && rt != m_FirstTarget && rt != m_SecondTarget && rt != destination)
            GetRenderBufferManager().ReleaseTempBuffer(rt);

    if (!afterOpaque)
    {
        // The second target is about to go back to the pool, so GetLastTarget must not hand it out
        // afterwards.
        if (m_LastTarget != nullptr && m_LastTarget == m_SecondTarget)
            m_LastTarget = nullptr;
        // Only the final stage returns the targets; after the opaque stage the camera and the
        // final chain still need them.
        RenderBufferManager& pool = GetRenderBufferManager();
        pool.ReleaseTempBuffer(m_FirstTarget);
        pool.ReleaseTempBuffer(m_SecondTarget);
        m_FirstTarget = nullptr;
        m_SecondTarget = nullptr;
    }
    // SetActiveTarget sets the sRGB write state to suit its texture, so it is switched off again
    // for whatever renders next.
    device.SetSRGBWrite(false);
}

RenderTexture* ResolveCameraAntiAliasing(RenderLoop& loop, bool needsIntermediate, bool useFirstTarget)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    // Null means that nothing was grabbed: no filters, no need for a grab, or no target to hold
    // the pixels.
    if (!filters.HasImageFilters() || !camera.NeedsBackBufferGrab(needsIntermediate))
        return nullptr;
    // The grab has to land in the target the following chain reads: the first for the after-opaque
    // chain, and for the final chain the one chosen with flag = true, matching grabbed = true in
    // DoRender.
    RenderTexture* target = useFirstTarget ? filters.GetFirstTarget() : filters.GetTargetAfterOpaque(needsIntermediate, true);
    if (target == nullptr)
        return nullptr;
    ScopedRenderMarker marker(gCameraAAResolve, &camera);
    ScopedGPUSection section(kImageEffectsGPUSection);
    int rect[4];
    RectfToRectInt(camera.GetScreenViewportRect(false), rect);
    target->GrabPixels(rect[0], rect[1], rect[2], rect[3]);
    target->FlipTexelSizeY(false);
    return target;
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaque)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    const bool needsIntermediate = camera.NeedsImageEffectTarget();
    // Runs before DoRender because the chain reads the pixels grabbed here.
    ResolveCameraAntiAliasing(loop, needsIntermediate, afterOpaque);
    // Repeats the test inside ResolveCameraAntiAliasing, so that DoRender picks its source on the
    // same grounds as the grab did.
    const bool grabbed = filters.HasImageFilters() && camera.NeedsBackBufferGrab(needsIntermediate);
    filters.DoRender(target, needsIntermediate, afterOpaque, grabbed, camera.GetUsingHDR());
    // Without intermediate targets the camera keeps rendering into its own target.
    if (afterOpaque && !grabbed)
        if (RenderTexture* holder = filters.GetTargetAfterOpaque(needsIntermediate, false))
            camera.SetCurrentTargetTexture(holder);
}

// Inside an effect, binding the chain's destination joins its colour surface with the source's
// depth surface, so depth-dependent drawing still works when the destination has none of its own.
// The sizes must be equal for the two surfaces to be used together. A null target, another texture
// or a call outside an effect takes the ordinary path.
void ImageFilters::SetActiveTarget(RenderTexture* rt, int flags)
{
    RenderTexture* source = s_ChainSource;
    if (s_InsideEffect && rt != nullptr && rt == s_ChainDestination && source != nullptr &&
        rt->GetWidth() == source->GetWidth() && rt->GetHeight() == source->GetHeight())
    {
        // The surfaces must exist before their handles are read.
        if (!rt->IsCreated())
            rt->Create();
        RenderSurfaceRef color = rt->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &color, source->GetDepthSurfaceHandle(), rt, rt->GetWidth(), rt->GetHeight(),
                                         -1, UInt32(flags));
    }
    else
        RenderTexture::SetActive(rt, -1, UInt32(flags));
    RenderTexture::SetSRGBWriteForActive(rt);
}

void ImageFilters::ResetUnsupportedWarning() { s_WarnedUnsupported = false; }

// ---------------------------------------------------------------- blits

void DrawQuad(GfxDevice& device, bool flipV, float u, float v)
{
    // Flipping swaps the V of the lower and upper edges: with v = 1 and flipV set, the lower
    // corners sample V = 1 and the upper ones V = 0. The quad spans 0 to 1 in x and y, so the
    // caller must have loaded the full-screen matrix and set the pass.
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
    profiler_add_gpu_sample();
}

void ImageFilters::BlitMaterial(Texture* source, RenderTexture* dest, Material& material, int pass, bool setRT)
{
    PROFILER_AUTO(gGraphicsBlit, material.GetShader());
    // With setRT false the quad goes to whatever target is already active, and dest is not used.
    if (setRT)
        SetActiveTarget(dest, 0);
    const bool flip = PrepareSource(source, material);
    const int passCount = material.GetPassCount();
    // Only the drawing is skipped here; by this point the target and the material's main texture
    // have already been changed.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorString("Invalid pass number for Graphics.Blit");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Must be created before the orthographic matrix is loaded, as it holds the matrices to return
    // to when the function ends.
    SavedMatrixState saved;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    // Pass -1 means all passes: with three passes it gives the range 0 to 3, end excluded, while
    // pass 1 gives 1 to 2.
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < end; ++i)
    {
        SetPassOfMaterial(material, i);
        DrawQuad(device, flip, 1.0f, 1.0f);
    }
}

// If the material cannot be had, this returns before dest is made active, so neither the target
// nor its content changes.
void ImageFilters::BlitCopy(Texture* source, RenderTexture* dest)
{
    Material* material =
        Material::GetKeptMaterial(s_BlitCopyMaterialID, FindSupportedBuiltinShader("Hidden/BlitCopy"), kHiddenNotSaved);
    if (material == nullptr)
        return;
    BlitMaterial(source, dest, *material, -1, true);
}

void ImageFilters::CleanupBlitCopyMaterial()
{
    if (Object* material = Object::IDToPointer(s_BlitCopyMaterialID))
        DestroySingleObject(material);
    s_BlitCopyMaterialID = 0;
}

// Draws a quad once per pass with one texture coordinate set per offset, so the shader can sample
// the source at count shifted positions. The offsets are in texels, and the array must hold at
// least count of them.
void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* dest, Material& material, int count, const Vector2f* offsets)
{
    PROFILER_AUTO(gGraphicsBlit, material.GetShader());
    SetActiveTarget(dest, 0);
    const bool flip = PrepareSource(source, material);
    Vector2f texel(0.0f, 0.0f);
    // Turns texels into texture coordinates: for a 256 x 128 source, offset (1, 2) shifts U by
    // 1/256 and V by 2/128. Without a usable source the step is 0 and all taps fall on the same
    // point.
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
        // The property gets only the first offset, unscaled, with the flip in the last component.
        // It is set before the pass is applied so that the pass sees it; with count 0 there is no
        // offset to read.
        if (count > 0)
            material.SetColor(kBlurOffsets, ColorRGBAf(offsets[0].x, offsets[0].y, 0.0f, flip ? 1.0f : 0.0f));
        SetPassOfMaterial(material, p);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const float* corner : corners)
        {
            for (int i = 0; i < count; ++i)
            {
                // In an upside-down source V runs the other way, so the offset is negated to keep
                // its direction on screen.
                const float dy = flip ? -offsets[i].y : offsets[i].y;
                device.ImmediateTexCoord(i, corner[0] + texel.x * offsets[i].x, corner[1] + texel.y * dy, 0.0f);
            }
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
        profiler_add_gpu_sample();
    }
}

// ---------------------------------------------------------------- seams

namespace
{
// The order of the tests matters: the pre-pass path needs the target even with multisampling on.
// For other paths active multisampling rules it out, and only then do after-opaque filters decide.
bool NeedsImageEffectTargetOf(const Camera& camera)
{
    if (camera.CalculateRenderingPath() == Camera::kRenderPathPrePass)
        return true;
    if (gGraphicsCaps.hasMultiSample && GetCurrentAntiAliasing() > 1)
        return false;
    return camera.GetRenderLoop().imageFilters.HasAfterOpaqueFilters();
}

void PrepareImageFiltersOf(Camera& camera, bool needsIntermediate, bool usingHDR)
{
    camera.GetRenderLoop().imageFilters.Prepare(needsIntermediate, usingHDR);
}

// The result still belongs to the filters or the render target's owner, and can be null.
RenderTexture* ImageFilterTargetOf(Camera& camera, bool last)
{
    ImageFilters& filters = camera.GetRenderLoop().imageFilters;
    return last ? filters.GetLastTarget() : filters.GetFirstTarget();
}

void RenderFinalImageFilters(Camera& camera, RenderTexture* target) { RenderImageFilters(camera.GetRenderLoop(), target, false); }

void RenderAfterOpaqueImageFilters(RenderLoop& loop, bool) { RenderImageFilters(loop, loop.camera->GetTargetTexture(), true); }

void AddScriptImageFilter(Vorna::Component& camera, MonoBehaviour& behaviour,
                          MonoBehaviourHostServices::ImageFilterFunction* filter, bool transformsToLDR, bool opaque)
{
    // The exact class check makes the cast to Camera below valid; a component of another class is
    // ignored without an error.
    if (camera.GetClassID() != CLASS_Camera)
        return;
    const ImageFilter f = {&behaviour, filter, transformsToLDR, opaque};
    static_cast<Camera&>(camera).AddImageFilter(f);
}

void RemoveScriptImageFilter(Vorna::Component& camera, MonoBehaviour& behaviour)
{
    if (camera.GetClassID() != CLASS_Camera)
        return;
    // Matches only filters added with this same callback. The two false flags are fillers, since
    // ImageFilters::RemoveImageFilter compares just the behaviour and the callback.
    const ImageFilter f = {&behaviour, &MonoBehaviour::RenderImageFilter, false, false};
    static_cast<Camera&>(camera).RemoveImageFilter(f);
}
}  // namespace

void InstallImageFilters()
{
    CameraRenderServices& camera = GetCameraRenderServices();
    camera.needsImageEffectTarget = &NeedsImageEffectTargetOf;
    camera.prepareImageFilters = &PrepareImageFiltersOf;
    camera.imageFilterTarget = &ImageFilterTargetOf;
    camera.renderImageFilters = &RenderFinalImageFilters;
    GetRenderLoopPathServices().imageFiltersAfterOpaque = &RenderAfterOpaqueImageFilters;
    // Works on a copy of the host table and stores it back at the end, so entries not touched here
    // keep their values.
    MonoBehaviourHostServices host = GetMonoBehaviourHostServices();
    host.addImageFilter = &AddScriptImageFilter;
    host.removeImageFilter = &RemoveScriptImageFilter;
    // Markers already installed by the host are kept. Begin and end are replaced as a pair, so a
    // begin never meets an end from another source.
    if (host.beginEventMarker == nullptr)
    {
        host.beginEventMarker = [](const char* name) { GetGfxDevice().BeginProfileEvent(name); };
        host.endEventMarker = [] { GetGfxDevice().EndProfileEvent(); };
    }
    SetMonoBehaviourHostServices(host);
}
