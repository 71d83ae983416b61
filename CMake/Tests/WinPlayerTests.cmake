# Subsystem 4 shell: start-up, window procedure, message loop, pause and quit, batch-mode window,
# plug-in search, registry helpers and single instance; child-process runs of the built player.
vorna_test(WinPlayerTests DIRS Tests/WinPlayer FILES Tests/Utilities/LogCapture.cpp Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp
           Tools/DataFolderBuilder/NavMeshFiller.cpp
           LIBS winplayer gfxtestsupport datafolderbuilder navtilewriter developmenthost ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/WinPlayer/lsan.supp")
target_compile_definitions(WinPlayerTests PRIVATE VORNA_PLAYER_EXECUTABLE="$<TARGET_FILE:VornaPlayer>"
  VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>"
  VORNA_SAMPLE_DATA_FOLDER="${CMAKE_BINARY_DIR}/VornaPlayer_Data"
  VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc"
  VORNA_README="${CMAKE_SOURCE_DIR}/README.md")
add_dependencies(WinPlayerTests VornaPlayer DataFolderBuilder)
# About 130 whole-player runs: under the sanitizers on a small, busy machine they take longer
# than the default limit. The second longest suite, it starts right after the window suite (COST).
set_tests_properties(WinPlayerTests PROPERTIES TIMEOUT 1800 COST 5000)
# The sample's networked cube finds its server through the master-server stand-in too.
add_dependencies(WinPlayerTests VornaMasterServer)
# The sample's script, run by its tests on folders of their own (with the development host stand-in).
add_dependencies(WinPlayerTests VornaDevelopmentHost)
target_compile_definitions(WinPlayerTests PRIVATE VORNA_PLAY_SAMPLE_SCRIPT="${CMAKE_SOURCE_DIR}/Tools/play-sample.sh"
  VORNA_DEVELOPMENT_HOST="$<TARGET_FILE:VornaDevelopmentHost>")
target_compile_definitions(WinPlayerTests PRIVATE VORNA_MASTER_SERVER_STAND_IN="$<TARGET_FILE:VornaMasterServer>")
# A game script assembly that cancels the first quit, and the reproduction log's probe
# (beside the sample's assemblies).
set(VORNA_QUIT_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/QuitTestScripts/QuitTests.dll)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/QuitTestScripts)
vorna_managed_assembly(VornaQuitTestScripts OUTPUT ${VORNA_QUIT_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Tests/WinPlayer/Fixtures/QuitScripts.cs
          ${CMAKE_SOURCE_DIR}/Tests/WinPlayer/Fixtures/ReproductionScripts.cs REFERENCES ${VORNA_ENGINE_DLL}
  DEPENDS VornaEngineAssembly)
add_dependencies(WinPlayerTests VornaQuitTestScripts)
target_compile_definitions(WinPlayerTests PRIVATE VORNA_QUIT_SCRIPTS_DLL="${VORNA_QUIT_SCRIPTS_DLL}")
# A library named as one of the modules whose crashes get no report (its function faults).
add_library(CrashTestNtdll SHARED ${CMAKE_SOURCE_DIR}/Tests/WinPlayer/Fixtures/CrashingLibrary.cpp)
set_target_properties(CrashTestNtdll PROPERTIES PREFIX "" OUTPUT_NAME "ntdll" SUFFIX ".dll"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/CrashTestLibraries)
target_compile_definitions(WinPlayerTests PRIVATE
  VORNA_CRASH_TEST_NTDLL="${CMAKE_BINARY_DIR}/CrashTestLibraries/ntdll.dll")
add_dependencies(WinPlayerTests CrashTestNtdll)
# The configuration dialog of the built player on a real X display (xvfb-run -a when no display
# is set; the tests skip with a message when there is neither): screenshots through XGetImage,
# clicks and keys through XTest, the cursor image through XFixes.
find_package(X11 REQUIRED)
if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "libxtst-dev is needed (.ci/packages/platform.txt)")
endif()
if(NOT X11_Xfixes_FOUND)
  message(FATAL_ERROR "libxfixes-dev is needed (.ci/packages/platform.txt)")
endif()
set(VORNA_DISPLAY_TEST_SOURCES Tests/WinPlayer/Display/ConfigurationDialogDisplayTests.cpp
    Tests/WinPlayer/Display/MessageBoxDisplayTests.cpp Tests/WinPlayer/Display/CursorDisplayTests.cpp
    Tests/WinPlayer/Display/GUIEventDisplayTests.cpp
    Tests/WinPlayer/Display/PlayerChild.cpp Tests/WinPlayer/Display/XDialogDriver.cpp)
list(TRANSFORM VORNA_DISPLAY_TEST_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
vorna_jumbo_sources(WinPlayerDisplayTests VORNA_DISPLAY_TEST_UNITS ${VORNA_JUMBO_TEST_BATCH} ${VORNA_DISPLAY_TEST_SOURCES})
add_executable(WinPlayerDisplayTests ${VORNA_DISPLAY_TEST_UNITS})
vorna_test_optimization(WinPlayerDisplayTests)
target_link_libraries(WinPlayerDisplayTests PRIVATE core win32 X11::X11 X11::Xtst X11::Xfixes GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(WinPlayerDisplayTests PRIVATE VORNA_PLAYER_EXECUTABLE="$<TARGET_FILE:VornaPlayer>"
  VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>"
  VORNA_SAMPLE_DATA_FOLDER="${CMAKE_BINARY_DIR}/VornaPlayer_Data"
  VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc")
add_dependencies(WinPlayerDisplayTests VornaPlayer DataFolderBuilder)
find_program(VORNA_XVFB_RUN_DIALOG xvfb-run)
add_test(NAME WinPlayerDisplayTests
         COMMAND sh -c "if [ -z \"$DISPLAY\" ] && [ -n \"$1\" ]; then exec \"$1\" -a -s \"-screen 0 1280x1024x24 -noreset\" \"$0\" --gtest_brief=1 --gtest_shuffle; else exec \"$0\" --gtest_brief=1 --gtest_shuffle; fi"
                 $<TARGET_FILE:WinPlayerDisplayTests> "${VORNA_XVFB_RUN_DIALOG}")
# Alone: it starts a display server and whole players, and two display servers started at
# once by xvfb-run can take the same display number.
vorna_sanitizer_environment(VORNA_DISPLAY_TEST_ENV)
set_tests_properties(WinPlayerDisplayTests PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE ENVIRONMENT "${VORNA_DISPLAY_TEST_ENV}")
