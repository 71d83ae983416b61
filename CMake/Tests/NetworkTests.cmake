# Subsystem 23, networking: the peer layer on 127.0.0.1 (ports the OS picks), bit streams and
# wire forms, the network utility and the view identifiers.
vorna_test(NetworkTests DIRS Tests/Network
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Network/Fuzz/DatabaseTableFuzzTarget.cpp
           LIBS network)
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the master server's host-list table:
#   build-fuzz/DatabaseTableFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(DatabaseTableFuzzer Tests/Network/Fuzz/DatabaseTableFuzzTarget.cpp)
  target_compile_options(DatabaseTableFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(DatabaseTableFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(DatabaseTableFuzzer PRIVATE network)
endif()
# The stand-in services run as processes the tests start.
add_dependencies(NetworkTests VornaMasterServer VornaConnectionTester VornaFacilitator VornaProxy)
target_compile_definitions(NetworkTests PRIVATE VORNA_MASTER_SERVER_STAND_IN="$<TARGET_FILE:VornaMasterServer>"
                           VORNA_CONNECTION_TESTER_STAND_IN="$<TARGET_FILE:VornaConnectionTester>"
                           VORNA_FACILITATOR_STAND_IN="$<TARGET_FILE:VornaFacilitator>"
                           VORNA_PROXY_STAND_IN="$<TARGET_FILE:VornaProxy>")
