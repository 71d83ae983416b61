// Start-up of the particle suite: the object model with the real Mesh class for the mesh
// shapes, the camera and render manager the legacy particle renderer sizes its quads by, and the first two seeds of the process-wide seed counter, taken before any test
// can draw from it.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Graphics/ParticleSystem/ParticleSystemTestSupport.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
UInt32 s_FirstGlobalSeeds[2] = {0, 0};

void RegisterParticleSuiteClasses()
{
    RegisterMeshClass();
    RegisterMeshFilterClass();
    RegisterTimeManagerClass();
    RegisterRendererClasses();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
    RegisterLegacyParticleClasses();
    RegisterCameraClass();
    RegisterRenderManagerClass();
}

class FirstGlobalSeedsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Two systems with randomSeed 0 loaded first in the process.
        ParticleSystemReadOnlyState roState;
        roState.randomSeed = 0;
        InitialModule first, second;
        first.ResetSeed(roState);
        second.ResetSeed(roState);
        s_FirstGlobalSeeds[0] = first.GetRandom().GetWord(0);
        s_FirstGlobalSeeds[1] = second.GetRandom().GetWord(0);
    }
};

testing::Environment* const s_SeedEnvironment = testing::AddGlobalTestEnvironment(new FirstGlobalSeedsEnvironment);
testing::Environment* const s_ObjectEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterParticleSuiteClasses));
}

UInt32 GetFirstGlobalRandomSeed(int i)
{
    return s_FirstGlobalSeeds[i];
}
