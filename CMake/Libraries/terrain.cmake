# terrain: subsystem 21 (Runtime/Terrain): the terrain data asset with its splat, detail and tree
# databases, the basemap, the splat materials, the terrain manager (installed for the height
# queries of other subsystems) and the stitched patch renderer. The heightmap and the collider
# stay with physics, which reaches the terrain data through TerrainDataInterface.
vorna_library(terrain SUBSYSTEM 21
  DIRS Runtime/Terrain
  DEPS particles physics camera meshes shaders graphics gfx input serialize objects core)
