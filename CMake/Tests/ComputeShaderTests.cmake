# Subsystem 9: compute shaders and buffers against a recording device with compute support
# (no device here runs kernels).
vorna_test(ComputeShaderTests DIRS Tests/Shaders/Compute
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS shaders gfxtestsupport)
