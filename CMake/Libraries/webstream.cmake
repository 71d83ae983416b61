# webstream: the web-stream files of subsystem 3 (header, directory, LZMA and stored
# data parts, the download stream with its feed thread).
find_package(LibLZMA REQUIRED)
vorna_library(webstream SUBSYSTEM 3
  DIRS PlatformDependent/CommonWebPlugin
  DEPS core
  PUBLIC_LIBS LibLZMA::LibLZMA)
