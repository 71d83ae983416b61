# Subsystem 19: particle storage, curves and gradients, the initial, emission and shape modules,
# the particle system, its renderer and geometry (against the recording device); the legacy
# emitters, animator and renderer.
vorna_test(ParticleSystemTests DIRS Tests/Graphics/ParticleSystem
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Filters/Particles/ParticleEmitterTests.cpp Tests/Filters/Particles/ParticleAnimatorTests.cpp
                 Tests/Filters/Particles/ParticleRendererTests.cpp
           LIBS particles gfxtestsupport)
