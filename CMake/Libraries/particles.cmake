# particles: subsystem 19 (Runtime/Graphics/ParticleSystem). The particle system component,
# its simulation step and the per-frame update of all systems on the job workers, the particle
# storage, curves and gradients, the module frame with the initial, emission and shape modules,
# the particle system renderer and its geometry; the legacy particles (Runtime/Filters/Particles):
# emitters, animator, world collider (over the physics manager's raycasts) and renderer.
# Gravity reaches the particle system through a seam the player fills from physics.
vorna_library(particles SUBSYSTEM 19
  DIRS Runtime/Graphics/ParticleSystem Runtime/Graphics/ParticleSystem/Modules Runtime/Filters/Particles
  DEPS physics camera shaders graphics gfx meshes curves input player serialize objects core)
