# winplayer: the player shell (start-up, main window, message loop, pause and quit, batch-mode
# window, screen manager) with the platform layer's plug-in search, single instance and display
# modes (the display modes place the player window, so they read the shell's window flags).
# It starts every subsystem, so it sits above all of them in the layer order (its documents'
# subsystem is 4; the number here is the layer check's place for the top of the program).
vorna_library(winplayer SUBSYSTEM 24
  DIRS PlatformDependent/WinPlayer
  EXCLUDE PlatformDependent/WinPlayer/Main.cpp PlatformDependent/WinPlayer/PlayerPrefs.h
          PlatformDependent/WinPlayer/PlayerPrefs.cpp
  FILES PlatformDependent/Win/SingleInstance.h PlatformDependent/Win/SingleInstance.cpp
        PlatformDependent/Win/DisplayModesWin.h PlatformDependent/Win/DisplayModesWin.cpp
        PlatformDependent/Win/NativePluginPath.h PlatformDependent/Win/NativePluginPath.cpp
  DEPS network profiler imgui navmesh terrain scriptbindings particles audio animation camera physics scripting monoloader input player platform win32 meshes procedural shaders graphics gfxd3d gfx serialize webstream objects substance core)

# The player executable, with the engine's global operator new.
add_executable(VornaPlayer ${CMAKE_SOURCE_DIR}/PlatformDependent/WinPlayer/Main.cpp $<TARGET_OBJECTS:newdelete>)
target_link_libraries(VornaPlayer PRIVATE winplayer Threads::Threads)

# The bundled sample game's data folder beside the built player ("VornaPlayer_Data"): the
# sample's folders copied as they are, and its serialized files written by the data-folder
# tool from Samples/SampleGame.desc.
add_custom_command(TARGET VornaPlayer POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Samples/SampleGame
          $<TARGET_FILE_DIR:VornaPlayer>/VornaPlayer_Data
  COMMENT "Assembling VornaPlayer_Data from Samples/SampleGame")
# The managed runtime ("Mono") and the engine assembly ("Managed") of the sample's data folder.
# The sample game's script assembly, compiled against the engine assembly.
set(VORNA_SAMPLE_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/SampleGameScripts/SampleGame.dll)
file(GLOB VORNA_SAMPLE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Samples/SampleGameScripts/*.cs)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/SampleGameScripts)
vorna_managed_assembly(VornaSampleGameScripts OUTPUT ${VORNA_SAMPLE_SCRIPTS_DLL} SOURCES ${VORNA_SAMPLE_SCRIPTS}
                       REFERENCES ${VORNA_ENGINE_DLL} DEPENDS VornaEngineAssembly)
vorna_assemble_mono_data_folder(VornaPlayerManagedRuntime ${CMAKE_BINARY_DIR}/VornaPlayer_Data
                                ASSEMBLIES ${VORNA_SAMPLE_SCRIPTS_DLL} DEPENDS VornaSampleGameScripts)
add_dependencies(VornaPlayer VornaPlayerManagedRuntime)
set(VORNA_SAMPLE_DATA ${CMAKE_BINARY_DIR}/VornaPlayer_Data)
# The tool runs the data folder's managed runtime with the sample's script assembly, so the
# folder's runtime is assembled first.
add_custom_command(OUTPUT ${VORNA_SAMPLE_DATA}/mainData
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNA_SAMPLE_DATA}
  COMMAND DataFolderBuilder ${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc ${VORNA_SAMPLE_DATA} SampleGame.dll
  DEPENDS DataFolderBuilder ${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc ${CMAKE_BINARY_DIR}/CMakeFiles/VornaPlayerManagedRuntime.stamp
  COMMENT "Writing the sample game's serialized files")
add_custom_target(VornaPlayerSampleData ALL DEPENDS ${VORNA_SAMPLE_DATA}/mainData)
add_dependencies(VornaPlayerSampleData VornaPlayerManagedRuntime)
add_dependencies(VornaPlayer VornaPlayerSampleData)
