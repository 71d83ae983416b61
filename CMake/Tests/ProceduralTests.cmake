# Procedural materials and textures against the recording device, with the engine's stand-in
# and recorders in the linking and generation seams; the stand-in's own tests.
vorna_test(ProceduralTests DIRS Tests/Graphics/Procedural Tests/Platform/Substance
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS procedural shaders graphics gfxtestsupport)
