# The file, folder, time and processor services of the platform layer that core carries.
vorna_test(CorePlatformServicesTests DIRS Tests/PlatformDependent/Win LIBS core)
