# Subsystem 16's keyframe curves and curve utilities (the curves library), with the probe of
# damaged stored curves through a stand-in asset.
vorna_test(AnimationTests DIRS Tests/Animation
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS curves serialize)
