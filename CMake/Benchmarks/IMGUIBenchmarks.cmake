# GetControlID over 10,000 controls against Dear ImGui's id hashing of the same labels
# (libimgui-dev); 1,000 queued events dispatched to 100 OnGUI targets against the bare DoGUI
# calls of the same targets; a frame of 20 windows and 500 buttons (text-layout cache warm and
# cold) against a Dear ImGui frame of the same widgets without rendering.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORNA_DEAR_IMGUI REQUIRED IMPORTED_TARGET imgui)
vorna_benchmark(IMGUIBenchmarks FILES Benchmarks/IMGUI/GUIBenchmarks.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                LIBS imgui PkgConfig::VORNA_DEAR_IMGUI GTest::gtest)
