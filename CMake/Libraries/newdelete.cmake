# newdelete: the replaced global operator new/delete, an object library linked by
# the player and the allocator tests only (every other test uses the C++ runtime's).
add_library(newdelete OBJECT ${CMAKE_SOURCE_DIR}/Runtime/Allocator/NewDelete.cpp)
target_include_directories(newdelete PUBLIC ${CMAKE_SOURCE_DIR})
