# physics: subsystem 15 (Runtime/Dynamics): the physics manager, physic materials and
# the engine's allocator, output stream and reports for the kit (Platform/PhysX).
vorna_library(physics SUBSYSTEM 15
  DIRS Runtime/Dynamics
  DEPS physx serialize objects core)
