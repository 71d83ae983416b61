# Subsystem 7: device interface, records, selection, null device, GPU programs.
vorna_test(GfxDeviceTests DIRS Tests/GfxDevice LIBS gfx gfxtestsupport)
# A native plug-in (of PlayerTests' fixtures) that hears of the device's start and shutdown.
add_dependencies(GfxDeviceTests VornaTestDevicePlugin)
target_compile_definitions(GfxDeviceTests PRIVATE VORNA_TEST_DEVICE_PLUGIN="$<TARGET_FILE:VornaTestDevicePlugin>")
