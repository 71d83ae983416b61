# gfx: subsystem 7 (graphics device interface, selection, built-in parameters,
# GPU programs, the null device, the OpenGL ES 1.1 device (through its entry-point table), the desktop OpenGL device with the platform's OpenGL
# context set-up and video-memory query, which only it calls). The shader-, texture- and buffer-side types the
# interface needs are compiled here in their least form until their libraries exist.
# Texture formats and CPU images live here in full: the device layer sizes, decodes,
# blits and pads images itself (through the conversion kit, prophecy).
# It sits on the player library to hand the player loop its frame operations.
vorna_library(gfx SUBSYSTEM 7
  DIRS Runtime/GfxDevice Runtime/GfxDevice/null Runtime/GfxDevice/opengl Runtime/GfxDevice/gles11 Runtime/GfxDevice/gles20 Runtime/GfxDevice/threaded
  FILES Runtime/Shaders/FastPropertyName.h Runtime/Shaders/FastPropertyName.cpp
        Runtime/Shaders/EnginePropertyNames.h Runtime/Shaders/EnginePropertyNames.cpp
        Runtime/Shaders/EnginePropertyNameList.h
        Runtime/Shaders/PropertyValueSheet.h Runtime/Shaders/PropertyValueSheet.cpp
        Runtime/Shaders/TexEnv.h Runtime/Shaders/TexEnv.cpp
        Runtime/Shaders/FloatProperty.h Runtime/Shaders/VectorProperty.h
        Runtime/Shaders/ShaderChannelBindings.h Runtime/Shaders/ShaderChannelBindings.cpp
        Runtime/Shaders/ProgramVariant.h Runtime/Shaders/ProgramVariant.cpp Runtime/Shaders/TexStage.h
        Runtime/Shaders/DynamicVBO.h Runtime/Shaders/VBO.h Runtime/Shaders/VBO.cpp
        Runtime/Shaders/MaterialPropertyBlock.h Runtime/Shaders/MaterialPropertyBlock.cpp
        Runtime/Graphics/TextureFormat.h Runtime/Graphics/TextureFormat.cpp
        Runtime/Graphics/TextureDecompression.cpp
        Runtime/Graphics/Image.h Runtime/Graphics/Image.cpp
        Runtime/Graphics/ImagePixels.h Runtime/Graphics/ImagePixels.cpp
        Runtime/Graphics/ImageOperations.h Runtime/Graphics/ImageOperations.cpp
        PlatformDependent/Win/GLContextSetup.h PlatformDependent/Win/GLContextSetup.cpp
        PlatformDependent/Win/VideoMemory.h PlatformDependent/Win/VideoMemory.cpp
  DEPS player platform win32 d3d9 prophecy core)
