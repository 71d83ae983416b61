# monoloader: the managed-runtime loader of the platform layer (subsystem 5): the Mono
# function table and LoadMono/UnloadMono. The runtime start-up it hands over to is
# installed by the scripting host (SetInitializeMonoDomainCallback).
vorna_library(monoloader SUBSYSTEM 5
  FILES PlatformDependent/Win/MonoFunctions.h PlatformDependent/Win/MonoLoader.h
        PlatformDependent/Win/MonoLoader.cpp
  DEPS core PUBLIC_LIBS ${CMAKE_DL_LIBS})
