// Sections: class set-up and settings; texture frames; scene registration and bounds; sorting;
// vertices; drawing.
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/dynamic_array.h"

IMPLEMENT_CLASS(ParticleRenderer)
INSTANTIATE_TEMPLATE_TRANSFER(ParticleRenderer)

namespace
{
// Position, normal, colour and the first texture coordinate.
const UInt32 kLegacyParticleChannels = 0x0F;
// Half the diagonal of a unit square, √2/2: a quad of side s, turned by whatever angle, reaches at
// most s times this from its centre. Both the bounds and the size limit of the flat modes rely on
// it.
const float kHalfDiagonal = 0.70710677f;

// The sort keys of every renderer, reused across frames; only grows.
dynamic_array<float>& SortDepths()
{
    // Render overwrites the first count entries before each sort, so nothing carries over from one
    // renderer to the next, and the array may be longer than the particle count.
    static dynamic_array<float> depths(kMemParticles);
    return depths;
}
}  // namespace

// ---------------------------------------------------------------- class set-up and settings

ParticleRenderer::ParticleRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererTypeLegacyParticle, label, mode)
{
    // Hidden from the start; UpdateSceneRegistration shows the renderer once its emitter holds
    // particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer() { FreeUVFrames(); }

// The values repeat the in-class initialisers, so a changed default has to be changed in both
// places.
void ParticleRenderer::Reset()
{
    Renderer::Reset();
    m_StretchParticles = kParticleBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0.0f;
    m_UVAnimation = UVAnimation();
}

// The frames are not serialized, only the tile counts are, so the grid is rebuilt after each load.
// This also discards frames given through SetUVFrames.
void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    GenerateUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, ends up as 0 too.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::SetUVAnimationXTile(int n)
{
    n = std::max(n, 1);
    // An unchanged count leaves the frames alone, including those set by a script; a changed one
    // replaces them with the new grid.
    if (n == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = n;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int n)
{
    n = std::max(n, 1);
    if (n == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = n;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationCycles(float cycles) { m_UVAnimation.cycles = cycles > 0.0f ? cycles : 0.0f; }

// ---------------------------------------------------------------- texture frames

void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        VORNA_FREE(kMemParticles, m_UVFrames);
    // Pointer and count are cleared together: a second call then does nothing, and FrameOf falls
    // back to the whole texture.
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

void ParticleRenderer::SetUVFrames(const Rectf* rects, int count)
{
    FreeUVFrames();
    // The old frames are already gone here, so refused input leaves the renderer with none. At 16
    // bytes a rectangle the largest accepted count is 268435455.
    if (count < 1 || rects == nullptr || UInt64(count) * sizeof(Rectf) > 0xFFFFFFFFull)
        return;
    m_UVFrames = static_cast<Rectf*>(VORNA_MALLOC(kMemParticles, size_t(count) * sizeof(Rectf)));
    if (m_UVFrames == nullptr)
        return;
    std::memcpy(m_UVFrames, rects, size_t(count) * sizeof(Rectf));
    // Set only after the copy, so a count above zero implies a filled array, even when the
    // allocation fails.
    m_NumUVFrames = count;
}

void ParticleRenderer::GenerateUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    FreeUVFrames();
    // Multiplied in 64 bits because two int tile counts can overflow: 65536 by 65536 is
    // 4294967296. What passes the size test below fits an int again.
    const long long n = (long long)m_UVAnimation.xTile * m_UVAnimation.yTile;
    // A tile count beyond what frames can hold is refused like the script's frames are.
    if (n <= 1 || UInt64(n) * sizeof(Rectf) > 0xFFFFFFFFull)
        return;
    m_UVFrames = static_cast<Rectf*>(VORNA_MALLOC(kMemParticles, size_t(n) * sizeof(Rectf)));
    if (m_UVFrames == nullptr)
        return;
    const float w = 1.0f / float(m_UVAnimation.xTile);
    const float h = 1.0f / float(m_UVAnimation.yTile);
    for (long long i = 0; i < n; ++i)
    {
        const float column = float(i % m_UVAnimation.xTile);
        const float row = float(i / m_UVAnimation.xTile);
        // Texture v grows upwards while rows count downwards, hence the subtraction from 1. With 4
        // by 2 tiles, frame 0 starts at (0, 0.5), and frame 5, column 1 of row 1, starts at (0.25,
        // 0).
        m_UVFrames[i] = Rectf(column / float(m_UVAnimation.xTile), 1.0f - h - row / float(m_UVAnimation.yTile), w, h);
    }
    m_NumUVFrames = int(n);
}

// ---------------------------------------------------------------- scene registration and bounds

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // Looked up on every call instead of cached, so no pointer to a removed emitter is kept.
    // Callers must handle null.
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateParticleRenderer() { SetRendererListMembership(true); }

// An emitter that has run empty only hides the renderer and keeps it listed, so it can be shown
// again at the next call with particles. Leaving the list needs the emitter to be gone; joining is
// left to UpdateParticleRenderer.
void ParticleRenderer::UpdateSceneRegistration()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool visible = emitter->GetParticleCount() > 0;
        SetVisible(visible);
        if (visible)
            BoundsChanged();
    }
    else
        SetRendererListMembership(false);
    Renderer::UpdateSceneRegistration();
}

void ParticleRenderer::AdjustBoundsForStretch(const ParticleArray& particles, MinMaxBounds& box) const
{
    for (const EmitterParticle& p : particles)
    {
        const float speed2 = SqrMagnitude(p.velocity);
        // Nearly still particles have no usable direction, and dividing by their speed would throw
        // the tail far away.
        if (!(speed2 > 0.00001f))
            continue;
        // Matches the factor in the trail branch of BuildVertices; keep the two in step. With
        // length scale 2, size 0.5, speed 4 and velocity scale 0.1 it is 1 / 4 + 0.1 = 0.35, so
        // the tail lies 4 · 0.35 = 1.4 behind the particle.
        const float f = m_LengthScale * p.size / std::sqrt(speed2) + m_VelocityScale;
        box.Encapsulate(p.position - p.velocity * f);
    }
}

void ParticleRenderer::UpdateLocalAABB()
{
    RendererTransformRecord& info = m_TransformInfo;
    ParticleEmitter* emitter = GetEmitter();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    // Without an emitter or a valid box both bounds shrink to a point at the origin, so no stale
    // box stays behind.
    if (emitter == nullptr || !emitter->GetPrivateInfo().aabb.IsValid())
    {
        info.localAABB = info.worldAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    const PrivateParticleInfo& particleInfo = emitter->GetPrivateInfo();
    // A copy: the growth below must not feed back into the emitter's own box, or it would add up
    // with each call.
    MinMaxBounds box = particleInfo.aabb;
    if (m_StretchParticles == kParticleStretchTrail)
        AdjustBoundsForStretch(emitter->GetParticles(), box);
    // Particle positions are centres, so the box has to grow by the reach of the largest quad:
    // size 2 adds about 1.41 on each side.
    const float grow = particleInfo.maxParticleSize * kHalfDiagonal;
    box.m_Min -= Vector3f(grow, grow, grow);
    box.m_Max += Vector3f(grow, grow, grow);
    const AABB aabb(box);
    if (transform == nullptr)
    {
        info.localAABB = info.worldAABB = aabb;
        return;
    }
    // The emitter's box is in the space its particles are simulated in. That one is stored
    // directly and the other derived from it through the Transform.
    if (particleInfo.useWorldSpace)
    {
        info.worldAABB = aabb;
        InverseTransformAABB(aabb, transform->GetPosition(), transform->GetRotation(), info.localAABB);
    }
    else
    {
        info.localAABB = aabb;
        TransformAABB(aabb, transform->GetLocalToWorldMatrix(), info.worldAABB);
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    RendererTransformRecord& info = m_TransformInfo;
    info.worldMatrix.SetIdentity();
    info.transformType = kNoScaleTransform;
    info.invScale = 1.0f;
    UpdateLocalAABB();
}

// ---------------------------------------------------------------- sorting

void ParticleRenderer::SortParticlesByDepth(ParticleArray& particles, float* depths)
{
    // Works on one index that steps back after a swap and forward otherwise. Depths -5, -9, -7
    // become -9, -5, -7, then -9, -7, -5. View space looks along negative z, so ascending depth
    // means farthest first.
    const size_t count = particles.size();
    size_t i = 0;
    while (i + 1 < count)
    {
        // Strictly less: equal depths are not swapped, which keeps their order and lets the loop
        // end. Both arrays swap together so that each depth stays with its particle.
        if (depths[i + 1] < depths[i])
        {
            std::swap(depths[i], depths[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
}

// ---------------------------------------------------------------- vertices

namespace
{
// Expects the corners as upper left, upper right, lower right, lower left of the image; for
// stretched quads u runs from the particle's own position to the other end. The larger v goes to
// the upper corners.
void WriteQuad(LegacyParticleVertex* out, const Vector3f q[4], PackedColor32 color, const Rectf& uv)
{
    const float us[4] = { uv.x, uv.x + uv.width, uv.x + uv.width, uv.x };
    const float vs[4] = { uv.y + uv.height, uv.y + uv.height, uv.y, uv.y };
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = q[k];
        out[k].normal = Vector3f(0.0f, 0.0f, 1.0f);
        out[k].color = color;
        out[k].u = us[k];
        out[k].v = vs[k];
    }
}

// Turns the share of life already spent into a frame number. With 8 frames and 2 cycles
// animatedFrames is 16; a particle with energy 1 of 4 has spent 0.75, giving 12, and 12 modulo 8
// picks frame 4.
Rectf FrameOf(const EmitterParticle& p, const LegacyParticleDrawParameters& parameters)
{
    if (parameters.frameCount < 1 || parameters.frames == nullptr)
        return Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    float t = p.energy / p.startEnergy;
    // Catches negative energy and also the NaN of 0 / 0 when the starting energy is zero.
    if (!(t >= 0.0f))
        t = 0.0f;
    t = std::min(t, 1.0f);
    const unsigned frame = unsigned(int((1.0f - t) * float(parameters.animatedFrames))) % unsigned(parameters.frameCount);
    return parameters.frames[frame];
}
}  // namespace

// Writes four vertices per particle in array order, so out must have room for 4 · particles.size()
// and a preceding sort decides the drawing order. Each branch finds the view-space corners q;
// colour and texture frame are handled alike afterwards.
void ParticleRenderer::BuildVertices(const ParticleArray& particles, int mode, float lengthScale, float velocityScale,
                                     float cameraVelocityScale, const LegacyParticleDrawParameters& parameters,
                                     LegacyParticleVertex* out)
{
    // Sorting has already happened in Render, and the upright mode differs from the flat one only
    // in the axes held in parameters, so two pairs of modes share their code.
    if (mode == kParticleSortedBillboard)
        mode = kParticleBillboard;
    else if (mode == kParticleVerticalBillboard)
        mode = kParticleHorizontalBillboard;
    const Matrix4x4f& m = parameters.matrix;
    const float k = parameters.sizeLimitSlope;
    const float c = parameters.sizeLimitOffset;
    for (size_t i = 0; i < particles.size(); ++i, out += 4)
    {
        const EmitterParticle& p = particles[i];
        Vector3f q[4];
        if (mode == kParticleStretchForward || mode == kParticleStretchTrail)
        {
            const Vector3f d = p.velocity - parameters.cameraVelocity * cameraVelocityScale;
            const float d2 = SqrMagnitude(d);
            // Scaling d by f gives a streak of lengthScale · size plus speed · velocityScale. A
            // particle at rest relative to the scaled camera velocity gets 0, so both ends
            // coincide and the quad has no area.
            const float f = d2 > 0.00001f ? lengthScale * p.size / std::sqrt(d2) + velocityScale : 0.0f;
            const Vector3f p0 = m.MultiplyPoint3(p.position);
            const Vector3f p1 = m.MultiplyPoint3(mode == kParticleStretchForward ? p.position + d * f : p.position - d * f);
            // The width limit is taken at the far end p1 and used for both ends, so the streak
            // keeps one width.
            const float h = std::min(p.size, p1.z * k + c) * 0.5f;
            Vector2f o;
            if (mode == kParticleStretchForward)
            {
                Vector2f dir(p1.x - p0.x, p1.y - p0.y);
                // A streak pointing along the view axis has no direction on screen; a fixed one
                // avoids dividing by zero.
                if (dir.x * dir.x + dir.y * dir.y < 0.00001f)
                    dir = Vector2f(1.0f, 0.0f);
                const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
                o = Vector2f(-dir.y, dir.x) * (h / length);
            }
            else
            {
                const Vector3f e = p0 - p1;
                // The x and y of the cross product of p0, the line from the eye, and the streak e.
                // It is perpendicular to both, which turns the ribbon towards the viewer.
                o = Vector2f(p0.y * e.z - e.y * p0.z, e.x * p0.z - e.z * p0.x);
                const float length = std::sqrt(o.x * o.x + o.y * o.y);
                // Zero when the streak has no length or points at the eye; the offset then stays
                // zero and the quad collapses instead of becoming NaN.
                if (length != 0.0f)
                    o = o / length;
                o = o * h;
            }
            q[0] = Vector3f(p0.x + o.x, p0.y + o.y, p0.z);
            q[1] = Vector3f(p1.x + o.x, p1.y + o.y, p1.z);
            q[2] = Vector3f(p1.x - o.x, p1.y - o.y, p1.z);
            q[3] = Vector3f(p0.x - o.x, p0.y - o.y, p0.z);
        }
        else if (mode == kParticleHorizontalBillboard)
        {
            // Only the depth of the centre is needed before the size is known, so just the third
            // matrix row is applied.
            const float pz = m.Get(2, 0) * p.position.x + m.Get(2, 1) * p.position.y + m.Get(2, 2) * p.position.z +
                             m.Get(2, 3);
            // Takes the limit half a diagonal beyond the centre, the greatest depth a corner of
            // the unlimited quad can reach.
            const float h = std::min(p.size, (pz - p.size * kHalfDiagonal) * k + c) * 0.5f;
            const float cs = p.rotation != 0.0f ? std::cos(p.rotation) : 1.0f;
            const float sn = p.rotation != 0.0f ? std::sin(p.rotation) : 0.0f;
            const float xs[4] = { -1.0f, 1.0f, 1.0f, -1.0f };
            const float ys[4] = { 1.0f, 1.0f, -1.0f, -1.0f };
            for (int j = 0; j < 4; ++j)
            {
                const float x = xs[j] * cs + ys[j] * sn;
                const float y = -xs[j] * sn + ys[j] * cs;
                // Corners are laid out in particle space and then transformed, so these quads keep
                // their orientation in the scene instead of facing the camera.
                q[j] = m.MultiplyPoint3(p.position + (parameters.right * x + parameters.up * y) * h);
            }
        }
        else
        {
            const Vector3f v = m.MultiplyPoint3(p.position);
            const float h = std::min(p.size, v.z * k + c) * 0.5f;
            if (p.rotation == 0.0f)
            {
                q[0] = Vector3f(v.x - h, v.y + h, v.z);
                q[1] = Vector3f(v.x + h, v.y + h, v.z);
                q[2] = Vector3f(v.x + h, v.y - h, v.z);
                q[3] = Vector3f(v.x - h, v.y - h, v.z);
            }
            else
            {
                // Positive rotation turns clockwise on screen: at a quarter turn a is 0 and b is
                // h, so the upper left corner moves to the upper right.
                const float a = h * std::cos(p.rotation);
                const float b = h * std::sin(p.rotation);
                q[0] = Vector3f(v.x - a + b, v.y + a + b, v.z);
                q[1] = Vector3f(v.x + a + b, v.y + a - b, v.z);
                q[2] = Vector3f(v.x + a - b, v.y - a - b, v.z);
                q[3] = Vector3f(v.x - a - b, v.y - a + b, v.z);
            }
        }
        PackedColor32 color = p.color;
        // Swaps in the local copy; the emitter's colours keep their order.
        if (parameters.swapRedBlue)
            std::swap(color.r, color.b);
        WriteQuad(out, q, color, FrameOf(p, parameters));
    }
}

// ---------------------------------------------------------------- drawing

void ParticleRenderer::Render(int, const ShaderChannelBindings& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
        return;
    PROFILER_AUTO(gParticleRendererRender, this);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent(gParticleRendererRender.name);
    ParticleArray& particles = emitter->GetParticles();
    const size_t count = particles.size();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    // Above the maximum nothing is drawn, not even a part of the particles.
    if (count > 0 && count <= size_t(kMaxNumParticles))
    {
        LegacyParticleDrawParameters parameters;
        const bool world = emitter->GetPrivateInfo().useWorldSpace;
        if (m_StretchParticles == kParticleVerticalBillboard && camera != nullptr)
        {
            parameters.up = Vector3f(0.0f, 1.0f, 0.0f);
            const Vector3f f = RotateVectorByQuat(camera->GetGameObject().QueryComponent<Transform>()->GetRotation(),
                                                  Vector3f(0.0f, 0.0f, 1.0f));
            // Horizontal and perpendicular to the camera's forward direction f, so the upright
            // quad turns about the y axis with the camera. For f = (0, 0, 1) it is (1, 0, 0).
            parameters.right = NormalizeSafe(Vector3f(f.z, 0.0f, -f.x));
        }
        // Kept because the device's view matrix is replaced for the draw and restored from here.
        const Matrix4x4f view(device.GetViewMatrix());
        const Vector3f cameraVelocity = camera != nullptr ? camera->GetVelocity() : Vector3f::zero;
        Transform* transform = GetGameObject().QueryComponent<Transform>();
        if (world || transform == nullptr)
        {
            parameters.matrix = view;
            parameters.cameraVelocity = cameraVelocity;
        }
        else
        {
            // Locally simulated particles go through the GameObject's position and rotation first.
            // The camera velocity is brought into the same space, since BuildVertices subtracts it
            // from particle velocities.
            parameters.matrix = view;
            parameters.matrix *= transform->GetLocalToWorldMatrixNoScale();
            parameters.cameraVelocity = transform->InverseTransformDirection(cameraVelocity);
        }
        // Without a camera the default offset of 1e30 stays in place, so sizes are not limited.
        if (camera != nullptr)
        {
            const float length = camera->CalculateFarPlaneWorldSpaceLength();
            if (camera->GetOrthographic())
            {
                parameters.sizeLimitSlope = 0.0f;
                parameters.sizeLimitOffset = length * m_MaxParticleSize;
            }
            else
            {
                // Visible depths are negative, so the minus sign makes the limit positive and
                // growing with distance. For length 200, far 100 and maximum 0.25 the slope is
                // -0.5, which allows size 5 at z = -10.
                parameters.sizeLimitSlope = -length * m_MaxParticleSize / camera->GetFar();
                parameters.sizeLimitOffset = 0.0f;
            }
        }
        if (m_StretchParticles == kParticleSortedBillboard)
        {
            dynamic_array<float>& depths = SortDepths();
            if (depths.size() < count)
                depths.resize_uninitialized(count);
            const Matrix4x4f& m = parameters.matrix;
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f& p = particles[i].position;
                // The matrix translation is left out: it adds the same amount to each depth and
                // cannot change the order.
                depths[i] = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z;
            }
            // Reorders the emitter's own array, so the next frame starts from this order.
            SortParticlesByDepth(particles, depths.data());
        }
        parameters.frames = m_UVFrames;
        parameters.frameCount = m_NumUVFrames;
        const double animated = double(m_UVAnimation.cycles) * double(m_NumUVFrames);
        // Clamped before the conversion, because turning a double beyond the int range into an int
        // is undefined. Fractions are cut: 1.5 cycles of 5 frames give 7.
        parameters.animatedFrames = animated < double(INT_MAX) ? (animated > 0.0 ? int(animated) : 0) : INT_MAX;
        parameters.swapRedBlue = gGraphicsCaps.needsToSwizzleVertexColors;

        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        const UInt32 vertexCount = UInt32(4 * count);
        if (vbo.GetChunk(kLegacyParticleChannels, vertexCount, 0, kDrawQuads, &vertices, &indices) && vertices != nullptr)
        {
            BuildVertices(particles, m_StretchParticles, m_LengthScale, m_VelocityScale, m_CameraVelocityScale, parameters,
                          static_cast<LegacyParticleVertex*>(vertices));
            vbo.ReleaseChunk(vertexCount, 0);
            const Matrix4x4f identity;
            // The vertices are already in view space; the camera's view matrix would otherwise be
            // applied twice.
            device.SetViewMatrix(identity.GetPtr());
            if (MaterialPropertyBlock* properties = GetCustomProperties())
                device.SetMaterialProperties(*properties);
            {
                PROFILER_AUTO(gMeshSubmitVBO, nullptr);
                vbo.DrawChunk(channels);
            }
            profiler_add_gpu_sample();
            // Later draws rely on the camera's view matrix, so it is put back at once.
            device.SetViewMatrix(view.GetPtr());
        }
    }
    device.EndProfileEvent();
}
