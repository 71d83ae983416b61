# The managed runtime that every data folder carries in its "Mono" folder:
#  - vornamonoruntime: the player's runtime library (file "mono.dll"), a shared library
#    that links the system's Mono and adds the entry points the engine's function table
#    needs beyond it (Platform/Mono). Not an engine library: the engine reaches it only
#    by name through LoadMono.
#  - VornaEngine.dll: the engine's managed assembly, compiled with mcs from
#    Managed/VornaEngine and the generated internal-call declarations.
#  - vorna_assemble_mono_data_folder(): copies both, with the private runtime folder
#    (corlib, framework assemblies in the GAC layout, configuration), into a data folder, and
#    with VORNA_MONO_AOT the native images of corlib and of the folder's assemblies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
find_program(VORNA_MCS mcs REQUIRED)
pkg_get_variable(VORNA_MONO_PREFIX mono-2 prefix)
get_filename_component(VORNA_MONO_PREFIX "${VORNA_MONO_PREFIX}" ABSOLUTE)
# The runtime's own ahead-of-time compiler, installed with the runtime the data folders copy.
# Native images of corlib and of the engine's and game's assemblies spare the player compiling
# each method at its first call during start-up (the runtime checks that an image matches its
# assembly and itself, and compiles as without one otherwise).
find_program(VORNA_MONO_AOT_COMPILER mono PATHS ${VORNA_MONO_PREFIX}/bin NO_DEFAULT_PATH)
if(VORNA_MONO_AOT_COMPILER)
  set(aotDefault ON)
else()
  set(aotDefault OFF)
endif()
option(VORNA_MONO_AOT "Data folders carry native images of their assemblies" ${aotDefault})
if(VORNA_MONO_AOT AND NOT VORNA_MONO_AOT_COMPILER)
  message(FATAL_ERROR "VORNA_MONO_AOT needs the runtime's compiler (mono) in ${VORNA_MONO_PREFIX}/bin")
endif()

add_library(vornamonoruntime SHARED ${CMAKE_SOURCE_DIR}/Platform/Mono/MonoRuntimeExtensions.cpp)
target_link_libraries(vornamonoruntime PRIVATE PkgConfig::MONO)
# The file name the player loads; a copy of the system runtime beside it is found first.
set_target_properties(vornamonoruntime PROPERTIES PREFIX "" OUTPUT_NAME "mono" SUFFIX ".dll"
                      BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN" CXX_VISIBILITY_PRESET hidden
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/MonoRuntime)
# Sanitized builds link the sanitizer runtime into the executable; the library leaves
# its symbols to be resolved there.
target_link_options(vornamonoruntime PRIVATE -Wl,--no-undefined)
if(VORNA_SANITIZE)
  target_link_options(vornamonoruntime PRIVATE -Wl,--allow-shlib-undefined)
endif()

# Internal-call descriptions: each "<Name>.bindings" file gives a C++ registration table
# (<Name>Bindings.gen.cpp/.h) and the C# declarations (<Name>Bindings.gen.cs).
set(VORNA_BINDINGS_GENERATOR ${CMAKE_SOURCE_DIR}/Tools/BindingsGenerator/generate_bindings.py)
set(VORNA_GENERATED_DIR ${CMAKE_BINARY_DIR}/Generated)
# vorna_generate_bindings(<out-var prefix> <description>...): sets <prefix>_CPP and <prefix>_CS.
function(vorna_generate_bindings prefix)
  set(cpp "")
  set(cs "")
  foreach(desc IN LISTS ARGN)
    get_filename_component(name ${desc} NAME_WE)
    set(out ${VORNA_GENERATED_DIR}/${name}Bindings)
    add_custom_command(OUTPUT ${out}.gen.cpp ${out}.gen.h ${out}.gen.cs
      COMMAND ${VORNA_PYTHON3} ${VORNA_BINDINGS_GENERATOR} ${CMAKE_SOURCE_DIR}/${desc} ${VORNA_GENERATED_DIR}
      DEPENDS ${CMAKE_SOURCE_DIR}/${desc} ${VORNA_BINDINGS_GENERATOR}
      COMMENT "Generating internal calls of ${name}" VERBATIM)
    list(APPEND cpp ${out}.gen.cpp ${out}.gen.h)
    list(APPEND cs ${out}.gen.cs)
  endforeach()
  set(${prefix}_CPP ${cpp} PARENT_SCOPE)
  set(${prefix}_CS ${cs} PARENT_SCOPE)
endfunction()

# vorna_managed_assembly(<target> OUTPUT <dll> SOURCES <cs...> [REFERENCES <dll...>] [DEPENDS <target...>])
function(vorna_managed_assembly target)
  cmake_parse_arguments(A "" "OUTPUT" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  set(refs "")
  foreach(r IN LISTS A_REFERENCES)
    list(APPEND refs -r:${r})
  endforeach()
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${VORNA_MCS} -nologo -warnaserror+ -debug -target:library -out:${A_OUTPUT} ${refs} ${A_SOURCES}
    DEPENDS ${A_SOURCES} ${A_REFERENCES} ${A_DEPENDS}
    COMMENT "Compiling managed assembly ${target}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${A_OUTPUT})
endfunction()

# The engine's binding files: their tables join the scripting library, their managed
# declarations the engine assembly.
file(GLOB VORNA_ENGINE_BINDINGS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/Runtime/ExportGenerated/StandalonePlayer/*.bindings)
vorna_generate_bindings(VORNA_ENGINE_BINDINGS ${VORNA_ENGINE_BINDINGS})
# The binding files of the subsystems above scripting (rendering, physics): their tables join
# the scriptbindings library.
file(GLOB VORNA_SUBSYSTEM_BINDINGS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/Runtime/ExportGenerated/StandalonePlayer/Subsystems/*.bindings)
vorna_generate_bindings(VORNA_SUBSYSTEM_BINDINGS ${VORNA_SUBSYSTEM_BINDINGS})

file(GLOB VORNA_ENGINE_CS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Managed/VornaEngine/*.cs)
set(VORNA_ENGINE_DLL ${CMAKE_BINARY_DIR}/Managed/VornaEngine.dll)
vorna_managed_assembly(VornaEngineAssembly OUTPUT ${VORNA_ENGINE_DLL}
  SOURCES ${VORNA_ENGINE_CS} ${VORNA_ENGINE_BINDINGS_CS} ${VORNA_SUBSYSTEM_BINDINGS_CS})

# Corlib's native image, made once for every data folder (the data folders' corlib is a copy of
# the runtime's, which is the one its compiler loads).
if(VORNA_MONO_AOT)
  set(VORNA_CORLIB_IMAGE ${CMAKE_BINARY_DIR}/MonoRuntime/mscorlib.dll.so)
  add_custom_command(OUTPUT ${VORNA_CORLIB_IMAGE}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${VORNA_MONO_AOT_COMPILER}
            -DASSEMBLY=${VORNA_MONO_PREFIX}/lib/mono/4.5/mscorlib.dll -DIMAGE=${VORNA_CORLIB_IMAGE}
            -P ${CMAKE_SOURCE_DIR}/CMake/Scripts/CompileMonoImage.cmake
    DEPENDS ${VORNA_MONO_PREFIX}/lib/mono/4.5/mscorlib.dll ${CMAKE_SOURCE_DIR}/CMake/Scripts/CompileMonoImage.cmake
    COMMENT "Compiling the native image of corlib" VERBATIM)
  add_custom_target(VornaCorlibImage DEPENDS ${VORNA_CORLIB_IMAGE})
endif()

# vorna_assemble_mono_data_folder(<target> <data folder> [ASSEMBLIES <dll>...] [DEPENDS <target>...])
# Writes <data folder>/Mono (runtime library and private runtime folder) and
# <data folder>/Managed (VornaEngine.dll and the given assemblies).
function(vorna_assemble_mono_data_folder target dataFolder)
  cmake_parse_arguments(A "" "" "ASSEMBLIES;DEPENDS" ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/CMakeFiles/${target}.stamp)
  string(REPLACE ";" "|" assemblies "${VORNA_ENGINE_DLL};${A_ASSEMBLIES}")
  set(images "")
  set(imageDepends "")
  if(VORNA_MONO_AOT)
    set(images -DAOT_COMPILER=${VORNA_MONO_AOT_COMPILER} -DCORLIB_IMAGE=${VORNA_CORLIB_IMAGE})
    set(imageDepends VornaCorlibImage ${VORNA_CORLIB_IMAGE} ${CMAKE_SOURCE_DIR}/CMake/Scripts/CompileMonoImage.cmake)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDATA_FOLDER=${dataFolder} -DRUNTIME_LIBRARY=$<TARGET_FILE:vornamonoruntime>
            -DMONO_PREFIX=${VORNA_MONO_PREFIX} -DASSEMBLIES=${assemblies} ${images}
            -P ${CMAKE_SOURCE_DIR}/CMake/Scripts/AssembleMonoFolder.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS vornamonoruntime VornaEngineAssembly ${VORNA_ENGINE_DLL} ${A_ASSEMBLIES} ${A_DEPENDS}
            ${CMAKE_SOURCE_DIR}/CMake/Scripts/AssembleMonoFolder.cmake ${imageDepends}
    COMMENT "Assembling the managed runtime into ${dataFolder}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
