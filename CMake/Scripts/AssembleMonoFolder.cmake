# cmake -DDATA_FOLDER=<dir> -DRUNTIME_LIBRARY=<mono.dll> -DMONO_PREFIX=<prefix> -DASSEMBLIES=<a|b|...>
#       [-DAOT_COMPILER=<mono> -DCORLIB_IMAGE=<mscorlib.dll.so>] -P AssembleMonoFolder.cmake
# Lays out a data folder's managed runtime:
#   Mono/mono.dll, Mono/libmonosgen-2.0.so.1     runtime library and the runtime it links
#   Mono/lib/mono/4.5/mscorlib.dll              corlib (the runtime's assembly root is Mono/lib)
#   Mono/lib/mono/gac/<name>/<version>__<key>/  framework assemblies in the GAC layout
#   Mono/lib/libmono-native.so                  native helpers corlib imports
#   Mono/etc/mono/config, Mono/etc/mono/4.5/machine.config
#   Managed/<assembly>.dll (+ .mdb)             the engine's and the game's assemblies
# With AOT_COMPILER (the runtime's own compiler) each assembly above also gets its native image
# beside it (<assembly>.dll.so; corlib's is CORLIB_IMAGE, made once). The runtime loads an image
# in place of compiling the assembly's methods at their first call, and refuses one that does
# not match its assembly or the runtime (it then compiles them as without an image). Without
# the compiler the folder holds no image, and those of an earlier build are removed.
foreach(v DATA_FOLDER RUNTIME_LIBRARY MONO_PREFIX)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "AssembleMonoFolder: ${v} not given")
  endif()
endforeach()
set(mono ${DATA_FOLDER}/Mono)
set(lib ${MONO_PREFIX}/lib)
if(NOT EXISTS ${lib}/mono/4.5/mscorlib.dll)
  message(FATAL_ERROR "AssembleMonoFolder: no corlib at ${lib}/mono/4.5/mscorlib.dll")
endif()
file(MAKE_DIRECTORY ${mono}/lib/mono/4.5 ${mono}/etc/mono/4.5 ${DATA_FOLDER}/Managed)
file(COPY ${RUNTIME_LIBRARY} DESTINATION ${mono})
file(REAL_PATH ${lib}/libmonosgen-2.0.so.1 runtime)
configure_file(${runtime} ${mono}/libmonosgen-2.0.so.1 COPYONLY)
file(REAL_PATH ${lib}/libmono-native.so native)
configure_file(${native} ${mono}/lib/libmono-native.so COPYONLY)
configure_file(${lib}/mono/4.5/mscorlib.dll ${mono}/lib/mono/4.5/mscorlib.dll COPYONLY)
foreach(name System System.Core System.Configuration System.Xml Mono.Security System.Security System.Numerics)
  file(GLOB dirs LIST_DIRECTORIES true ${lib}/mono/gac/${name}/4.0.0.0__*)
  foreach(d IN LISTS dirs)
    get_filename_component(version ${d} NAME)
    file(REAL_PATH ${d}/${name}.dll real)
    configure_file(${real} ${mono}/lib/mono/gac/${name}/${version}/${name}.dll COPYONLY)
  endforeach()
endforeach()
set(etc /etc/mono)
if(EXISTS ${MONO_PREFIX}/etc/mono/config)
  set(etc ${MONO_PREFIX}/etc/mono)
endif()
configure_file(${etc}/config ${mono}/etc/mono/config COPYONLY)
configure_file(${etc}/4.5/machine.config ${mono}/etc/mono/4.5/machine.config COPYONLY)
if(DEFINED ASSEMBLIES)
  string(REPLACE "|" ";" list "${ASSEMBLIES}")
  foreach(a IN LISTS list)
    if(a)
      file(COPY ${a} DESTINATION ${DATA_FOLDER}/Managed)
      if(EXISTS ${a}.mdb)
        file(COPY ${a}.mdb DESTINATION ${DATA_FOLDER}/Managed)
      endif()
    endif()
  endforeach()
endif()

set(images ${mono}/lib/mono/4.5/mscorlib.dll.so)
file(GLOB assemblies ${DATA_FOLDER}/Managed/*.dll)
foreach(a IN LISTS assemblies)
  list(APPEND images ${a}.so)
endforeach()
if(DEFINED AOT_COMPILER AND AOT_COMPILER)
  configure_file(${CORLIB_IMAGE} ${mono}/lib/mono/4.5/mscorlib.dll.so COPYONLY)
  foreach(a IN LISTS assemblies)
    execute_process(COMMAND ${CMAKE_COMMAND} -DCOMPILER=${AOT_COMPILER} -DASSEMBLY=${a} -DIMAGE=${a}.so
                            -DSEARCH_PATH=${DATA_FOLDER}/Managed -P ${CMAKE_CURRENT_LIST_DIR}/CompileMonoImage.cmake
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "AssembleMonoFolder: no native image of ${a}")
    endif()
  endforeach()
else()
  file(REMOVE ${images})
endif()
