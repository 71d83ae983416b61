# imgui: subsystem 20 (GUI and text). So far the immediate-mode GUI core: UTF-16 text, the GUI
# frame state with its control ids and keyboard focus, the clip stack, and the event dispatcher
# that runs OnGUI behaviours, the authorization dialog and the development console. The GUI
# style records of Runtime/IMGUI stay in scripting (the console and the script fields use them).
vorna_library(imgui SUBSYSTEM 20
  DIRS Runtime/IMGUI
  EXCLUDE Runtime/IMGUI/GUIStyle.h Runtime/IMGUI/GUIStyle.cpp
  DEPS camera shaders graphics gfx scripting input player serialize objects win32 core monoloader)
