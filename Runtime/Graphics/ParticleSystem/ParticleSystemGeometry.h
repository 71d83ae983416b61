#pragma once
// Particle vertices for the dynamic vertex buffer: four view-space vertices per particle for the
// billboard, stretched, horizontal and vertical modes (52 bytes each), and copies of up to four
// meshes per particle for the mesh mode. Main thread.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class Mesh;
class ParticleSystemRenderer;
class ShaderChannelBindings;
struct ParticleSystemParticles;
struct ParticleSystemRenderData;

// Billboard vertex: position (view space), normal (world space), colour, this frame's corner, and
// the tangent carrying the next frame's corner (u, v), the blend between frames and 0.
struct ParticleSystemVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColor32 color;
    Vector2f uv;
    float tangent[4];
};
static_assert(sizeof(ParticleSystemVertex) == 52, "particle vertices are 52 bytes");

// Channel mask of the billboard vertex: position, normal, colour, texcoord 0, tangent.
enum { kParticleSystemVertexChannels = 47 };

// What the geometry writers need of the renderer, the camera and the texture sheet.
struct ParticleSystemGeometryParams
{
    Matrix4x4f view;
    Vector3f cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);  // view space
    const ParticleSystemRenderer* renderer = nullptr;
    Mesh* meshes[4] = {};
    const UInt16* meshIndices[4] = {};
    int meshIndexCounts[4] = {};
    int tilesX = 1;
    int tilesY = 1;
    // Drawn size = min(size, view z x sizeFactor + sizeOffset).
    float sizeFactor = 0.0f;
    float sizeOffset = 0.0f;
    float frameCount = 1.0f;
    float invTilesX = 1.0f;
    float invTilesY = 1.0f;
    Vector3f axisX = Vector3f(-1.0f, 0.0f, 0.0f);  // view space
    Vector3f axisY = Vector3f(0.0f, 0.0f, 1.0f);   // view space
    bool hasFrames = false;
    float cornerNormalFactor = 0.0f;
    Vector3f baseNormal = Vector3f(0.0f, 0.0f, 0.0f);  // world space
    // Stretched mode (the renderer's settings).
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
};

// Fills the tile fields (tilesX, tilesY at least 1) and the axes and normals for the render mode
// and normal direction (0..1) from view.
void SetupParticleGeometryParams(ParticleSystemGeometryParams& params, int renderMode, float normalDirection,
                                 int tilesX, int tilesY);

// Writes four vertices for each particle [from, to) into destination, by render mode (0 billboard,
// 1 stretched, 2 and 3 oriented). modelview places the particle positions in view space.
void GenerateParticleGeometry(const ParticleSystemGeometryParams& params, int renderMode, const Matrix4x4f& modelview,
                              const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                              const ParticleSystemRenderData& renderData, size_t from, size_t to, void* destination);

// With a destination writes every particle there; without one requests, fills and draws chunks of
// at most 5333 particles and stops at the first refused chunk.
void DrawParticleBillboards(const ParticleSystemGeometryParams& params, int renderMode, const Matrix4x4f& modelview,
                            const Matrix4x4f& inverseView, const ParticleSystemParticles& ps,
                            const ParticleSystemRenderData& renderData, void* destination,
                            const ShaderChannelBindings& channels);

// Mesh mode: the cached meshes (slots up to the first unusable one) copied once per particle, in
// chunks that keep 16-bit indices; channels are the pass's vertex inputs.
void RenderMeshParticles(const ParticleSystemGeometryParams& params, const Matrix4x4f& local,
                         const ParticleSystemParticles& ps, const ParticleSystemRenderData& renderData,
                         const ShaderChannelBindings& channels);
