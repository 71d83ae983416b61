# The peer layer against raw ENet and plain UDP sockets on loopback: reliable throughput and
# request-answer round trips; the bit-stream packer, plain and delta, against a memcpy of the
# values; the player connection's ring buffer and profiler frames against a pipe, memcpy and a raw
# TCP send loop.
vorna_benchmark(NetworkBenchmarks FILES Benchmarks/Network/NetworkPeerBenchmarks.cpp Benchmarks/Network/BitStreamPackerBenchmarks.cpp
                Benchmarks/Network/PlayerConnectionBenchmarks.cpp LIBS network)
