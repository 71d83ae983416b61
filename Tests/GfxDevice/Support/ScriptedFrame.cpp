/*
 * Draws one fixed frame through a GfxDevice, each object in its own cell of a grid, and lists the
 * colours that the cells should show. ScriptedFrameResources::Create builds the meshes,
 * DrawScriptedFrame then runs the draw helpers in order, and Release deletes the meshes. The
 * helpers share the device's state, so those that turn on lighting, fog, a program or blending
 * turn it off again before the next cell. View and projection are identity, which makes the world
 * matrix from ScriptedCellMatrix the only placement. The cell tables repeat the colours used in
 * the helpers, so a change to one needs the same change in the other.
 */
#include "Tests/GfxDevice/Support/ScriptedFrame.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Shaders/VectorProperty.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what makes this one and the clear colour visible to tests.
const float kScriptedTint[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
const float kScriptedClearColor[4] = { 0.1f, 0.1f, 0.1f, 1.0f };

namespace
{
// Create never puts this name into the resources' sheet, so the lookup in Pass goes on to the
// global sheet. A value there would hide the red and blue set between the two uses.
const char kPassColorName[] = "_ScriptedPassColor";
const float kRed[4] = { 1, 0, 0, 1 };
const float kBlue[4] = { 0, 0, 1, 1 };
const float kYellow[4] = { 1, 1, 0, 1 };
const float kWhite[4] = { 1, 1, 1, 1 };
const float kGreen[4] = { 0, 1, 0, 1 };
// Alpha 0.5 is the blend weight in DrawBlended.
const float kHalfRed[4] = { 1, 0, 0, 0.5f };
// Two triangles sharing the diagonal from corner 0 to corner 2.
const UInt16 kQuadIndices[6] = { 0, 1, 2, 0, 2, 3 };
// The unit square inset by a tenth on each side, counter-clockwise.
const float kCorners[4][2] = { { 0.1f, 0.1f }, { 0.9f, 0.1f }, { 0.9f, 0.9f }, { 0.1f, 0.9f } };

// 16 bytes: the colour starts at byte 12, the offset Layout gives it. DrawDynamicChunk also writes
// this struct straight into chunk memory, so its order must match the position and colour channels
// requested there.
struct ColouredVertex
{
    float x, y, z;
    UInt8 rgba[4];
};
// 24 bytes, with the normal at byte 12 as Layout expects.
struct LitVertex
{
    float x, y, z, nx, ny, nz;
};

// Writes exactly four vertices with full alpha; out may be a local array or the memory of a
// dynamic chunk.
void ColouredSquare(ColouredVertex* out, UInt8 r, UInt8 g, UInt8 b)
{
    for (int i = 0; i < 4; ++i)
        out[i] = ColouredVertex{ kCorners[i][0], kCorners[i][1], 0.0f, { r, g, b, 255 } };
}

// Needs room for 12 floats: four corners of x, y, z, tightly packed.
void PlainSquare(float* out)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i * 3 + 0] = kCorners[i][0];
        out[i * 3 + 1] = kCorners[i][1];
        out[i * 3 + 2] = 0.0f;
    }
}

// Describes four interleaved vertices in stream 0. Colour and normal both start at byte 12, right
// after the three position floats, so at most one of the flags may be set. The result points at
// the caller's bytes without copying them, so the array must stay alive while the description is
// in use.
VertexBufferData Layout(const void* bytes, UInt32 size, UInt32 stride, bool colour, bool normal)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = { 0, 0, kVertexFormatFloat, 3 };
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    if (colour)
    {
        data.channels[kShaderChannelColor] = { 0, 12, kVertexFormatColor, 1 };
        data.streams[0].channelMask |= 1u << kShaderChannelColor;
    }
    if (normal)
    {
        data.channels[kShaderChannelNormal] = { 0, 12, kVertexFormatFloat, 3 };
        data.streams[0].channelMask |= 1u << kShaderChannelNormal;
    }
    // The stride is narrowed to a byte; the ones used here are 12, 16 and 24.
    data.streams[0].stride = UInt8(stride);
    data.buffer = static_cast<const UInt8*>(bytes);
    data.bufferSize = size;
    data.vertexCount = 4;
    return data;
}

// The stream mode is set before the upload to that stream. The caller owns the returned buffer and
// gives it back through DeleteVBO, as Release does.
VBO* MakeMesh(GfxDevice& device, const VertexBufferData& data, bool dynamicStream)
{
    VBO* mesh = device.CreateVBO();
    if (dynamicStream)
        mesh->SetVertexStreamMode(0, kStreamModeDynamic);
    mesh->UpdateVertexData(data);
    // The last field is a bit mask of primitive types, hence the shift.
    mesh->UpdateIndexData(IndexBufferData{ kQuadIndices, 6, 1u << kPrimitiveTriangles });
    return mesh;
}

// The flags must match those the mesh's Layout was built with, or a channel is bound that the mesh
// has no data for.
ShaderChannelBindings Bindings(bool colour, bool normal)
{
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    if (colour)
        bindings.Bind(kShaderChannelColor, 2);
    if (normal)
        bindings.Bind(kShaderChannelNormal, 3);
    return bindings;
}

// Draws the whole square: 6 indices over 4 vertices, the counts MakeMesh uploads.
void DrawMesh(VBO& mesh, bool colour, bool normal)
{
    mesh.DrawVBO(Bindings(colour, normal), 0, 6, kPrimitiveTriangles, 0, 4);
}

void AtCell(GfxDevice& device, int column, int row, float z = 0.0f)
{
    float matrix[16];
    ScriptedCellMatrix(column, row, z, matrix);
    device.SetWorldMatrix(matrix);
}

// The pass the frame records: its colour comes from the global sheet at each use.
void Pass(GfxDevice& device, const Prismel::PropertyValueSheet& material)
{
    device.SetColorFromProperty(Prismel::VectorProperty(FastPropertyName(kPassColorName)), &material);
}

// The mesh normals and the light both lie along +z, so the square faces the light. Lighting is
// switched off again at the end; otherwise the later cells would not show their plain device or
// vertex colours.
void DrawLitMesh(GfxDevice& device, VBO& mesh)
{
    GfxVertexLight light;
    light.type = kLightDirectional;
    light.position[2] = 1.0f;  // towards the viewer
    light.color[0] = 0.8f;
    light.color[1] = 0.6f;
    light.color[2] = 0.4f;
    light.color[3] = 1.0f;
    const float ambient[4] = { 0.1f, 0.1f, 0.1f, 1.0f };
    const float black[4] = { 0, 0, 0, 1 };
    device.SetFixedFunctionLighting(true, false, 0);
    device.SetLight(0, light);
    device.DisableLights(1);
    device.SetAmbient(ambient);
    device.SetMaterial(ambient, kWhite, black, black, 0.0f);
    AtCell(device, 1, 0);
    DrawMesh(mesh, false, true);
    device.DisableLights(0);
    device.SetFixedFunctionLighting(false, false, 0);
}

void DrawFoggedMesh(GfxDevice& device, VBO& mesh)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color[0] = 1.0f;
    fog.color[2] = 1.0f;
    fog.color[3] = 1.0f;
    fog.start = 0.0f;
    fog.end = 1.0f;
    device.EnableFog(fog);
    device.SetColor(kWhite);
    // Identity view leaves the square at z -0.5, a distance of 0.5 from the eye. Linear fog from 0
    // to 1 then gives (1 - 0.5) / (1 - 0) = 0.5, an even mix of white and the fog colour.
    AtCell(device, 2, 0, -0.5f);
    DrawMesh(mesh, false, false);
    device.DisableFog();
}

void DrawDynamicChunk(GfxDevice& device)
{
    DynamicVBO& dynamic = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // When no chunk is handed out the cell stays in the clear colour and the rest of the frame
    // goes on, so a test sees a missing cell.
    if (!dynamic.GetChunk(mask, 4, 6, kDrawIndexedTriangles, &vertices, &indices))
        return;
    ColouredSquare(static_cast<ColouredVertex*>(vertices), 0, 255, 255);
    std::memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
    // The vertices and indices must be written before the release, and the draw comes after it.
    // The counts are those actually filled, here the same as requested.
    dynamic.ReleaseChunk(4, 6);
    AtCell(device, 3, 0);
    dynamic.DrawChunk(NaturalChannelBindings(mask));
}

void DrawDynamicBatch(GfxDevice& device)
{
    ColouredVertex source[4];
    ColouredSquare(source, 255, 128, 0);
    const VertexBufferData data = Layout(source, sizeof(source), sizeof(ColouredVertex), true, false);
    const UInt32 available = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    // The limits cover both meshes together: 2 x 4 = 8 vertices and 2 x 6 = 12 indices. Adding a
    // column means raising both.
    device.BeginDynamicBatching(Bindings(true, false), available, 8, 12, kPrimitiveTriangles);
    for (int column = 0; column < 2; ++column)
    {
        float matrix[16];
        ScriptedCellMatrix(column, 1, 0.0f, matrix);
        // Each mesh brings its own matrix, so one batch fills cells (0, 1) and (1, 1) from the
        // same source square.
        device.DynamicBatchMesh(matrix, data, 0, 4, kQuadIndices, 0, 6);
    }
    device.EndDynamicBatching(0);
}

// The bone, not the world matrix, moves the square to its cell: skinning writes the placed
// positions into the mesh's dynamic stream. A corner at x 0.1 lands at 0 + 0.5 x 0.1 = 0.05.
void DrawSkinnedMesh(GfxDevice& device, VBO& mesh)
{
    // Read by the job after the call (on the worker when threaded): kept for the process.
    static const float source[12] = { 0.1f, 0.1f, 0, 0.9f, 0.1f, 0, 0.9f, 0.9f, 0, 0.1f, 0.9f, 0 };
    // One influence per vertex, so a bare bone index is enough; all four vertices follow bone 0.
    static const int boneOfVertex[4] = { 0, 0, 0, 0 };
    SkinningJobData job;
    job.bonesPerVertex = 1;
    job.influences = boneOfVertex;
    job.source = reinterpret_cast<const UInt8*>(source);
    job.sourceStride = 12;
    job.destinationStride = 12;
    job.vertexCount = 4;
    job.boneCount = 1;
    job.AllocateBones(1);
    float bone[16];
    ScriptedCellMatrix(2, 1, 0.0f, bone);
    job.boneMatrices[0] = Matrix4x4f(bone);
    device.BeginSkinning(1);
    device.SkinMesh(job, &mesh);  // the device frees the bones once the job ran
    device.EndSkinning();
    // The positions are already placed by the bone; a cell matrix here would scale and shift them
    // a second time.
    device.SetWorldMatrix(kIdentity);
    device.SetColor(kYellow);
    DrawMesh(mesh, false, false);
}

void DrawImmediateQuad(GfxDevice& device)
{
    AtCell(device, 3, 1);
    device.ImmediateBegin(kPrimitiveQuads);
    // Quads take their corners in order around the edge, which is how kCorners lists them. The
    // colour is set before the vertex it belongs to.
    for (const float* corner : kCorners)
    {
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateVertex(corner[0], corner[1], 0);
    }
    device.ImmediateEnd();
}

void DrawWithProgram(GfxDevice& device, ScriptedFrameResources& resources)
{
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = resources.program;
    device.SetShaders(programs, &resources.sheet);
    AtCell(device, 0, 2);
    DrawMesh(*resources.plainMesh, false, false);
    // An all-null set unbinds the program, so the next cells are drawn with fixed-function colours
    // again.
    Prismel::ProgramVariant* const none[kShaderTypeCount] = {};
    device.SetShaders(none, nullptr);
}

// Recorded once where the device records, then used twice; elsewhere set up twice. The global
// colour changes between the uses.
void DrawWithRecordedPass(GfxDevice& device, ScriptedFrameResources& resources)
{
    GfxDisplayList* list = nullptr;
    // If recording is refused, list stays null and the loop below makes the same call directly,
    // giving the same picture.
    if (device.BeginRecording(0))
    {
        Pass(device, resources.sheet);
        device.EndRecording(&list);
    }
    const float* colours[2] = { kRed, kBlue };
    for (int use = 0; use < 2; ++use)
    {
        // Set after the recording and before each use. A list that had stored the colour while
        // recording would fail to show red in cell (1, 2) and blue in cell (2, 2).
        resources.globals.SetVector(FastPropertyName(kPassColorName), colours[use]);
        if (list != nullptr)
            list->Call();
        else
            Pass(device, resources.sheet);
        AtCell(device, 1 + use, 2);
        DrawMesh(*resources.plainMesh, false, false);
    }
    // Released only after the second use.
    if (list != nullptr)
        list->Release();
}

void DrawBlended(GfxDevice& device, ScriptedFrameResources& resources, const GfxBlendStateObject* opaque)
{
    GfxBlendState alpha;
    alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
    alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const GfxBlendStateObject* blended = device.CreateBlendState(alpha);
    AtCell(device, 3, 2);
    device.SetColor(kGreen);
    DrawMesh(*resources.plainMesh, false, false);
    device.SetBlendState(blended, 0.0f);
    device.SetColor(kHalfRed);
    DrawMesh(*resources.plainMesh, false, false);
    device.SetBlendState(opaque, 0.0f);
}
}

// Column-major, with the translation in elements 12 to 14. Each cell is 0.5 wide, so columns and
// rows run from 0 to 3, starting at the lower left of clip space. For column 3 the unit square
// covers x 0.5 to 1, and the inset square 0.55 to 0.95.
void ScriptedCellMatrix(int column, int row, float z, float out[16])
{
    std::memcpy(out, kIdentity, sizeof(kIdentity));
    out[0] = 0.5f;
    out[5] = 0.5f;
    out[12] = -1.0f + 0.5f * float(column);
    out[13] = -1.0f + 0.5f * float(row);
    out[14] = z;
}

// 128 / 255 is the green byte given to DrawDynamicBatch's vertices. No entry uses row 3, which
// keeps the clear colour.
const std::vector<ScriptedFrameCell>& ScriptedFrameKnownCells()
{
    static const std::vector<ScriptedFrameCell> cells = {
        { 0, 0, { 0, 1, 0 }, "mesh with vertex colours" },
        { 3, 0, { 0, 1, 1 }, "dynamic chunk" },
        { 0, 1, { 1, 128.0f / 255.0f, 0 }, "first mesh of the dynamic batch" },
        { 1, 1, { 1, 128.0f / 255.0f, 0 }, "second mesh of the dynamic batch" },
        { 2, 1, { 1, 1, 0 }, "skinned mesh" },
        { 3, 1, { 1, 1, 1 }, "immediate quad" },
        { 0, 2, { kScriptedTint[0], kScriptedTint[1], kScriptedTint[2] }, "program with its tint" },
        { 1, 2, { 1, 0, 0 }, "first use of the recorded pass" },
        { 2, 2, { 0, 0, 1 }, "second use of the recorded pass" },
        { 3, 2, { 0.5f, 0.5f, 0 }, "half red blended over green" },
    };
    return cells;
}

const std::vector<ScriptedFrameCell>& ScriptedFrameDrawnCells()
{
    // Built once, on the first call. The two added entries give position and name; their rgb is
    // not a colour to compare with.
    static const std::vector<ScriptedFrameCell> cells = [] {
        std::vector<ScriptedFrameCell> all = ScriptedFrameKnownCells();
        all.push_back({ 1, 0, { 0, 0, 0 }, "lit mesh" });
        all.push_back({ 2, 0, { 0, 0, 0 }, "fogged mesh" });
        return all;
    }();
    return cells;
}

// Overwrites the mesh pointers, so call Release before creating again. The vertex arrays are
// locals, and each is uploaded inside MakeMesh while it is still alive.
void ScriptedFrameResources::Create(GfxDevice& device, Prismel::ProgramVariant* variant)
{
    program = variant;
    sheet.SetVector(FastPropertyName("_ScriptedTint"), kScriptedTint);
    ColouredVertex coloured[4];
    ColouredSquare(coloured, 0, 255, 0);
    colouredMesh = MakeMesh(device, Layout(coloured, sizeof(coloured), sizeof(ColouredVertex), true, false), false);
    float plain[12];
    PlainSquare(plain);
    plainMesh = MakeMesh(device, Layout(plain, sizeof(plain), 12, false, false), false);
    skinnedMesh = MakeMesh(device, Layout(plain, sizeof(plain), 12, false, false), true);
    LitVertex lit[4];
    for (int i = 0; i < 4; ++i)
        lit[i] = LitVertex{ kCorners[i][0], kCorners[i][1], 0.0f, 0.0f, 0.0f, 1.0f };
    litMesh = MakeMesh(device, Layout(lit, sizeof(lit), sizeof(LitVertex), false, true), false);
}

// Skips null meshes and clears each pointer, so it may be called before Create or twice. The
// program and the sheets are left as they are.
void ScriptedFrameResources::Release(GfxDevice& device)
{
    for (VBO** mesh : { &colouredMesh, &plainMesh, &litMesh, &skinnedMesh })
    {
        if (*mesh != nullptr)
            device.DeleteVBO(*mesh);
        *mesh = nullptr;
    }
}

void DrawScriptedFrame(GfxDevice& device, ScriptedFrameResources& resources)
{
    // The frame's globals live in resources, so the caller's sheet must be back in place before
    // resources goes away.
    Prismel::PropertyValueSheet* const savedGlobals = Prismel::GetGlobalProperties();
    Prismel::SetGlobalProperties(&resources.globals);
    device.BeginFrame();
    device.Clear(kGfxClearAll, kScriptedClearColor, 1.0f, 0);
    const GfxBlendStateObject* opaque = device.CreateBlendState(GfxBlendState());
    GfxDepthState always;
    // Always passing and never writing depth lets DrawBlended draw twice at the same z, and makes
    // draw order alone decide what shows.
    always.depthFunc = kFuncAlways;
    always.depthWrite = 0;
    GfxRasterState bothSides;
    // With culling off, a device that flips the winding still shows every square.
    bothSides.cullMode = kCullOff;
    device.SetBlendState(opaque, 0.0f);
    device.SetDepthState(device.CreateDepthState(always));
    device.SetRasterState(device.CreateRasterState(bothSides));
    device.SetProjectionMatrix(kIdentity);
    device.SetViewMatrix(kIdentity);

    AtCell(device, 0, 0);
    DrawMesh(*resources.colouredMesh, true, false);
    DrawLitMesh(device, *resources.litMesh);
    DrawFoggedMesh(device, *resources.plainMesh);
    DrawDynamicChunk(device);
    DrawDynamicBatch(device);
    DrawSkinnedMesh(device, *resources.skinnedMesh);
    DrawImmediateQuad(device);
    DrawWithProgram(device, resources);
    DrawWithRecordedPass(device, resources);
    DrawBlended(device, resources, opaque);
    device.EndFrame();
    Prismel::SetGlobalProperties(savedGlobals);
}
