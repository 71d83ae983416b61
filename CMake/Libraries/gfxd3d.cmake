# gfxd3d: subsystem 8, the Direct3D backends. Today the Direct3D 9 device over the recording layer
# d3d9: its context (loading, device combinations, create and reset, device loss), capabilities,
# error texts and format sizes, the back-buffer targets and the device object.
vorna_library(gfxd3d SUBSYSTEM 8 DIRS Runtime/GfxDevice/d3d DEPS gfx platform d3d9 win32 core)
