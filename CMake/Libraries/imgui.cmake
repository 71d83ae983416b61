# imgui: subsystem 20 (GUI and text). So far the immediate-mode GUI core: UTF-16 text, the GUI
# frame state with its control ids and keyboard focus, the clip stack, and the event dispatcher
# that runs OnGUI behaviours, the authorization dialog and the development console, the GUI
# windows, and the styles' drawing and measuring with the native button, toggle and label. The
# GUI style records of Runtime/IMGUI stay in scripting (the console and the script fields use
# them); their drawing members are defined here (GUIStyleDrawing.cpp).
# Fonts and text (Runtime/Filters/Misc, beside the physics library's cloth renderer): the font
# asset, its glyph atlas and FreeType rasterisation, the system font index (fontconfig's font
# folders), rich-text parsing and the cached text-mesh generator. The legacy GUI layer
# (Runtime/Camera/RenderLayers): GUI elements, the camera's GUI layer, GUI textures and texts.
find_package(Fontconfig REQUIRED)
vorna_library(imgui SUBSYSTEM 20
  DIRS Runtime/IMGUI Runtime/Filters/Misc Runtime/Camera/RenderLayers
  EXCLUDE Runtime/IMGUI/GUIStyle.h Runtime/IMGUI/GUIStyle.cpp
          Runtime/Filters/Misc/ClothRenderer.h Runtime/Filters/Misc/ClothRenderer.cpp
  DEPS camera meshes shaders graphics gfx scripting input player serialize objects win32 core monoloader
  PUBLIC_LIBS Fontconfig::Fontconfig)
