# input: subsystem 5 (input manager, key names, time manager). The time manager
# installs its player-loop services, so the library sits on the player library.
vorna_library(input SUBSYSTEM 5
  DIRS Runtime/Input
  DEPS player serialize objects core)
