# Unloading unused assets. Its own executable: the environment registers test
# classes that hold references (a material, a mesh, a preload registry and a
# mesh filter) and owns one persistent manager, and every pass sweeps the whole
# process's objects.
vorna_test(GarbageCollectTests FILES Tests/Misc/GarbageCollectSharedAssetsTests.cpp LIBS datafolderbuilder serialize)
