# A 1000-character paragraph laid out cold and cached against FreeType's FT_Load_Char with an
# advance sum over the same text; 2000 cells packed into the glyph atlas against stb_rect_pack
# (libstb-dev, header only here).
vorna_benchmark(FontBenchmarks FILES Benchmarks/Filters/Misc/FontBenchmarks.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                LIBS imgui GTest::gtest)
