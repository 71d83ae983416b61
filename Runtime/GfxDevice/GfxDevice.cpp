/*
 * Supplies the backend-independent part of the graphics device and the process-wide registry that
 * says which device is in use. Setters that take properties evaluate them against a sheet and hand
 * plain numbers to the virtual setters, so a backend can implement just the plain form. Vertex
 * buffers form a doubly linked list whose links live in the buffers themselves, and recreation,
 * stream resets and statistics walk it. The registry holds the current device and, separately, a
 * real device with the id of its thread; the change callback follows the current device alone.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxBatching.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GfxDevice* s_GfxDevice = nullptr;
GfxDevice* s_RealGfxDevice = nullptr;
GfxDeviceChangeCallback s_GfxDeviceChangeCallback = nullptr;
// Written by the thread that takes the device (the graphics worker among them), read by any.
std::atomic<ThreadID> s_GfxDeviceThread;
GfxThreadingMode s_GfxThreadingMode = kGfxThreadingModeDirect;
int s_ActiveColorSpace = -1;
std::atomic<UInt32> s_TextureIDCounter(10);
std::atomic<UInt32> s_ComputeBufferIDCounter(0);
GfxDevice::PluginRenderEventFn s_PluginRenderEvent = nullptr;
GfxDevice::ReloadResourcesFn s_ReloadTextures = nullptr;
GfxDevice::ReloadResourcesFn s_ReloadShaders = nullptr;
GfxDevice::ReloadResourcesFn s_ReleaseRenderTextures = nullptr;
}

GfxDevice::GfxDevice()
    : m_InsideFrame(false), m_ActiveRenderTexture(nullptr), m_Renderer(kGfxDeviceKindNone),
      m_UsesOpenGLTextureCoords(false), m_UsesHalfTexelOffset(false), m_MaxBufferedFrames(-1),
      m_VBOListHead(nullptr)
{
    // Every stage starts at this device's own empty record, so GetBuiltinParamIndices can
    // dereference its entry without a null check. A stage with no program must point here, not at
    // null.
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_BuiltinParamIndices[i] = &m_NullParamIndices;
}

GfxDevice::~GfxDevice()
{
    // Buffers still alive forget the device so their destructors do not touch it.
    while (m_VBOListHead)
        UnregisterVBO(m_VBOListHead);
    FreeBatchingBuffer();
}

void GfxDevice::RegisterVBO(VBO* vbo)
{
    // A buffer is on one list at a time, so it leaves its present list first. Registering it again
    // on the same device is therefore harmless: it just moves to the head.
    if (vbo->m_ListOwner)
        vbo->m_ListOwner->UnregisterVBO(vbo);
    vbo->m_ListOwner = this;
    vbo->m_ListPrev = nullptr;
    vbo->m_ListNext = m_VBOListHead;
    if (m_VBOListHead)
        m_VBOListHead->m_ListPrev = vbo;
    m_VBOListHead = vbo;
}

void GfxDevice::UnregisterVBO(VBO* vbo)
{
    // Not on this list, which includes a buffer already removed: a second call changes nothing,
    // and another device's list is left alone.
    if (vbo->m_ListOwner != this)
        return;
    // No previous link means the buffer is the head, so the head itself has to move on. The
    // destructor's loop relies on this to reach an empty list.
    if (vbo->m_ListPrev)
        vbo->m_ListPrev->m_ListNext = vbo->m_ListNext;
    else
        m_VBOListHead = vbo->m_ListNext;
    if (vbo->m_ListNext)
        vbo->m_ListNext->m_ListPrev = vbo->m_ListPrev;
    vbo->m_ListPrev = vbo->m_ListNext = nullptr;
    vbo->m_ListOwner = nullptr;
}

int GfxDevice::GetVBOCount() const
{
    int count = 0;
    for (const VBO* v = m_VBOListHead; v; v = v->m_ListNext)
        count += v->GetHideFromStats() ? 0 : 1;
    return count;
}

int GfxDevice::GetTotalVBOBytes() const
{
    int bytes = 0;
    for (const VBO* v = m_VBOListHead; v; v = v->m_ListNext)
        bytes += v->GetHideFromStats() ? 0 : v->GetRuntimeMemorySize();
    return bytes;
}

void GfxDevice::RecreateAllVBOs()
{
    // The next link is read after Recreate returns, so Recreate must not unlink or delete the
    // buffer it runs on.
    for (VBO* v = m_VBOListHead; v; v = v->m_ListNext)
        v->Recreate();
    GetDynamicVBO().Recreate();
}

void GfxDevice::ResetAllDynamicVBOStreams()
{
    for (VBO* v = m_VBOListHead; v; v = v->m_ListNext)
        v->ResetDynamicStreams();
}

void GfxDevice::DeleteVBOShared(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlink before deleting: the neighbours and the head would otherwise keep pointing at freed
    // memory.
    UnregisterVBO(vbo);
    VORNA_DELETE(vbo, kMemVertexData);
}

void GfxDevice::SetBlendStateWithProperty(const GfxBlendStateObject* state, const Prismel::FloatProperty& alphaRef,
                                          const Prismel::PropertyValueSheet* props)
{
    SetBlendState(state, alphaRef.Evaluate(props));
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], int transformType)
{
    SetWorldMatrix(matrix);
    // The low two bits are the mode and bit 2 is the backface flag: type 6 gives mode 2 with
    // backface true, type 1 gives mode 1 with false.
    SetNormalizationBackface(transformType & 3, (transformType & 4) != 0);
}

void GfxDevice::SetInverseScale(float invScale)
{
    const float v[4] = { 0.0f, 0.0f, 0.0f, invScale };
    m_BuiltinParamValues.SetInstanceVectorParam(v);
}

void GfxDevice::SetMaterialFromProperties(const Prismel::VectorProperty& ambient, const Prismel::VectorProperty& diffuse,
                                          const Prismel::VectorProperty& specular, const Prismel::VectorProperty& emissive,
                                          const Prismel::FloatProperty& shininess, const Prismel::PropertyValueSheet* props)
{
    float a[4], d[4], s[4], e[4];
    ambient.Evaluate(props, a);
    diffuse.Evaluate(props, d);
    specular.Evaluate(props, s);
    emissive.Evaluate(props, e);
    // The arrays live on this stack frame, so a SetMaterial override that needs the values later
    // must copy them.
    SetMaterial(a, d, s, e, shininess.Evaluate(props));
}

void GfxDevice::SetColorFromProperty(const Prismel::VectorProperty& color, const Prismel::PropertyValueSheet* props)
{
    float c[4];
    color.Evaluate(props, c);
    SetColor(c);
}

void GfxDevice::EnableFogFromProperties(int fogMode, const Prismel::FloatProperty& start, const Prismel::FloatProperty& end,
                                        const Prismel::FloatProperty& density, const Prismel::VectorProperty& color,
                                        const Prismel::PropertyValueSheet* props)
{
    GfxFogParams fog;
    fog.mode = fogMode;
    color.Evaluate(props, fog.color);
    fog.start = start.Evaluate(props);
    fog.end = end.Evaluate(props);
    fog.density = density.Evaluate(props);
    EnableFog(fog);
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    m_Stats.AddBatching(batchedTris, batchedVerts, batchedCalls);
}

void GfxDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                          int cubeFace, UInt32)
{
    SetRenderTargets(count, colorHandles, depthHandle, cubeFace);
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height, int, int)
{
    // Comparing as unsigned also rejects negative sizes: -1 becomes 4294967295, above the limit.
    // Zero passes, and both formats are ignored.
    const unsigned maxSize = unsigned(gGraphicsCaps.maxRenderTextureSize);
    return unsigned(width) <= maxSize && unsigned(height) <= maxSize;
}

GfxTextureId GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, hence the + 1; concurrent callers still get
    // different identifiers.
    return s_TextureIDCounter.fetch_add(1) + 1;
}

void GfxDevice::ResetFrameStats() { m_Stats.ResetFrameStats(); }
void GfxDevice::BeginFrameStats() { m_Stats.BeginFrameStats(); }
void GfxDevice::EndFrameStats() { m_Stats.EndFrameStats(); }
// There is one saved set, so a second save before the restore overwrites the first; saves do not
// nest.
void GfxDevice::SaveFrameStats() { m_SavedStats.CopyFrameCountersFrom(m_Stats); }
void GfxDevice::RestoreFrameStats() { m_Stats.CopyFrameCountersFrom(m_SavedStats); }

void GfxDevice::IssuePluginEvent(int eventID)
{
    if (s_PluginRenderEvent)
        s_PluginRenderEvent(eventID);
}

void GfxDevice::ReloadResources(UInt32 flags)
{
    // The bits are independent and handled in a fixed order: flags 6 reloads textures, then
    // shaders, and leaves render textures alone.
    if ((flags & kReloadTextures) && s_ReloadTextures)
        s_ReloadTextures();
    if ((flags & kReloadShaders) && s_ReloadShaders)
        s_ReloadShaders();
    if ((flags & kReloadRenderTextures) && s_ReleaseRenderTextures)
        s_ReleaseRenderTextures();
}

void GfxDevice::SetReloadResourcesHandlers(ReloadResourcesFn textures, ReloadResourcesFn shaders,
                                           ReloadResourcesFn renderTextures)
{
    // All three handlers are replaced together; passing null for one removes it.
    s_ReloadTextures = textures;
    s_ReloadShaders = shaders;
    s_ReleaseRenderTextures = renderTextures;
}

void GfxDevice::SetPluginRenderEventHandler(PluginRenderEventFn fn) { s_PluginRenderEvent = fn; }

void CalculateDeviceProjectionMatrix(float m[16], bool usesOpenGLConventions, bool invertY)
{
    if (usesOpenGLConventions)
        return;
    for (int col = 0; col < 4; ++col)
    {
        // Columns are contiguous, so c[1], c[2] and c[3] are this column's entries in the y, z and
        // w rows.
        float* c = m + col * 4;
        if (invertY)
            c[1] = -c[1];
        // New z is (z + w) / 2, which maps depth z/w from -1..1 to 0..1: z = -w gives 0 and z = w
        // gives w, that is 1 after the divide. Convert a matrix once only; a second pass would
        // squeeze the range to 0.5..1.
        c[2] = c[2] * 0.5f + c[3] * 0.5f;
    }
}

GfxDevice& GetGfxDevice()
{
    Assert(s_GfxDevice != nullptr);
    return *s_GfxDevice;
}
bool IsGfxDevice() { return s_GfxDevice != nullptr; }
void FinishAllRendering()
{
    if (s_GfxDevice != nullptr)
        s_GfxDevice->FinishRendering();
}
void SetGfxDevice(GfxDevice* device)
{
    // The device replaced here is not deleted, so whoever swaps devices must keep hold of the old
    // one. The pointer is set before the callback runs, so GetGfxDevice already returns the new
    // device inside it.
    s_GfxDevice = device;
    if (s_GfxDeviceChangeCallback != nullptr)
        s_GfxDeviceChangeCallback(device, false);
}

void SetGfxDeviceChangeCallback(GfxDeviceChangeCallback callback) { s_GfxDeviceChangeCallback = callback; }

GfxDevice& GetRealGfxDevice()
{
    if (s_RealGfxDevice)
        return *s_RealGfxDevice;
    return GetGfxDevice();
}

bool IsGfxDeviceOwnedByOtherThread()
{
    // Without a real device the answer is false on every thread, whatever thread id was recorded
    // earlier.
    return s_RealGfxDevice != nullptr && !Thread::EqualsCurrentThreadID(s_GfxDeviceThread.load());
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealGfxDevice = device;
    s_GfxDeviceThread = Thread::GetCurrentThreadID();
}

void SetGfxDeviceThread() { s_GfxDeviceThread = Thread::GetCurrentThreadID(); }

void DestroyGfxDevice()
{
    if (s_GfxDevice == nullptr)
        return;
    // The callback must run before the deletion, while the device can still be read, so that
    // listeners can drop pointers into it.
    if (s_GfxDeviceChangeCallback != nullptr)
        s_GfxDeviceChangeCallback(nullptr, true);
    // The plug-ins hear of the shutdown from the backend's own destruction, once.
    VORNA_DELETE(s_GfxDevice, kMemGfxDevice);
    s_GfxDevice = nullptr;
}

void DestroyRealGfxDevice()
{
    if (s_RealGfxDevice == nullptr)
        return;
    VORNA_DELETE(s_RealGfxDevice, kMemGfxThread);
    // From here GetRealGfxDevice falls back to the current device. The change callback is not
    // told, since the current device stays the same.
    s_RealGfxDevice = nullptr;
}

void SetGfxThreadingMode(GfxThreadingMode mode) { s_GfxThreadingMode = mode; }
GfxThreadingMode GetGfxThreadingMode() { return s_GfxThreadingMode; }
void SetActiveColorSpace(int colorSpace) { s_ActiveColorSpace = colorSpace; }
int GetActiveColorSpace() { return s_ActiveColorSpace; }
UInt32 CreateComputeBufferID() { return s_ComputeBufferIDCounter.fetch_add(1) + 1; }
// Must agree with the batching buffer's size: 64000 bytes at 2 bytes an index.
int GetMaxBatchIndexCount() { return 32000; }
