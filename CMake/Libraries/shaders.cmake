# shaders: subsystem 9 (shader keywords; later passes, shaders and materials). It sits
# above graphics (10) because passes and materials use textures, hence 10.5. Property
# names, sheets and texture environments are compiled into gfx, which applies them.
vorna_library(shaders SUBSYSTEM 10.5
  FILES Runtime/Shaders/ShaderKeywordSet.h
        Runtime/Shaders/ShaderKeywords.h Runtime/Shaders/ShaderKeywords.cpp
        Runtime/Shaders/EngineShaderKeywords.h Runtime/Shaders/EngineShaderKeywords.cpp
  DEPS graphics gfx core)
