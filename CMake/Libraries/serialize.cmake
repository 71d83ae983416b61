# serialize: subsystem 3 (transfer functions, block caches and streams, type
# trees, safe reading, remapping, transfer utilities).
vorna_library(serialize SUBSYSTEM 3
  DIRS Runtime/Serialize Runtime/Serialize/TransferFunctions
  FILES Runtime/Misc/AsyncOperation.h Runtime/Misc/AsyncOperation.cpp
  DEPS webstream objects core)
