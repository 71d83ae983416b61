# core: subsystem 1 (memory, threads, logging, utilities, math, geometry).
vorna_library(core SUBSYSTEM 1
  DIRS Runtime/Allocator Runtime/Threads Runtime/Utilities Runtime/Containers
       Runtime/Math Runtime/Geometry
  EXCLUDE Runtime/Allocator/NewDelete.cpp
  PUBLIC_LIBS Threads::Threads)
