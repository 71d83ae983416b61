# gfxd3d: subsystem 8, the Direct3D backends over the recording layers d3d9 and d3d11. Direct3D 9:
# its context (loading, device combinations, create and reset, device loss), capabilities, error
# texts and format sizes, the back-buffer targets and the device object. Direct3D 11: its context
# (feature levels, swap chain, back-buffer views), capabilities, utilities, constant buffers,
# state objects, timer queries and the device object. The timer-query chain is shared.
vorna_library(gfxd3d SUBSYSTEM 8 DIRS Runtime/GfxDevice/d3d Runtime/GfxDevice/d3d11
              DEPS gfx player platform d3d9 d3d11 prophecy win32 core)
