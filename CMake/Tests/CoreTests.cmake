# Subsystem 1 except the allocators (those replace the global operator new and run apart).
vorna_test(CoreTests DIRS Tests/Utilities Tests/Threads Tests/Containers Tests/Math Tests/Geometry
           FILES Tests/Utilities/Fuzz/GLSLFogFuzzTarget.cpp
           EXCLUDE Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS core)
