# physics: subsystem 15 (Runtime/Dynamics): the physics manager, rigid bodies, colliders, constant force, physic materials, cloth and
# the cloth renderer (Runtime/Filters/Misc),
# the engine's allocator, output stream and reports for the kit (Platform/PhysX); the terrain collider with its
# heightmap (Runtime/Graphics/Heightmap), its patch meshes and strips, and the interface through which they reach
# the terrain data (whose class is the terrain library's).
vorna_library(physics SUBSYSTEM 15
  DIRS Runtime/Dynamics Runtime/Graphics/Heightmap
  FILES Runtime/Filters/Misc/ClothRenderer.h Runtime/Filters/Misc/ClothRenderer.cpp
  DEPS camera input meshes physx serialize objects core)
