# scripting: the scripting host (subsystem 6): the Mono manager, runtime start-up, script
# invocation and managed exceptions, the scripting type and method tables.
vorna_library(scripting SUBSYSTEM 6
  DIRS Runtime/Mono Runtime/Scripting
  DEPS player serialize objects core monoloader)
