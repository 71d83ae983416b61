# The peer layer against raw ENet on loopback: reliable throughput and request-answer round trips.
vorna_benchmark(NetworkBenchmarks FILES Benchmarks/Network/NetworkPeerBenchmarks.cpp LIBS network)
