# Subsystem 9: property names, keywords, property sheets, texture environments, property
# blocks, shader assets, the shader name registry and materials, with the real texture and
# shader classes against the recording device.
vorna_test(ShaderTests DIRS Tests/Shaders
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp ${VORNA_DIFFUSE_SHADER_SOURCES}
                 Tools/DataFolderBuilder/DepthShaderFiller.cpp
           LIBS shaders graphics datafolderbuilder gfxtestsupport)
target_compile_definitions(ShaderTests PRIVATE VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc")
