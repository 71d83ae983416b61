// RenderBufferManager: lending, exact-match reuse, returns and the idle-frame collection.
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Compared with a strict greater-than: a texture returned at frame 10 survives the collection that
// reaches 25 and goes at 26.
const int kMaxIdleFrames = 15;
const int kHideAndDontSave = 4;
const int kWrapClamp = 1;
RenderBufferManager* s_Manager = nullptr;
ProfilerInformation gGarbageCollectTemporary("RenderTexture.GarbageCollectTemporary", kProfilerRender);
}

RenderBufferManager::RenderBufferManager() : m_CreatedCount(0), m_CurrentFrame(0) {}

RenderBufferManager::~RenderBufferManager() { Cleanup(); }

// Turns the request into a concrete description first, then looks for a free texture equal to it,
// and builds a new one only when none matches.
RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  UInt32 flags, int colorMode)
{
    GfxDevice& device = GetGfxDevice();
    // Pooled textures hold concrete formats, so a default has to be resolved before the comparison
    // below or it would match nothing.
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();
    else if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    const int dimension = (flags & kRBCubemap) ? kTexDimCUBE : kTexDim2D;
    const bool disposable = (flags & kRBContentsDisposable) != 0;
    const bool depthOption = (flags & kRBDepthSurfaceOption) != 0;
    bool sRGB = colorMode == kRTReadWriteSRGB || (colorMode == kRTReadWriteDefault && GetActiveColorSpace() == 1);
    // SetSRGBReadWrite stores false for this format too; leaving true here would keep a returned
    // HDR texture from matching again.
    if (colorFormat == device.GetDefaultHDRRTFormat())
        sRGB = false;

    if (width < 1 || height < 1)
    {
        // The camera's size cannot stand in for a cube's, which must be square and a power of two.
        if (dimension == kTexDimCUBE)
            return nullptr;
        float pixelWidth = 0.0f, pixelHeight = 0.0f;
        bool hdr = false;
        const RenderTextureServices& services = GetRenderTextureServices();
        if (services.getCurrentCamera == nullptr || !services.getCurrentCamera(&pixelWidth, &pixelHeight, &hdr))
            return nullptr;
        // Only -1 is replaced, each side on its own, and rounded to the nearest pixel: 639.5
        // becomes 640.
        if (width == -1)
            width = int(pixelWidth + 0.5f);
        if (height == -1)
            height = int(pixelHeight + 0.5f);
    }
    if (dimension == kTexDimCUBE && (!IsPowerOfTwo(width) || width != height))
        return nullptr;

    // Returns are appended at the back, so among equal textures the one returned longest ago is
    // lent first.
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        RenderTexture* texture = it->texture;
        // A PPtr reads as null once its texture has been destroyed elsewhere; such an entry stays
        // in the list until GarbageCollect ages it out.
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGBReadWrite() != sRGB ||
            texture->GetDepthSurfaceOption() != depthOption || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        // The erase invalidates the iterator, which is harmless only because this pass ends in a
        // return.
        m_FreeTextures.erase(it);
        m_TakenTextures.insert(PPtr<RenderTexture>(texture));
        // The last borrower may have changed the sampling settings; they are reset so that nothing
        // carries over to the next one.
        texture->GetSettings().Reset();
        texture->SetWrapMode(kWrapClamp);
        texture->SetContentsDisposable(disposable);
        // Without surfaces there is nothing to discard, as when the texture was lent before but
        // never rendered into.
        if (disposable && texture->IsCreated())
        {
            RenderSurfaceRef color = texture->GetColorSurfaceHandle();
            RenderSurfaceRef depth = texture->GetDepthSurfaceHandle();
            device.DiscardContents(color);
            device.DiscardContents(depth);
        }
        return texture;
    }

    // The counter only grows, so the number in the name tells how many textures the pool has
    // built, not how many exist.
    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(RenderTexture::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(Format("TempBuffer %d", m_CreatedCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    // Must follow SetColorFormat, because the sRGB setter looks at the stored colour format to
    // decide.
    texture->SetSRGBReadWrite(sRGB);
    texture->SetDepthSurfaceOption(depthOption);
    // Runs after the setters so that it corrects the final description and links the texture into
    // the global list. No surfaces are made yet; RenderTexture::EnsureCreated does that at first
    // use as a target.
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_TakenTextures.insert(PPtr<RenderTexture>(texture));
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Membership of the taken set is the proof of a loan, so a second release of the same texture
    // is logged and cannot put it in the free list twice.
    auto it = m_TakenTextures.find(PPtr<RenderTexture>(texture));
    if (it == m_TakenTextures.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_TakenTextures.erase(it);
    // The frame stamp starts the idle count that GarbageCollect measures.
    m_FreeTextures.push_back(FreeEntry{ m_CurrentFrame, PPtr<RenderTexture>(texture) });
}

void RenderBufferManager::GarbageCollect()
{
    ++m_CurrentFrame;
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        // The second test drops an entry whose stamp lies ahead of the counter, which would
        // otherwise give a negative age and stay.
        if (m_CurrentFrame - it->frameReturned > kMaxIdleFrames || m_CurrentFrame < it->frameReturned)
        {
            {
                PROFILER_AUTO(gGarbageCollectTemporary, nullptr);
                DestroySingleObject(it->texture);
            }
            it = m_FreeTextures.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Copied out first: destroying a texture may run code that looks at the pool.
    std::set<PPtr<RenderTexture>, std::less<PPtr<RenderTexture> >, memory_pool<PPtr<RenderTexture> > > taken;
    taken.swap(m_TakenTextures);
    std::list<FreeEntry, memory_pool<FreeEntry> > free;
    free.swap(m_FreeTextures);
    for (const PPtr<RenderTexture>& texture : taken)
        DestroySingleObject(texture);
    for (const FreeEntry& entry : free)
        DestroySingleObject(entry.texture);
}

// Dereferences without a test, so it may be called only between initialisation and clean-up; the
// two frame and release functions below check for the instance instead.
RenderBufferManager& GetRenderBufferManager() { return *s_Manager; }

void InitializeRenderBufferManager()
{
    if (s_Manager == nullptr)
        s_Manager = VORNA_NEW(RenderBufferManager, kMemRenderer)();
}

void CleanupRenderBufferManager()
{
    if (s_Manager != nullptr)
        VORNA_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

void GarbageCollectTemporaryRenderTextures()
{
    if (s_Manager != nullptr)
        s_Manager->GarbageCollect();
}

void ReleaseAllTemporaryRenderTextures()
{
    if (s_Manager != nullptr)
        s_Manager->Cleanup();
}
