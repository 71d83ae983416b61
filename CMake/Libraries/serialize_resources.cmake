# The resource manager (the game's Resources folders, manager-context slot 13) and
# the built-in resource table. Their files sit in Runtime/Misc beside the player's
# but belong to serialization (subsystem 3): they load objects through the
# persistent manager.
target_sources(serialize PRIVATE
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/ResourceManager.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/ResourceManager.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/BuiltinResourceManager.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/BuiltinResourceManager.cpp)
