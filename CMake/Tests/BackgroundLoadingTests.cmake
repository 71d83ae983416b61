# Background loading on a real loading thread. Its own executable so that the
# scene test sees a fresh remapper (IDs from 10002 on).
vorna_test(BackgroundLoadingTests DIRS Tests/Serialize/BackgroundLoading
  FILES Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.cpp LIBS datafolderbuilder serialize)
