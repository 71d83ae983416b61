# Subsystem 19: particle storage, curves and gradients, the initial, emission and shape modules,
# the particle system, its renderer and geometry (against the recording device).
vorna_test(ParticleSystemTests DIRS Tests/Graphics/ParticleSystem
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS particles gfxtestsupport)
