# Subsystem 20's fonts and text: the font asset and its stored form, rich-text tags, the cached
# text-mesh generator on a fixed-metric font, the system font index over temporary folders (a
# collection and a bitmap-only face built with fontTools), FreeType rasterisation and the glyph
# atlas against the recording device, the sample data folder's built-in font, with DejaVu and Liberation files copied from the system.
vorna_test(FontTests DIRS Tests/Filters/Misc EXCLUDE Tests/Filters/Misc/ClothRendererTests.cpp
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS imgui gfxtestsupport)
# The built-in font is read from the sample data folder's built-in resources.
target_compile_definitions(FontTests PRIVATE
  VORNA_SAMPLE_BUILTIN_RESOURCES="${CMAKE_BINARY_DIR}/VornaPlayer_Data/Resources/vorna default resources")
add_dependencies(FontTests VornaPlayerSampleData)
