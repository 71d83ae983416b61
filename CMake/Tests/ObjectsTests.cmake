# Subsystem 2: the object model.
vorna_test(ObjectsTests DIRS Tests/BaseClasses Tests/GameCode FILES Tests/Graphics/TransformTests.cpp
           EXCLUDE Tests/BaseClasses/TagManagerTests.cpp Tests/GameCode/CloneObjectTests.cpp LIBS objects)
