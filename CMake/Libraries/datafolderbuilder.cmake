# datafolderbuilder: the project's writer of serialized files, the data-folder
# builder on top of it (tests and the sample game make their files with it), the
# web-stream and asset-bundle file writers (liblzma's encoder for "VornaWeb"), and
# the command-line tool DataFolderBuilder <description> <output folder>.
find_package(LibLZMA REQUIRED)
vorna_library(datafolderbuilder SUBSYSTEM 3
  DIRS Tools/DataFolderBuilder
  EXCLUDE Tools/DataFolderBuilder/main.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
          Tools/DataFolderBuilder/CursorTextureFiller.cpp Tools/DataFolderBuilder/DiffuseShaderFiller.cpp
          Tools/DataFolderBuilder/SpotCookieFiller.cpp Tools/DataFolderBuilder/DepthShaderFiller.cpp
          Tools/DataFolderBuilder/DiffuseShadowPasses.cpp
  DEPS serialize objects core
  PUBLIC_LIBS LibLZMA::LibLZMA)
# The cube, cursor, diffuse-shader, depth-shader and cookie fillers need the mesh, texture and shader classes,
# which sit above the writer: the tool compiles them.
add_executable(DataFolderBuilder Tools/DataFolderBuilder/main.cpp Tools/DataFolderBuilder/CubeMeshFiller.cpp
               Tools/DataFolderBuilder/CursorTextureFiller.cpp Tools/DataFolderBuilder/DiffuseShaderFiller.cpp
               Tools/DataFolderBuilder/SpotCookieFiller.cpp Tools/DataFolderBuilder/DepthShaderFiller.cpp
               Tools/DataFolderBuilder/DiffuseShadowPasses.cpp)
# The tool knows the real manager classes whose fields a description sets, meshes, textures,
# shaders, materials, cameras, render settings, mesh renderers and the physics classes.
target_link_libraries(DataFolderBuilder PRIVATE datafolderbuilder camera scripting input player meshes shaders graphics gfx physics)
