# player: subsystem 4 (player shell and frame loop). Runtime/Misc is shared with
# subsystem 3's asset-bundle and resource files, so the files are listed.
vorna_library(player SUBSYSTEM 4
  FILES Runtime/Misc/Player.h Runtime/Misc/Player.cpp
        Runtime/Misc/PlayerLoopServices.h Runtime/Misc/PlayerLoopServices.cpp
        Runtime/Misc/PlayerSettings.h Runtime/Misc/PlayerSettings.cpp
        Runtime/Misc/BuildSettings.h Runtime/Misc/BuildSettings.cpp
        Runtime/Misc/SettingsFieldTransfer.h
  DEPS serialize objects core)
