#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include <cstring>
#include <type_traits>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedTimerQuery.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Index: creation and destruction / state and transforms / lights and fog / objects handed over
// to the real device / surfaces and textures / frames, fences and ownership / readbacks and
// statistics / compute.

namespace
{
const float kZero[4] = { 0, 0, 0, 0 };

// While the worker owns the device, the main thread takes it for the duration of one call.
class RealDeviceCallScope
{
public:
    // The answer is stored because taking ownership switches serializing off, so the destructor
    // could not ask again. If the calling thread already holds the device, nothing is taken and
    // nothing is given back.
    explicit RealDeviceCallScope(GfxClientDevice& client) : m_Client(client), m_Took(client.IsSerializing())
    {
        if (m_Took)
            m_Client.AcquireThreadOwnership();
    }
    ~RealDeviceCallScope()
    {
        if (m_Took)
            m_Client.ReleaseThreadOwnership();
    }
    RealDeviceCallScope(const RealDeviceCallScope&) = delete;
    RealDeviceCallScope& operator=(const RealDeviceCallScope&) = delete;

private:
    GfxClientDevice& m_Client;
    bool m_Took;
};
}

// Operations that wait for the worker, make or free objects, or hand the device over never go into
// a recording: they run as if none were open (a threaded client writes them to the ring).
class UnrecordedScope
{
public:
    // Scopes may nest. The outer one clears m_Recording, so an inner one finds no recording, stays
    // inactive and leaves the restoring to the outer one.
    explicit UnrecordedScope(GfxClientDevice& client) : m_Client(client), m_Active(client.m_Recording)
    {
        if (!m_Active)
            return;
        m_Client.m_Recording = false;
        m_Client.m_CurrentStream = &m_Client.m_MainStream;
        // A recording forces this flag on, so it is worked out afresh: only a threaded client that
        // does not hold the device writes commands. A same-thread client gets false and calls the
        // real device directly.
        m_Client.m_Serialize = m_Client.m_Threaded && m_Client.m_OwnershipCount == 0;
    }
    ~UnrecordedScope()
    {
        if (!m_Active)
            return;
        m_Client.m_Recording = true;
        m_Client.m_CurrentStream = &m_Client.m_RecordStream;
        // A recording writes its commands even if the device was taken inside the scope.
        // EndRecording works the flag out again from m_OwnershipCount, so the handover is not
        // lost.
        m_Client.m_Serialize = true;
    }
    UnrecordedScope(const UnrecordedScope&) = delete;
    UnrecordedScope& operator=(const UnrecordedScope&) = delete;

private:
    GfxClientDevice& m_Client;
    bool m_Active;
};

// Makes the real device alone for the direct flag, otherwise a client around it. The threading
// mode is set before the real device is created and put back to direct if creation fails, so a
// null result leaves no client mode behind.
GfxDevice* CreateGfxClientDevice(int kind, UInt32 flags)
{
    const bool useRef = (flags & kGfxCreateDeviceUseRef) != 0;
    if (flags & kGfxCreateDeviceDirect)
        return CreateRealGfxDevice(kind, useRef);
    const bool threaded = (flags & kGfxCreateDeviceThreaded) != 0;
    LogPrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    GfxClientDevice* client = VORNA_NEW(GfxClientDevice, kMemGfxDevice)(threaded);
    if (!client->CreateRealDevice(kind, useRef))
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        VORNA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    // The rest of the creation runs on this thread, so a threaded client has to take the device
    // from the worker first. On a same-thread client both ownership calls do nothing.
    client->AcquireThreadOwnership();
    client->GetRealDevice().FinishDeviceCreation(false);
    client->ReleaseThreadOwnership();
    return client;
}

// Starts with m_Serialize equal to the threaded flag, since no recording is open and nobody holds
// the device yet. m_StageActive points at the client's own stage flags until a recording redirects
// it, and a scissor state of -1 means that neither call has set it yet.
GfxClientDevice::GfxClientDevice(bool threaded)
    : m_Worker(nullptr), m_RealDevice(nullptr), m_Threaded(threaded), m_Serialize(threaded), m_DynamicVBO(nullptr),
      m_InvertProjection(false),
      m_ScissorState(-1), m_ActiveColorSurfaces{}, m_ActiveDepthSurface(nullptr), m_CurrentTargetWidth(0),
      m_CurrentTargetHeight(0), m_WindowWidth(0), m_WindowHeight(0), m_OwnershipCount(0), m_CPUFenceCounter(0),
      m_PresentCounter(0), m_PresentPending(false), m_Wireframe(false), m_SRGBWrite(false),
      m_WriteWaitAtFrameStart(0.0), m_Recording(false), m_CallAfterRecording(false), m_CurrentStream(&m_MainStream),
      m_StageActive(m_ShaderActive)
{
    // Made for a same-thread client too, as that client can also record display lists. The ring
    // below is needed only with a worker thread.
    m_RecordStream.Create(CommandStreamBuffer::kModeGrowable, 0);
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_ShaderActive, 0, sizeof(m_ShaderActive));
    std::memset(m_ScissorRect, 0, sizeof(m_ScissorRect));
    if (threaded)
        m_MainStream.Create(CommandStreamBuffer::kModeRing, kGfxCommandRingSize);
    // The same-thread client also records chunks while a list is recorded.
    m_DynamicVBO = VORNA_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
    m_Worker = VORNA_NEW(GfxDeviceWorker, kMemGfxDevice)(4, &m_MainStream);
}

GfxClientDevice::~GfxClientDevice()
{
    // Without a real device, creation failed and no quit command is written. Otherwise quit is the
    // last command, and waiting for it guarantees that the worker has finished with the ring.
    if (m_Threaded && m_RealDevice != nullptr)
    {
        // The ring is freed below: the worker must have read all of it.
        WriteCommand(GfxCmdQuit);
        PublishAndWait();
    }
    VORNA_DELETE(m_DynamicVBO, kMemGfxDevice);
    // The worker was given the address of the main stream, so it goes before the stream is
    // destroyed.
    VORNA_DELETE(m_Worker, kMemGfxDevice);
    m_MainStream.Destroy();
    m_RecordStream.Destroy();
}

// Creates the device through the worker and copies the answers that do not depend on later
// commands, such as the renderer and the texture coordinate convention. The first target is the
// window, so both sizes start equal. On failure m_RealDevice stays null, which the destructor
// checks.
bool GfxClientDevice::CreateRealDevice(int kind, bool useRef)
{
    GfxDevice* real = m_Worker->CreateRealDevice(kind, m_Threaded, useRef);
    if (real == nullptr)
        return false;
    // The cast is unchecked: whatever device is created behind a client has to derive from
    // GfxThreadableDevice.
    m_RealDevice = static_cast<GfxThreadableDevice*>(real);
    m_Renderer = real->GetRenderer();
    m_UsesOpenGLTextureCoords = real->UsesOpenGLTextureCoords();
    m_UsesHalfTexelOffset = real->UsesHalfTexelOffset();
    m_MaxBufferedFrames = real->GetMaxBufferedFrames();
    m_CurrentTargetWidth = m_WindowWidth = real->GetCurrentTargetWidth();
    m_CurrentTargetHeight = m_WindowHeight = real->GetCurrentTargetHeight();
    return true;
}

// Needed whenever a command carries the address of a local or of the caller's memory. The worker
// may write there until WaitForDone returns, so returning earlier would leave it a dead stack
// address.
void GfxClientDevice::PublishAndWait()
{
    Publish();
    m_Worker->WaitForDone();
}

// The sixteen floats are copied into a block of their own, so the caller may change its matrix as
// soon as this returns. The command comes first and the block second, the order in which they are
// read back.
void GfxClientDevice::WriteMatrixCommand(GfxCommand command, const float matrix[16])
{
    WriteCommand(command);
    GfxCmdMatrixBlock block;
    std::memcpy(block.m, matrix, sizeof(block.m));
    Write(block);
}

void GfxClientDevice::WriteVectorCommand(GfxCommand command, const float vector[4])
{
    WriteCommand(command);
    GfxCmdVectorBlock block;
    std::memcpy(block.v, vector, sizeof(block.v));
    Write(block);
}

void GfxClientDevice::WriteRectCommand(GfxCommand command, int x, int y, int width, int height)
{
    WriteCommand(command);
    Write(GfxCmdRectBlock{ x, y, width, height });
}

// State and transforms -----------------------------------------------------------------------

void GfxClientDevice::InvalidateState()
{
    // The client's copies are reset on both paths, before the call is passed on. Fog mode -1 means
    // unknown; SetShaders takes it as index 0 when it picks a parameter list.
    m_Transform.Invalidate();
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, kIdentity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, kIdentity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, kIdentity);
    m_FogParams.mode = -1;
    for (float& c : m_FogParams.color)
        c = -1.0f;
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    if (!m_Serialize)
        return m_RealDevice->InvalidateState();
    WriteCommand(GfxCmdInvalidateState);
}

void GfxClientDevice::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
    if (!m_Serialize)
        return m_RealDevice->SetMaxBufferedFrames(frames);
    WriteCommand(GfxCmdSetMaxBufferedFrames);
    Write(SInt32(frames));
}

// Clears through the device only when the viewport covers the current target exactly. On a 1024 by
// 768 target a viewport of 0, 0, 512, 768 takes the quad path, which confines the clear to the
// left half. The test relies on m_Viewport and the current target size being kept up to date by
// their setters.
void GfxClientDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    const bool fullTarget = m_Viewport[0] == 0 && m_Viewport[1] == 0 && m_Viewport[2] == m_CurrentTargetWidth &&
                            m_Viewport[3] == m_CurrentTargetHeight;
    if (!fullTarget)
        return ClearWithQuad(clearFlags, color, depth);
    if (!m_Serialize)
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    WriteCommand(GfxCmdClear);
    GfxCmdClearBlock block;
    block.clearFlags = clearFlags;
    std::memcpy(block.color, color, sizeof(block.color));
    block.depth = depth;
    block.stencil = stencil;
    Write(block);
    Publish();
}

void GfxClientDevice::SetInvertProjectionMatrix(bool enable)
{
    // Affects the client's device projection at the next SetProjectionMatrix; the matrix already
    // stored is not converted again here. Set it before the projection it is meant for.
    m_InvertProjection = enable;
    if (!m_Serialize)
        return m_RealDevice->SetInvertProjectionMatrix(enable);
    WriteCommand(GfxCmdSetInvertProjectionMatrix);
    WriteBool(enable);
}

GfxBlendStateObject* GfxClientDevice::CreateBlendState(const GfxBlendState& state)
{
    // The object has to exist once, from now on. Creating it inside a recording would postpone it
    // to the replay and repeat it with every call of the list, so the command goes to the ring or
    // the call to the real device.
    UnrecordedScope unrecorded(*this);
    return CreateClientState(m_BlendStates, state, GfxCmdCreateBlendState, &GfxDevice::CreateBlendState);
}

GfxDepthStateObject* GfxClientDevice::CreateDepthState(const GfxDepthState& state)
{
    UnrecordedScope unrecorded(*this);
    return CreateClientState(m_DepthStates, state, GfxCmdCreateDepthState, &GfxDevice::CreateDepthState);
}

GfxStencilStateObject* GfxClientDevice::CreateStencilState(const GfxStencilState& state)
{
    UnrecordedScope unrecorded(*this);
    return CreateClientState(m_StencilStates, state, GfxCmdCreateStencilState, &GfxDevice::CreateStencilState);
}

GfxRasterStateObject* GfxClientDevice::CreateRasterState(const GfxRasterState& state)
{
    UnrecordedScope unrecorded(*this);
    return CreateClientState(m_RasterStates, state, GfxCmdCreateRasterState, &GfxDevice::CreateRasterState);
}

void GfxClientDevice::SetBlendState(const GfxBlendStateObject* state, float alphaRef)
{
    // The stream gets the client object and not realState, which may still be null at this moment.
    // By the time the worker reads this command it has run the earlier creating command and filled
    // realState in. The other state setters follow the same rule.
    const ClientBlendState* client = static_cast<const ClientBlendState*>(state);
    if (!m_Serialize)
        return m_RealDevice->SetBlendState(client ? client->realState : nullptr, alphaRef);
    WriteCommand(GfxCmdSetBlendState);
    Write(client);
    Write(alphaRef);
}

void GfxClientDevice::SetRasterState(const GfxRasterStateObject* state)
{
    const ClientRasterState* client = static_cast<const ClientRasterState*>(state);
    // CallOrWrite is given both forms: first the record for the stream, here the client object,
    // then the arguments for a direct call, here the real object. Null stays null in both and
    // means no state.
    CallOrWrite(&GfxDevice::SetRasterState, GfxCmdSetRasterState, client, client ? client->realState : nullptr);
}

void GfxClientDevice::SetDepthState(const GfxDepthStateObject* state)
{
    const ClientDepthState* client = static_cast<const ClientDepthState*>(state);
    CallOrWrite(&GfxDevice::SetDepthState, GfxCmdSetDepthState, client, client ? client->realState : nullptr);
}

void GfxClientDevice::SetStencilState(const GfxStencilStateObject* state, int stencilRef)
{
    const ClientStencilState* client = static_cast<const ClientStencilState*>(state);
    if (!m_Serialize)
        return m_RealDevice->SetStencilState(client ? client->realState : nullptr, stencilRef);
    WriteCommand(GfxCmdSetStencilState);
    Write(client);
    Write(SInt32(stencilRef));
}

void GfxClientDevice::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serialize)
        return m_RealDevice->SetSRGBWrite(enable);
    WriteCommand(GfxCmdSetSRGBWrite);
    WriteBool(enable);
}

void GfxClientDevice::SetInvertCulling(bool invert)
{
    if (!m_Serialize)
        return m_RealDevice->SetInvertCulling(invert);
    WriteCommand(GfxCmdSetInvertCulling);
    WriteBool(invert);
}

void GfxClientDevice::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (!m_Serialize)
        return m_RealDevice->SetWireframe(wire);
    WriteCommand(GfxCmdSetWireframe);
    WriteBool(wire);
}

void GfxClientDevice::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_Transform.worldMatrix, matrix, sizeof(m_Transform.worldMatrix));
    // Just marks the combined matrix as out of date; GetWorldViewMatrix multiplies when somebody
    // asks. Many world matrices can thus be set without the main thread paying for a product each
    // time.
    m_Transform.dirtyFlags |= TransformState::kWorldDirty;
    if (!m_Serialize)
        return m_RealDevice->SetWorldMatrix(matrix);
    WriteMatrixCommand(GfxCmdSetWorldMatrix, matrix);
}

void GfxClientDevice::SetViewMatrix(const float matrix[16])
{
    m_Transform.SetViewMatrix(matrix, m_BuiltinParamValues);
    // TransformState has just stored the view matrix in the built-in values. Reading it back from
    // there makes the matrix that is sent the same one the client uses for lights and shader
    // values.
    const float* view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    if (!m_Serialize)
        return m_RealDevice->SetViewMatrix(view);
    WriteMatrixCommand(GfxCmdSetViewMatrix, view);
}

// Keeps two matrices: the original as given, and a device version converted for the renderer's
// texture coordinate convention and the invert flag. The device version serves the client's
// built-in shader values, while the real device is sent the unconverted matrix.
void GfxClientDevice::SetProjectionMatrix(const float matrix[16])
{
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
    std::memcpy(m_Transform.projectionMatrixOriginal, matrix, sizeof(m_Transform.projectionMatrixOriginal));
    float* device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    std::memcpy(device, matrix, 16 * sizeof(float));
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLTextureCoords, m_InvertProjection);
    if (!m_Serialize)
        return m_RealDevice->SetProjectionMatrix(matrix);
    WriteMatrixCommand(GfxCmdSetProjectionMatrix, matrix);
}

void GfxClientDevice::GetWorldViewMatrix(float outMatrix[16]) const
{
    // The cache is the client's own; refreshing it does not change what callers can observe.
    TransformState& transform = const_cast<TransformState&>(m_Transform);
    // Uses the view matrix in the built-in values and the world matrix stored by SetWorldMatrix,
    // so the result reflects calls whose commands the worker may not have run yet.
    transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    std::memcpy(outMatrix, transform.worldViewMatrix, sizeof(transform.worldViewMatrix));
}

const float* GfxClientDevice::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const float* GfxClientDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

void GfxClientDevice::SetInverseScale(float invScale)
{
    GfxDevice::SetInverseScale(invScale);
    if (!m_Serialize)
        return m_RealDevice->SetInverseScale(invScale);
    WriteCommand(GfxCmdSetInverseScale);
    Write(invScale);
}

void GfxClientDevice::SetNormalizationBackface(int mode, bool backface)
{
    if (!m_Serialize)
        return m_RealDevice->SetNormalizationBackface(mode, backface);
    WriteCommand(GfxCmdSetNormalizationBackface);
    GfxCmdNormalizationBackfaceBlock block = {};
    block.mode = mode;
    block.backface = backface ? 1 : 0;
    Write(block);
}

void GfxClientDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    if (!m_Serialize)
        return m_RealDevice->SetFixedFunctionLighting(on, separateSpecular, colorMaterial);
    WriteCommand(GfxCmdSetFixedFunctionLighting);
    GfxCmdFixedFunctionLightingBlock block = {};
    block.on = on ? 1 : 0;
    block.separateSpecular = separateSpecular ? 1 : 0;
    block.colorMaterial = colorMaterial;
    Write(block);
}

void GfxClientDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    if (!m_Serialize)
        return m_RealDevice->SetMaterial(ambient, diffuse, specular, emissive, shininess);
    WriteCommand(GfxCmdSetMaterial);
    GfxCmdMaterialBlock block;
    std::memcpy(block.ambient, ambient, sizeof(block.ambient));
    std::memcpy(block.diffuse, diffuse, sizeof(block.diffuse));
    std::memcpy(block.specular, specular, sizeof(block.specular));
    std::memcpy(block.emissive, emissive, sizeof(block.emissive));
    block.shininess = shininess;
    Write(block);
}

void GfxClientDevice::SetColor(const float color[4])
{
    if (!m_Serialize)
        return m_RealDevice->SetColor(color);
    WriteVectorCommand(GfxCmdSetColor, color);
}

void GfxClientDevice::SetViewport(int x, int y, int width, int height)
{
    // The copy answers GetViewport and decides in Clear whether the whole target is covered, so it
    // is updated whether or not the call is serialized.
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    if (!m_Serialize)
        return m_RealDevice->SetViewport(x, y, width, height);
    WriteRectCommand(GfxCmdSetViewport, x, y, width, height);
}

void GfxClientDevice::GetViewport(int outValues[4]) const { std::memcpy(outValues, m_Viewport, sizeof(m_Viewport)); }

void GfxClientDevice::SetScissorRect(int x, int y, int width, int height)
{
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    m_ScissorState = 1;
    if (!m_Serialize)
        return m_RealDevice->SetScissorRect(x, y, width, height);
    WriteRectCommand(GfxCmdSetScissorRect, x, y, width, height);
}

void GfxClientDevice::DisableScissor()
{
    // The rectangle is kept: GetScissorRect still returns the last one set while the state says
    // off.
    m_ScissorState = 0;
    if (!m_Serialize)
        return m_RealDevice->DisableScissor();
    WriteCommand(GfxCmdDisableScissor);
}

void GfxClientDevice::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_ScissorRect, sizeof(m_ScissorRect));
}

void GfxClientDevice::SetTexture(ShaderType shaderType, int unit, int samplerUnit, GfxTextureId texture, int dim,
                                 float bias)
{
    CallOrWrite(&GfxDevice::SetTexture, GfxCmdSetTexture,
                GfxCmdSetTextureBlock{ SInt32(shaderType), unit, samplerUnit, texture, dim, bias },
                shaderType, unit, samplerUnit, texture, dim, bias);
}

void GfxClientDevice::SetTextureParams(GfxTextureId texture, int texDim, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap, int colorSpace)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextureParams(texture, texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    WriteCommand(GfxCmdSetTextureParams);
    GfxCmdSetTextureParamsBlock block = {};
    block.texture = texture;
    block.dimension = texDim;
    block.filter = filter;
    block.wrap = wrap;
    block.anisoLevel = anisoLevel;
    block.hasMipMap = hasMipMap ? 1 : 0;
    block.colorSpace = colorSpace;
    Write(block);
    // Publishing makes the commands written so far visible to the worker. Small state changes skip
    // it and travel with the next published command, which saves synchronising for each of them.
    Publish();
}

void GfxClientDevice::SetTextureTransform(int unit, int dim, int texGen, bool identity, const float matrix[16])
{
    if (!m_Serialize)
        return m_RealDevice->SetTextureTransform(unit, dim, texGen, identity, matrix);
    WriteCommand(GfxCmdSetTextureTransform);
    GfxCmdSetTextureTransformBlock block = {};
    block.unit = unit;
    block.dimension = dim;
    block.texGen = texGen;
    block.identity = identity ? 1 : 0;
    std::memcpy(block.matrix, matrix, sizeof(block.matrix));
    Write(block);
}

// Sends a property block as two counts followed by the raw property and value arrays. A block with
// 3 properties and 20 floats has 80 value bytes plus three property records. The sum is compared
// with the limit before anything is written, so an oversized block leaves no half-written command
// in the stream.
void GfxClientDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    if (!m_Serialize)
        return m_RealDevice->SetMaterialProperties(block);
    const size_t propertyBytes = block.GetPropertyCount() * sizeof(MaterialPropertyBlock::Property);
    const size_t valueBytes = block.GetBufferSize() * sizeof(float);
    if (propertyBytes + valueBytes > kGfxMaxMaterialPropertyBytes)
    {
        // Too large for one reservation: the real device takes it while the main thread holds it.
        UnrecordedScope unrecorded(*this);
        RealDeviceCallScope scope(*this);
        return m_RealDevice->SetMaterialProperties(block);
    }
    // The worker reads the block as a view over these bytes.
    WriteCommand(GfxCmdSetMaterialProperties);
    // The counts come first because they tell the reader how long the two arrays are. An array of
    // zero length reserves nothing, so the reader has to skip it in the same way.
    Write(SInt32(block.GetPropertyCount()));
    Write(SInt32(block.GetBufferSize()));
    if (propertyBytes > 0)
        std::memcpy(Stream().GetWriteDataPointer(propertyBytes, kGfxCommandFieldAlignment), block.GetPropertiesBegin(),
                    propertyBytes);
    if (valueBytes > 0)
        std::memcpy(Stream().GetWriteDataPointer(valueBytes, kGfxCommandFieldAlignment), block.GetBufferBegin(),
                    valueBytes);
}

GpuProgram* GfxClientDevice::CreateGpuProgram(Prismel::ProgramVariant& variant, const char* source,
                                              GpuProgramCreationOutput& output)
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->CreateGpuProgram(variant, source, output);
    // The worker fills this local through its address. The variant, source and output are passed
    // as addresses too, and PublishAndWait keeps them all alive until the worker is done.
    GpuProgram* result = nullptr;
    WriteCommand(GfxCmdCreateGpuProgram);
    Write(&variant);
    Write(source);
    Write(&output);
    Write(&result);
    PublishAndWait();
    return result;
}

void GfxClientDevice::DestroyGpuProgram(GpuProgram* program)
{
    CallOrWrite(&GfxDevice::DestroyGpuProgram, GfxCmdDestroyGpuProgram, program, program);
}

void GfxClientDevice::SetConstantBufferInfo(int id, int size)
{
    if (!m_Serialize)
        return m_RealDevice->SetConstantBufferInfo(id, size);
    WriteCommand(GfxCmdSetConstantBufferInfo);
    Write(SInt32(id));
    Write(SInt32(size));
}

// Lights and fog -----------------------------------------------------------------------------

void GfxClientDevice::DisableLights(int startLight)
{
    // Light 2 as the start blacks out lights 2 and 3. A negative start counts as 0, and from 4
    // upwards the loop does nothing, though the call is still passed on with the original number.
    for (int light = startLight < 0 ? 0 : startLight; light < 4; ++light)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, kZero);
    if (!m_Serialize)
        return m_RealDevice->DisableLights(startLight);
    WriteCommand(GfxCmdDisableLights);
    Write(SInt32(startLight));
}

// Keeps the built-in light values up to date for shader parameters prepared on the main thread,
// then passes the light on. The position is transformed with the view matrix of this moment, so
// the view has to be set before the lights; a later SetViewMatrix does not transform them again. A
// light outside 0 to 3 changes no built-in value.
void GfxClientDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light >= 0 && light < 4)
    {
        const float* view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
        float position[4];
        const bool directional = data.type == kLightDirectional;
        const float* v = data.position;
        const float w = directional ? 0.0f : 1.0f;
        for (int row = 0; row < 4; ++row)
        {
            // The view matrix is stored by columns. With a view that only moves by -10 in z, a
            // point light at (1, 2, 3) becomes (1, 2, -7). For a directional light w is 0, which
            // drops the translation, and the sign is turned: (0, -1, 0) becomes (0, 1, 0).
            const float p = view[row] * v[0] + view[4 + row] * v[1] + view[8 + row] * v[2] + view[12 + row] * w;
            position[row] = directional ? -p : p;
        }
        // Overwrites the fourth row of the loop, so that w is exactly 0 for directional lights and
        // 1 for the others.
        position[3] = w;
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, data.color);
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, position);
        // The range is stored squared: a range of 10 gives 100, which can be compared with a
        // squared distance.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightAtten0 + light, -1.0f, 1.0f, data.quadAtten,
                                            data.range * data.range);
    }
    if (!m_Serialize)
        return m_RealDevice->SetLight(light, data);
    WriteCommand(GfxCmdSetLight);
    Write(SInt32(light));
    Write(data);
}

void GfxClientDevice::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, ambient);
    if (!m_Serialize)
        return m_RealDevice->SetAmbient(ambient);
    WriteVectorCommand(GfxCmdSetAmbient, ambient);
}

void GfxClientDevice::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (!m_Serialize)
        return m_RealDevice->EnableFog(fog);
    WriteCommand(GfxCmdEnableFog);
    // The record is built in place in the stream, so that a recording can note where it lies.
    // EndRecording copies the last fog record of a list from this position.
    GfxFogParams* record = ReserveGfxCommandField<GfxFogParams>(Stream());
    *record = fog;
    if (m_Recording)
        m_Context.fogPosition = RecordOffset(record);
}

void GfxClientDevice::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    if (!m_Serialize)
        return m_RealDevice->DisableFog();
    WriteCommand(GfxCmdDisableFog);
    // A negative marker in place of an offset. A later EnableFog overwrites it and the other way
    // round, so the field describes the last fog change of the recording.
    if (m_Recording)
        m_Context.fogPosition = RecordedCommandList::kFogDisabledLast;
}

// Objects the real device makes and uses while the main thread holds it ------------------------

TextureCombinersHandle GfxClientDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                               const Prismel::PropertyValueSheet* props,
                                                               bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    // Clears the recording state for the rest of the method, so the creation happens now.
    // MarkRecordingFailed has to run before it, while the recording is still seen as open.
    UnrecordedScope unrecorded(*this);
    // Refusals are decided here, so nothing is written for a combination the device cannot run.
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && stages == nullptr))
        return TextureCombinersHandle();
    // These checks run before the first allocation and the first write, so a refusal returns an
    // empty handle with nothing to undo. Without a property sheet the texture dimensions are not
    // checked.
    for (int i = 0; i < count; ++i)
        if (!m_RealDevice->IsCombineModeSupported(stages[i].colorCombiner))
            return TextureCombinersHandle();
    if (props != nullptr)
        for (int i = 0; i < count; ++i)
        {
            int dimension = -1, texGen = -1;
            Prismel::GetTexEnvDimensionAndTexGen(stages[i].texture, props, dimension, texGen);
            if (!Prismel::IsTextureDimensionSupported(dimension))
                return TextureCombinersHandle();
        }
    static_assert(std::is_trivially_copyable<Prismel::TexStage>::value, "stage copies are freed without destructors");
    ClientTextureCombiners* combiners = VORNA_NEW(ClientTextureCombiners, kMemGfxThread)();
    combiners->count = count;
    if (count > 0)
    {
        // The worker runs the command after this method has returned, when the caller's array may
        // be gone, so it gets a copy. SetTextureCombiners also reads the textures and colours of
        // the stages from this copy. With a count of 0 the pointer stays null.
        combiners->stages =
            static_cast<Prismel::TexStage*>(VORNA_MALLOC(kMemGfxThread, sizeof(Prismel::TexStage) * size_t(count)));
        std::memcpy(static_cast<void*>(combiners->stages), stages, sizeof(Prismel::TexStage) * size_t(count));
    }
    if (!m_Serialize)
    {
        combiners->real = m_RealDevice->CreateTextureCombiners(count, combiners->stages, props,
                                                               hasVertexColorOrLighting, usesAddSpecular);
        return TextureCombinersHandle(combiners);
    }
    WriteCommand(GfxCmdCreateTextureCombiners);
    Write(combiners);
    Write(SInt32(count));
    // Two flags in one word, in bits 0 and 8: both set give 0x101. The property sheet is not
    // written, as it belongs to the main thread.
    Write(UInt32((hasVertexColorOrLighting ? 1u : 0u) | (usesAddSpecular ? 0x100u : 0u)));
    Publish();
    return TextureCombinersHandle(combiners);
}

void GfxClientDevice::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    UnrecordedScope unrecorded(*this);
    ClientTextureCombiners* combiners = static_cast<ClientTextureCombiners*>(textureCombiners.object);
    // The caller's handle is emptied first, on every path, so it cannot be used again while the
    // deletion is still waiting in the ring.
    textureCombiners = TextureCombinersHandle();
    if (combiners == nullptr)
        return;
    if (m_Serialize)
    {
        // The worker deletes the real combiners, then the copies and the object.
        WriteCommand(GfxCmdDeleteTextureCombiners);
        Write(combiners);
        Publish();
        return;
    }
    // The real combiners go before the stage copies they were created from. Freeing directly is
    // possible here because the calling thread holds the device; in the serialized case earlier
    // commands in the ring may still refer to the object.
    if (combiners->real.IsValid())
        m_RealDevice->DeleteTextureCombiners(combiners->real);
    VORNA_FREE(kMemGfxThread, combiners->stages);
    VORNA_DELETE(combiners, kMemGfxThread);
}

// Serialized, this evaluates everything that depends on the property sheet now and writes plain
// results: the combiners, one texture record per stage, then one colour per stage. The worker
// therefore never touches the sheet. The number of records is not written, since the combiners
// object carries it.
void GfxClientDevice::SetTextureCombiners(TextureCombinersHandle textureCombiners,
                                          const Prismel::PropertyValueSheet* props)
{
    const ClientTextureCombiners* combiners = static_cast<const ClientTextureCombiners*>(textureCombiners.object);
    if (combiners == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->SetTextureCombiners(combiners->real, props);
    // The properties belong to the main thread: each stage's texture record and colour are taken here.
    static_assert(sizeof(Prismel::TexEnvData) == kGfxTexEnvRecordBytes, "prepared record size");
    WriteCommand(GfxCmdSetTextureCombiners);
    Write(combiners);
    const size_t count = size_t(combiners->count);
    Prismel::TexEnvData* records = static_cast<Prismel::TexEnvData*>(
        Stream().GetWriteDataPointer(count * kGfxTexEnvRecordBytes, kGfxCommandFieldAlignment));
    for (size_t i = 0; i < count; ++i)
    {
        // Starts from a default record, so a stage whose binding yields no texture environment
        // still has defined contents in the stream.
        records[i] = Prismel::TexEnvData();
        const Prismel::TextureBinding& binding = combiners->stages[i].texture;
        int source = Prismel::kPropSourceSheet;
        int resolvedName = binding.texName;
        if (Prismel::TexEnv* env = Prismel::GetTexEnvForBinding(binding, props, &source, &resolvedName))
            env->PrepareData(int(i), props, records[i]);
        // Replayed without the sheet: a default texture that stood in is looked up by its own name.
        NoteTexEnvPatch(resolvedName, source, kTexDimAny, int(i), &records[i]);
    }
    float* colors =
        static_cast<float*>(Stream().GetWriteDataPointer(count * kGfxTexEnvColorBytes, kGfxCommandFieldAlignment));
    // Colours are packed four floats to a stage: stage 2 fills floats 8 to 11. While recording,
    // EvaluateVector also notes those that have to be refreshed at replay.
    for (size_t i = 0; i < count; ++i)
        EvaluateVector(combiners->stages[i].constantColor, props, colors + 4 * i);
    Publish();
}

GpuProgramParamList* GfxClientDevice::PrepareShaderParameters(Prismel::ProgramVariant* program, int fogMode)
{
    UnrecordedScope unrecorded(*this);
    // SetShaders on a same-thread client gets here while recording. No worker thread is involved
    // then, so the real device builds the list directly.
    if (!m_Threaded)
        return m_RealDevice->CreateShaderParameters(program, fogMode);
    // Always through the ring and waited for: the list is shared with the main thread.
    GpuProgramParamList* result = nullptr;
    WriteCommand(GfxCmdCreateShaderParameters);
    Write(program);
    Write(SInt32(fogMode));
    Write(&result);
    PublishAndWait();
    return result;
}

// Notes the program values that came from the global or built-in values as patches of the
// recording; a value replay could not refresh fails it.
class RecordedValueSink : public GpuProgramValueSink
{
public:
    explicit RecordedValueSink(GfxClientDevice& client) : m_Client(client) {}
    // Called by PrepareValues for the values it writes. Values from the property sheet are fixed
    // in the recorded bytes and need no patch; the others are noted by kind together with the
    // position they were written to.
    void OnPreparedValue(Kind kind, int nameID, int source, UInt8* at, int count, int stage) override
    {
        if (!GfxClientDevice::IsPatchedSource(source))
            return;
        PropertyPatchSet& patches = m_Client.m_Context.patches;
        switch (kind)
        {
        case kFloat: return m_Client.NotePatch(patches.floats, nameID, source, at);
        case kVector: return m_Client.NotePatch(patches.vectors, nameID, source, at);
        case kMatrix:
            // A matrix patch is refreshed with sixteen floats, so a matrix of any other size
            // cannot be patched and makes the recording fail. Failing is better than replaying a
            // value that has gone stale.
            if (count == 16)
                return m_Client.NotePatch(patches.matrices, nameID, source, at);
            return m_Client.MarkRecordingFailed();
        // For a texture the count argument carries the texture dimension, and stage its texture
        // stage.
        case kTexture: return m_Client.NoteTexEnvPatch(nameID, source, count, stage, at);
        case kBuffer: return m_Client.MarkRecordingFailed();
        }
    }

private:
    GfxClientDevice& m_Client;
};

void GfxClientDevice::SetShaders(Prismel::ProgramVariant* const programs[kShaderTypeCount],
                                 const Prismel::PropertyValueSheet* props)
{
    // Direct path: the real device does the whole job, and the built-in parameter indices and
    // active flags are read back so that the client answers like the device. The index pointers
    // refer to the real device's own tables.
    if (!m_Serialize)
    {
        // The main thread holds the real device: it prepares and binds, and its answers are read back.
        m_RealDevice->SetShaders(programs, props);
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            m_BuiltinParamIndices[stage] = &m_RealDevice->GetBuiltinParamIndices(stage);
            m_ShaderActive[stage] = m_RealDevice->IsShaderActive(ShaderType(stage));
        }
        return;
    }
    // The values are taken here from the properties and the client's built-in values; the worker
    // binds the programs with them.
    const int fogMode = m_FogParams.mode;
    // Parameter lists are stored by fog mode. The unknown mode -1 after InvalidateState would
    // index before the first, so it uses 0.
    const int fogIndex = fogMode < 0 ? 0 : fogMode;
    GfxCmdSetShadersHeader header = {};
    // All stages are reset before any is filled in. A combined program in one slot sets both the
    // vertex and the fragment flag, and resetting stage by stage in the loop below would wipe the
    // second flag again.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_StageActive[stage] = false;
        m_BuiltinParamIndices[stage] = &m_NullParamIndices;
    }
    // Tells a later call of the list that its stage flags replace the current ones; a list that
    // binds no shaders leaves them alone.
    if (m_Recording)
        m_Context.shadersSet = true;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Prismel::ProgramVariant* program = programs[stage];
        if (program == nullptr)
            continue;
        GpuProgramParamList* list = program->GetParamsForFogMode(fogIndex);
        // A list not yet prepared is built now, because its size must be known before the header
        // is written. If preparation returns null, the list found first is used.
        if (!list->IsPrepared())
            if (GpuProgramParamList* prepared = PrepareShaderParameters(program, fogMode))
                list = prepared;
        GpuProgram* gpuProgram = program->GetGpuProgram();
        header.programs[stage] = gpuProgram;
        header.params[stage] = list;
        header.bufferSizes[stage] = list->GetValuesSize();
        m_BuiltinParamIndices[stage] = &list->GetBuiltinParams();
        // A program covering vertex and fragment makes both stages active.
        const int kind = gpuProgram != nullptr ? gpuProgram->GetType() : kShaderProgramUnknown;
        if (kind == stage)
            m_StageActive[stage] = true;
        else if (kind == kShaderProgramCombinedGLSL)
            m_StageActive[kShaderVertex] = m_StageActive[kShaderFragment] = true;
    }
    // Written only after the loop above, because PrepareShaderParameters may put a command of its
    // own into the ring and wait for it. Started earlier, this command would be cut in two by that
    // one.
    WriteCommand(GfxCmdSetShaders);
    Write(header);
    RecordedValueSink sink(*this);
    // The values follow the header in stage order, each as long as its bufferSizes entry; a size
    // of 0 writes nothing. PrepareValues fills the reserved bytes in place, and the sink notes
    // patches only while recording.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (header.bufferSizes[stage] > 0)
            header.params[stage]->PrepareValues(
                props, static_cast<UInt8*>(ReserveGfxCommandBytes(Stream(), size_t(header.bufferSizes[stage]))),
                m_Recording ? &sink : nullptr);
}

// Answered from the main-thread copy: the real device's state belongs to the worker.
bool GfxClientDevice::IsShaderActive(ShaderType type) const
{
    // m_StageActive points at the flags of the open recording or at the client's own, so the
    // answer fits the shaders set last in that context.
    return type >= 0 && type < kShaderTypeCount && m_StageActive[type];
}

VBO* GfxClientDevice::CreateVBO()
{
    UnrecordedScope unrecorded(*this);
    VBO* vbo = VORNA_NEW(ThreadedVBO, kMemVertexData)(*this);
    RegisterVBO(vbo);
    return vbo;
}

DynamicVBO& GfxClientDevice::GetDynamicVBO()
{
    // Threaded, or recording: chunks are written as commands (a same-thread client would otherwise
    // draw a recorded chunk at once, before the state recorded ahead of it, and never at a call).
    if (m_Threaded || m_Recording)
        return *m_DynamicVBO;
    return m_RealDevice->GetDynamicVBO();
}

void GfxClientDevice::BeginSkinning(int count)
{
    if (m_Threaded)
    {
        WriteCommand(GfxCmdBeginSkinning);
        Write(SInt32(count));
    }
    GfxDevice::BeginSkinning(count);
}

// With no destination in main memory the result goes straight into a vertex buffer, which the
// worker has to map. True then means that the job was handed over and not that the vertices are
// ready. With a destination, the base class does the work.
bool GfxClientDevice::SkinMesh(const SkinningJobData& info, VBO* vbo)
{
    if (m_Threaded && info.destination == nullptr)
    {
        // The worker maps the real buffer and runs the job into it.
        WriteCommand(GfxCmdSkinMesh);
        Write(info);
        // The cell is sent and not the real buffer, which may not have been created yet. A missing
        // buffer is written as a null cell.
        Write(vbo != nullptr ? static_cast<ThreadedVBO*>(vbo)->GetCell() : static_cast<VBOHandleCell*>(nullptr));
        Publish();
        return true;
    }
    return GfxDevice::SkinMesh(info, vbo);
}

void GfxClientDevice::EndSkinning()
{
    if (m_Threaded)
        WriteCommand(GfxCmdEndSkinning);
    GfxDevice::EndSkinning();
}

GfxTimerQuery* GfxClientDevice::CreateTimerQuery()
{
    UnrecordedScope unrecorded(*this);
    return VORNA_NEW(ThreadedTimerQuery, kMemGfxDevice)(*this);
}

void GfxClientDevice::DeleteTimerQuery(GfxTimerQuery* query)
{
    UnrecordedScope unrecorded(*this);
    ThreadedTimerQuery* threaded = static_cast<ThreadedTimerQuery*>(query);
    VORNA_DELETE(threaded, kMemGfxDevice);
}

void GfxClientDevice::BeginTimerQueries()
{
    if (!m_Serialize)
        return m_RealDevice->BeginTimerQueries();
    // The worker signals when it has ended the previous frame's queries (the first call finds a count).
    m_Worker->WaitOnSemaphore(GfxDeviceWorker::kTimerQuerySemaphore);
    WriteCommand(GfxCmdBeginTimerQueries);
}

void GfxClientDevice::EndTimerQueries()
{
    if (!m_Serialize)
        return m_RealDevice->EndTimerQueries();
    WriteCommand(GfxCmdEndTimerQueries);
    Publish();
}

// Surfaces and textures ----------------------------------------------------------------------

RenderSurfaceRef GfxClientDevice::CreateRenderColorSurface(GfxTextureId textureID, int width, int height, int depth,
                                                           int dim, int format, UInt32 createFlags)
{
    UnrecordedScope unrecorded(*this);
    ClientRenderSurface* surface = VORNA_NEW(ClientRenderSurface, kMemGfxThread)();
    surface->width = width;
    surface->height = height;
    if (!m_Serialize)
        surface->realSurface =
            m_RealDevice->CreateRenderColorSurface(textureID, width, height, depth, dim, format, createFlags);
    else
    {
        WriteCommand(GfxCmdCreateRenderColorSurface);
        Write(surface);
        Write(GfxCmdCreateColorSurfaceBlock{ textureID, width, height, depth, dim, format, createFlags });
        Publish();
    }
    return ToSurfaceRef(surface);
}

RenderSurfaceRef GfxClientDevice::CreateRenderDepthSurface(GfxTextureId textureID, int width, int height, int dim,
                                                           int depthFormat, UInt32 createFlags)
{
    UnrecordedScope unrecorded(*this);
    ClientRenderSurface* surface = VORNA_NEW(ClientRenderSurface, kMemGfxThread)();
    surface->width = width;
    surface->height = height;
    if (!m_Serialize)
        surface->realSurface =
            m_RealDevice->CreateRenderDepthSurface(textureID, width, height, dim, depthFormat, createFlags);
    else
    {
        WriteCommand(GfxCmdCreateRenderDepthSurface);
        Write(surface);
        Write(GfxCmdCreateDepthSurfaceBlock{ textureID, width, height, dim, depthFormat, createFlags });
        Publish();
    }
    return ToSurfaceRef(surface);
}

void GfxClientDevice::DestroyRenderSurface(RenderSurfaceRef& rs)
{
    UnrecordedScope unrecorded(*this);
    if (rs == nullptr)
        return;
    for (RenderSurfaceRef& active : m_ActiveColorSurfaces)
        if (active == rs)
            active = nullptr;
    if (m_ActiveDepthSurface == rs)
        m_ActiveDepthSurface = nullptr;
    ClientRenderSurface* surface = ToClientSurface(rs);
    rs = nullptr;
    if (!m_Serialize)
    {
        m_RealDevice->DestroyRenderSurface(surface->realSurface);
        VORNA_DELETE(surface, kMemGfxThread);
        return;
    }
    // The worker frees the client surface after destroying the real one.
    WriteCommand(GfxCmdDestroyRenderSurface);
    Write(surface);
    Publish();
}

// Updates what the main thread knows about the bound targets. Slots from count upwards become
// null, so targets from an earlier call do not linger. The size of the first colour surface
// becomes the current target size, which Clear compares with the viewport.
void GfxClientDevice::UpdateRenderTargetCopies(int count, const RenderSurfaceRef* colorHandles,
                                               RenderSurfaceRef depthHandle)
{
    for (int i = 0; i < 4; ++i)
        m_ActiveColorSurfaces[i] = i < count ? colorHandles[i] : nullptr;
    m_ActiveDepthSurface = depthHandle;
    const ClientRenderSurface* color = count > 0 ? ToClientSurface(colorHandles[0]) : nullptr;
    // No first colour surface means the window: the size falls back to the one last set by
    // SetCurrentWindowSize or at creation. A depth surface alone does not change that.
    if (color == nullptr)
    {
        m_CurrentTargetWidth = m_WindowWidth;
        m_CurrentTargetHeight = m_WindowHeight;
        return;
    }
    const ClientRenderSurface* depth = ToClientSurface(depthHandle);
    // A mismatch is reported, but the binding goes ahead with the size of the colour surface.
    if (depth != nullptr && (depth->width != color->width || depth->height != color->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    m_CurrentTargetWidth = color->width;
    m_CurrentTargetHeight = color->height;
}

void GfxClientDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                                int cubeFace, UInt32 flags)
{
    // Both the local array and the command block have four slots, so a count of 6 becomes 4 and a
    // negative one 0.
    count = count < 0 ? 0 : count > 4 ? 4 : count;
    UpdateRenderTargetCopies(count, colorHandles, depthHandle);
    if (!m_Serialize)
    {
        // A direct call needs the real surfaces behind the handles. The command keeps the client
        // handles instead, and the worker looks behind them once the creating commands have run.
        RenderSurfaceRef colors[4] = {};
        for (int i = 0; i < count; ++i)
            colors[i] = RealSurfaceOf(colorHandles[i]);
        return m_RealDevice->SetRenderTargetsWithFlags(count, colors, RealSurfaceOf(depthHandle), cubeFace, flags);
    }
    WriteCommand(GfxCmdSetRenderTargetsWithFlags);
    // Zero initialisation leaves the colour slots beyond count null in the command.
    GfxCmdSetRenderTargetsBlock block = {};
    for (int i = 0; i < count; ++i)
        block.colorSurfaces[i] = colorHandles[i];
    block.depthSurface = depthHandle;
    block.count = count;
    block.cubeFace = cubeFace;
    Write(block);
    Write(flags);
    Publish();
}

void GfxClientDevice::SetRenderTargets(int count, RenderSurfaceRef* colorHandles, RenderSurfaceRef depthHandle,
                                       int cubeFace)
{
    // Follows SetRenderTargetsWithFlags step by step, with the same clamp and copies, but without
    // the flags word after the block. Changes to the one usually belong in the other.
    count = count < 0 ? 0 : count > 4 ? 4 : count;
    UpdateRenderTargetCopies(count, colorHandles, depthHandle);
    if (!m_Serialize)
    {
        RenderSurfaceRef colors[4] = {};
        for (int i = 0; i < count; ++i)
            colors[i] = RealSurfaceOf(colorHandles[i]);
        return m_RealDevice->SetRenderTargets(count, colors, RealSurfaceOf(depthHandle), cubeFace);
    }
    WriteCommand(GfxCmdSetRenderTargets);
    GfxCmdSetRenderTargetsBlock block = {};
    for (int i = 0; i < count; ++i)
        block.colorSurfaces[i] = colorHandles[i];
    block.depthSurface = depthHandle;
    block.count = count;
    block.cubeFace = cubeFace;
    Write(block);
    Publish();
}

void GfxClientDevice::DiscardContents(RenderSurfaceRef& rs)
{
    if (rs == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DiscardContents(ToClientSurface(rs)->realSurface);
    WriteCommand(GfxCmdDiscardContents);
    Write(ToClientSurface(rs));
    Publish();
}

void GfxClientDevice::ResolveDepthIntoTexture(RenderSurfaceRef colorHandle, RenderSurfaceRef depthHandle)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveDepthIntoTexture(RealSurfaceOf(colorHandle), RealSurfaceOf(depthHandle));
    WriteCommand(GfxCmdResolveDepthIntoTexture);
    Write(colorHandle);
    Write(depthHandle);
    Publish();
}

RenderSurfaceRef GfxClientDevice::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < 4 ? m_ActiveColorSurfaces[index] : nullptr;
}

void GfxClientDevice::GetRenderSurfaceSize(RenderSurfaceRef rs, int* outWidth, int* outHeight)
{
    const ClientRenderSurface* surface = ToClientSurface(rs);
    if (outWidth)
        *outWidth = surface ? surface->width : 0;
    if (outHeight)
        *outHeight = surface ? surface->height : 0;
}

bool GfxClientDevice::IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat)
{
    return m_RealDevice->IsRenderTextureSizeSupported(width, height, format, depthFormat);
}

void GfxClientDevice::SetSurfaceFlags(RenderSurfaceRef surf, UInt32 flags, UInt32 keepFlags)
{
    if (!m_Serialize)
        return m_RealDevice->SetSurfaceFlags(RealSurfaceOf(surf), flags, keepFlags);
    WriteCommand(GfxCmdSetSurfaceFlags);
    Write(surf);
    Write(flags);
    Write(keepFlags);
    Publish();
}

void GfxClientDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef rd, int x, int y, int width,
                                            int height)
{
    if (!m_Serialize)
        return m_RealDevice->GrabIntoRenderTexture(RealSurfaceOf(rs), rd, x, y, width, height);
    WriteCommand(GfxCmdGrabIntoRenderTexture);
    Write(rs);
    Write(rd);
    Write(GfxCmdSurfaceRectBlock{ x, y, width, height });
    Publish();
}

void GfxClientDevice::UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width,
                                      int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                      int usageMode, int colorSpace)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                             uploadFlags, skipMipLevels, usageMode, colorSpace);
    WriteCommand(GfxCmdUploadTexture2D);
    Write(GfxCmdUploadTexture2DBlock{ texture, dimension, srcSize, width, height, format, mipCount, uploadFlags,
                                      skipMipLevels, usageMode, colorSpace });
    // The pixels follow the fixed block in the stream. A negative size writes no data here, while
    // the block keeps srcSize as it was given. The other uploads treat their sizes in the same
    // way.
    WriteGfxDataBlock(Stream(), srcData, size_t(srcSize > 0 ? srcSize : 0), false);
    Publish();
}

void GfxClientDevice::UploadTextureSubData2D(GfxTextureId texture, const UInt8* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, int format, int colorSpace)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                                    colorSpace);
    WriteCommand(GfxCmdUploadTextureSubData2D);
    Write(GfxCmdUploadTextureSubData2DBlock{ texture, srcSize, mipLevel, x, y, width, height, format, colorSpace });
    WriteGfxDataBlock(Stream(), srcData, size_t(srcSize > 0 ? srcSize : 0), false);
    Publish();
}

void GfxClientDevice::UploadTextureCube(GfxTextureId texture, const UInt8* srcData, int srcSize, int faceDataSize,
                                        int size, int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->UploadTextureCube(texture, srcData, srcSize, faceDataSize, size, format, mipCount,
                                               uploadFlags, colorSpace);
    WriteCommand(GfxCmdUploadTextureCube);
    Write(GfxCmdUploadTextureCubeBlock{ texture, srcSize, faceDataSize, size, format, mipCount, uploadFlags,
                                        colorSpace });
    WriteGfxDataBlock(Stream(), srcData, size_t(srcSize > 0 ? srcSize : 0), false);
    Publish();
}

void GfxClientDevice::UploadTexture3D(GfxTextureId texture, const UInt8* srcData, int srcSize, int width, int height,
                                      int depth, int format, int mipCount, UInt32 uploadFlags)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->UploadTexture3D(texture, srcData, srcSize, width, height, depth, format, mipCount,
                                             uploadFlags);
    WriteCommand(GfxCmdUploadTexture3D);
    Write(GfxCmdUploadTexture3DBlock{ texture, srcSize, width, height, depth, format, mipCount, uploadFlags });
    WriteGfxDataBlock(Stream(), srcData, size_t(srcSize > 0 ? srcSize : 0), false);
    Publish();
}

void GfxClientDevice::DeleteTexture(GfxTextureId texture)
{
    if (!m_Serialize)
        return m_RealDevice->DeleteTexture(texture);
    WriteCommand(GfxCmdDeleteTexture);
    Write(texture);
    Publish();
}

// Frames, fences and ownership ---------------------------------------------------------------

int GfxClientDevice::IsRenderingThreaded() const
{
    // Direct3D 11 reports 0 even though a worker exists; other renderers behind a threaded client
    // report 1. A same-thread client passes on the answer of the real device.
    if (m_Threaded)
        return m_RealDevice->GetRenderer() == kGfxDeviceKindD3D11 ? 0 : 1;
    return m_RealDevice->IsRenderingThreaded();
}

void GfxClientDevice::BeginFrame()
{
    m_InsideFrame = true;
    // Keeps the main thread from running ahead without limit: if a present was written and not yet
    // waited for, it waits here until the worker has reached it. Clearing the flag lets the next
    // PresentFrame ask for a new signal.
    if (m_Serialize && m_PresentPending)
    {
        m_Worker->WaitOnSemaphore(GfxDeviceWorker::kPresentSemaphore);
        m_PresentPending = false;
    }
    if (!m_Serialize)
        return m_RealDevice->BeginFrame();
    WriteCommand(GfxCmdBeginFrame);
}

void GfxClientDevice::EndFrame()
{
    // Ends a frame only if one is open, so a second call, or one without BeginFrame, writes
    // nothing.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (!m_Serialize)
        return m_RealDevice->EndFrame();
    WriteCommand(GfxCmdEndFrame);
}

void GfxClientDevice::PresentFrame()
{
    if (!m_Serialize)
        return m_RealDevice->PresentFrame();
    // Signals and waits have to balance. Two presents without a BeginFrame in between ask for one
    // signal: the first finds nothing pending and sends 1, the second sends 0, and the next
    // BeginFrame waits once. A signal for each would leave one over, and a later wait would return
    // too early.
    const bool signal = !m_PresentPending;
    ++m_PresentCounter;
    m_PresentPending = true;
    WriteCommand(GfxCmdPresentFrame);
    Write(GfxCmdPresentBlock{ signal ? 1u : 0u, m_PresentCounter });
    Publish();
}

bool GfxClientDevice::IsReadyToBeginFrame()
{
    // Only the threaded Direct3D 11 case asks whether the worker has carried out the present with
    // the latest number. Everything else is ready at once and does any waiting in BeginFrame.
    if (m_Threaded && m_RealDevice->GetRenderer() == kGfxDeviceKindD3D11)
        return m_Worker->IsPresented(m_PresentCounter);
    return true;
}

bool GfxClientDevice::IsValidState() { return m_RealDevice->IsValidState(); }

// Recovers a lost device on the main thread. Dynamic buffers and render textures are dealt with
// first, then an open frame is closed, so that the device is taken over between frames. The frame
// is opened again only if the recovery worked.
bool GfxClientDevice::HandleInvalidState()
{
    if (IsValidState())
        return true;
    ResetAllDynamicVBOStreams();
    ReloadResources(kReloadRenderTextures);
    // Remembered here because EndFrame clears m_InsideFrame.
    const bool frameWasOpen = m_InsideFrame;
    if (frameWasOpen)
        EndFrame();
    AcquireThreadOwnership();
    const bool result = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (result && frameWasOpen)
        BeginFrame();
    return result;
}

void GfxClientDevice::ResetDynamicResources()
{
    ResetAllDynamicVBOStreams();
    m_RealDevice->ResetDynamicResources();
}

void GfxClientDevice::FinishRendering()
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->FinishRendering();
    WriteCommand(GfxCmdFinishRendering);
    PublishAndWait();
}

UInt32 GfxClientDevice::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(GfxCmdInsertCPUFence);
    Publish();
    // The number is not part of the command: the worker has to count fence commands itself, so
    // there must be exactly one increment here for each command written. A same-thread client
    // returns 0, for which WaitOnCPUFence returns at once.
    return ++m_CPUFenceCounter;
}

// The number the next InsertCPUFence will return: with 7 fences inserted it is 8. Waiting on it
// before that insertion is refused as invalid.
UInt32 GfxClientDevice::GetNextCPUFence() { return m_Threaded ? m_CPUFenceCounter + 1 : 0; }

void GfxClientDevice::WaitOnCPUFence(UInt32 fence)
{
    if (!m_Threaded)
        return;
    // The signed difference survives the wrap of the counter. With the counter at 2, fence
    // 0xFFFFFFFE gives -4 and counts as an old fence that may be waited for. Fence 5 gives 3, a
    // fence not yet written, and waiting for it could block for good.
    if (SInt32(fence - m_CPUFenceCounter) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForFence(fence);
}

// Hands the device from the worker to the calling thread; calls may nest and each needs a matching
// release. The order matters: the worker gives the device up and is waited for, then this thread
// takes it, and only then is serializing switched off so that later calls go straight to the real
// device.
void GfxClientDevice::AcquireThreadOwnership()
{
    UnrecordedScope unrecorded(*this);
    if (!m_Threaded)
        return;
    // Only the step from 0 to 1 does the handover. A nested call just raises the count, as the
    // device is already held here.
    if (++m_OwnershipCount != 1)
        return;
    WriteCommand(GfxCmdReleaseThreadOwnership);
    PublishAndWait();
    m_RealDevice->AcquireThreadOwnership();
    SetGfxDeviceThread();
    m_Serialize = false;
}

// The reverse of AcquireThreadOwnership: this thread lets go of the device first, then tells the
// worker to take it and waits until it has. With a count of 2 the first release only lowers it to
// 1, and direct calls continue.
void GfxClientDevice::ReleaseThreadOwnership()
{
    UnrecordedScope unrecorded(*this);
    if (!m_Threaded)
        return;
    if (--m_OwnershipCount > 0)
        return;
    m_OwnershipCount = 0;
    m_RealDevice->ReleaseThreadOwnership();
    // Set before the command is written, because from here on calls have to go through the ring
    // again.
    m_Serialize = true;
    WriteCommand(GfxCmdAcquireThreadOwnership);
    PublishAndWait();
}

void GfxClientDevice::ImmediateVertex(float x, float y, float z)
{
    CallOrWrite(&GfxDevice::ImmediateVertex, GfxCmdImmediateVertex, GfxCmdVec3Block{ x, y, z }, x, y, z);
}

void GfxClientDevice::ImmediateNormal(float x, float y, float z)
{
    CallOrWrite(&GfxDevice::ImmediateNormal, GfxCmdImmediateNormal, GfxCmdVec3Block{ x, y, z }, x, y, z);
}

void GfxClientDevice::ImmediateColor(float r, float g, float b, float a)
{
    CallOrWrite(&GfxDevice::ImmediateColor, GfxCmdImmediateColor, GfxCmdColorBlock{ r, g, b, a }, r, g, b, a);
}

void GfxClientDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    CallOrWrite(&GfxDevice::ImmediateTexCoordAll, GfxCmdImmediateTexCoordAll, GfxCmdVec3Block{ x, y, z }, x, y, z);
}

void GfxClientDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    CallOrWrite(&GfxDevice::ImmediateTexCoord, GfxCmdImmediateTexCoord,
                GfxCmdTexCoordBlock{ unit, x, y, z },
                unit, x, y, z);
}

void GfxClientDevice::ImmediateBegin(GfxPrimitiveType type)
{
    CallOrWrite(&GfxDevice::ImmediateBegin, GfxCmdImmediateBegin, SInt32(type), type);
}

void GfxClientDevice::ImmediateEnd()
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateEnd();
    // Vertices and their attributes are written without publishing; this one publish makes the
    // whole shape visible to the worker.
    WriteCommand(GfxCmdImmediateEnd);
    Publish();
}

// Readbacks and statistics -------------------------------------------------------------------

bool GfxClientDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    // Starts as false and is filled by the worker, which also writes the pixels directly into the
    // caller's array. Both addresses stay valid because this call waits.
    bool result = false;
    WriteCommand(GfxCmdCaptureScreenshot);
    Write(GfxCmdReadRectBlock{ left, bottom, width, height });
    Write(rgba32);
    Write(&result);
    PublishAndWait();
    return result;
}

bool GfxClientDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    WriteCommand(GfxCmdReadbackImage);
    // The image itself is not copied: the worker writes into the caller's object, so the wait
    // below is what allows the caller to read it afterwards.
    Write(&image);
    Write(GfxCmdReadRectBlock{ left, bottom, width, height });
    Write(SInt32(destX));
    Write(SInt32(destY));
    Write(&result);
    PublishAndWait();
    return result;
}

void GfxClientDevice::BeforeDrawCall(bool) { ErrorString("BeforeDrawCall should be called on real device"); }

bool GfxClientDevice::IsPositionRequiredForTexGen() const { return m_RealDevice->IsPositionRequiredForTexGen(); }
bool GfxClientDevice::IsPositionRequiredForTexGen(int texStageIndex) const
{
    return m_RealDevice->IsPositionRequiredForTexGen(texStageIndex);
}
bool GfxClientDevice::IsNormalRequiredForTexGen() const { return m_RealDevice->IsNormalRequiredForTexGen(); }
bool GfxClientDevice::IsNormalRequiredForTexGen(int texStageIndex) const
{
    return m_RealDevice->IsNormalRequiredForTexGen(texStageIndex);
}

void GfxClientDevice::SetActiveContext(void* context)
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->SetActiveContext(context);
    WriteCommand(GfxCmdSetActiveContext);
    Write(context);
    PublishAndWait();
}

// The client's share of its statistics is its own CPU time; the counters come from the real
// device through SynchronizeStats.
void GfxClientDevice::ResetFrameStats()
{
    m_Stats.clientFrameTime = 0.0f;
    if (!m_Serialize)
        return m_RealDevice->ResetFrameStats();
    WriteCommand(GfxCmdResetFrameStats);
}

void GfxClientDevice::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    // Time spent waiting for room in the ring is the worker's, not the main thread's work.
    m_WriteWaitAtFrameStart = m_MainStream.GetWriteWaitTime();
    if (!m_Serialize)
        return m_RealDevice->BeginFrameStats();
    WriteCommand(GfxCmdBeginFrameStats);
}

void GfxClientDevice::EndFrameStats()
{
    m_Stats.EndFrameStats();
    // Takes out the time this frame spent waiting for ring space. If the frame took 0.016 and the
    // wait counter rose from 1.200 to 1.205, then 0.011 remains. Without serializing the
    // subtraction is skipped.
    if (m_Serialize)
        m_Stats.clientFrameTime -= float(m_MainStream.GetWriteWaitTime() - m_WriteWaitAtFrameStart);
    if (!m_Serialize)
        return m_RealDevice->EndFrameStats();
    WriteCommand(GfxCmdEndFrameStats);
}

void GfxClientDevice::SaveFrameStats()
{
    // Only the client's CPU time is saved here. The counters are saved by the real device when it
    // gets the call or command, and RestoreFrameStats is split in the same way.
    m_SavedStats.clientFrameTime = m_Stats.clientFrameTime;
    if (!m_Serialize)
        return m_RealDevice->SaveFrameStats();
    WriteCommand(GfxCmdSaveFrameStats);
}

void GfxClientDevice::RestoreFrameStats()
{
    m_Stats.clientFrameTime = m_SavedStats.clientFrameTime;
    if (!m_Serialize)
        return m_RealDevice->RestoreFrameStats();
    WriteCommand(GfxCmdRestoreFrameStats);
}

// The render-side counters and time come from the real device; the client keeps its CPU time and
// its batching counters.
static void CopyRenderStats(GfxFrameStatistics& destination, const GfxFrameStatistics& source)
{
    // Batching runs on the main thread (its results are needed at once): its counters are the client's.
    const GfxFrameStatistics client = destination;
    // Overwrites the destination, which is why its old values were copied above. The lines below
    // put back the client's time, its timer state and its batching counters.
    destination.CopyFrameCountersFrom(source);
    destination.clientFrameTime = client.clientFrameTime;
    destination.active = client.active;
    destination.timerStart = client.timerStart;
    destination.batches = client.batches;
    destination.batchedCalls = client.batchedCalls;
    destination.batchedTris = client.batchedTris;
    destination.batchedVerts = client.batchedVerts;
    destination.batchTime = client.batchTime;
}

void GfxClientDevice::SynchronizeStats()
{
    if (!m_Threaded)
    {
        CopyRenderStats(m_Stats, m_RealDevice->GetFrameStats());
        return;
    }
    // Takes what the worker shared at an earlier synchronisation, then writes the command that
    // makes it share again. The numbers therefore lag behind the commands just written, but the
    // main thread never waits for a frame to finish.
    GfxFrameStatistics shared;
    m_Worker->CopySharedStats(shared);
    CopyRenderStats(m_Stats, shared);
    WriteCommand(GfxCmdSynchronizeStats);
}

void GfxClientDevice::BeginProfileEvent(const char* name)
{
    CallOrWrite(&GfxDevice::BeginProfileEvent, GfxCmdBeginProfileEvent, name, name);
}

void GfxClientDevice::EndProfileEvent()
{
    if (!m_Serialize)
        return m_RealDevice->EndProfileEvent();
    WriteCommand(GfxCmdEndProfileEvent);
}

void GfxClientDevice::SetCurrentTargetSize(int width, int height)
{
    m_CurrentTargetWidth = width;
    m_CurrentTargetHeight = height;
}

void GfxClientDevice::SetCurrentWindowSize(int width, int height)
{
    // The window is taken to be the current target as well, so both sizes change.
    // SetCurrentTargetSize changes the target alone and leaves the window size that later serves
    // as fallback.
    m_WindowWidth = m_CurrentTargetWidth = width;
    m_WindowHeight = m_CurrentTargetHeight = height;
}

int GfxClientDevice::GetDefaultRTFormat() const { return m_RealDevice->GetDefaultRTFormat(); }
int GfxClientDevice::GetDefaultHDRRTFormat() const { return m_RealDevice->GetDefaultHDRRTFormat(); }

void* GfxClientDevice::GetNativeGfxDevice()
{
    // The pointer is fetched while this thread holds the device, so the worker is not using it at
    // that moment. On a same-thread client the two ownership calls do nothing.
    AcquireThreadOwnership();
    void* result = m_RealDevice->GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return result;
}

void* GfxClientDevice::GetNativeTexturePointer(GfxTextureId id)
{
    AcquireThreadOwnership();
    void* result = m_RealDevice->GetNativeTexturePointer(id);
    ReleaseThreadOwnership();
    return result;
}

void GfxClientDevice::IssuePluginEvent(int eventID)
{
    CallOrWrite(&GfxDevice::IssuePluginEvent, GfxCmdIssuePluginEvent, SInt32(eventID), eventID);
}

// Compute ------------------------------------------------------------------------------------

void GfxClientDevice::SetComputeBufferData(UInt32 bufferHandle, const void* data, int size)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->SetComputeBufferData(bufferHandle, data, size);
    WriteCommand(GfxCmdSetComputeBufferData);
    Write(bufferHandle);
    Write(SInt32(size));
    // The size field above keeps the value as given, while a negative size streams no bytes. The
    // data goes out in chunks, so it may be larger than a single reservation.
    Stream().WriteStreamingData(data, size_t(size > 0 ? size : 0), kGfxCommandFieldAlignment,
                                kGfxCommandStreamChunkSize);
    Publish();
}

void GfxClientDevice::GetComputeBufferData(UInt32 bufferHandle, void* dest, int destSize)
{
    UnrecordedScope unrecorded(*this);
    if (!m_Serialize)
        return m_RealDevice->GetComputeBufferData(bufferHandle, dest, destSize);
    WriteCommand(GfxCmdGetComputeBufferData);
    Write(bufferHandle);
    Write(SInt32(destSize));
    // The worker writes straight into the caller's memory, which therefore has to stay valid until
    // the wait below returns.
    Write(dest);
    PublishAndWait();
}

void GfxClientDevice::CopyComputeBufferCount(UInt32 srcBuffer, UInt32 dstBuffer, UInt32 dstOffset)
{
    CallOrWrite(&GfxDevice::CopyComputeBufferCount, GfxCmdCopyComputeBufferCount,
                GfxCmdThreeWordBlock{ srcBuffer, dstBuffer, dstOffset },
                srcBuffer, dstBuffer, dstOffset);
}

void GfxClientDevice::SetRandomWriteTargetBuffer(int index, UInt32 bufferHandle)
{
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, bufferHandle);
    WriteCommand(GfxCmdSetRandomWriteTargetBuffer);
    Write(SInt32(index));
    Write(bufferHandle);
}

void GfxClientDevice::ClearRandomWriteTargets()
{
    if (!m_Serialize)
        return m_RealDevice->ClearRandomWriteTargets();
    WriteCommand(GfxCmdClearRandomWriteTargets);
}

void GfxClientDevice::CreateComputeBuffer(UInt32 bufferHandle, size_t count, size_t stride, UInt32 flags)
{
    CallOrWrite(&GfxDevice::CreateComputeBuffer, GfxCmdCreateComputeBuffer,
                GfxCmdFourWordBlock{ bufferHandle, UInt32(count), UInt32(stride), flags },
                bufferHandle, count, stride, flags);
}

void GfxClientDevice::DestroyComputeBuffer(UInt32 bufferHandle)
{
    CallOrWrite(&GfxDevice::DestroyComputeBuffer, GfxCmdDestroyComputeBuffer, bufferHandle, bufferHandle);
}

void GfxClientDevice::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    CallOrWrite(&GfxDevice::DrawProcedural, GfxCmdDrawProcedural,
                GfxCmdThreeWordBlock{ UInt32(topology), UInt32(vertexCount), UInt32(instanceCount) },
                topology, vertexCount, instanceCount);
}

void GfxClientDevice::DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 bufferHandle, UInt32 argsOffset)
{
    CallOrWrite(&GfxDevice::DrawProceduralIndirect, GfxCmdDrawProceduralIndirect,
                GfxCmdThreeWordBlock{ UInt32(topology), bufferHandle, argsOffset },
                topology, bufferHandle, argsOffset);
}

void GfxClientDevice::SetRandomWriteTargetTexture(int index, RenderSurfaceRef rs)
{
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetTexture(index, RealSurfaceOf(rs));
    WriteCommand(GfxCmdSetRandomWriteTargetTexture);
    Write(SInt32(index));
    Write(rs);
}

// Guards the fixed arrays of kGfxMaxComputeListCount entries used by the callers. Exactly the
// limit is accepted; above it the whole call is refused with an error and not cut short. The
// operation name only serves the message.
bool GfxClientDevice::CheckComputeCount(unsigned count, const char* operation)
{
    if (count <= kGfxMaxComputeListCount)
        return true;
    ErrorString(Format("%s: %u entries given, at most %d are supported", operation, count,
                       int(kGfxMaxComputeListCount)));
    return false;
}

UInt32 GfxClientDevice::CreateComputeProgram(const UInt8* code, size_t codeSize)
{
    // Cannot be replayed: the recording fails, and the operation runs now.
    MarkRecordingFailed();
    UnrecordedScope unrecorded(*this);
    ComputeProgramCell* cell = VORNA_NEW(ComputeProgramCell, kMemGfxThread)();
    // The caller gets a handle at once, before the program exists. The handle stands for the cell,
    // and the worker puts the real program into that cell later.
    const UInt32 handle = m_ComputePrograms.Add(cell);
    if (!m_Serialize)
    {
        cell->program = m_RealDevice->CreateComputeProgram(code, codeSize);
        return handle;
    }
    WriteCommand(GfxCmdCreateComputeProgram);
    Write(cell);
    Write(UInt32(codeSize));
    Stream().WriteStreamingData(code, codeSize, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    Publish();
    return handle;
}

void GfxClientDevice::DestroyComputeProgram(UInt32& programHandle)
{
    UnrecordedScope unrecorded(*this);
    // Removing the cell frees its number for the next program even though the worker has not
    // destroyed the old one yet. That causes no mix-up, since commands carry the address of the
    // cell and not the number.
    ComputeProgramCell* cell = m_ComputePrograms.Remove(programHandle);
    // With the handle at 0, a second destroy finds no cell and returns without doing anything.
    programHandle = 0;
    if (cell == nullptr)
        return;
    if (m_Serialize)
    {
        // The worker destroys the real program and frees the cell.
        WriteCommand(GfxCmdDestroyComputeProgram);
        Write(cell);
        Publish();
        return;
    }
    m_RealDevice->DestroyComputeProgram(cell->program);
    VORNA_DELETE(cell, kMemGfxThread);
}

void GfxClientDevice::CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* outCBs)
{
    UnrecordedScope unrecorded(*this);
    if (!CheckComputeCount(count, "CreateComputeConstantBuffers"))
    {
        // A refused call still gives defined results: every output becomes 0, a handle that stands
        // for no cell.
        for (unsigned i = 0; i < count; ++i)
            outCBs[i] = 0;
        return;
    }
    ComputeConstantBufferCell* cells[kGfxMaxComputeListCount] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        cells[i] = VORNA_NEW(ComputeConstantBufferCell, kMemGfxThread)();
        cells[i]->size = sizes[i];
        // Handles are given out here in the order of the sizes. The real handles arrive later in
        // the cells, from the worker or from the direct call below.
        outCBs[i] = m_ComputeConstantBuffers.Add(cells[i]);
    }
    if (!m_Serialize)
    {
        UInt32 handles[kGfxMaxComputeListCount] = {};
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, handles);
        for (unsigned i = 0; i < count; ++i)
            cells[i]->handle = handles[i];
        return;
    }
    WriteCommand(GfxCmdCreateComputeConstantBuffers);
    Write(UInt32(count));
    // The cells follow their count in the same order as the sizes. Each cell already holds its
    // size, so the sizes are not written separately.
    for (unsigned i = 0; i < count; ++i)
        Write(cells[i]);
    Publish();
}

void GfxClientDevice::DestroyComputeConstantBuffers(unsigned count, UInt32* cbs)
{
    UnrecordedScope unrecorded(*this);
    if (!CheckComputeCount(count, "DestroyComputeConstantBuffers"))
        return;
    ComputeConstantBufferCell* cells[kGfxMaxComputeListCount] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        // A handle of 0 or one listed twice gives a null cell: for two entries of 3, the first
        // gets the cell and the second null. Null cells are kept in the list, so that the count
        // written still matches.
        cells[i] = m_ComputeConstantBuffers.Remove(cbs[i]);
        cbs[i] = 0;
    }
    if (m_Serialize)
    {
        // The worker collects the real handles, frees the cells and destroys the buffers.
        WriteCommand(GfxCmdDestroyComputeConstantBuffers);
        Write(UInt32(count));
        for (unsigned i = 0; i < count; ++i)
            Write(cells[i]);
        Publish();
        return;
    }
    UInt32 handles[kGfxMaxComputeListCount] = {};
    for (unsigned i = 0; i < count; ++i)
    {
        // The real handle is read before the cell is freed. A null cell becomes handle 0 and keeps
        // its place in the array.
        handles[i] = cells[i] != nullptr ? cells[i]->handle : 0;
        VORNA_DELETE(cells[i], kMemGfxThread);
    }
    m_RealDevice->DestroyComputeConstantBuffers(count, handles);
}

// Uploads the contents of several constant buffers and gives their bind points. The direct path
// turns client handles into real ones; the serialized path writes the cells, because a buffer
// created just before may not have its real handle yet.
void GfxClientDevice::UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 cbDirty, size_t dataSize,
                                                   const UInt8* data, const UInt32* cbSizes, const UInt32* cbOffsets,
                                                   const int* bindPoints)
{
    if (!CheckComputeCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serialize)
    {
        UInt32 handles[kGfxMaxComputeListCount] = {};
        for (unsigned i = 0; i < count; ++i)
        {
            const ComputeConstantBufferCell* cell = m_ComputeConstantBuffers.Get(cbs[i]);
            handles[i] = cell != nullptr ? cell->handle : 0;
        }
        return m_RealDevice->UpdateComputeConstantBuffers(count, handles, cbDirty, dataSize, data, cbSizes, cbOffsets,
                                                          bindPoints);
    }
    WriteCommand(GfxCmdUpdateComputeConstantBuffers);
    Write(UInt32(count));
    Write(cbDirty);
    for (unsigned i = 0; i < count; ++i)
    {
        // Four values per buffer are written together: cell, size, offset and bind point. The
        // reader has to take them in that order, count times, before the data size and the bytes.
        Write(m_ComputeConstantBuffers.Get(cbs[i]));
        Write(cbSizes[i]);
        Write(cbOffsets[i]);
        Write(SInt32(bindPoints[i]));
    }
    Write(UInt32(dataSize));
    Stream().WriteStreamingData(data, dataSize, kGfxCommandFieldAlignment, kGfxCommandStreamChunkSize);
    Publish();
}

void GfxClientDevice::UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                             unsigned samplerCount, const unsigned* samplers, unsigned inBufferCount,
                                             const UInt32* inBuffers, const int* inBufferBindPoints,
                                             unsigned outBufferCount, const UInt32* outBuffers,
                                             const int* outBufferBindPoints, const UInt32* outBufferCounterFlags)
{
    // All four counts are checked before the command is started, so a refused call leaves nothing
    // half written in the stream.
    if (!CheckComputeCount(texCount, "UpdateComputeResources") ||
        !CheckComputeCount(samplerCount, "UpdateComputeResources") ||
        !CheckComputeCount(inBufferCount, "UpdateComputeResources") ||
        !CheckComputeCount(outBufferCount, "UpdateComputeResources"))
        return;
    if (!m_Serialize)
        return m_RealDevice->UpdateComputeResources(texCount, textures, texBindPoints, samplerCount, samplers,
                                                    inBufferCount, inBuffers, inBufferBindPoints, outBufferCount,
                                                    outBuffers, outBufferBindPoints, outBufferCounterFlags);
    WriteCommand(GfxCmdUpdateComputeResources);
    // Four lists, each with its count in front; an empty list is just a 0. Compute buffer handles
    // are written as they are, because CreateComputeBuffer receives its handle from the caller and
    // no client cell stands in between.
    Write(UInt32(texCount));
    for (unsigned i = 0; i < texCount; ++i)
    {
        Write(UInt32(textures[i]));
        Write(SInt32(texBindPoints[i]));
    }
    Write(UInt32(samplerCount));
    for (unsigned i = 0; i < samplerCount; ++i)
        Write(UInt32(samplers[i]));
    Write(UInt32(inBufferCount));
    for (unsigned i = 0; i < inBufferCount; ++i)
    {
        Write(inBuffers[i]);
        Write(SInt32(inBufferBindPoints[i]));
    }
    Write(UInt32(outBufferCount));
    for (unsigned i = 0; i < outBufferCount; ++i)
    {
        Write(outBuffers[i]);
        Write(SInt32(outBufferBindPoints[i]));
        Write(outBufferCounterFlags[i]);
    }
    Publish();
}

void GfxClientDevice::DispatchComputeProgram(UInt32 programHandle, unsigned threadsX, unsigned threadsY,
                                             unsigned threadsZ)
{
    const ComputeProgramCell* cell = m_ComputePrograms.Get(programHandle);
    // An unknown or destroyed handle dispatches nothing and reports nothing. The test comes before
    // the choice of path, so both behave alike.
    if (cell == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeProgram(cell->program, threadsX, threadsY, threadsZ);
    WriteCommand(GfxCmdDispatchComputeProgram);
    Write(cell);
    Write(GfxCmdThreeWordBlock{ threadsX, threadsY, threadsZ });
}

// Recording ------------------------------------------------------------------------------------

void GfxClientDevice::DeleteVBO(VBO* vbo)
{
    UnrecordedScope unrecorded(*this);
    DeleteVBOShared(vbo);
}

// Tells which values may have changed by the time a list is replayed: global and built-in ones,
// and names not found at all, since a global of that name may be set later. Sheet values are not
// among them; they stay as recorded.
bool GfxClientDevice::IsPatchedSource(int source)
{
    return source == Prismel::kPropSourceGlobal || source == Prismel::kPropSourceBuiltin ||
           source == Prismel::kPropSourceNotFound;
}

void GfxClientDevice::NotePatch(PropertyPatchSet::PatchList& patches, int nameID, int source, const void* at)
{
    // Stores the place as an offset from the start of the recording, which still holds in the list
    // that EndRecording makes from these bytes, where an address would not. The null value pointer
    // means that replay looks the value up by name.
    if (m_Recording && IsPatchedSource(source))
        patches.push_back(PropertyPatch{ nameID, nullptr, RecordOffset(at) });
}

// The texture counterpart of NotePatch. It also keeps the dimension and the texture stage, because
// at replay the texture is looked up again with the one and its record prepared for the other.
void GfxClientDevice::NoteTexEnvPatch(int nameID, int source, int dimension, int stage, const void* at)
{
    if (!m_Recording || !IsPatchedSource(source))
        return;
    TexEnvPatch patch = {};
    patch.nameID = nameID;
    patch.textureStage = stage;
    patch.dimension = dimension;
    patch.offset = RecordOffset(at);
    // Both parts of the record are refreshed, the texture settings and the matrix behind them. The
    // offset is that of the start of the whole record.
    patch.flags = TexEnvPatch::kPatchTextureRecord | TexEnvPatch::kPatchTextureMatrix;
    m_Context.patches.texEnvs.push_back(patch);
}

void GfxClientDevice::EvaluateFloat(const Prismel::FloatProperty& property, const Prismel::PropertyValueSheet* props,
                                    float* at)
{
    // Name -1 marks a property without a name, whose value is fixed and needs no patch. A named
    // one is looked up, and the source reported by the lookup decides whether replay has to
    // refresh it.
    if (property.GetNameID() == -1)
    {
        *at = property.Evaluate(props);
        return;
    }
    int source = Prismel::kPropSourceSheet;
    *at = Prismel::GetFloatProperty(props, property.GetNameID(), &source);
    NotePatch(m_Context.patches.floats, property.GetNameID(), source, at);
}

void GfxClientDevice::EvaluateVector(const Prismel::VectorProperty& property, const Prismel::PropertyValueSheet* props,
                                     float* at)
{
    // A vector without a name may still have named components, so each is evaluated for itself. If
    // only the second has a global name, the result is a single float patch, 4 bytes after the
    // start of the vector.
    if (property.GetNameID() == -1)
    {
        for (int i = 0; i < 4; ++i)
            EvaluateFloat(property.GetComponent(i), props, at + i);
        return;
    }
    int source = Prismel::kPropSourceSheet;
    std::memcpy(at, Prismel::GetVectorProperty(props, property.GetNameID(), &source), 4 * sizeof(float));
    NotePatch(m_Context.patches.vectors, property.GetNameID(), source, at);
}

void GfxClientDevice::SetBlendStateWithProperty(const GfxBlendStateObject* state,
                                                const Prismel::FloatProperty& alphaRef,
                                                const Prismel::PropertyValueSheet* props)
{
    if (!m_Recording)
        return GfxDevice::SetBlendStateWithProperty(state, alphaRef, props);
    // Writes the same command and fields as SetBlendState, a state followed by a float, so the
    // worker reads both alike. The float is evaluated in place because its patch needs its
    // position in the stream. If one layout changes, the other has to change too.
    WriteCommand(GfxCmdSetBlendState);
    Write(static_cast<const ClientBlendState*>(state));
    EvaluateFloat(alphaRef, props, ReserveGfxCommandField<float>(Stream()));
}

void GfxClientDevice::SetMaterialFromProperties(const Prismel::VectorProperty& ambient,
                                                const Prismel::VectorProperty& diffuse,
                                                const Prismel::VectorProperty& specular,
                                                const Prismel::VectorProperty& emissive,
                                                const Prismel::FloatProperty& shininess,
                                                const Prismel::PropertyValueSheet* props)
{
    if (!m_Recording)
        return GfxDevice::SetMaterialFromProperties(ambient, diffuse, specular, emissive, shininess, props);
    WriteCommand(GfxCmdSetMaterial);
    // The whole block is reserved before the first value is evaluated, and nothing else is written
    // until it is full. The addresses noted as patches therefore all lie inside this one block.
    GfxCmdMaterialBlock* block = ReserveGfxCommandField<GfxCmdMaterialBlock>(Stream());
    EvaluateVector(ambient, props, block->ambient);
    EvaluateVector(diffuse, props, block->diffuse);
    EvaluateVector(specular, props, block->specular);
    EvaluateVector(emissive, props, block->emissive);
    EvaluateFloat(shininess, props, &block->shininess);
}

void GfxClientDevice::SetColorFromProperty(const Prismel::VectorProperty& color, const Prismel::PropertyValueSheet* props)
{
    if (!m_Recording)
        return GfxDevice::SetColorFromProperty(color, props);
    WriteCommand(GfxCmdSetColor);
    EvaluateVector(color, props, ReserveGfxCommandField<GfxCmdVectorBlock>(Stream())->v);
}

void GfxClientDevice::EnableFogFromProperties(int fogMode, const Prismel::FloatProperty& start,
                                              const Prismel::FloatProperty& end, const Prismel::FloatProperty& density,
                                              const Prismel::VectorProperty& color,
                                              const Prismel::PropertyValueSheet* props)
{
    if (!m_Recording)
        return GfxDevice::EnableFogFromProperties(fogMode, start, end, density, color, props);
    WriteCommand(GfxCmdEnableFog);
    // The evaluated fog also becomes the client's own fog, as SetShaders chooses parameter lists
    // by its mode. The record's position is noted for EndRecording, so that a later call of the
    // list can bring the client's fog up to date.
    GfxFogParams* record = ReserveGfxCommandField<GfxFogParams>(Stream());
    *record = GfxFogParams();
    record->mode = fogMode;
    EvaluateVector(color, props, record->color);
    EvaluateFloat(start, props, &record->start);
    EvaluateFloat(end, props, &record->end);
    EvaluateFloat(density, props, &record->density);
    m_FogParams = *record;
    m_Context.fogPosition = RecordOffset(record);
}

// Starts collecting commands for a display list; a second recording inside an open one is refused
// with false. From here on calls write to the record stream, even on a same-thread client, until
// EndRecording or for the span of an UnrecordedScope.
bool GfxClientDevice::BeginRecording(UInt32 flags)
{
    if (m_Recording)
        return false;
    m_Context.Reset();
    // The recording starts from the stage flags in force now, so IsShaderActive answers correctly
    // before the list has set shaders of its own.
    std::memcpy(m_Context.stageActive, m_ShaderActive, sizeof(m_ShaderActive));
    m_RecordStream.Reset();
    m_Recording = true;
    // Any nonzero flag makes EndRecording call the list once, so that what was recorded also takes
    // effect now.
    m_CallAfterRecording = flags != 0;
    m_CurrentStream = &m_RecordStream;
    // Redirected so that shaders set in the recording do not change the client's own flags, as
    // those commands have not run.
    m_StageActive = m_Context.stageActive;
    m_Serialize = true;
    return true;
}

namespace
{
// The patches of a list that lie inside [begin, begin + size) of its bytes, offsets made relative to begin.
void CopyPatchesInside(const PropertyPatchSet::PatchList& from, int begin, int size, PropertyPatchSet::PatchList& to)
{
    // The range is half open. For a record at 200 with 32 bytes, a patch at 208 is copied with
    // offset 8, while one at 232 belongs to whatever follows and is left out.
    for (const PropertyPatch& patch : from)
        if (patch.offset >= begin && patch.offset < begin + size)
            to.push_back(PropertyPatch{ patch.nameID, patch.value, patch.offset - begin });
}
}

// Turns the recorded bytes, patches, stage flags and inner lists into a list object and returns
// the client to normal operation. It returns false, with a null output, if no recording was open
// or if something in it could not be recorded.
bool GfxClientDevice::EndRecording(GfxDisplayList** outDisplayList)
{
    *outDisplayList = nullptr;
    if (!m_Recording)
        return false;
    WriteCommand(GfxCmdEndRecordedList);
    RecordedCommandList* list =
        RecordedCommandList::Create(m_RecordStream.GetBuffer(), m_RecordStream.GetAllocatedSize(), this);
    list->GetPatches() = m_Context.patches;
    list->shadersSet = m_Context.shadersSet;
    std::memcpy(list->stageActive, m_Context.stageActive, sizeof(list->stageActive));
    list->calledLists = m_Context.calledLists;
    // Failure and fog position are read out here because m_Context is reset before they are used
    // for the last time.
    const bool failed = m_Context.failed;
    const int fogPosition = m_Context.fogPosition;
    // A negative position says that the recording either left the fog alone or disabled it last,
    // and is kept as the state. Otherwise the last fog record is copied out with the patches
    // inside it, and state 0 is its offset in that copy.
    if (fogPosition < 0)
        list->fogState = fogPosition;
    else
    {
        const int size = int(sizeof(GfxFogParams));
        const UInt8* record = m_RecordStream.GetBuffer() + fogPosition;
        list->fogBlock.assign(record, record + size);
        const PropertyPatchSet& patches = m_Context.patches;
        CopyPatchesInside(patches.floats, fogPosition, size, list->fogPatches.floats);
        CopyPatchesInside(patches.vectors, fogPosition, size, list->fogPatches.vectors);
        CopyPatchesInside(patches.matrices, fogPosition, size, list->fogPatches.matrices);
        CopyPatchesInside(patches.textures, fogPosition, size, list->fogPatches.textures);
        list->fogState = 0;
    }
    m_Context.Reset();
    m_RecordStream.Reset();
    m_Recording = false;
    m_CurrentStream = &m_MainStream;
    m_StageActive = m_ShaderActive;
    // Undoes the forced serializing of BeginRecording with the same rule as UnrecordedScope: a
    // threaded client writes again unless this thread holds the device.
    m_Serialize = m_Threaded && m_OwnershipCount == 0;
    // Comes after the normal state is restored, so the call goes to the ring or plays directly
    // instead of being recorded. It also comes before the failure check, so a failed recording
    // still takes effect once.
    if (m_CallAfterRecording)
        CallRecordedList(*list);
    m_CallAfterRecording = false;
    if (failed)
    {
        // Gives up the reference from creation. If the list was just called through the ring, the
        // reference added by CallRecordedList keeps it alive until the worker has played it.
        list->Release();
        return false;
    }
    *outDisplayList = list;
    return true;
}

namespace
{
// Finds the present value of a vector (kind 1) or matrix (kind 2) patch, either at its fixed
// address or by name among the values outside any sheet. For a float without an address it returns
// null, so float patches are looked up by the callers themselves. A matrix with fewer than 16
// floats is replaced by the identity.
const float* CurrentFloats(const PropertyPatch& patch, int kind, int* outCount)
{
    *outCount = kind == 0 ? 1 : kind == 1 ? 4 : 16;
    if (patch.value != nullptr)
        return static_cast<const float*>(patch.value);
    if (kind == 0)
        return nullptr;
    if (kind == 1)
        return Prismel::GetVectorProperty(nullptr, patch.nameID);
    int available = 0;
    const float* matrix = Prismel::GetMatrixProperty(nullptr, patch.nameID, 16, &available);
    return available >= 16 ? matrix : kIdentity;
}

void RefreshFogBlock(RecordedCommandList& list)
{
    for (const PropertyPatch& patch : list.fogPatches.floats)
    {
        const float value = patch.value ? *static_cast<const float*>(patch.value)
                                        : Prismel::GetFloatProperty(nullptr, patch.nameID);
        // Copied as bytes because the fog block is plain byte storage; the patch offsets are
        // relative to its start.
        std::memcpy(list.fogBlock.data() + patch.offset, &value, sizeof(value));
    }
    for (const PropertyPatch& patch : list.fogPatches.vectors)
    {
        int count = 0;
        std::memcpy(list.fogBlock.data() + patch.offset, CurrentFloats(patch, 1, &count), 4 * sizeof(float));
    }
}

// Each inner call of a list drops one reference at its end command when the list is played.
void AddReplayReferences(RecordedCommandList& list)
{
    // One entry per call, not per list. If A calls B twice and B calls C once, playing A adds two
    // references to B and two to C, matching the number of end commands that will be reached.
    for (RecordedCommandList* called : list.calledLists)
    {
        called->AddReference();
        AddReplayReferences(*called);
    }
}
}

// Writes the present values of a list's patches, without counts: floats, vectors, matrices,
// texture records, then texture IDs. The reader walks the same patch set in the same order, so a
// change of order or size here must be made there too.
void GfxClientDevice::WritePatchValues(CommandStreamBuffer& stream, const PropertyPatchSet& patches)
{
    // When a list is called inside another recording, the values written here are themselves part
    // of the outer list. Their patches are noted again at the new positions, so that replaying the
    // outer list refreshes them as well.
    const bool intoRecording = m_Recording && &stream == &m_RecordStream;
    for (const PropertyPatch& patch : patches.floats)
    {
        float* at = static_cast<float*>(stream.GetWriteDataPointer(kPatchFloatBytes, kGfxCommandFieldAlignment));
        *at = patch.value ? *static_cast<const float*>(patch.value) : Prismel::GetFloatProperty(nullptr, patch.nameID);
        if (intoRecording)
            m_Context.patches.floats.push_back(PropertyPatch{ patch.nameID, patch.value, RecordOffset(at) });
    }
    // Pairs each source list with the matching list of the open recording, so one loop serves both
    // kinds: index 0 for vectors, index 1 for matrices.
    const std::pair<const PropertyPatchSet::PatchList*, PropertyPatchSet::PatchList*> lists[2] = {
        { &patches.vectors, &m_Context.patches.vectors }, { &patches.matrices, &m_Context.patches.matrices }
    };
    for (int kind = 1; kind <= 2; ++kind)
        for (const PropertyPatch& patch : *lists[kind - 1].first)
        {
            int count = 0;
            const float* value = CurrentFloats(patch, kind, &count);
            void* at = stream.GetWriteDataPointer(count * sizeof(float), kGfxCommandFieldAlignment);
            std::memcpy(at, value, count * sizeof(float));
            if (intoRecording)
                lists[kind - 1].second->push_back(PropertyPatch{ patch.nameID, patch.value, RecordOffset(at) });
        }
    for (const TexEnvPatch& patch : patches.texEnvs)
    {
        // If no texture is found under the name, the default record is written, so the number of
        // bytes stays what the reader expects.
        Prismel::TexEnvData data;
        if (Prismel::TexEnv* env = Prismel::GetTexEnvProperty(nullptr, patch.nameID, patch.dimension))
            env->PrepareData(patch.textureStage, nullptr, data);
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&data);
        int offset = -1;
        if (patch.flags & TexEnvPatch::kPatchTextureRecord)
        {
            void* at = stream.GetWriteDataPointer(kPatchTexEnvRecordBytes, kGfxCommandFieldAlignment);
            std::memcpy(at, bytes, kPatchTexEnvRecordBytes);
            offset = RecordOffset(at);
        }
        if (patch.flags & TexEnvPatch::kPatchTextureMatrix)
        {
            void* at = stream.GetWriteDataPointer(kPatchTexEnvMatrixBytes, kGfxCommandFieldAlignment);
            std::memcpy(at, bytes + kPatchTexEnvRecordBytes, kPatchTexEnvMatrixBytes);
            // With the matrix alone, the offset is set back by the size of the record part, so
            // that offset plus that size still points at the matrix. For a matrix at 500 and a
            // record part of R bytes, the offset is 500 - R.
            if (offset < 0)
                offset = RecordOffset(at) - kPatchTexEnvRecordBytes;
        }
        if (intoRecording)
        {
            TexEnvPatch noted = patch;
            noted.offset = offset;
            m_Context.patches.texEnvs.push_back(noted);
        }
    }
    for (const PropertyPatch& patch : patches.textures)
    {
        GfxTextureId* at = static_cast<GfxTextureId*>(
            stream.GetWriteDataPointer(kPatchTextureBytes, kGfxCommandFieldAlignment));
        // A name without a texture writes ID 0, again to keep the length of the data fixed.
        const Prismel::TexEnv* env = Prismel::GetTexEnvProperty(nullptr, patch.nameID, kTexDimAny);
        *at = env != nullptr ? env->GetTextureID() : GfxTextureId(0);
        if (intoRecording)
            m_Context.patches.textures.push_back(PropertyPatch{ patch.nameID, patch.value, RecordOffset(at) });
    }
}

// Calls a list in one of three ways: as a command inside another recording, as a command in the
// ring, or played at once on this thread. In each case the patch values are taken now, on the
// calling thread, so the list runs with the globals of the moment of the call.
void GfxClientDevice::CallRecordedList(RecordedCommandList& list)
{
    if (m_Recording)
    {
        // The recording holds a reference on the list for its lifetime; its replays add the rest.
        list.AddReference();
        // One entry for each call, even of the same list, because AddReplayReferences counts the
        // entries.
        m_Context.calledLists.push_back(&list);
        WriteCommand(GfxCmdCallRecordedList);
        Write(&list);
        WritePatchValues(Stream(), list.GetPatches());
    }
    else if (m_Serialize)
    {
        // One reference for this playback, taken before the command is published. The caller may
        // release the list right after the call while the worker has yet to read it.
        list.AddReference();
        AddReplayReferences(list);
        WriteCommand(GfxCmdCallRecordedList);
        Write(&list);
        WritePatchValues(Stream(), list.GetPatches());
        Publish();
    }
    else
    {
        // The calling thread holds the device: the values go straight into the list, which plays now.
        CommandStreamBuffer values;
        values.Create(CommandStreamBuffer::kModeGrowable, 0);
        WritePatchValues(values, list.GetPatches());
        CommandStreamBuffer reader;
        // The values are written and read back through a temporary stream, so the direct path uses
        // the same layout as the worker, and the list is filled by the same ReadPatchValues.
        reader.CreateReadOnly(values.GetBuffer(), values.GetAllocatedSize());
        m_Worker->ReadPatchValues(reader, list);
        values.Destroy();
        // Only the inner lists get references on this path, for the end commands they will reach.
        // The list itself gets none, unlike in the two branches above.
        AddReplayReferences(list);
        m_Worker->PlayRecordedListNow(list);
    }
    // Runs for all three ways, including a call that was only recorded, so that fog and stage
    // flags are right for whatever the main thread sets up next.
    UpdateAfterCall(list);
}

void GfxClientDevice::UpdateAfterCall(RecordedCommandList& list)
{
    // The fog block is brought up to the present values before it is copied below; otherwise the
    // client would keep the fog from the time of recording. An empty block means that the list did
    // not enable fog last.
    if (!list.fogBlock.empty())
        RefreshFogBlock(list);
    // Three cases: the list disabled fog last, it enabled fog last and the block holds the
    // settings, or another negative state, where the client's fog stays as it is.
    if (list.fogState == RecordedCommandList::kFogDisabledLast)
        m_FogParams.mode = kFogDisabled;
    else if (list.fogState >= 0)
        std::memcpy(&m_FogParams, list.fogBlock.data() + list.fogState, sizeof(m_FogParams));
    // Written through m_StageActive, so a call made while recording changes the recording's flags
    // and not the client's own.
    if (list.shadersSet)
        std::memcpy(m_StageActive, list.stageActive, sizeof(list.stageActive));
}
