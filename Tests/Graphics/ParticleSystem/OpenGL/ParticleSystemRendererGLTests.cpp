// Particle systems drawn by a camera through a pass that binds texture coordinate 0 to unit 1, on
// the desktop OpenGL, OpenGL ES 2.0 and 1.1 devices on Mesa: two camera-facing particles side by
// side in front of the camera, batched into one chunk, each with u running from 0 on its left
// edge to 1 on its right one, show unit 1's stripes on each device: red on each particle's left
// half, green on its right one (a device that fed the chunk's coordinates to unit 0 would leave
// unit 1 at its current coordinate (0, 0): red all over).
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/OpenGL/RemappedStripesGLTest.h"

namespace ParticleSystemRendererGLTests
{

namespace
{
// The particles' centres (world x) and their size, at depth 5 in front of the camera.
const float kCentres[2] = {-1.0f, 1.0f};
const float kParticleSize = 1.6f;

class ParticleSystemRendererGL : public RemappedStripesGLTest
{
protected:
    void SetUp() override
    {
        RemappedStripesGLTest::SetUp();
        time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        RemappedStripesGLTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        if (time != nullptr)
            DestroySingleObject(time);
    }
    // One system per particle under the remapping material; the frame's RGBA bytes and the draw
    // calls the device counted.
    std::vector<unsigned char> DrawParticles(int* draws)
    {
        // What the player installs beside the mesh renderers' batches (a device switch resets them).
        InstallParticleSystemRendererBatcherServices();
        Material* material = MakeBatchingStripesMaterial();
        for (float x : kCentres)
        {
            Vorna::GameObject& go =
                CreateGameObjectWithHideFlags("Particles", true, 0, {"Transform", "ParticleSystem"});
            made.push_back(&go);
            ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
            // As a script would: paused, the particles set, and a simulation step of no time gives
            // the renderer their bounds.
            system.Pause();
            ParticleSystemScriptParticle particle = {};
            particle.position = Vector3f(x, 0, 5);
            particle.size = kParticleSize;
            particle.lifetime = particle.startLifetime = 10.0f;
            particle.color = PackedColor32(255, 255, 255, 255);
            particle.axisOfRotation = Vector3f(0, 1, 0);
            system.SetParticles(&particle, 1);
            system.Simulate(0.0f, false);
            ParticleSystemRenderer& renderer = *system.GetRenderer();
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Material>(material), 0);
        }
        GfxFrameStatistics stats;
        const std::vector<unsigned char> frame = RenderStripes(&stats);
        *draws = stats.calls;
        return frame;
    }
    void ExpectTheParticlesStripes(const std::vector<unsigned char>& frame)
    {
        for (float centre : kCentres)
            ExpectStripes(frame, centre - 0.5f * kParticleSize, kParticleSize, kSize / 2);
    }

    TimeManager* time = nullptr;
};
}  // namespace

TEST_F(ParticleSystemRendererGL, ParticlesShowUnitOnesStripesOnOpenGLAndOpenGLES20)
{
    // Both systems in one chunk: one draw.
    int draws = 0;
    ExpectTheParticlesStripes(DrawParticles(&draws));
    EXPECT_EQ(1, draws) << "OpenGL";
    if (!SwitchToGLES20())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
    ExpectTheParticlesStripes(DrawParticles(&draws));
    EXPECT_EQ(1, draws) << "OpenGL ES 2.0";
}

TEST_F(ParticleSystemRendererGL, ParticlesShowUnitOnesStripesOnOpenGLES11)
{
    if (!SwitchToGLES11())
        GTEST_SKIP() << "Mesa gave no OpenGL ES 1.1 context";
    int draws = 0;
    ExpectTheParticlesStripes(DrawParticles(&draws));
    EXPECT_EQ(1, draws);
}
}  // namespace ParticleSystemRendererGLTests
