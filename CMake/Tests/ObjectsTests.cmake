# Subsystem 2: the object model.
vorna_test(ObjectsTests DIRS Tests/BaseClasses Tests/GameCode FILES Tests/Graphics/TransformTests.cpp
           EXCLUDE Tests/BaseClasses/TagManagerTests.cpp Tests/GameCode/CloneObjectTests.cpp LIBS objects)
# The class registry's start-up, one fresh process per path.
add_executable(ClassRegistryStartup ${CMAKE_SOURCE_DIR}/Tests/BaseClasses/Fixtures/ClassRegistryStartup.cpp)
target_link_libraries(ClassRegistryStartup PRIVATE objects Threads::Threads)
target_compile_definitions(ObjectsTests PRIVATE VORNA_CLASS_REGISTRY_STARTUP="$<TARGET_FILE:ClassRegistryStartup>")
add_dependencies(ObjectsTests ClassRegistryStartup)
