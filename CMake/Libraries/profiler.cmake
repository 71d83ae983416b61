# profiler: the frame profiler's recorder (subsystem 23): frames, regions, samples,
# garbage-collection time, managed allocations, method markers and GPU samples, and
# its installation into the seams of the player loop, the object model and start-up; the
# memory profiler, the object statistics and the memory snapshot; the frame data with its
# statistics (render textures of graphics, skinned meshes of camera), record and logs.
# The markers and entry points every library calls are core's.
vorna_library(profiler SUBSYSTEM 23
  DIRS Runtime/Profiler
  EXCLUDE Runtime/Profiler/ProfilerInformation.h Runtime/Profiler/ProfilerInformation.cpp
          Runtime/Profiler/Profiler.h Runtime/Profiler/Profiler.cpp
          Runtime/Profiler/ProfilerMarkers.h Runtime/Profiler/ProfilerMarkers.cpp Runtime/Profiler/ProfilerMarkerList.h
  DEPS animation camera graphics gfx scripting player serialize monoloader objects core)
