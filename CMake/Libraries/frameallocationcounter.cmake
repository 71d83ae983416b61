# VornaFrameAllocationCounter: the shared library Tools/count-frame-allocations.py preloads into
# the windowed player to count the main thread's heap requests per presented frame. C library
# and the dynamic loader only.
add_library(VornaFrameAllocationCounter SHARED Tools/FrameAllocationCounter/FrameAllocationCounter.cpp)
set_target_properties(VornaFrameAllocationCounter PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden)
target_compile_options(VornaFrameAllocationCounter PRIVATE -fno-exceptions -fno-rtti -ftls-model=initial-exec)
target_link_libraries(VornaFrameAllocationCounter PRIVATE ${CMAKE_DL_LIBS})
