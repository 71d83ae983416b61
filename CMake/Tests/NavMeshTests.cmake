# Subsystem 22: the path-finding library over tiles of the project's own tile writer: formats,
# insertion and its checks of damaged tiles, queries, path search, corners, rays, local searches,
# and the fuzz target over mutations of the writer's blobs.
vorna_test(NavMeshTests DIRS Tests/NavMesh FILES Tests/NavMesh/Fuzz/NavMeshFuzzTarget.cpp LIBS navtilewriter navmesh)
