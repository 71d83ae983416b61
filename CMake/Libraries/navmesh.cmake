# navmesh: subsystem 22, navigation. The path-finding and crowd library (Runtime/NavMesh/PathFinding,
# core services only): the tile set with its checks of outside tile data, the query with its
# filter, the sliced path search, corner paths, ray walks, the local searches, and the crowd
# (avoidance sampler, path queue, corridor, wall cache, proximity hash, crowd manager and update).
# Above it (Runtime/NavMesh) the engine side: the NavMesh asset and its position queries, the
# height provider over height meshes and terrains, the layers and settings managers, the
# navigation manager the frame loop advances, and the agent, obstacle and off-mesh link components.
vorna_library(navmesh SUBSYSTEM 22 DIRS Runtime/NavMesh Runtime/NavMesh/PathFinding
  DEPS camera input serialize objects core)
