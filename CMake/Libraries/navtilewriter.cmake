# navtilewriter: the project's writer of navigation-mesh tiles and tile set blobs (quad grids,
# borders, layers, off-mesh links, detail meshes, bounds trees, either byte order), used by the
# navigation tests, the fuzz target and the benchmarks.
vorna_library(navtilewriter SUBSYSTEM 22 DIRS Tools/NavTileWriter DEPS navmesh)
