// Start-up of the object model with the camera scene's classes, the time manager and the particle
// system classes for the particle pictures on the OpenGL devices.
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Camera/CameraSceneClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterParticleSystemGLTestClasses()
{
    RegisterCameraSceneClasses();
    RegisterTimeManagerClass();
    RegisterParticleSystemClass();
    RegisterParticleSystemRendererClass();
}

testing::Environment* const s_ParticleSystemGLEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterParticleSystemGLTestClasses));
}  // namespace
