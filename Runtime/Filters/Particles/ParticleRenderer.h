#pragma once
// ParticleRenderer (class 26, renderer type 4): draws the particles of the legacy emitter on its
// GameObject as quads built on the processor in view space, straight into the device's dynamic
// buffer, in one of six modes (camera-facing, optionally sorted; stretched forward or back along
// the velocity; lying in the x-z plane or standing upright), with texture-sheet frames chosen by
// each particle's remaining life. Visible only while its emitter has particles. Main thread.
#include "Runtime/Filters/Particles/EmitterParticle.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"

class ParticleEmitter;

enum ParticleRenderMode
{
    kParticleBillboard = 0,
    kParticleStretchForward = 1,
    kParticleSortedBillboard = 2,
    kParticleStretchTrail = 3,
    kParticleHorizontalBillboard = 4,
    kParticleVerticalBillboard = 5
};

enum { kRendererTypeLegacyParticle = 4 };

struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// One vertex as drawn: view-space position, normal (0, 0, 1), colour, texture coordinate.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColor32 color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");

// What one draw needs besides the particles: the particles-to-view matrix, the size limit
// z·sizeLimitSlope + sizeLimitOffset at view depth z, the plane axes of modes 4 and 5, the
// camera velocity in particle space and the frames.
struct LegacyParticleDrawParameters
{
    Matrix4x4f matrix;
    float sizeLimitSlope = 0.0f;
    float sizeLimitOffset = 1e30f;
    Vector3f right = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f up = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f cameraVelocity = Vector3f::zero;
    const Rectf* frames = nullptr;
    int frameCount = 0;  // numUVFrames
    int animatedFrames = 0;  // (int)(cycles·numUVFrames)
    bool swapRedBlue = false;
};

class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
public:
    ParticleRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    // The Renderer fields, then the drawing settings (version 2; older data stored only the
    // column count, "m_AnimatedTextureCount").
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The Renderer's check, then m_MaxParticleSize 0 unless positive, tiles at least 1, cycles 0
    // unless positive.
    void CheckConsistency() override;
    void Reset() override;
    // With an emitter: visible while it has particles (bounds then marked changed); without one
    // the renderer leaves the renderer list. Then the Renderer's own step.
    void UpdateSceneRegistration() override;
    void UpdateLocalAABB() override;
    // The vertices are written in view space: the render loop draws with the identity; the bounds
    // are the emitter's, grown by the largest particle (and by the tails in mode 3).
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;

    // The emitter calls this after every update: the renderer joins the renderer list.
    void UpdateParticleRenderer();

    // Script entries.
    void SetUVAnimationXTile(int n);
    void SetUVAnimationYTile(int n);
    void SetUVAnimationCycles(float cycles);
    // An owned copy of the rectangles (none when count·16 does not fit 32 bits or count < 1).
    void SetUVFrames(const Rectf* rects, int count);
    const Rectf* GetUVFrames() const { return m_UVFrames; }
    int GetUVFrameCount() const { return m_NumUVFrames; }
    // Frames of the tile grid, left to right from the top row; none for a single tile.
    void GenerateUVFrames();

    // The four corners of each particle for mode (2 drawn as 0, 5 as 4), written to out.
    static void BuildVertices(const ParticleArray& particles, int mode, float lengthScale, float velocityScale,
                              float cameraVelocityScale, const LegacyParticleDrawParameters& parameters,
                              LegacyParticleVertex* out);
    // Reorders particles farthest first by depths; equal depths keep their order (gnome sort:
    // quick on the nearly sorted order of the previous frame).
    static void SortParticlesByDepth(ParticleArray& particles, float* depths);

    int m_StretchParticles = kParticleBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;  // fraction of the view width
    float m_CameraVelocityScale = 0.0f;
    UVAnimation m_UVAnimation;

private:
    ParticleEmitter* GetEmitter() const;
    void AdjustBoundsForStretch(const ParticleArray& particles, MinMaxBounds& box) const;
    void FreeUVFrames();

    int m_NumUVFrames = 0;
    Rectf* m_UVFrames = nullptr;
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
}
