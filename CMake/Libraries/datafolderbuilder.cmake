# datafolderbuilder: the project's writer of serialized files and the data-folder
# builder on top of it (tests and the sample game make their files with it), and
# the command-line tool DataFolderBuilder <description> <output folder>.
vorna_library(datafolderbuilder SUBSYSTEM 3
  DIRS Tools/DataFolderBuilder
  EXCLUDE Tools/DataFolderBuilder/main.cpp
  DEPS serialize objects core)
add_executable(DataFolderBuilder Tools/DataFolderBuilder/main.cpp)
# The tool knows the real manager classes whose fields a description sets.
target_link_libraries(DataFolderBuilder PRIVATE datafolderbuilder scripting input player)
