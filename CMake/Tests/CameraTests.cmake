# Subsystem 12: the render manager and cameras, the LOD group, its manager and the LOD utility on scenes made in code; base and
# intermediate renderers against the recording device; the pixel matrix on the Direct3D 9 device
# over its recording layer, and the sample's level drawn there on the vertex-lit path by both
# fixed-function paths against its reference, and on the Direct3D 11 device's generated pairs at
# 11_0 and 9_1.
vorna_test(CameraTests DIRS Tests/Camera
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tests/Misc/ObjectTransferTestSupport.cpp
                 Tests/GfxDevice/d3d/D3D9TestEnvironment.cpp Tests/GfxDevice/d3d/D3D9TypicalAdapter.cpp
                 Tests/GfxDevice/d3d11/D3D11TestEnvironment.cpp Tests/GfxDevice/d3d11/ShaderContainerTestSupport.cpp
                 Tests/GfxDevice/opengl/FakeDXGI.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
                 ${VORNA_DIFFUSE_SHADER_SOURCES}
           LIBS camera gfxd3d d3d9 occlusiontestsupport gfxtestsupport)
# The Direct3D 9 environment's plug-in row is the program's own exported callback.
target_link_options(CameraTests PRIVATE -rdynamic)
