# procedural: procedural materials and their textures (subsystem 10, above shaders because a
# ProceduralMaterial is a Material): the SubstanceSystem with its worker thread, ProceduralMaterial
# and ProceduralTexture over the engine's stand-in (substance). Linking and the generation step
# reach it through ProceduralGenerationServices.
vorna_library(procedural SUBSYSTEM 10.6
  FILES Runtime/Graphics/SubstanceSystem.h Runtime/Graphics/SubstanceSystem.cpp
        Runtime/Graphics/ProceduralMaterial.h Runtime/Graphics/ProceduralMaterial.cpp
        Runtime/Graphics/ProceduralMaterialPreset.cpp
        Runtime/Graphics/ProceduralTexture.h Runtime/Graphics/ProceduralTexture.cpp
        Runtime/Graphics/ProceduralGeneration.h Runtime/Graphics/ProceduralGeneration.cpp
        Runtime/Graphics/RegisterProceduralClasses.h Runtime/Graphics/RegisterProceduralClasses.cpp
        Runtime/Utilities/Hash128.h
  DEPS shaders graphics gfx player serialize objects substance core)
