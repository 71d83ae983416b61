# Subsystem 4: the player loop (frame order through recorded services).
# The asset-bundle files of Tests/Misc run in AssetBundleTests.
file(GLOB VORNA_PLAYER_TESTS_BUNDLE_FILES RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/Tests/Misc/AssetBundle*.cpp)
vorna_test(PlayerTests DIRS Tests/Misc FILES Tests/Utilities/LogCapture.cpp
           EXCLUDE Tests/Misc/UTF8Tests.cpp Tests/Misc/GameObjectUtilityTests.cpp Tests/Misc/AsyncOperationTests.cpp
                   Tests/Misc/GarbageCollectSharedAssetsTests.cpp
                   Tests/Misc/PreloadManagerTests.cpp Tests/Misc/LevelLoadingTests.cpp
                   ${VORNA_PLAYER_TESTS_BUNDLE_FILES}
           LIBS player)
