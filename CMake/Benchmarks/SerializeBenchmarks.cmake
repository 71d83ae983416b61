# Serialization: streamed write/read of 100 MB against memcpy, safe against streamed reading, type trees.
vorna_benchmark(SerializeBenchmarks FILES Benchmarks/Serialize/TransferBenchmarks.cpp LIBS serialize)
