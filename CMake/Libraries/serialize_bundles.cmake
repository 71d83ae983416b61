# Asset bundles: the AssetBundle class and its creation from web streams, memory and
# bundle files. They belong to serialization (their files sit in Runtime/Misc, which
# is shared with the player shell), so they are built into serialize; the layer check
# sees them as serialize's files.
set(VORNA_BUNDLE_SOURCES
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundle.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundle.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundleServices.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundleServices.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundleUtility.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/AssetBundleUtility.cpp)
target_sources(serialize PRIVATE ${VORNA_BUNDLE_SOURCES})
set_property(TARGET serialize APPEND PROPERTY VORNA_SOURCES ${VORNA_BUNDLE_SOURCES})
