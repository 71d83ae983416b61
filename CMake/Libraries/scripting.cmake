# scripting: the scripting host (subsystem 6): the Mono manager, runtime start-up, script
# invocation and managed exceptions, the scripting type and method tables, scripts and
# behaviours, and the engine's binding files (their generated tables and hand-written bodies).
# The keyframe curve behind managed curve fields comes from the curves library; the GUI
# style records (Runtime/IMGUI/GUIStyle) compile in here: the console and the script fields use them. The
# user-authorization manager makes asynchronous operations (serialize), so it sits here too,
# and the development console (Runtime/Misc), whose styles are the GUI style records.
vorna_library(scripting SUBSYSTEM 6
  DIRS Runtime/Mono Runtime/Scripting Runtime/ExportGenerated/StandalonePlayer
  FILES Runtime/IMGUI/GUIStyle.h Runtime/IMGUI/GUIStyle.cpp
        Runtime/Utilities/UserAuthorizationManager.h Runtime/Utilities/UserAuthorizationManager.cpp
        Runtime/Misc/DeveloperConsole.h Runtime/Misc/DeveloperConsole.cpp
  DEPS input platform player curves serialize objects win32 fmod core monoloader)
vorna_jumbo_generated_sources(scripting ${VORNA_ENGINE_BINDINGS_CPP})
target_include_directories(scripting PRIVATE ${VORNA_GENERATED_DIR})
