# datafolderbuilder: the project's writer of serialized files, the data-folder
# builder on top of it (tests and the sample game make their files with it), the
# web-stream and asset-bundle file writers (liblzma's encoder for "VornaWeb"), and
# the command-line tool DataFolderBuilder <description> <output folder>.
find_package(LibLZMA REQUIRED)
# The built-in diffuse shader's text and its passes, compiled by the tool and by the tests and
# benchmarks that build the same shader.
set(VORNA_DIFFUSE_SHADER_SOURCES Tools/DataFolderBuilder/DiffuseShaderFiller.cpp Tools/DataFolderBuilder/DiffuseShadowPasses.cpp
    Tools/DataFolderBuilder/DiffuseVertexLitPasses.cpp Tools/DataFolderBuilder/DiffusePrePassPasses.cpp
    Tools/DataFolderBuilder/GLSLESProgramText.cpp)
vorna_library(datafolderbuilder SUBSYSTEM 3
  DIRS Tools/DataFolderBuilder
  EXCLUDE Tools/DataFolderBuilder/main.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
          Tools/DataFolderBuilder/CursorTextureFiller.cpp ${VORNA_DIFFUSE_SHADER_SOURCES}
          Tools/DataFolderBuilder/SpotCookieFiller.cpp Tools/DataFolderBuilder/DepthShaderFiller.cpp
          Tools/DataFolderBuilder/ProceduralQuadFiller.cpp
          Tools/DataFolderBuilder/SkinnedStripFiller.cpp Tools/DataFolderBuilder/OcclusionWallFiller.cpp
          Tools/DataFolderBuilder/ShowcaseFillers.cpp
          Tools/DataFolderBuilder/SkyboxShaderFiller.cpp
          Tools/DataFolderBuilder/InternalShaderFiller.cpp Tools/DataFolderBuilder/AnimationClipFiller.cpp
          Tools/DataFolderBuilder/AnimatorControllerFiller.cpp Tools/DataFolderBuilder/AvatarFiller.cpp
          Tools/DataFolderBuilder/TerrainFiller.cpp Tools/DataFolderBuilder/SplatShaderFiller.cpp
          Tools/DataFolderBuilder/DetailShaderFiller.cpp Tools/DataFolderBuilder/TreeShaderFiller.cpp
          Tools/DataFolderBuilder/FontFiller.cpp Tools/DataFolderBuilder/AudioClipFiller.cpp
          Tools/DataFolderBuilder/NavMeshFiller.cpp Tools/DataFolderBuilder/NavMeshFiller.h
          Tools/DataFolderBuilder/GameSkinTextureFiller.cpp Tools/DataFolderBuilder/MovieClipFiller.cpp
  DEPS serialize objects core
  PUBLIC_LIBS LibLZMA::LibLZMA)
# The cube, skinned-strip, animation-clip, cursor, game-skin, diffuse-shader, depth-shader, sky-shader, splat-shader, cookie and procedural fillers need the mesh,
# texture and shader classes, which sit above the writer: the tool compiles them.
set(VORNA_DATA_FOLDER_TOOL_SOURCES
  Tools/DataFolderBuilder/main.cpp
  Tools/DataFolderBuilder/CubeMeshFiller.cpp
  Tools/DataFolderBuilder/CursorTextureFiller.cpp
  ${VORNA_DIFFUSE_SHADER_SOURCES}
  Tools/DataFolderBuilder/SpotCookieFiller.cpp
  Tools/DataFolderBuilder/DepthShaderFiller.cpp
  Tools/DataFolderBuilder/ProceduralQuadFiller.cpp
  Tools/DataFolderBuilder/SkinnedStripFiller.cpp
  Tools/DataFolderBuilder/OcclusionWallFiller.cpp
  Tools/DataFolderBuilder/ShowcaseFillers.cpp
  Tools/DataFolderBuilder/SkyboxShaderFiller.cpp
  Tools/DataFolderBuilder/InternalShaderFiller.cpp
  Tools/DataFolderBuilder/AnimationClipFiller.cpp
  Tools/DataFolderBuilder/AnimatorControllerFiller.cpp
  Tools/DataFolderBuilder/AvatarFiller.cpp
  Tools/DataFolderBuilder/TerrainFiller.cpp
  Tools/DataFolderBuilder/SplatShaderFiller.cpp
  Tools/DataFolderBuilder/DetailShaderFiller.cpp
  Tools/DataFolderBuilder/TreeShaderFiller.cpp
  Tools/DataFolderBuilder/FontFiller.cpp
  Tools/DataFolderBuilder/NavMeshFiller.cpp
  Tools/DataFolderBuilder/AudioClipFiller.cpp
  Tools/DataFolderBuilder/GameSkinTextureFiller.cpp
  Tools/DataFolderBuilder/MovieClipFiller.cpp)
list(TRANSFORM VORNA_DATA_FOLDER_TOOL_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
vorna_jumbo_sources(DataFolderBuilder VORNA_DATA_FOLDER_TOOL_UNITS ${VORNA_JUMBO_BATCH} ${VORNA_DATA_FOLDER_TOOL_SOURCES})
add_executable(DataFolderBuilder ${VORNA_DATA_FOLDER_TOOL_UNITS})
# The tool knows the real manager classes whose fields a description sets, meshes, textures,
# shaders, materials, procedural materials, cameras, render settings, mesh renderers, scene
# settings, the physics classes, animation clips and controllers (through the Kinemo builders), the audio manager and clips, particle
# systems, navigation meshes and settings, the network manager and views, and the built-in dynamic font; the occlusion filler writes with the project's own occlusion data writer.
# The movie filler encodes its clip with libtheora's encoder.
pkg_check_modules(DATAFOLDER_THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
target_link_libraries(DataFolderBuilder PRIVATE PkgConfig::DATAFOLDER_THEORAENC)
target_link_libraries(DataFolderBuilder PRIVATE datafolderbuilder occlusiontestsupport scriptbindings imgui particles audio navtilewriter navmesh network terrain animation kinemobuilders camera scripting input player meshes procedural shaders graphics gfx physics)
