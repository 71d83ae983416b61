# Subsystem 4: the player loop (frame order through recorded services).
vorna_test(PlayerTests DIRS Tests/Misc FILES Tests/Utilities/LogCapture.cpp
           EXCLUDE Tests/Misc/UTF8Tests.cpp Tests/Misc/GameObjectUtilityTests.cpp Tests/Misc/AsyncOperationTests.cpp
                   Tests/Misc/GarbageCollectSharedAssetsTests.cpp
                   Tests/Misc/PreloadManagerTests.cpp
           LIBS player)
