# The player's own set-up: every service table entry installed or kept null with its reason
# (its own process, so that the player's installs meet no other suite's fakes); and games of
# its own run by the built player, whose scripts use what the set-up installs.
set(VORNA_SERVICE_PROBES_DLL ${CMAKE_BINARY_DIR}/PlayerServiceProbes/PlayerServiceProbes.dll)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/PlayerServiceProbes)
vorna_managed_assembly(VornaPlayerServiceProbes OUTPUT ${VORNA_SERVICE_PROBES_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/PlayerWiring/Fixtures/PlayerServiceProbes.cs REFERENCES ${VORNA_ENGINE_DLL}
  DEPENDS VornaEngineAssembly)
# What the probe games are made of: the built player and tool, the sample's runtime folders and
# description, the probes' assembly and scene.
set(VORNA_PROBE_GAME_DEFINITIONS VORNA_PLAYER_EXECUTABLE="$<TARGET_FILE:VornaPlayer>"
  VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>"
  VORNA_SAMPLE_DATA_FOLDER="${CMAKE_BINARY_DIR}/VornaPlayer_Data"
  VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc"
  VORNA_SERVICE_PROBES_DLL="${VORNA_SERVICE_PROBES_DLL}"
  VORNA_PROBE_SCENE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/PlayerWiring/Fixtures/ProbeScene.desc")

# The served sounds are written by the audio tests' fixtures (Ogg Vorbis from libvorbis's encoder).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WIRINGVORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
vorna_test(PlayerWiringTests DIRS Tests/PlayerWiring
           FILES Tests/WinPlayer/PlayerProcess.cpp Tests/Export/TestHttpServer.cpp Tests/GfxDevice/OpenGLWindow/PngPicture.cpp
                 Tests/Audio/AudioTestFixtures.cpp
           LIBS winplayer PNG::PNG PkgConfig::WIRINGVORBISENC ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
set_tests_properties(PlayerWiringTests PROPERTIES TIMEOUT 900)
add_dependencies(PlayerWiringTests VornaPlayer DataFolderBuilder VornaPlayerServiceProbes)
target_compile_definitions(PlayerWiringTests PRIVATE ${VORNA_PROBE_GAME_DEFINITIONS}
  VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")

# A click into the player's window on a real X display, through XTest.
set(VORNA_WIRING_DISPLAY_SOURCES Tests/PlayerWiring/Display/MouseClickDisplayTests.cpp Tests/PlayerWiring/ProbeGame.cpp
    Tests/WinPlayer/PlayerProcess.cpp Tests/WinPlayer/Display/PlayerChild.cpp Tests/WinPlayer/Display/XDialogDriver.cpp)
list(TRANSFORM VORNA_WIRING_DISPLAY_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
add_executable(PlayerWiringDisplayTests ${VORNA_WIRING_DISPLAY_SOURCES})
vorna_test_optimization(PlayerWiringDisplayTests)
target_link_libraries(PlayerWiringDisplayTests PRIVATE core win32 X11::X11 X11::Xtst X11::Xfixes GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(PlayerWiringDisplayTests PRIVATE ${VORNA_PROBE_GAME_DEFINITIONS})
add_dependencies(PlayerWiringDisplayTests VornaPlayer DataFolderBuilder VornaPlayerServiceProbes)
vorna_display_test(PlayerWiringDisplayTests)
