# Subsystem 23: the profiler (markers, frames, samples, GPU samples, also on the Direct3D 9 device
# over the recording layer, trace hook).
vorna_test(ProfilerTests DIRS Tests/Profiler
           FILES Tests/Utilities/LogCapture.cpp Tests/GfxDevice/d3d/D3D9TestEnvironment.cpp
                 Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp Tests/GfxDevice/opengl/FakeDXGI.cpp
           LIBS profiler gfxd3d d3d9 gfxtestsupport)
# The Direct3D 9 environment's plug-in row is the program's own exported callback.
target_link_options(ProfilerTests PRIVATE -rdynamic)

# The profiler against the real managed runtime (one per process, started before the first
# test): method markers, collections forced from C#, managed allocations, the managed heap.
set(VORNA_PROFILER_MONO_DATA ${CMAKE_BINARY_DIR}/ProfilerMonoTestData/Test_Data)
set(VORNA_PROFILER_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/Managed/VornaProfilerTests.dll)
vorna_managed_assembly(VornaProfilerTestScripts OUTPUT ${VORNA_PROFILER_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/Profiler/Mono/Fixtures/ProfilerScripts.cs)
vorna_assemble_mono_data_folder(ProfilerMonoTestData ${VORNA_PROFILER_MONO_DATA}
  ASSEMBLIES ${VORNA_PROFILER_SCRIPTS_DLL} DEPENDS VornaProfilerTestScripts)
vorna_test(ProfilerMonoTests DIRS Tests/Profiler/Mono
           FILES Tests/Profiler/ProfilerTestSupport.cpp Tests/Utilities/LogCapture.cpp LIBS profiler
           ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/Mono/lsan.supp")
target_compile_definitions(ProfilerMonoTests PRIVATE VORNA_PROFILER_MONO_DATA="${VORNA_PROFILER_MONO_DATA}")
add_dependencies(ProfilerMonoTests ProfilerMonoTestData)
if(VORNA_SANITIZE STREQUAL "thread")
  set_tests_properties(ProfilerMonoTests PROPERTIES DISABLED TRUE)
endif()
