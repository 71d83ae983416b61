# Subsystem 8: the Direct3D 11 context, capabilities, utilities, constant buffers, state objects,
# timer queries and device object over its recording layer, its shader containers and fog patches
# (with a damaged-container fuzz target), bytecode builder (read back by Debian's vkd3d-compiler),
# programs (the built-in error shader parsed through the shader library on the device) and input
# layouts; the Direct3D 9 device over the recording layer (context, combinations, loss,
# capabilities, texts, device object, render state, textures, buffers, declarations, the scripted
# frame in every client mode and beside the OpenGL device on Mesa, texture levels against Mesa's), with a "dxgi.dll" of the
# OpenGL tests for video memory.
vorna_test(Direct3D9Tests DIRS Tests/GfxDevice/d3d Tests/GfxDevice/d3d11
           FILES Tests/Utilities/LogCapture.cpp Tests/GfxDevice/opengl/FakeDXGI.cpp
                 Tests/GfxDevice/d3d/Fuzz/ShaderTextFuzzTarget.cpp Tests/GfxDevice/d3d11/Fuzz/ShaderContainerFuzzTarget.cpp
                 Tests/GfxDevice/opengl/GLDeviceInMode.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
                 Tests/GfxDevice/opengl/GLTexturePixels.cpp
           LIBS gfxd3d d3d9 gfxtestsupport gfx shaders
           ENV LP_NUM_THREADS=1 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
# The program exports its plug-in device callback, so that it can stand in its own plug-in row.
target_link_options(Direct3D9Tests PRIVATE -rdynamic)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of shader assembly text and fog patching:
#   build-fuzz/ShaderTextFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(ShaderTextFuzzer Tests/GfxDevice/d3d/Fuzz/ShaderTextFuzzTarget.cpp)
  target_compile_options(ShaderTextFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(ShaderTextFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(ShaderTextFuzzer PRIVATE gfxd3d d3d9)
  # build-fuzz/ShaderContainerFuzzer -max_total_time=60: shader containers through the reader and
  # both fog patches.
  add_executable(ShaderContainerFuzzer Tests/GfxDevice/d3d11/Fuzz/ShaderContainerFuzzTarget.cpp)
  target_compile_definitions(ShaderContainerFuzzer PRIVATE VORNA_SHADER_CONTAINER_FUZZER)
  target_compile_options(ShaderContainerFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(ShaderContainerFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(ShaderContainerFuzzer PRIVATE gfxd3d)
endif()
