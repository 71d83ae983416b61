/*
 * Issues procedural and mesh draws on the current device. Mesh draws end in DrawMeshSubset, which
 * turns one sub-mesh's range into a VBO draw. The TRS and matrix variants reach it through
 * DrawMeshRaw, which swaps the view and world matrices around the draw, while DrawMesh keeps the
 * matrices the device already has. Procedural draws bypass the mesh path, check the device's
 * capabilities first and add to the frame statistics themselves.
 */
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
CurrentCameraViewFn s_CameraSource = nullptr;

// The drawing markers; each draw is also marked for the GPU profiler.
ProfilerInformation gDrawVBOMarker("Mesh.DrawVBO", kProfilerRender);
ProfilerInformation gDrawProceduralMarker("Graphics.DrawProcedural", kProfilerRender);

void DrawEverySubMesh(DrawableMesh& mesh, const ShaderChannelBindings& channels, int subMesh)
{
    VBO* vbo = mesh.GetMeshVBO(channels.GetSourceMask());
    if (vbo == nullptr)
        return;
    // Only -1 stands for the whole mesh; another negative index goes on to DrawMeshSubset, which
    // draws nothing for it.
    if (subMesh != -1)
    {
        DrawMeshSubset(*vbo, mesh, channels, subMesh);
        return;
    }
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        DrawMeshSubset(*vbo, mesh, channels, i);
}
}

void SetDrawUtilCameraSource(CurrentCameraViewFn fn) { s_CameraSource = fn; }

void DrawMeshSubset(VBO& vbo, DrawableMesh& mesh, const ShaderChannelBindings& channels, int subMesh)
{
    PROFILER_AUTO(gDrawVBOMarker, mesh.GetProfilerContext());
    const int count = mesh.GetSubMeshCount();
    if (count <= 0 || subMesh < 0)
        return;
    // With 3 sub-meshes, index 5 becomes 2, so GetSubMeshRange is only asked for indices it
    // accepts.
    const MeshSubMeshRange range = mesh.GetSubMeshRange(subMesh < count ? subMesh : count - 1);
    vbo.DrawVBO(channels, range.firstIndexByte, range.indexCount, range.topology, range.firstVertex, range.vertexCount);
    profiler_add_gpu_sample();
}

void DrawMeshRaw(DrawableMesh& mesh, const ShaderChannelBindings& channels, const Matrix4x4f& matrix, int subMesh,
                 int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved before the first set call below overwrites them.
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    float cameraView[16];
    // cameraView has no initial value, so it is used only after the source has returned true.
    if (s_CameraSource && s_CameraSource(cameraView))
        device.SetViewMatrix(cameraView);
    device.SetWorldMatrixAndType(matrix.GetPtr(), transformType);
    DrawEverySubMesh(mesh, channels, subMesh);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

namespace DrawUtil
{
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // A count of 1 or less passes even where instancing is not supported.
    if (instanceCount > 1 && !gGraphicsCaps.hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    // The marker opens after the check, so a refused draw leaves no profiler sample.
    PROFILER_AUTO(gDrawProceduralMarker, nullptr);
    GfxDevice& device = GetGfxDevice();
    device.DrawProcedural(topology, vertexCount, instanceCount);
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
    {
        const int vertices = vertexCount * instanceCount;
        stats.calls += 1;
        stats.tris += vertices;
        stats.trisSent += vertices;
        stats.verts += vertices;
    }
    profiler_add_gpu_sample();
}

void DrawProceduralIndirect(GfxPrimitiveType topology, const UInt32* bufferHandle, UInt32 argsOffset)
{
    if (!gGraphicsCaps.hasInstancing || !gGraphicsCaps.hasComputeShader)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (bufferHandle == nullptr || *bufferHandle == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    PROFILER_AUTO(gDrawProceduralMarker, nullptr);
    GfxDevice& device = GetGfxDevice();
    device.DrawProceduralIndirect(topology, *bufferHandle, argsOffset);
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
    {
        // The vertex and instance counts lie in the argument buffer and are not read here, so the
        // call adds a nominal 1 to each total.
        stats.calls += 1;
        stats.tris += 1;
        stats.trisSent += 1;
        stats.verts += 1;
    }
}

void DrawMesh(const ShaderChannelBindings& channels, DrawableMesh& mesh, int subMesh)
{
    // A subMesh of -1 draws nothing here, unlike in DrawMeshRaw, because the index goes straight
    // to DrawMeshSubset.
    if (VBO* vbo = mesh.GetMeshVBO(channels.GetSourceMask()))
        DrawMeshSubset(*vbo, mesh, channels, subMesh);
}

void DrawMeshWithTRS(const ShaderChannelBindings& channels, DrawableMesh& mesh, const Vector3f& position,
                     const Quaternionf& rotation, int subMesh)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshRaw(mesh, channels, matrix, subMesh, 0);
}

void DrawMeshWithMatrix(const ShaderChannelBindings& channels, DrawableMesh& mesh, const Matrix4x4f& matrix,
                        int subMesh)
{
    DrawMeshRaw(mesh, channels, matrix, subMesh, 1);
}
}
