# The network manager's frame with 64 idle players against a raw ENet host servicing 64 idle
# connections, an RPC broadcast to 32 players against raw ENet sends of the same bytes, and a tick
# of state updates of 500 transforms to 16 players (delta and unreliable) against raw ENet sends.
vorna_benchmark(NetworkManagerBenchmarks FILES Benchmarks/Network/NetworkManagerBenchmarks.cpp
                Tests/Utilities/ObjectModelTestEnvironment.cpp
                LIBS network GTest::gtest)
