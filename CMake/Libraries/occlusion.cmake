# occlusion: subsystem 13, the occlusion culling runtime (the baked data and its load checks,
# the implicit trees, the query object, the query camera and the raster projections). It
# reads only its own data and the core math, so it sits below camera, which calls it.
vorna_library(occlusion SUBSYSTEM 11.5 DIRS Runtime/Camera/Occlusion DEPS core)
