# objects: subsystem 2 (object base, class registry, persistent pointers,
# messages, managers, module and internal-call registries).
vorna_library(objects SUBSYSTEM 2
  DIRS Runtime/BaseClasses
  DEPS core)
