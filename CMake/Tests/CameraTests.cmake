# Subsystem 12: the render manager and cameras, the LOD group, its manager and the LOD utility on scenes made in code; base and
# intermediate renderers against the recording device.
vorna_test(CameraTests DIRS Tests/Camera
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS camera occlusiontestsupport gfxtestsupport)
