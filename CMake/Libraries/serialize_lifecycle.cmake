# Object lifecycle code that serializes objects: cloning (Runtime/GameCode) and
# the game-object utilities (Runtime/Misc). They belong to the object model by
# folder but copy objects through the transfer functions, so they are built into
# serialize (the objects library leaves these files out).
target_sources(serialize PRIVATE
  ${CMAKE_SOURCE_DIR}/Runtime/GameCode/CloneObject.h ${CMAKE_SOURCE_DIR}/Runtime/GameCode/CloneObject.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/GameCode/MemoryStreamWriter.h ${CMAKE_SOURCE_DIR}/Runtime/GameCode/MemoryStreamWriter.cpp
  ${CMAKE_SOURCE_DIR}/Runtime/Misc/GameObjectUtility.h ${CMAKE_SOURCE_DIR}/Runtime/Misc/GameObjectUtility.cpp)
