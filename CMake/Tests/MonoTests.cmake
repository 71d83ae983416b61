# The managed runtime: the loader against stand-in runtime libraries, and the scripting host
# against the real runtime assembled into a test data folder (one runtime per process:
# MonoTests starts it in a global environment and works in child domains; MonoStartupTests
# covers the first start itself).
set(VORNA_MONO_TEST_DATA ${CMAKE_BINARY_DIR}/MonoTestData/Test_Data)

vorna_generate_bindings(VORNA_PROBE Tests/Mono/Fixtures/InternalCallProbe.bindings Tests/Mono/Fixtures/ScriptHooks.bindings
  Tests/Mono/Fixtures/ConventionProbe.bindings Tests/Mono/Fixtures/AnimationProbe.bindings)
set(VORNA_TEST_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/Managed/VornaTests.dll)
vorna_managed_assembly(VornaTestScripts OUTPUT ${VORNA_TEST_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/TestScripts.cs ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/BehaviourScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/CoroutineScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ObjectServiceScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ObjectBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ComponentBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GameObjectBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/TransformBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/BehaviourBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/FieldScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/TimeScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/DebugScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AsyncOperationScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ApplicationScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/InputScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/MathScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/BaseClassScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/WWWScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AudioScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ProfilerScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/PhysicsBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/JointBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ClothBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ColliderBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/CameraBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/LightBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/RenderingSettingsScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ScreenScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GLScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ParticleSystemScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/LegacyParticleScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/WebCamBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/TextureScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/RenderTextureScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/CubemapScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/MovieTextureScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/MaterialScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/MeshScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GraphicsScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/ComputeScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/SubstanceBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GUIScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GUIBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/MouseEventScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/FontScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GUIElementScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GradientScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/RenderComponentScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/TerrainBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/NavMeshBindingScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AnimationEventScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AnimationComponentScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/CallResults.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AvatarScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/AnimatorScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/NetworkRPCScripts.cs
          ${VORNA_PROBE_CS}
  REFERENCES ${VORNA_ENGINE_DLL} DEPENDS VornaEngineAssembly)
# A game assembly as the Mono manager loads it from a data folder's "Managed".
vorna_generate_bindings(VORNA_GAME_LOG Tests/Mono/Fixtures/GameLog.bindings)
set(VORNA_GAME_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/Managed/VornaGame.dll)
vorna_managed_assembly(VornaGameScripts OUTPUT ${VORNA_GAME_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/GameScripts.cs ${VORNA_GAME_LOG_CS}
  REFERENCES ${VORNA_ENGINE_DLL} DEPENDS VornaEngineAssembly)
vorna_assemble_mono_data_folder(MonoTestData ${VORNA_MONO_TEST_DATA}
  ASSEMBLIES ${VORNA_TEST_SCRIPTS_DLL} ${VORNA_GAME_SCRIPTS_DLL} DEPENDS VornaTestScripts VornaGameScripts)

add_library(FakeMonoFull SHARED ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/FakeMonoRuntime.cpp)
target_include_directories(FakeMonoFull PRIVATE ${CMAKE_SOURCE_DIR})
add_library(FakeMonoMissingThree SHARED ${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/FakeMonoRuntime.cpp)
target_include_directories(FakeMonoMissingThree PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(FakeMonoMissingThree PRIVATE
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/Tests/Mono/Fixtures/FakeMonoMissingThree.map)

set(VORNA_MONO_TEST_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/Mono/lsan.supp")
vorna_test(MonoTests DIRS Tests/Mono FILES Tests/Utilities/LogCapture.cpp Tests/Misc/ObjectTransferTestSupport.cpp
                 Tests/Misc/TypeTreeByteSwap.cpp Tests/Export/TestHttpServer.cpp Tests/Graphics/ImageCodecFixtures.cpp
                 Tests/Graphics/Movie/MovieFixtures.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                 Tests/GfxDevice/d3d11/ShaderContainerTestSupport.cpp Tools/DataFolderBuilder/AvatarFiller.cpp Tools/DataFolderBuilder/AnimatorControllerFiller.cpp
           LIBS kinemobuilders winplayer scriptbindings imgui camera scripting datafolderbuilder graphics gfxtestsupport gfx
           ENV ${VORNA_MONO_TEST_ENV})
# Every case starts the managed runtime's child domain: under the sanitizers on a loaded machine the
# suite needs more than the default bound.
set_tests_properties(MonoTests PROPERTIES TIMEOUT 1800)
# Movie textures of scripts play clips the tests encode (libtheora's and libvorbis's encoders).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_MONO_MOVIE_ENCODERS REQUIRED IMPORTED_TARGET theoraenc vorbisenc)
target_link_libraries(MonoTests PRIVATE PkgConfig::VORNA_MONO_MOVIE_ENCODERS)
target_sources(MonoTests PRIVATE ${VORNA_PROBE_CPP} ${VORNA_GAME_LOG_CPP})
target_include_directories(MonoTests PRIVATE ${VORNA_GENERATED_DIR})
# Web requests of scripts go to the tests' own HTTP server on 127.0.0.1.
target_compile_definitions(MonoTests PRIVATE VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")
target_compile_definitions(MonoTests PRIVATE VORNA_MONO_TEST_DATA="${VORNA_MONO_TEST_DATA}"
  VORNA_FAKE_MONO_FULL="$<TARGET_FILE:FakeMonoFull>" VORNA_FAKE_MONO_MISSING_THREE="$<TARGET_FILE:FakeMonoMissingThree>")
add_dependencies(MonoTests MonoTestData FakeMonoFull FakeMonoMissingThree)

vorna_test(MonoStartupTests DIRS Tests/Mono/Startup FILES Tests/Utilities/LogCapture.cpp LIBS scripting profiler
           ENV ${VORNA_MONO_TEST_ENV})
target_compile_definitions(MonoStartupTests PRIVATE VORNA_MONO_TEST_DATA="${VORNA_MONO_TEST_DATA}")
add_dependencies(MonoStartupTests MonoTestData)

# With clang and -DVORNA_LIBFUZZER=ON: a libFuzzer program of the assembly image check, run as
#   build-fuzz/AssemblyImageCheckFuzzer -max_total_time=60 build-fuzz/MonoTestData/Test_Data/Managed
# (the in-process sweep of AssemblyImageCheckTests covers single-byte damage in every build).
option(VORNA_LIBFUZZER "Build the libFuzzer targets (needs clang)" OFF)
if(VORNA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(AssemblyImageCheckFuzzer Tests/Mono/Fuzz/AssemblyImageCheckFuzzTarget.cpp
                 Runtime/Mono/AssemblyImageCheck.cpp)
  target_include_directories(AssemblyImageCheckFuzzer PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(AssemblyImageCheckFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(AssemblyImageCheckFuzzer PRIVATE -fsanitize=fuzzer,address)
endif()

# Under ThreadSanitizer the runtime's collector deadlocks: it stops the world with
# signals, which the sanitizer defers while a thread blocks on a mutex, so a thread
# that waits for a lock held by an already suspended thread never acknowledges the
# stop. The managed-runtime suites therefore stay out of the ThreadSanitizer run.
if(VORNA_SANITIZE STREQUAL "thread")
  set_tests_properties(MonoTests MonoStartupTests PROPERTIES DISABLED TRUE)
endif()

# Crashes with the runtime loaded after the crash handler: a fault inside an internal call is
# reported with its managed frames; a null reference that managed code catches is not.
vorna_generate_bindings(VORNA_CRASH_PROBE Tests/Mono/Crash/CrashProbe.bindings)
set(VORNA_CRASH_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/Managed/VornaCrashTests.dll)
vorna_managed_assembly(VornaCrashScripts OUTPUT ${VORNA_CRASH_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/Mono/Crash/CrashScripts.cs ${VORNA_CRASH_PROBE_CS})
vorna_test(MonoCrashTests DIRS Tests/Mono/Crash LIBS winplayer ENV ${VORNA_MONO_TEST_ENV})
target_sources(MonoCrashTests PRIVATE ${VORNA_CRASH_PROBE_CPP})
target_include_directories(MonoCrashTests PRIVATE ${VORNA_GENERATED_DIR})
target_compile_definitions(MonoCrashTests PRIVATE VORNA_MONO_TEST_DATA="${VORNA_MONO_TEST_DATA}"
  VORNA_CRASH_SCRIPTS_DLL="${VORNA_CRASH_SCRIPTS_DLL}")
add_dependencies(MonoCrashTests MonoTestData VornaCrashScripts)
if(VORNA_SANITIZE STREQUAL "thread")
  set_tests_properties(MonoCrashTests PROPERTIES DISABLED TRUE)
endif()
# The native plug-in a test script imports (built with PlayerTests' plug-in fixtures).
add_dependencies(MonoTests VornaTestDevicePlugin)
target_compile_definitions(MonoTests PRIVATE VORNA_TEST_DEVICE_PLUGIN="$<TARGET_FILE:VornaTestDevicePlugin>")
