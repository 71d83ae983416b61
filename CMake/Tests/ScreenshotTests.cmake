# The frame loop's screenshots: against a pattern-reading device with cameras kept by the
# test, on the desktop OpenGL device (Mesa's surfaceless EGL platform), and on the Direct3D 9
# device over the recording layer against the OpenGL device's file; one frame of clears, a grab
# and read-backs on the Direct3D 11, Direct3D 9 and OpenGL devices. It draws on Mesa, so it takes
# the OpenGL suites' leak suppressions.
vorna_test(ScreenshotTests FILES Tests/Misc/CaptureScreenshotTests.cpp Tests/Misc/CaptureScreenshotGLTests.cpp
           Tests/Misc/CaptureScreenshotD3D9Tests.cpp Tests/Misc/CaptureScreenshotD3D11Tests.cpp
           Tests/Misc/ScreenshotPNG.cpp Tests/Utilities/LogCapture.cpp Tests/Graphics/TextureTestEnvironment.cpp
           Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/GfxDevice/opengl/GLTestDevice.cpp
           Tests/GfxDevice/d3d/D3D9TestEnvironment.cpp Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp
           Tests/GfxDevice/d3d11/D3D11TestEnvironment.cpp
           Tests/GfxDevice/opengl/FakeDXGI.cpp
           LIBS graphics gfxd3d d3d9 gfxtestsupport
           ENV LP_NUM_THREADS=1 "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/GfxDevice/opengl/lsan.supp")
# The Direct3D 9 environment's plug-in row is the program's own exported callback.
target_link_options(ScreenshotTests PRIVATE -rdynamic)
