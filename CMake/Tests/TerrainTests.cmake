# Subsystem 21: the terrain data asset with its databases and transfers, the splat database and
# basemap, the splat materials and the terrain manager, and the patch renderer's selection,
# stitching and submission, against the recording device.
vorna_test(TerrainTests DIRS Tests/Terrain
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS terrain camera physics gfxtestsupport)
