/*
 * Turns live particles into vertices on the CPU, either as quads (camera-facing, stretched,
 * horizontal or vertical) or as copies of meshes. For quads, SetupParticleGeometryParams has to
 * run first, with params.view already set, because tile sizes, quad axes and normal factors come
 * from it. Quad positions are built in view space and drawn under an identity view matrix, while
 * mesh vertices stay in the particles' own space and the device applies the view and world
 * matrices. Both draw paths split the particles into chunks of the shared dynamic vertex buffer
 * and give up on the rest when a chunk is refused.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemGeometry.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Filters/LineBuilder.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Chunks of mesh mode stay within 16-bit indices.
const UInt32 kParticleMeshChunkMaxVertices = 65535;
const UInt32 kParticleMeshChunkMaxIndices = 31999;

// Texture corners of vertices 0..3 of tile i (u, v pairs).
void ParticleTileCorners(const ParticleSystemGeometryParams& params, int i, Vector2f corners[4])
{
    // Tiles run left to right, then downwards from the top row. With 4 x 2 tiles, tile 5 is column
    // 1, row 1, so left is 0.25 and bottom is 0.5 - 0.5 = 0. The column wraps but the row does
    // not: tile 8 gets bottom -0.5, exactly one texture height below tile 0.
    const int column = i % params.tilesX;
    const int row = i / params.tilesX;
    const float left = float(column) * params.invTilesX;
    const float bottom = (1.0f - params.invTilesY) - float(row) * params.invTilesY;
    corners[0] = Vector2f(left, bottom + params.invTilesY);
    corners[1] = Vector2f(left + params.invTilesX, bottom + params.invTilesY);
    corners[2] = Vector2f(left + params.invTilesX, bottom);
    corners[3] = Vector2f(left, bottom);
}

// Texture coordinates and tangents of one particle's four vertices.
void WriteParticleTextureCoordinates(const ParticleSystemGeometryParams& params, const ParticleSystemRenderData& data,
                                     size_t i, ParticleSystemVertex* v)
{
    // Without frames both corner sets are the whole texture and the blend stays 0, so the second
    // coordinates simply repeat the first.
    static const Vector2f kWholeTexture[4] = { Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0) };
    Vector2f current[4], next[4];
    float blend = 0.0f;
    const Vector2f* a = kWholeTexture;
    const Vector2f* b = kWholeTexture;
    if (params.hasFrames && data.frames != nullptr)
    {
        // Frames from scripts or curves may be anything: keep the tile index inside the int range.
        float f = data.frames[i] * params.frameCount;
        // A NaN fails the comparison and becomes 0, and infinity is cut to the upper limit, so the
        // int conversion below is always defined. For a frame value of 0.4 and 8 tiles, f is 3.2:
        // tile 3, blended 0.2 towards tile 4.
        f = f >= 0.0f ? std::min(f, 16777216.0f) : 0.0f;
        const int tile = int(f);
        blend = f - float(tile);
        ParticleTileCorners(params, tile, current);
        ParticleTileCorners(params, tile + 1, next);
        a = current;
        b = next;
    }
    // The tangent is not a direction here: x and y hold the next tile's coordinates and z the
    // blend weight.
    for (int k = 0; k < 4; ++k)
    {
        v[k].uv = a[k];
        v[k].tangent[0] = b[k].x;
        v[k].tangent[1] = b[k].y;
        v[k].tangent[2] = blend;
        v[k].tangent[3] = 0.0f;
    }
}

// Positions and normals of the four vertices from the corner offsets o0, o1 (2 and 3 are their
// negatives); head and tail differ only in stretched mode.
void WriteParticleQuad(ParticleSystemVertex* v, const Vector3f& head, const Vector3f& tail, const Vector3f& o0,
                       const Vector3f& o1, const Vector3f& n0, const Vector3f& n1, const Vector3f& baseNormal,
                       PackedColor32 color)
{
    // Vertices 0 and 2 are opposite corners, as are 1 and 3, so two offsets describe the quad.
    // Both callers pass the same point as head and tail; the stretched mode writes its vertices
    // itself.
    v[0].position = head + o0;
    v[1].position = tail + o1;
    v[2].position = tail - o0;
    v[3].position = head - o1;
    v[0].normal = baseNormal + n0;
    v[1].normal = baseNormal + n1;
    v[2].normal = baseNormal - n0;
    v[3].normal = baseNormal - n1;
    for (int k = 0; k < 4; ++k)
        v[k].color = color;
}

// The upper limit is linear in view-space depth, so viewZ must come from the modelview transform,
// not from the stored position.
float LimitParticleSize(const ParticleSystemGeometryParams& params, float size, float viewZ)
{
    return std::min(size, viewZ * params.sizeFactor + params.sizeOffset);
}
}  // namespace

void SetupParticleGeometryParams(ParticleSystemGeometryParams& params, int renderMode, float normalDirection,
                                 int tilesX, int tilesY)
{
    // At least one tile each way keeps the reciprocals finite. The frame count is multiplied as
    // floats, so large tile counts cannot overflow an int.
    params.tilesX = std::max(tilesX, 1);
    params.tilesY = std::max(tilesY, 1);
    params.frameCount = float(params.tilesX) * float(params.tilesY);
    params.invTilesX = 1.0f / float(params.tilesX);
    params.invTilesY = 1.0f / float(params.tilesY);

    const Matrix4x4f& view = params.view;
    // World axes of a horizontal quad; only the horizontal and vertical modes read the resulting
    // params.axisX and axisY.
    Vector3f axisX(-1.0f, 0.0f, 0.0f);
    Vector3f axisY(0.0f, 0.0f, 1.0f);
    if (renderMode == kParticleRenderVerticalBillboard)
    {
        const float* m = view.GetPtr();
        axisY = Vector3f(0.0f, 1.0f, 0.0f);
        // The y component is zero, so this axis is always perpendicular to world up and the quad
        // stays upright when the camera pitches.
        axisX = NormalizeSafe(Vector3f(m[10], 0.0f, -m[8]));
    }
    // Generation adds these axes to view-space positions, so they have to be rotated into view
    // space first.
    params.axisX = view.MultiplyVector3(axisX);
    params.axisY = view.MultiplyVector3(axisY);

    Vector3f facing(0.0f, 0.0f, 1.0f);
    if (renderMode == kParticleRenderHorizontalBillboard || renderMode == kParticleRenderVerticalBillboard)
        facing = NormalizeSafe(Cross(params.axisX, params.axisY));
    // normalDirection sweeps the normals from 0 (pointing outwards to the corners) to 1 (all along
    // the facing direction). At 0.5 the angle is 45 degrees and both parts weigh about 0.707.
    const float a = normalDirection * 90.0f * 0.017453292f;
    // The billboard's corner vector (s - c, c + s) has length sqrt(2), which 0.7071 cancels; the
    // other modes multiply this factor by unit vectors.
    params.cornerNormalFactor = std::cos(a) * (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    Matrix4x4f inverseView;
    InvertMatrix4x4Full(view.GetPtr(), inverseView.GetPtr());
    params.baseNormal = inverseView.MultiplyVector3(facing * std::sin(a));
}

// Writes four vertices per particle of [from, to), starting at destination itself, which must hold
// 4 * (to - from) vertices. The render data is indexed by the particle's index in the system, not
// by its place in the batch.
void GenerateParticleGeometry(const ParticleSystemGeometryParams& params, int renderMode, const Matrix4x4f& modelview,
                              const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                              const ParticleSystemRenderData& data, size_t from, size_t to, void* destination)
{
    ParticleSystemVertex* out = static_cast<ParticleSystemVertex*>(destination);
    const float k = params.cornerNormalFactor;
    for (size_t i = from; i < to; ++i, out += 4)
    {
        const Vector3f p = modelview.MultiplyPoint3(ps.position[i]);
        const float h = LimitParticleSize(params, data.size[i], p.z) * 0.5f;
        const float rotation = ps.rotation[i];
        const float s = std::sin(rotation), c = std::cos(rotation);
        const PackedColor32 color = data.color[i];
        if (renderMode == kParticleRenderStretch)
        {
            // The camera velocity is subtracted after the transform, so it has to be given in view
            // space.
            const Vector3f w = modelview.MultiplyVector3(ps.velocity[i] + ps.animatedVelocity[i]) -
                               params.cameraVelocity * params.cameraVelocityScale;
            // A particle that hardly moves keeps tail equal to head, which collapses its quad to
            // zero area; the threshold also keeps the division by the speed away from zero.
            Vector2f side(1.0f, 0.0f);
            Vector3f tail = p;
            const float speedSquared = SqrMagnitude(w);
            if (speedSquared > 0.00001f)
            {
                // The streak's length comes to size * lengthScale + speed * velocityScale. With
                // size 0.5, lengthScale 2, speed 4 and velocityScale 0.1, stretch is 0.25 + 0.1 =
                // 0.35 and the length 4 * 0.35 = 1.4. It uses the unlimited size; only the width h
                // is limited.
                const float stretch = data.size[i] * params.lengthScale / std::sqrt(speedSquared) + params.velocityScale;
                tail = p - w * stretch;
                // The eye is the origin of view space, so this cross product is normal to the
                // plane through eye, head and tail. Its x and y give the direction across the
                // streak as seen in perspective.
                const Vector3f across = Cross(tail, p);
                side = NormalizeSafe2D(Vector2f(across.x, across.y));
            }
            const Vector3f offset(h * side.x, h * side.y, 0.0f);
            const Vector3f normal = inverseView.MultiplyVector3(Vector3f(k * side.x, k * side.y, 0.0f));
            // Vertices 0 and 3 at the head, 1 and 2 at the tail, all shifted by the same side.
            out[0].position = p + offset;
            out[1].position = tail + offset;
            out[2].position = tail - offset;
            out[3].position = p - offset;
            out[0].normal = out[1].normal = params.baseNormal + normal;
            out[2].normal = out[3].normal = params.baseNormal - normal;
            for (int v = 0; v < 4; ++v)
                out[v].color = color;
        }
        else if (renderMode == kParticleRenderHorizontalBillboard || renderMode == kParticleRenderVerticalBillboard)
        {
            // r1 and r2 are the quad's axes turned by the particle's rotation within its plane.
            // They stay perpendicular, and the full diagonal of the quad is 2h.
            const Vector3f r1 = params.axisX * c + params.axisY * s;
            const Vector3f r2 = params.axisY * c - params.axisX * s;
            // Corners on the two axes: vertex 0 = p + h r1, 1 = p + h r2, 2 = p - h r1, 3 = p - h r2.
            WriteParticleQuad(out, p, p, r1 * h, r2 * h, inverseView.MultiplyVector3(r1 * k),
                              inverseView.MultiplyVector3(r2 * k), params.baseNormal, color);
        }
        else
        {
            // At rotation 0 the offsets are (-h, h) and (h, h), so vertex 0 is the upper left
            // corner, matching its texture corner. At 90 degrees vertex 0 moves to (h, h):
            // positive rotation turns clockwise on screen.
            const Vector3f o0(h * (s - c), h * (c + s), 0.0f);
            const Vector3f o1(h * (c + s), h * (c - s), 0.0f);
            WriteParticleQuad(out, p, p, o0, o1, inverseView.MultiplyVector3(Vector3f(k * (s - c), k * (c + s), 0.0f)),
                              inverseView.MultiplyVector3(Vector3f(k * (c + s), k * (c - s), 0.0f)), params.baseNormal,
                              color);
        }
        WriteParticleTextureCoordinates(params, data, i, out);
    }
}

void DrawParticleBillboards(const ParticleSystemGeometryParams& params, int renderMode, const Matrix4x4f& modelview,
                            const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                            const ParticleSystemRenderData& renderData, void* destination,
                            const ShaderChannelBindings& channels)
{
    const size_t count = ps.array_size();
    if (destination != nullptr)
    {
        // With a destination the caller gets all vertices in one run, without batching, and no
        // device state is touched or drawn.
        GenerateParticleGeometry(params, renderMode, modelview, inverseView, ps, renderData, 0, count, destination);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const Matrix4x4f identity;
    for (size_t from = 0; from < count;)
    {
        const size_t n = std::min<size_t>(count - from, kParticleSystemMaxBatchParticles);
        void* vertices = nullptr;
        void* indices = nullptr;
        // Giving up here leaves the earlier batches drawn and the view matrix as it should be,
        // since each pass restores it before the next request.
        if (!vbo.GetChunk(kParticleSystemVertexChannels, UInt32(4 * n), 0, kDrawQuads, &vertices, &indices) ||
            vertices == nullptr)
            return;
        GenerateParticleGeometry(params, renderMode, modelview, inverseView, ps, renderData, from, from + n, vertices);
        vbo.ReleaseChunk(UInt32(4 * n), 0);
        // The vertices are already in view space; drawing them under the real view matrix would
        // apply it twice.
        device.SetViewMatrix(identity.GetPtr());
        {
            PROFILER_AUTO(gMeshSubmitVBO, nullptr);
            vbo.DrawChunk(channels);
        }
        profiler_add_gpu_sample();
        device.SetViewMatrix(params.view.GetPtr());
        from += n;
    }
}

namespace
{
// One mesh of mesh mode: its streams (stride 0 reads the neutral value) and triangle list.
struct ParticleMeshRecord
{
    // The pointers refer straight into the meshes' own data, so a record is valid only while the
    // meshes stay unchanged.
    UInt32 vertexCount;
    const UInt8* position;
    const UInt8* normal;
    const UInt8* tangent;
    const UInt8* uv;
    const UInt8* color;
    UInt32 positionStride, normalStride, tangentStride, uvStride, colorStride;
    const UInt16* indices;
    UInt32 indexCount;
};

const UInt8* ParticleMeshStream(const VertexData& data, int channel, const void* neutral, UInt32& stride)
{
    if (data.HasChannel(channel) && data.GetChannelDataPtr(channel) != nullptr)
    {
        stride = data.GetChannelStride(channel);
        return static_cast<const UInt8*>(data.GetChannelDataPtr(channel));
    }
    stride = 0;
    return static_cast<const UInt8*>(neutral);
}

// Reads without conversion, so the channel must be stored as T. A stride of 0 yields the same
// neutral value for every vertex.
template<class T>
const T& ParticleMeshRead(const UInt8* stream, UInt32 stride, UInt32 v)
{
    return *reinterpret_cast<const T*>(stream + size_t(stride) * v);
}
}  // namespace

void RenderMeshParticles(const ParticleSystemGeometryParams& params, const Matrix4x4f& local,
                         const ParticleSystemParticles& ps, const ParticleSystemRenderData& renderData,
                         const ShaderChannelBindings& channels)
{
    const UInt32 channelMask = channels.GetSourceMask();
    static const Vector3f kNoNormal(0.0f, 0.0f, 0.0f);
    static const float kNoTangent[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    static const Vector2f kNoUV(0.0f, 0.0f);
    static const PackedColor32 kWhite(255, 255, 255, 255);
    ParticleMeshRecord records[ParticleSystemRenderer::kMaxMeshes];
    int m = 0;
    // The first unusable slot ends the list, which keeps records 0 to m - 1 dense: with slots A,
    // empty, C only A is drawn.
    for (; m < ParticleSystemRenderer::kMaxMeshes; ++m)
    {
        Mesh* mesh = params.meshes[m];
        if (mesh == nullptr || params.meshIndexCounts[m] == 0 || mesh->GetVertexCount() == 0 ||
            !mesh->GetVertexData().HasChannel(kShaderChannelVertex))
            break;
        // A mesh larger than one chunk cannot be drawn with 16-bit indices.
        if (mesh->GetVertexCount() > kParticleMeshChunkMaxVertices ||
            UInt32(params.meshIndexCounts[m]) > kParticleMeshChunkMaxIndices)
            break;
        const VertexData& data = mesh->GetVertexData();
        ParticleMeshRecord& r = records[m];
        r.vertexCount = mesh->GetVertexCount();
        // Missing normals, tangents and texture coordinates read as zero, and missing colours as
        // white, so that the particle's colour alone decides.
        r.position = ParticleMeshStream(data, kShaderChannelVertex, &kNoNormal, r.positionStride);
        r.normal = ParticleMeshStream(data, kShaderChannelNormal, &kNoNormal, r.normalStride);
        r.tangent = ParticleMeshStream(data, kShaderChannelTangent, kNoTangent, r.tangentStride);
        r.uv = ParticleMeshStream(data, kShaderChannelTexCoord0, &kNoUV, r.uvStride);
        r.color = ParticleMeshStream(data, kShaderChannelColor, &kWhite, r.colorStride);
        r.indices = params.meshIndices[m];
        r.indexCount = UInt32(params.meshIndexCounts[m]);
    }
    if (m == 0)
        return;

    UInt32 normalTangentMask = channelMask & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent));
    // Tangents bring normals along even when the shader reads only tangents; the format and the
    // stride below both depend on this.
    if (normalTangentMask & (1u << kShaderChannelTangent))
        normalTangentMask |= 1u << kShaderChannelNormal;
    const UInt32 format = normalTangentMask | (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                          (1u << kShaderChannelTexCoord0);
    const bool withNormal = (normalTangentMask & (1u << kShaderChannelNormal)) != 0;
    const bool withTangent = (normalTangentMask & (1u << kShaderChannelTangent)) != 0;
    // Position 12, colour 4 and texture coordinates 8 bytes make 24; normals raise it to 36, and
    // tangents as well to 52. This must agree with the format mask and with the offsets written
    // below.
    const size_t stride = 24 + (withNormal ? 12 : 0) + (withTangent ? 16 : 0);

    const size_t count = ps.array_size();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The choice depends only on the particle's seed, so the counting and the writing loop pick
    // the same mesh for it. With three meshes, r = 0.5 gives ceil(1.5) - 1 = 1, and r = 0 gives
    // -1, which is raised to 0.
    auto recordOf = [&](size_t j) {
        // The first record q with q / m <= r <= (q + 1) / m.
        const float r = RandomFloatFromSeed(ps.randomSeed[j] + UInt32(kParticleSystemMeshRandomOffset));
        return std::min(std::max(int(std::ceil(r * float(m))) - 1, 0), m - 1);
    };
    for (size_t j = 0; j < count;)
    {
        // The totals are tested after adding a particle's mesh, so the last particle taken cannot
        // carry the chunk past 16-bit indices.
        UInt32 vertices = 0, indices = 0;
        size_t end = j;
        // Every recorded mesh fits an empty chunk by itself, so at least one particle is taken and
        // the outer loop always advances. For meshes of 1000 vertices and 3000 indices the index
        // limit decides: 10 particles per chunk.
        while (end < count)
        {
            const ParticleMeshRecord& r = records[recordOf(end)];
            if (vertices + r.vertexCount > kParticleMeshChunkMaxVertices || indices + r.indexCount > kParticleMeshChunkMaxIndices)
                break;
            vertices += r.vertexCount;
            indices += r.indexCount;
            ++end;
        }
        void* vb = nullptr;
        void* ib = nullptr;
        if (!vbo.GetChunk(format, vertices, indices, kDrawIndexedTriangles, &vb, &ib) || vb == nullptr || ib == nullptr)
            return;
        UInt8* out = static_cast<UInt8*>(vb);
        UInt16* outIndices = static_cast<UInt16*>(ib);
        UInt32 base = 0;
        for (size_t i = j; i < end; ++i)
        {
            const ParticleMeshRecord& r = records[recordOf(i)];
            // The quaternion below is a unit one only if the axis has unit length.
            const Vector3f axis = ps.usesAxisOfRotation ? ps.axisOfRotation[i] : Vector3f(0.0f, 1.0f, 0.0f);
            const float half = ps.rotation[i] * 0.5f;
            const float sinHalf = std::sin(half);
            const Quaternionf q(axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf, std::cos(half));
            Matrix4x4f rotation;
            QuaternionToMatrix4x4(q, rotation);
            const float size = renderData.size[i];
            const Vector3f position = ps.position[i];
            const PackedColor32 color = renderData.color[i];
            for (UInt32 v = 0; v < r.vertexCount; ++v)
            {
                float* f = reinterpret_cast<float*>(out);
                // Scale, then rotation, then translation; the particle's size is used without the
                // limit that quads get.
                const Vector3f p = rotation.MultiplyVector3(ParticleMeshRead<Vector3f>(r.position, r.positionStride, v) * size) + position;
                f[0] = p.x, f[1] = p.y, f[2] = p.z;
                size_t offset = 12;
                if (withNormal)
                {
                    // The size scales evenly in all directions, so normals need only the rotation.
                    const Vector3f n = rotation.MultiplyVector3(ParticleMeshRead<Vector3f>(r.normal, r.normalStride, v));
                    f[3] = n.x, f[4] = n.y, f[5] = n.z;
                    offset += 12;
                }
                const PackedColor32 meshColor = ParticleMeshRead<PackedColor32>(r.color, r.colorStride, v);
                *reinterpret_cast<PackedColor32*>(out + offset) = MultiplyColor32(meshColor, color);
                offset += 4;
                *reinterpret_cast<Vector2f*>(out + offset) = ParticleMeshRead<Vector2f>(r.uv, r.uvStride, v);
                offset += 8;
                if (withTangent)
                {
                    const float* t = reinterpret_cast<const float*>(r.tangent + size_t(r.tangentStride) * v);
                    // Only the direction is rotated; the fourth component, the handedness sign, is
                    // copied unchanged.
                    const Vector3f d = rotation.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                    float* outTangent = reinterpret_cast<float*>(out + offset);
                    outTangent[0] = d.x, outTangent[1] = d.y, outTangent[2] = d.z, outTangent[3] = t[3];
                }
                out += stride;
            }
            // Indices are shifted to the particle's first vertex in the chunk. The vertex limit
            // keeps the largest at 65534, so the narrowing loses nothing, and base may move on
            // only after this loop.
            for (UInt32 k = 0; k < r.indexCount; ++k)
                *outIndices++ = UInt16(r.indices[k] + base);
            base += r.vertexCount;
        }
        vbo.ReleaseChunk(vertices, indices);
        // These vertices are still in the particles' space, so both matrices are needed here,
        // unlike for the quads.
        device.SetViewMatrix(params.view.GetPtr());
        device.SetWorldMatrix(local.GetPtr());
        vbo.DrawChunk(channels);
        profiler_add_gpu_sample();
        j = end;
    }
}
