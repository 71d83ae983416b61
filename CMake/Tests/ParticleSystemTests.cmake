# Subsystem 19: particle storage, curves and gradients, and the initial, emission and shape modules.
vorna_test(ParticleSystemTests DIRS Tests/Graphics/ParticleSystem
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS particles)
