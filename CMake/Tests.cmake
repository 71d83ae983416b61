# One GoogleTest executable per subsystem (allocator tests apart: they replace
# the global operator new).
find_package(GTest REQUIRED)
vorna_test(CoreTests DIRS Tests/Utilities Tests/Threads Tests/Containers Tests/Math Tests/Geometry
           LIBS core)
