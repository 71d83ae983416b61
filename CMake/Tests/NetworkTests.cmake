# Subsystem 23, networking: the peer layer on 127.0.0.1 (ports the OS picks), bit streams and
# wire forms, the network utility and the view identifiers.
vorna_test(NetworkTests DIRS Tests/Network
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp LIBS network)
