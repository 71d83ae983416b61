# gfx: subsystem 7 (graphics device interface, selection, built-in parameters,
# GPU programs, the null device). The shader-, texture- and buffer-side types the
# interface needs are compiled here in their least form until their libraries exist.
# Texture formats and CPU images live here in full: the device layer sizes, decodes,
# blits and pads images itself (through the conversion kit, prophecy).
# It sits on the player library to hand the player loop its frame operations.
vorna_library(gfx SUBSYSTEM 7
  DIRS Runtime/GfxDevice Runtime/GfxDevice/null
  FILES Runtime/Shaders/FastPropertyName.h Runtime/Shaders/FastPropertyName.cpp
        Runtime/Shaders/PropertyValueSheet.h Runtime/Shaders/PropertyValueSheet.cpp
        Runtime/Shaders/TexEnv.h Runtime/Shaders/TexEnv.cpp
        Runtime/Shaders/FloatProperty.h Runtime/Shaders/VectorProperty.h
        Runtime/Shaders/ShaderChannelBindings.h Runtime/Shaders/ProgramVariant.h
        Runtime/Shaders/DynamicVBO.h Runtime/Shaders/VBO.h Runtime/Shaders/VBO.cpp
        Runtime/Graphics/TextureFormat.h Runtime/Graphics/TextureFormat.cpp
        Runtime/Graphics/TextureDecompression.cpp
        Runtime/Graphics/Image.h Runtime/Graphics/Image.cpp
        Runtime/Graphics/ImagePixels.h Runtime/Graphics/ImagePixels.cpp
        Runtime/Graphics/ImageOperations.h Runtime/Graphics/ImageOperations.cpp
  DEPS player prophecy core)
