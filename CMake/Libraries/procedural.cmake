# procedural: procedural materials and their textures (subsystem 10, above shaders because a
# ProceduralMaterial is a Material): the SubstanceSystem with its worker thread, ProceduralMaterial
# and ProceduralTexture over the engine's stand-in (substance), SubstanceArchive and linking, the
# generation step and the output cache in the download cache. Linking and the generation step
# reach the system through ProceduralGenerationServices.
vorna_library(procedural SUBSYSTEM 10.6
  FILES Runtime/Graphics/SubstanceSystem.h Runtime/Graphics/SubstanceSystem.cpp
        Runtime/Graphics/ProceduralMaterial.h Runtime/Graphics/ProceduralMaterial.cpp
        Runtime/Graphics/ProceduralMaterialPreset.cpp
        Runtime/Graphics/ProceduralTexture.h Runtime/Graphics/ProceduralTexture.cpp
        Runtime/Graphics/ProceduralGeneration.h Runtime/Graphics/ProceduralGeneration.cpp
        Runtime/Graphics/ProceduralLinker.h Runtime/Graphics/ProceduralLinker.cpp
        Runtime/Graphics/ProceduralOutputCache.h Runtime/Graphics/ProceduralOutputCache.cpp
        Runtime/Graphics/SubstanceArchive.h Runtime/Graphics/SubstanceArchive.cpp
        Runtime/Graphics/RegisterProceduralClasses.h Runtime/Graphics/RegisterProceduralClasses.cpp
        Runtime/Utilities/Hash128.h
  DEPS shaders graphics gfx player serialize objects substance core)
