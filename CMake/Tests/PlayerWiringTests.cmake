# The player's own set-up: every service table entry installed or kept null with its reason
# (its own process, so that the player's installs meet no other suite's fakes); and games of
# its own run by the built player, whose scripts use what the set-up installs.
vorna_test(PlayerWiringTests DIRS Tests/PlayerWiring
           FILES Tests/WinPlayer/PlayerProcess.cpp Tests/Export/TestHttpServer.cpp Tests/GfxDevice/OpenGLWindow/PngPicture.cpp
           LIBS winplayer PNG::PNG ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
set_tests_properties(PlayerWiringTests PROPERTIES TIMEOUT 900)
set(VORNA_SERVICE_PROBES_DLL ${CMAKE_BINARY_DIR}/PlayerServiceProbes/PlayerServiceProbes.dll)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/PlayerServiceProbes)
vorna_managed_assembly(VornaPlayerServiceProbes OUTPUT ${VORNA_SERVICE_PROBES_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/PlayerWiring/Fixtures/PlayerServiceProbes.cs REFERENCES ${VORNA_ENGINE_DLL}
  DEPENDS VornaEngineAssembly)
add_dependencies(PlayerWiringTests VornaPlayer DataFolderBuilder VornaPlayerServiceProbes)
target_compile_definitions(PlayerWiringTests PRIVATE VORNA_PLAYER_EXECUTABLE="$<TARGET_FILE:VornaPlayer>"
  VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>"
  VORNA_SAMPLE_DATA_FOLDER="${CMAKE_BINARY_DIR}/VornaPlayer_Data"
  VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc"
  VORNA_SERVICE_PROBES_DLL="${VORNA_SERVICE_PROBES_DLL}"
  VORNA_PROBE_SCENE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/PlayerWiring/Fixtures/ProbeScene.desc"
  VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")
