# datafolderbuilder: the project's writer of serialized files and the data-folder
# builder on top of it (tests and the sample game make their files with it).
vorna_library(datafolderbuilder SUBSYSTEM 3
  FILES Tools/DataFolderBuilder/SerializedFileWriter.cpp Tools/DataFolderBuilder/SerializedFileWriter.h
  DEPS serialize objects core)
