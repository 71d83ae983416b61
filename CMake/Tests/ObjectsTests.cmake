# Subsystem 2: the object model.
vorna_test(ObjectsTests DIRS Tests/BaseClasses LIBS objects)
