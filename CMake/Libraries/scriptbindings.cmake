# scriptbindings: the internal-call tables of the subsystems above the scripting host (the
# rendering, physics, GUI, terrain, navigation, animation and networking bindings), from the descriptions in
# Runtime/ExportGenerated/StandalonePlayer/Subsystems. They call the classes they bind, so
# they sit above them; the player installs them in the master table (InstallSubsystemInternalCalls).
vorna_library(scriptbindings SUBSYSTEM 23.5
  DIRS Runtime/ExportGenerated/StandalonePlayer/Subsystems
  DEPS network audio navmesh terrain imgui particles animation physics camera procedural shaders meshes graphics gfx scripting input platform player serialize objects win32 core monoloader)
vorna_jumbo_generated_sources(scriptbindings ${VORNA_SUBSYSTEM_BINDINGS_CPP})
target_include_directories(scriptbindings PRIVATE ${VORNA_GENERATED_DIR})
