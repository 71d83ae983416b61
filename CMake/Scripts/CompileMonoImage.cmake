# cmake -DCOMPILER=<mono> -DASSEMBLY=<dll> -DIMAGE=<dll.so> [-DSEARCH_PATH=<dir>] -P CompileMonoImage.cmake
# Compiles an assembly's methods ahead of time with the runtime's own compiler into a native
# image, which the runtime loads from beside the assembly in place of compiling each method at
# its first call. The image is made with debug information, so that stack traces keep the file
# and line of each frame as the runtime's compiler gives them from the assembly's symbol file
# (read from beside the assembly). SEARCH_PATH is where the assembly's references are found.
# The compiler's output is shown only when it fails.
foreach(v COMPILER ASSEMBLY IMAGE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "CompileMonoImage: ${v} not given")
  endif()
endforeach()
set(environment "")
if(DEFINED SEARCH_PATH)
  set(environment MONO_PATH=${SEARCH_PATH})
endif()
file(REMOVE ${IMAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
                        ${COMPILER} --debug --aot=outfile=${IMAGE} ${ASSEMBLY}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${IMAGE})
  file(REMOVE ${IMAGE})
  message(FATAL_ERROR "CompileMonoImage: ${COMPILER} could not compile ${ASSEMBLY}:\n${output}")
endif()
