# meshes: subsystem 11 (vertex data, the mesh asset and its editing operations).
vorna_library(meshes SUBSYSTEM 11
  DIRS Runtime/Filters/Mesh
  DEPS gfx curves serialize objects core physx)
