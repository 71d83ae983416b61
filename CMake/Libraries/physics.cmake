# physics: subsystem 15 (Runtime/Dynamics): the physics manager, rigid bodies, colliders, constant force, physic materials and
# the engine's allocator, output stream and reports for the kit (Platform/PhysX).
vorna_library(physics SUBSYSTEM 15
  DIRS Runtime/Dynamics
  DEPS camera input meshes physx serialize objects core)
