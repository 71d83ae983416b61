// The bodies of VornaEngine.Graphics' and VornaEngine.StaticBatchingUtility's internal calls:
// meshes queued for the cameras or drawn at once with the script's pass, blits, procedural draws,
// render targets, random-write targets, vertex lights and the two halves of a static batch.
#include "GraphicsBindings.gen.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptComputeBuffer.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/DrawGUITexture.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kMaxColorBuffers = 4;

// The renderer goes to the camera's own list, or to the scene's for every camera; a block with
// a native block gives the renderer a copy of its values.
void QueueMesh(const Matrix4x4f& matrix, MonoObject* properties, int material, Mesh* mesh, Camera* camera, int layer,
               int subMeshIndex, int castShadows, int receiveShadows)
{
    IntermediateRenderer* renderer = new IntermediateRenderer(matrix, mesh, PPtr<Material>(material), layer,
                                                              castShadows != 0, receiveShadows != 0, subMeshIndex);
    const MaterialPropertyBlock* block =
        properties != nullptr ? static_cast<const MaterialPropertyBlock*>(ScriptingObjectNativePtr(properties)) : nullptr;
    if (block != nullptr)
        renderer->SetPropertyBlock(*block);
    if (camera != nullptr)
        AddIntermediateRenderer(camera->GetIntermediateRenderers(), renderer);
    else
        GetScene().AddIntermediateRenderer(renderer);
}

// The pass must come before the mesh is looked at; a missing mesh then raises.
bool CanDrawNow(Mesh* mesh)
{
    if (!HasScriptPass())
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return false;
    }
    if (mesh == nullptr)
        RaiseNullExceptionObject(nullptr);
    return gScriptPassChannels != nullptr;
}

// The surface a script's buffer value names, trusted only when it is one of the render texture's
// own surfaces (the value is plain script data); otherwise the texture's surface of that kind.
RenderSurfaceRef SurfaceOf(const RenderTexture& texture, RenderSurfaceBase* value, bool depth)
{
    if (value != nullptr && (value == texture.GetColorSurfaceHandle() || value == texture.GetDepthSurfaceHandle()))
        return value;
    return depth ? texture.GetDepthSurfaceHandle() : texture.GetColorSurfaceHandle();
}

RenderTexture* TextureOf(const ScriptingRenderBuffer& buffer)
{
    return CheckedPPtrCast<RenderTexture>(buffer.m_RenderTextureInstanceID);
}

// Colour and depth both from render textures, or both from the screen; a mix is refused.
void SetTargets(const ScriptingRenderBuffer* colors, int count, const ScriptingRenderBuffer& depth)
{
    RenderTexture* color = TextureOf(colors[0]);
    RenderTexture* depthTexture = TextureOf(depth);
    if (color != nullptr && depthTexture != nullptr)
    {
        RenderSurfaceRef surfaces[kMaxColorBuffers] = {};
        for (int i = 0; i < count; ++i)
            if (RenderTexture* texture = TextureOf(colors[i]))
                surfaces[i] = SurfaceOf(*texture, colors[i].m_BufferPtr, false);
        RenderTexture::SetActiveSurfaces(count, surfaces, SurfaceOf(*depthTexture, depth.m_BufferPtr, true), color,
                                         color->GetWidth(), color->GetHeight(), -1, 0);
    }
    else if (color != nullptr)
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth "
                    "buffer from the screen.");
    else if (depthTexture != nullptr)
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color "
                    "buffer from the screen.");
    else
        RenderTexture::SetActive(nullptr);
}

// The active render texture's surface, or (0, null) for the screen.
void ActiveBuffer(ScriptingRenderBuffer& res, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = device.GetActiveRenderTexture();
    res.m_RenderTextureInstanceID = active != nullptr ? active->GetInstanceID() : 0;
    res.m_BufferPtr = nullptr;
    if (active != nullptr)
        res.m_BufferPtr = depth ? device.GetActiveRenderDepthSurface() : device.GetActiveRenderColorSurface(0);
}

template<class Record>
const Record* Records(MonoArray* array, size_t& count)
{
    count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    return count != 0 ? GetScriptingArrayData<Record>(array) : nullptr;
}
}  // namespace

// ---- queued and immediate meshes

void Graphics_Internal_DrawMeshTR(const ScriptingDrawMeshTRArguments& arguments, MonoObject* properties, int32_t material,
                                  Mesh* mesh, Camera* camera)
{
    Matrix4x4f matrix;
    matrix.SetTR(arguments.position, arguments.rotation);
    QueueMesh(matrix, properties, material, mesh, camera, arguments.layer, arguments.subMeshIndex, arguments.castShadows,
              arguments.receiveShadows);
}

void Graphics_Internal_DrawMeshMatrix(const ScriptingDrawMeshMatrixArguments& arguments, MonoObject* properties,
                                      int32_t material, Mesh* mesh, Camera* camera)
{
    QueueMesh(arguments.matrix, properties, material, mesh, camera, arguments.layer, arguments.subMeshIndex,
              arguments.castShadows, arguments.receiveShadows);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(Mesh* mesh, const Vector3f& position, const Quaternionf& rotation)
{
    if (!CanDrawNow(mesh))
        return;
    MeshDrawable drawable(*mesh);
    DrawUtil::DrawMeshWithTRS(*gScriptPassChannels, drawable, position, rotation, -1);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(Mesh* mesh, const Matrix4x4f& matrix, int32_t materialIndex)
{
    if (!CanDrawNow(mesh))
        return;
    MeshDrawable drawable(*mesh);
    DrawUtil::DrawMeshWithMatrix(*gScriptPassChannels, drawable, matrix, materialIndex);
}

// ---- blits and procedural draws

// A wrapper of another class counts as no texture, or no material.
void Graphics_DrawTexture(const ScriptingDrawTextureArguments& arguments)
{
    Texture* texture = ScriptingObjectToObject<Texture>(arguments.texture);
    Material* material = ScriptingObjectToObject<Material>(arguments.material);
    DrawGUITexture(arguments.screenRect, texture, arguments.sourceRect, arguments.leftBorder, arguments.rightBorder,
                   arguments.topBorder, arguments.bottomBorder, arguments.color, material);
}

void Graphics_Blit(Texture* source, RenderTexture* dest) { ImageFilters::BlitCopy(source, dest); }

void Graphics_Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, mono_byte setRT)
{
    if (mat == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::BlitMaterial(source, dest, *mat, pass, setRT != 0);
}

void Graphics_Internal_BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat, MonoArray* offsets)
{
    if (mat == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    size_t count = 0;
    const Vector2f* data = Records<Vector2f>(offsets, count);
    ImageFilters::BlitMultiTap(source, dest, *mat, int(count), data);
}

void Graphics_DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    DrawUtil::DrawProcedural(GfxPrimitiveType(topology), vertexCount, instanceCount);
}

void Graphics_DrawProceduralIndirect(int32_t topology, MonoObject* bufferWithArgs, int32_t argsOffset)
{
    const UInt32 handle = ScriptComputeBufferHandle(bufferWithArgs);
    DrawUtil::DrawProceduralIndirect(GfxPrimitiveType(topology), handle != 0 ? &handle : nullptr, UInt32(argsOffset));
}

// ---- render targets

void Graphics_Internal_SetRT(RenderTexture* rt) { RenderTexture::SetActive(rt, -1, 0); }

void Graphics_Internal_SetRTBuffer(const ScriptingRenderBuffer& colorBuffer, const ScriptingRenderBuffer& depthBuffer)
{
    SetTargets(&colorBuffer, 1, depthBuffer);
}

void Graphics_Internal_SetRTBuffers(MonoArray* colorBuffers, const ScriptingRenderBuffer& depthBuffer)
{
    size_t count = 0;
    const ScriptingRenderBuffer* colors = Records<ScriptingRenderBuffer>(colorBuffers, count);
    if (count == 0 || count > size_t(kMaxColorBuffers))
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    SetTargets(colors, int(count), depthBuffer);
}

void Graphics_GetActiveColorBuffer(ScriptingRenderBuffer& res) { ActiveBuffer(res, false); }
void Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer& res) { ActiveBuffer(res, true); }

void Graphics_Internal_SetRandomWriteTargetRT(int32_t index, RenderTexture* uav)
{
    GetGfxDevice().SetRandomWriteTargetTexture(index, uav != nullptr ? uav->GetColorSurfaceHandle() : nullptr);
}

void Graphics_Internal_SetRandomWriteTargetBuffer(int32_t index, MonoObject* uav)
{
    const UInt32 handle = ScriptComputeBufferHandle(uav);
    if (uav == nullptr || ScriptingObjectNativePtr(uav) == nullptr)
        RaiseNullExceptionObject(nullptr);
    GetGfxDevice().SetRandomWriteTargetBuffer(index, handle);
}

void Graphics_ClearRandomWriteTargets() { GetGfxDevice().ClearRandomWriteTargets(); }

// Elements that resolve to no light are kept as null entries, which take no device index.
void Graphics_SetupVertexLights(MonoArray* lights)
{
    size_t count = 0;
    MonoObject* const* elements = Records<MonoObject*>(lights, count);
    dynamic_array<Light*> native;
    native.reserve(count);
    for (size_t i = 0; i < count; ++i)
        native.push_back(ScriptingObjectToObject<Light>(elements[i]));
    SetupVertexLights(native);
}

// ---- static batching

// A mesh of its own holds the batch's vertices; entries name their meshes by instance ID, and an
// ID of another class counts as none.
Mesh* StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, ICallString meshName)
{
    size_t count = 0;
    const ScriptingMeshInstance* entries = Records<ScriptingMeshInstance>(meshes, count);
    CombineInstances instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        instances[i].mesh = CheckedPPtrCast<Mesh>(entries[i].meshInstanceID);
        instances[i].transform = entries[i].transform;
        instances[i].lightmapTilingOffset = entries[i].lightmapTilingOffset;
    }
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    if (mesh != nullptr)
        CombineVertices(instances, meshName.AsUTF8().c_str(), *mesh, true);
    return mesh;
}

// One sub-mesh per entry; the batch's mesh then keeps its indices and scripts can no longer
// read it.
void StaticBatchingUtility_InternalCombineIndices(MonoArray* submeshes, Mesh* combinedMesh)
{
    if (combinedMesh == nullptr)
        RaiseNullExceptionObject(nullptr);
    size_t count = 0;
    const ScriptingSubMeshInstance* entries = Records<ScriptingSubMeshInstance>(submeshes, count);
    CombineInstances instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        instances[i].mesh = CheckedPPtrCast<Mesh>(entries[i].meshInstanceID);
        instances[i].subMeshIndex = entries[i].subMeshIndex;
        instances[i].vertexOffset = entries[i].vertexOffset;
        instances[i].transform = entries[i].transform;
    }
    CombineIndices(instances, *combinedMesh, false, true);
    combinedMesh->SetIsReadable(false);
    combinedMesh->SetKeepIndices(true);
    combinedMesh->AwakeFromLoad(kDefaultAwakeFromLoad);
}
