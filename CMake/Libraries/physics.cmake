# physics: subsystem 15 (Runtime/Dynamics): the physics manager, rigid bodies, colliders, constant force, physic materials, cloth and
# the cloth renderer (Runtime/Filters/Misc),
# the engine's allocator, output stream and reports for the kit (Platform/PhysX); the terrain collider with its
# heightmap (Runtime/Graphics/Heightmap) and the terrain data in the least form the collider needs (Runtime/Terrain).
vorna_library(physics SUBSYSTEM 15
  DIRS Runtime/Dynamics Runtime/Filters/Misc Runtime/Graphics/Heightmap Runtime/Terrain
  DEPS camera input meshes physx serialize objects core)
