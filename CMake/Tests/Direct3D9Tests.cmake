# Subsystem 8: the Direct3D 9 device over the recording layer (context, combinations, loss,
# capabilities, texts, device object, render state, textures, buffers, declarations, the scripted
# frame in every client mode), with a "dxgi.dll" of the OpenGL tests for video memory.
vorna_test(Direct3D9Tests DIRS Tests/GfxDevice/d3d
           FILES Tests/Utilities/LogCapture.cpp Tests/GfxDevice/opengl/FakeDXGI.cpp
           LIBS gfxd3d d3d9 gfxtestsupport gfx)
# The program exports its plug-in device callback, so that it can stand in its own plug-in row.
target_link_options(Direct3D9Tests PRIVATE -rdynamic)
