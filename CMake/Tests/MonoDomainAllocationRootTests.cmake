# The "MonoDomain" allocation root with the memory profiler on and off (no managed runtime).
vorna_test(MonoDomainAllocationRootTests DIRS Tests/Mono/AllocationRoot FILES Tests/Utilities/LogCapture.cpp
           LIBS scripting profiler core)
