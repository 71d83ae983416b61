# The network manager's frame with 64 idle players against a raw ENet host servicing 64 idle
# connections, an RPC broadcast to 32 players against raw ENet sends of the same bytes, and a tick
# of state updates of 500 transforms to 16 players (delta and unreliable) against raw ENet sends;
# a 1000-row host list built by the master-server interface against a byte scan of its packet.
vorna_benchmark(NetworkManagerBenchmarks FILES Benchmarks/Network/NetworkManagerBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp
                LIBS network GTest::gtest)
