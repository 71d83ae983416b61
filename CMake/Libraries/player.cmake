# player: subsystem 4 (player shell and frame loop). Runtime/Misc is shared with
# subsystem 3's asset-bundle and resource files, so the files are listed. PlayerPrefs sits
# here (over the registry of the platform stand-in) so that the settings and the script
# bindings above can reach it.
vorna_library(player SUBSYSTEM 4
  FILES Runtime/Misc/Player.h Runtime/Misc/Player.cpp
        Runtime/Misc/PlayerLoopServices.h Runtime/Misc/PlayerLoopServices.cpp
        Runtime/Misc/ObjectPlayerLoopServices.h Runtime/Misc/ObjectPlayerLoopServices.cpp
        Runtime/Misc/PlayerSettings.h Runtime/Misc/PlayerSettings.cpp
        Runtime/Misc/BuildSettings.h Runtime/Misc/BuildSettings.cpp
        Runtime/Misc/GlobalManagerLoader.h
        Runtime/Misc/EngineInitializationServices.h Runtime/Misc/EngineInitializationServices.cpp
        Runtime/Misc/SaveAndLoadHelper.h Runtime/Misc/SaveAndLoadHelper.cpp
        Runtime/Misc/LevelLoading.h Runtime/Misc/LevelLoading.cpp Runtime/Misc/LevelIntegration.cpp
        Runtime/Misc/LevelLoadingServices.h Runtime/Misc/LevelLoadingServices.cpp
        Runtime/Misc/NativePlugins.h Runtime/Misc/NativePlugins.cpp
        Runtime/Misc/PreloadManager.h Runtime/Misc/PreloadManager.cpp
        Runtime/Misc/PreloadManagerOperation.h Runtime/Misc/PreloadManagerOperation.cpp
        Runtime/Misc/GarbageCollectSharedAssetsOperation.h Runtime/Misc/GarbageCollectSharedAssetsOperation.cpp
        Runtime/Misc/PreloadData.h Runtime/Misc/PreloadData.cpp
        Runtime/Misc/ReproductionLogStream.h Runtime/Misc/ReproductionLogStream.cpp
        Runtime/Misc/ReproductionLog.h Runtime/Misc/ReproductionLog.cpp
        Runtime/Misc/ScreenManager.h Runtime/Misc/ScreenManager.cpp
        Runtime/Misc/QualitySettings.h Runtime/Misc/QualitySettings.cpp
        PlatformDependent/WinPlayer/PlayerPrefs.h PlatformDependent/WinPlayer/PlayerPrefs.cpp
  DEPS serialize objects win32 core
  PUBLIC_LIBS ${CMAKE_DL_LIBS})
# The source revision in the engine's version text (twelve hexadecimal digits, read at configure time).
execute_process(COMMAND git rev-parse --short=12 HEAD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE VORNA_SOURCE_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VORNA_SOURCE_REVISION MATCHES "^[0-9a-f]+$")
  set(VORNA_SOURCE_REVISION "000000000000")
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/Runtime/Misc/SaveAndLoadHelper.cpp PROPERTIES
                            COMPILE_DEFINITIONS VORNA_SOURCE_REVISION="${VORNA_SOURCE_REVISION}")
