# navmesh: subsystem 22, navigation. Today the path-finding library alone: the tile set with its
# checks of outside tile data, the query with its filter, the sliced path search, corner paths,
# ray walks and the local searches.
vorna_library(navmesh SUBSYSTEM 22 DIRS Runtime/NavMesh/PathFinding DEPS core)
