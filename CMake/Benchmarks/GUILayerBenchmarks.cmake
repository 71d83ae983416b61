# One GUI layer render of 1,000 GUITextures on the desktop OpenGL device (Mesa, surfaceless EGL)
# against the same quads through the device's immediate mode; 10,000 enable and disable changes
# through the deferred element registry against a std::set on the heap.
vorna_benchmark(GUILayerBenchmarks FILES Benchmarks/Camera/RenderLayers/GUILayerBenchmarks.cpp
                Benchmarks/GfxDevice/GLBenchmarkDevice.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                Tests/BaseClasses/SceneTestSupport.cpp
                LIBS imgui gfxtestsupport GTest::gtest)
