# navmesh: subsystem 22, navigation. Today the path-finding and crowd library: the tile set with
# its checks of outside tile data, the query with its filter, the sliced path search, corner
# paths, ray walks, the local searches, and the crowd (avoidance sampler, path queue, corridor,
# wall cache, proximity hash, crowd manager and update).
vorna_library(navmesh SUBSYSTEM 22 DIRS Runtime/NavMesh/PathFinding DEPS core)
