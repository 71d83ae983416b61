# Sources (relative to the source root) that compile as units of their own in the jumbo build,
# each group with the reason it cannot share a batch.
set(VORNA_JUMBO_ALONE
  # Each includes CallCounterTable.inl to instantiate the counting table for its own function
  # table, under the same file-local names.
  Tests/GfxDevice/Support/GLCallCounter.cpp
  Tests/GfxDevice/Support/GLES11CallCounter.cpp
  Tests/GfxDevice/Support/GLES20CallCounter.cpp
  # OcclusionOutOfLineTests links its own build of this file in place of the library's object.
  Runtime/Camera/Occlusion/RasterProjection.cpp
  # The Direct3D 9 and 11 screenshot, profiler, pixel-matrix and sample-cube tests and their environments include
  # the DXGI stand-in, whose GUID is not the engine's own (their suites' other sources use the engine's).
  Tests/Misc/CaptureScreenshotD3D9Tests.cpp
  Tests/Misc/CaptureScreenshotD3D11Tests.cpp
  Tests/GfxDevice/d3d11/D3D11TestEnvironment.cpp
  Tests/Profiler/ProfilerGPUD3D9Tests.cpp
  Tests/Camera/LoadPixelMatrixD3D9Tests.cpp
  Tests/Camera/SampleCubeD3D9Tests.cpp
  Tests/Camera/SampleCubeD3D11Tests.cpp
  Tests/GfxDevice/d3d/D3D9TestEnvironment.cpp
  Tests/GfxDevice/opengl/FakeDXGI.cpp
  Tests/WinPlayer/ScreenManagerD3D11Tests.cpp
  Tests/Mono/ComputeBindingsD3D11Tests.cpp
  Tests/GfxDevice/d3d11/ShaderContainerTestSupport.cpp
  # Test sources other engineers are editing; their file-local names still match a neighbour's.
  Tests/WinPlayer/PlayerInputServicesTests.cpp
  Tests/WinPlayer/SampleGameRunTests.cpp
)
