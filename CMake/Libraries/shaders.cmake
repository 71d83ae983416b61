# shaders: subsystem 9 (shader keywords, tags, passes, program variants, runtime shaders; later
# materials). It sits above graphics (10) because passes and materials use textures, hence 10.5.
# Property names, sheets, texture environments, channel bindings and program variants are
# compiled into gfx, which applies them.
vorna_library(shaders SUBSYSTEM 10.5
  FILES Runtime/Shaders/ShaderKeywordSet.h
        Runtime/Shaders/ShaderKeywords.h Runtime/Shaders/ShaderKeywords.cpp
        Runtime/Shaders/ShaderTags.h Runtime/Shaders/ShaderTags.cpp
        Runtime/Shaders/ProgramVariants.h Runtime/Shaders/ProgramVariants.cpp
        Runtime/Shaders/GrabTextures.h Runtime/Shaders/GrabTextures.cpp
        Runtime/Shaders/Pass.h Runtime/Shaders/Pass.cpp
        Runtime/Shaders/SubShader.h Runtime/Shaders/SubShader.cpp
        Runtime/Shaders/IntShader.h Runtime/Shaders/IntShader.cpp
        Runtime/Shaders/EngineShaderKeywords.h Runtime/Shaders/EngineShaderKeywords.cpp
  DEPS graphics gfx core)
