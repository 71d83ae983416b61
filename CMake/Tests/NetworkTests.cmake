# Subsystem 23, networking: the peer layer on 127.0.0.1 (ports the OS picks), bit streams and
# wire forms, the network utility and the view identifiers.
vorna_test(NetworkTests DIRS Tests/Network
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp LIBS network)
# The stand-in services run as processes the tests start.
add_dependencies(NetworkTests VornaMasterServer VornaConnectionTester VornaFacilitator)
target_compile_definitions(NetworkTests PRIVATE VORNA_MASTER_SERVER_STAND_IN="$<TARGET_FILE:VornaMasterServer>"
                           VORNA_CONNECTION_TESTER_STAND_IN="$<TARGET_FILE:VornaConnectionTester>"
                           VORNA_FACILITATOR_STAND_IN="$<TARGET_FILE:VornaFacilitator>")
