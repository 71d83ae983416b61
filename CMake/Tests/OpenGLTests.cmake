# The desktop OpenGL device: probe and workarounds against injected driver answers, contexts,
# state cache and video memory on Mesa's surfaceless EGL platform (no display needed).
# The ARB fog fuzz target runs inside the tests; with -DVORNA_LIBFUZZER=ON (clang) also as the
# libFuzzer binary: build-fuzz/ArbFogFuzzer -max_total_time=60
vorna_test(OpenGLTests DIRS Tests/GfxDevice/opengl
           FILES Tests/Utilities/LogCapture.cpp Tests/GfxDevice/opengl/Fuzz/ArbFogFuzzTarget.cpp
           LIBS gfx gfxtestsupport
           ENV LP_NUM_THREADS=1 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
if(VORNA_LIBFUZZER)
  add_executable(ArbFogFuzzer Tests/GfxDevice/opengl/Fuzz/ArbFogFuzzTarget.cpp)
  target_compile_options(ArbFogFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(ArbFogFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(ArbFogFuzzer PRIVATE gfx)
endif()
# Window contexts and the player's window on a real X display: run under xvfb-run -a when no display is set (the test
# skips with a message when there is neither a display nor xvfb-run). The server is kept from resetting when its
# last client leaves: a player started in that moment would find no display.
find_package(X11 REQUIRED)
file(GLOB VORNA_GL_WINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/*.cpp)
vorna_jumbo_sources(OpenGLWindowTests VORNA_GL_WINDOW_TEST_UNITS ${VORNA_JUMBO_TEST_BATCH} ${VORNA_GL_WINDOW_TEST_SOURCES}
                    ${CMAKE_SOURCE_DIR}/Tests/WinPlayer/Display/PlayerChild.cpp
                    ${CMAKE_SOURCE_DIR}/Tests/WinPlayer/Display/XDialogDriver.cpp
                    ${CMAKE_SOURCE_DIR}/Tests/Profiler/FrameRecordReader.cpp)
add_executable(OpenGLWindowTests ${VORNA_GL_WINDOW_TEST_UNITS})
vorna_test_optimization(OpenGLWindowTests)
target_link_libraries(OpenGLWindowTests PRIVATE gfx substance X11::X11 X11::Xtst X11::Xfixes PNG::PNG Freetype::Freetype GTest::gtest GTest::gtest_main Threads::Threads)
# The player case runs the built player on the sample's data folder beside it (log in a temporary folder).
# Every other case builds a game of its own (a fixture description) beside a copy of the player.
target_compile_definitions(OpenGLWindowTests PRIVATE VORNA_PLAYER_EXECUTABLE="$<TARGET_FILE:VornaPlayer>"
  VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>"
  VORNA_SAMPLE_DATA_FOLDER="${CMAKE_BINARY_DIR}/VornaPlayer_Data"
  VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc"
  VORNA_TWO_CAMERAS_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/TwoCameras.desc"
  VORNA_MESH_DRAWING_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/MeshDrawing.desc"
  VORNA_GL_ORTHO_QUAD_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/GLOrthoQuad.desc"
  VORNA_CHECKERBOARD_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Checkerboard.desc"
  VORNA_PROJECTOR_HALO_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/ProjectorHalo.desc"
  VORNA_SCRIPT_QUIT_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/ScriptQuit.desc"
  VORNA_PROCEDURAL_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Procedural.desc"
  VORNA_SKINNED_TRAIL_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/SkinnedTrail.desc"
  VORNA_ANIMATOR_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Animator.desc"
  VORNA_PARTICLES_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Particles.desc"
  VORNA_TERRAIN_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Terrain.desc"
  VORNA_OCCLUDED_WALL_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/OccludedWall.desc"
  VORNA_CLOTH_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/Cloth.desc"
  VORNA_GUI_TEXTURE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/GUITexture.desc"
  VORNA_GUI_STYLE_TEXT_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/GUIStyleText.desc"
  VORNA_GUI_BUTTON_WINDOW_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/GUIButtonWindow.desc"
  VORNA_REPRODUCED_MOVER_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/Fixtures/ReproducedMover.desc")
add_dependencies(OpenGLWindowTests VornaPlayer DataFolderBuilder)
find_program(VORNA_XVFB_RUN xvfb-run)
if(NOT VORNA_XVFB_RUN)
  set(VORNA_XVFB_RUN "")
endif()
add_test(NAME OpenGLWindowTests
         COMMAND sh -c "if [ -z \"$DISPLAY\" ] && [ -n \"$1\" ]; then exec \"$1\" -a -s \"-screen 0 1280x1024x24 -noreset\" \"$0\" --gtest_brief=1 --gtest_shuffle; else exec \"$0\" --gtest_brief=1 --gtest_shuffle; fi"
                 $<TARGET_FILE:OpenGLWindowTests> "${VORNA_XVFB_RUN}")
# The longest suite, mostly players waiting for their frames: it starts first (COST) and runs
# beside the others, so that a machine of few cores is not left with it alone at the end. Its
# players draw on one rasteriser thread each, and their bounds are many times their run time.
vorna_sanitizer_environment(VORNA_GL_WINDOW_TEST_ENV LP_NUM_THREADS=1
                            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/OpenGLWindow/lsan.supp")
set_tests_properties(OpenGLWindowTests PROPERTIES TIMEOUT 1200 COST 10000 ENVIRONMENT "${VORNA_GL_WINDOW_TEST_ENV}")
