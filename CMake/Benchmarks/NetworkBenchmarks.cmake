# The peer layer against raw ENet on loopback: reliable throughput and request-answer round trips;
# the bit-stream packer, plain and delta, against a memcpy of the values.
vorna_benchmark(NetworkBenchmarks FILES Benchmarks/Network/NetworkPeerBenchmarks.cpp Benchmarks/Network/BitStreamPackerBenchmarks.cpp LIBS network)
