# Subsystem 4: levels of a data folder written by the data-folder writer, loaded through
# the background loader. Its own executable: its environment owns the persistent manager,
# the build settings and the data folder (its current folder). The texture classes give the
# levels lightmap settings, the renderer classes lightmapped renderers; render textures live on a recording device.
vorna_test(LevelLoadingTests FILES Tests/Misc/LevelLoadingTests.cpp Tests/Utilities/LogCapture.cpp
           LIBS datafolderbuilder camera graphics player serialize gfxtestsupport)
