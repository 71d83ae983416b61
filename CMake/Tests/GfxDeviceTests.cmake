# Subsystem 7: device interface, records, selection, null device, GPU programs.
vorna_test(GfxDeviceTests DIRS Tests/GfxDevice LIBS gfx gfxtestsupport)
