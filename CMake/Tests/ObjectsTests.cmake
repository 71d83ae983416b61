# Subsystem 2: the object model.
vorna_test(ObjectsTests DIRS Tests/BaseClasses Tests/Graphics Tests/GameCode LIBS objects)
