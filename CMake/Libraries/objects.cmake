# objects: subsystem 2 (object base, class registry, persistent pointers,
# messages, managers, module and internal-call registries, game objects,
# components, behaviours, the transform hierarchy and delayed calls).
vorna_library(objects SUBSYSTEM 2
  DIRS Runtime/BaseClasses Runtime/GameCode
  FILES Runtime/Graphics/Transform.h Runtime/Graphics/Transform.cpp
  EXCLUDE Runtime/GameCode/CloneObject.h Runtime/GameCode/CloneObject.cpp
          Runtime/GameCode/MemoryStreamWriter.h Runtime/GameCode/MemoryStreamWriter.cpp
  DEPS core)
