# Subsystem 4: the player loop (frame order through recorded services).
# The asset-bundle files of Tests/Misc run in AssetBundleTests.
file(GLOB VORNA_PLAYER_TESTS_BUNDLE_FILES RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/Tests/Misc/AssetBundle*.cpp)
vorna_test(PlayerTests DIRS Tests/Misc FILES Tests/Utilities/LogCapture.cpp
           EXCLUDE Tests/Misc/UTF8Tests.cpp Tests/Misc/GameObjectUtilityTests.cpp Tests/Misc/AsyncOperationTests.cpp
                   Tests/Misc/GarbageCollectSharedAssetsTests.cpp
                   Tests/Misc/CaptureScreenshotTests.cpp Tests/Misc/CaptureScreenshotGLTests.cpp Tests/Misc/CaptureScreenshotD3D9Tests.cpp
                   Tests/Misc/CaptureScreenshotD3D11Tests.cpp Tests/Misc/ScreenshotPNG.cpp Tests/Misc/DeveloperConsoleTests.cpp
                   Tests/Misc/PreloadManagerTests.cpp Tests/Misc/LevelLoadingTests.cpp
                   Tests/Misc/ReproductionLogTests.cpp Tests/Misc/ReproductionLogTestSupport.cpp
                   Tests/Misc/ReproductionLogFuzzTests.cpp
                   ${VORNA_PLAYER_TESTS_BUNDLE_FILES}
           LIBS player)
# Native plug-in fixtures loaded by the plug-in table's tests.
add_library(VornaTestDevicePlugin MODULE ${CMAKE_SOURCE_DIR}/Tests/Misc/Fixtures/DevicePlugin.c)
add_library(VornaTestRenderEventPlugin MODULE ${CMAKE_SOURCE_DIR}/Tests/Misc/Fixtures/RenderEventPlugin.c)
add_dependencies(PlayerTests VornaTestDevicePlugin VornaTestRenderEventPlugin)
target_compile_definitions(PlayerTests PRIVATE VORNA_TEST_DEVICE_PLUGIN="$<TARGET_FILE:VornaTestDevicePlugin>"
                           VORNA_TEST_RENDER_EVENT_PLUGIN="$<TARGET_FILE:VornaTestRenderEventPlugin>")
