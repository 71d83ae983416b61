# Project-wide compiler settings and the helpers that define libraries, tests and
# benchmarks. Every library records its subsystem number so the layer check
# (.ci/check_layers.py) can verify that includes and links point down the order.

find_program(VORNA_CCACHE ccache)
if(VORNA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VORNA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORNA_CCACHE})
endif()
# VORNA_JUMBO_BUILD: each target compiles its C++ sources in batches of VORNA_JUMBO_BATCH files
#   (neighbours in name order), so the headers a batch shares are parsed once: a cold build costs several times
#   less, and a changed file rebuilds its batch only. The batch files include the sources by paths
#   relative to the source root, so that a clone in another folder hits the compiler cache.
#   Sources that cannot share a unit are listed with the reason in CMake/JumboAlone.cmake.
option(VORNA_JUMBO_BUILD "Compile each target's sources in batches" ON)
set(VORNA_JUMBO_BATCH 16 CACHE STRING "Source files per jumbo batch of a library or benchmark")
# Test executables batch more files: every test file parses the test framework's large header.
set(VORNA_JUMBO_TEST_BATCH 32 CACHE STRING "Source files per jumbo batch of a test executable")
include(${CMAKE_CURRENT_LIST_DIR}/JumboAlone.cmake)
# A source included by a batch is not the main file, so GCC would warn of every test fixture
# kept in its file's anonymous namespace, as it does for one defined in a header.
if(VORNA_JUMBO_BUILD)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
# Build steps run Python scripts with the system's interpreter, ahead of any shim on PATH: a
# version manager's shim costs close to a second for each of the many generator runs.
find_program(VORNA_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
find_program(VORNA_MOLD mold)
if(VORNA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# VORNA_DEBUG_INFO: "full" (-g), "lines" (-g1: line tables, enough for sanitizer reports and
#   debugger backtraces) or "none" (CI's normal tree; about a third less build time). Crash call
#   stacks are named from the modules' symbol tables and need none of it.
set(VORNA_DEBUG_INFO lines CACHE STRING "Debug information: full, lines or none")
set_property(CACHE VORNA_DEBUG_INFO PROPERTY STRINGS full lines none)
if(VORNA_DEBUG_INFO STREQUAL "full")
  add_compile_options(-g)
elseif(VORNA_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(NOT VORNA_DEBUG_INFO STREQUAL "none")
  message(FATAL_ERROR "VORNA_DEBUG_INFO must be full, lines or none")
endif()
# The default build type optimises as the product does (-O2); its debug information is the
# option's above. The sanitizer trees build at -O1, as the sanitizers recommend.
# Test executables build their own code lower: -Og in the normal tree (it costs about two thirds of
# -O1 and, unlike -O0, still runs the flow analysis that the uninitialised-use warnings need) and
# -O0 under the sanitizers, where the instrumented optimiser is most of a test file's cost; the
# instrumentation and every check stay, and the libraries under test keep the tree's level.
if(VORNA_SANITIZE STREQUAL "")
  set(VORNA_LIBRARY_OPTIMIZATION -O2)
  set(VORNA_TEST_OPTIMIZATION -Og)
else()
  set(VORNA_LIBRARY_OPTIMIZATION -O1)
  set(VORNA_TEST_OPTIMIZATION -O0)
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${VORNA_LIBRARY_OPTIMIZATION} -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "${VORNA_LIBRARY_OPTIMIZATION} -DNDEBUG")

# Frame pointers in every target and build mode, leaf functions included: the crash handler names
# the crashed thread's calls by walking the frame-pointer chain, which ends at the first frame
# built without one.
add_compile_options(-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer)
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math
                    -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=. -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(VORNA_WERROR)
  add_compile_options(-Werror)
endif()
# Source file names in messages are relative to the source root. ccache with a base
# directory hands the compiler relative source paths ("../Runtime/..."), which the
# absolute map above does not match, so the relative form is mapped as well.
file(RELATIVE_PATH VORNA_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" VORNA_SOURCE_FROM_BUILD "${VORNA_SOURCE_FROM_BUILD}")
if(VORNA_SOURCE_FROM_BUILD)
  add_compile_options(-fmacro-prefix-map=${VORNA_SOURCE_FROM_BUILD}/=)
endif()
# ccache leaves prefix maps out of its hash; this definition keys cached objects to
# the naming above, so objects compiled with other source names are never reused.
add_compile_definitions(VORNA_SOURCE_NAMES_FROM_ROOT=1)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-msse2)
endif()
add_compile_definitions(_FILE_OFFSET_BITS=64)

if(VORNA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  set(VORNA_PLAIN_MALLOC ON CACHE BOOL "" FORCE)
elseif(VORNA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  set(VORNA_PLAIN_MALLOC ON CACHE BOOL "" FORCE)
elseif(NOT VORNA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VORNA_SANITIZE must be empty, address or thread")
endif()
if(VORNA_PLAIN_MALLOC)
  add_compile_definitions(VORNA_PLAIN_MALLOC=1)
endif()
if(VORNA_SCALAR_MATH)
  add_compile_definitions(VORNA_SCALAR_MATH=1)
endif()

set_property(GLOBAL PROPERTY VORNA_LIBRARIES "")

# vorna_write_jumbo_batches(<out-var> <path prefix> <batch-size> <include paths...>): writes the
# batch files <prefix>_<n>.cpp, each including up to <batch-size> of the paths in their order
# (rewritten only when their text changes), and sets <out-var> to their list.
function(vorna_write_jumbo_batches out prefix batchSize)
  set(batches "")
  set(text "")
  set(count 0)
  set(index 0)
  foreach(rel IN LISTS ARGN ITEMS "<end>")
    if(count GREATER 0 AND (rel STREQUAL "<end>" OR count EQUAL batchSize))
      set(batch ${prefix}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
      list(APPEND batches ${batch})
      math(EXPR index "${index} + 1")
      set(text "")
      set(count 0)
    endif()
    if(NOT rel STREQUAL "<end>")
      string(APPEND text "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# vorna_jumbo_sources(<target> <out-var> <batch-size> <sources...>): the sources a target compiles. With
# VORNA_JUMBO_BUILD, the .cpp files, in name order, are replaced by batch files under
# <build>/Jumbo/<target>/ (rewritten only when their list changes, so a reconfigure rebuilds
# nothing); headers, C files and the files of VORNA_JUMBO_ALONE stay as they are.
function(vorna_jumbo_sources target out batchSize)
  if(NOT VORNA_JUMBO_BUILD)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(cpps "")
  foreach(s IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
    if(s MATCHES "\\.cpp$" AND NOT rel IN_LIST VORNA_JUMBO_ALONE)
      list(APPEND cpps ${rel})
    else()
      list(APPEND result ${s})
    endif()
  endforeach()
  # A source listed twice compiles once, as CMake does for a target's own sources.
  list(REMOVE_DUPLICATES cpps)
  list(SORT cpps)
  vorna_write_jumbo_batches(batches ${CMAKE_BINARY_DIR}/Jumbo/${target}/batch ${batchSize} ${cpps})
  set(${out} ${result} ${batches} PARENT_SCOPE)
endfunction()

# vorna_jumbo_generated_sources(<target> <sources...>): adds sources written at build time (the
# generated internal-call tables) to <target>. With VORNA_JUMBO_BUILD their .cpp files compile in
# batches of VORNA_JUMBO_BATCH under <build>/Jumbo/<target>/generated_<n>.cpp, which include them
# by paths relative to the batch (the same text in any build folder, so the compiler cache is
# hit); the files stay sources of the target, so they are written before the batches compile.
function(vorna_jumbo_generated_sources target)
  if(NOT VORNA_JUMBO_BUILD)
    target_sources(${target} PRIVATE ${ARGN})
    return()
  endif()
  set(cpps "")
  foreach(s IN LISTS ARGN)
    if(s MATCHES "\\.cpp$")
      list(APPEND cpps ${s})
      set_source_files_properties(${s} PROPERTIES HEADER_FILE_ONLY TRUE)
    endif()
  endforeach()
  list(SORT cpps)
  set(folder ${CMAKE_BINARY_DIR}/Jumbo/${target})
  set(includes "")
  foreach(s IN LISTS cpps)
    file(RELATIVE_PATH rel ${folder} ${s})
    list(APPEND includes ${rel})
  endforeach()
  vorna_write_jumbo_batches(batches ${folder}/generated ${VORNA_JUMBO_BATCH} ${includes})
  target_sources(${target} PRIVATE ${ARGN} ${batches})
endfunction()

# vorna_library(<name> SUBSYSTEM <n> [DIRS dir...] [FILES file...] [DEPS lib...] [PUBLIC_LIBS ...])
# DIRS are globbed (non-recursively) for .h/.cpp/.c; FILES adds single files (for
# folders that several subsystems share). DEPS are engine libraries below this one.
function(vorna_library name)
  cmake_parse_arguments(A "" "SUBSYSTEM" "DIRS;FILES;DEPS;PUBLIC_LIBS;EXCLUDE" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS A_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c
                                     ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(f IN LISTS A_FILES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(e IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${e})
  endforeach()
  vorna_jumbo_sources(${name} compiled ${VORNA_JUMBO_BATCH} ${srcs})
  add_library(${name} STATIC ${compiled})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC_LIBS})
  set_target_properties(${name} PROPERTIES VORNA_SUBSYSTEM "${A_SUBSYSTEM}" VORNA_DEPS "${A_DEPS}"
                                            VORNA_SOURCES "${srcs}")
  set_property(GLOBAL APPEND PROPERTY VORNA_LIBRARIES ${name})
endfunction()

# vorna_test_optimization(<target>): test code is not what the player ships: a test executable's
# own sources build at the lower test level (see above).
function(vorna_test_optimization target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE ${VORNA_TEST_OPTIMIZATION})
  endif()
endfunction()

# vorna_sanitizer_environment(<out-var> [var=value...]): a test's environment with the
# sanitizer build's own options added to the test's (its children, the players it starts,
# inherit them).
# - thread: reports inside system libraries that synchronise where the sanitizer cannot see
#   are suppressed.
# - address: the leak checker does not follow the dynamic thread-local blocks of libraries
#   loaded at run time (the OpenGL driver's): for a block 16 bytes past a page boundary the
#   compiler's sanitizer runtime reads its bounds from the words before it, which this C
#   library does not keep there, and the checker crashed at exit on the range it read. The
#   static thread-local storage (the engine's) is still scanned.
function(vorna_sanitizer_environment out)
  if(VORNA_SANITIZE STREQUAL "thread")
    set(variable TSAN_OPTIONS)
    set(options "suppressions=${CMAKE_SOURCE_DIR}/Tests/tsan.supp")
    set(separator " ")
  elseif(VORNA_SANITIZE STREQUAL "address")
    set(variable ASAN_OPTIONS)
    set(options "intercept_tls_get_addr=0")
    set(separator ":")
  else()
    set(${out} "${ARGN}" PARENT_SCOPE)
    return()
  endif()
  set(env "")
  set(found FALSE)
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^${variable}=")
      set(item "${item}${separator}${options}")
      set(found TRUE)
    endif()
    list(APPEND env "${item}")
  endforeach()
  if(NOT found)
    list(APPEND env "${variable}=${options}")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# vorna_display_test(<target>): the test of that name runs the target on the X display, under
# xvfb-run -a when no display is set (the cases skip with a message when there is neither), shuffled
# and alone: two display servers started at once by xvfb-run can take the same display number.
function(vorna_display_test target)
  find_program(VORNA_XVFB_RUN_PROGRAM xvfb-run)
  if(NOT VORNA_XVFB_RUN_PROGRAM)
    set(VORNA_XVFB_RUN_PROGRAM "")
  endif()
  add_test(NAME ${target}
           COMMAND sh -c "if [ -z \"$DISPLAY\" ] && [ -n \"$1\" ]; then exec \"$1\" -a -s \"-screen 0 1280x1024x24 -noreset\" \"$0\" --gtest_brief=1 --gtest_shuffle; else exec \"$0\" --gtest_brief=1 --gtest_shuffle; fi"
                   $<TARGET_FILE:${target}> "${VORNA_XVFB_RUN_PROGRAM}")
  vorna_sanitizer_environment(env)
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE ENVIRONMENT "${env}")
endfunction()

# vorna_test(<name> DIRS dir... [FILES file...] [EXCLUDE file...] LIBS lib... [ENV var=value...])
function(vorna_test name)
  cmake_parse_arguments(A "" "" "DIRS;FILES;EXCLUDE;LIBS;ENV" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS A_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(f IN LISTS A_FILES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  foreach(e IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${e})
  endforeach()
  vorna_jumbo_sources(${name} compiled ${VORNA_JUMBO_TEST_BATCH} ${srcs})
  add_executable(${name} ${compiled})
  vorna_test_optimization(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Cases run in a random order (GTEST_RANDOM_SEED picks the order; CI prints it).
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_shuffle)
  vorna_sanitizer_environment(env ${A_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${env}")
endfunction()

# vorna_benchmark(<name> FILES file... LIBS lib...)
function(vorna_benchmark name)
  cmake_parse_arguments(A "" "" "FILES;LIBS" ${ARGN})
  set(srcs "")
  foreach(f IN LISTS A_FILES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  vorna_jumbo_sources(${name} compiled ${VORNA_JUMBO_BATCH} ${srcs})
  add_executable(${name} ${compiled})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Writes build/layers.txt: one line per library "name|subsystem|deps|sources".
function(vorna_write_layer_manifest)
  get_property(libs GLOBAL PROPERTY VORNA_LIBRARIES)
  set(text "")
  foreach(l IN LISTS libs)
    get_target_property(sub ${l} VORNA_SUBSYSTEM)
    get_target_property(deps ${l} VORNA_DEPS)
    get_target_property(srcs ${l} VORNA_SOURCES)
    if(NOT deps)
      set(deps "")
    endif()
    string(APPEND text "${l}|${sub}|${deps}|${srcs}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
endfunction()

find_package(Threads REQUIRED)
