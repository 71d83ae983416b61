# A written scene loaded into game objects through the loading thread and the awake queue.
vorna_test(SceneLoadingTests DIRS Tests/Serialize/SceneLoading
  FILES Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.cpp
        Tests/Misc/ObjectTransferTestSupport.cpp LIBS datafolderbuilder serialize)
