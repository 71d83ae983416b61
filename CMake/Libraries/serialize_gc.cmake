# Unloading unused assets (Runtime/Misc, subsystem 3): the mark-and-sweep pass,
# its instance-ID index and the seam through which the scripting host reports
# managed references. Built into serialize; the sources are entered in the
# layer manifest too, so the layer check covers their includes.
set(VORNA_GC_SOURCES
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectSharedAssets.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectSharedAssets.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectorIDIndex.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectorIDIndex.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectScriptingServices.h
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/GarbageCollectScriptingServices.cpp)
target_sources(serialize PRIVATE ${VORNA_GC_SOURCES})
set_property(TARGET serialize APPEND PROPERTY VORNA_SOURCES ${VORNA_GC_SOURCES})
