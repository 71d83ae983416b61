# Serialization: streamed write/read of 100 MB against memcpy, safe against streamed reading, type trees.
vorna_benchmark(SerializeBenchmarks FILES Benchmarks/Serialize/TransferBenchmarks.cpp LIBS serialize)
# The offset-pointer blob writer on a clip-sized structure against the streamed writer of the same fields.
vorna_benchmark(OffsetBlobWriterBenchmarks FILES Benchmarks/Serialize/OffsetBlobWriterBenchmarks.cpp LIBS serialize)
