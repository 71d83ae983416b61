# Subsystem 9: property names, keywords, property sheets and texture environments, with
# the real texture classes against the recording device.
vorna_test(ShaderTests DIRS Tests/Shaders
           FILES Tests/Graphics/TextureTestEnvironment.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS shaders graphics datafolderbuilder gfxtestsupport)
