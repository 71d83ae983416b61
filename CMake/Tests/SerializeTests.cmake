# Subsystem 3: serialization.
vorna_test(SerializeTests DIRS Tests/Serialize LIBS serialize)
