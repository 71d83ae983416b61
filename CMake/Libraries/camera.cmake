# camera: subsystem 12 (cameras, renderers and the render pipeline). So far the LOD group
# with its manager, the renderer-bounds seam and the LOD utility that works on them.
vorna_library(camera SUBSYSTEM 12
  DIRS Runtime/Camera
  FILES Runtime/Utilities/LODUtility.h Runtime/Utilities/LODUtility.cpp
  DEPS graphics serialize objects core)
