# Loading a 100,000-object serialized file, streamed against safe reading and
# against a plain sequential read() of the same file.
vorna_benchmark(SerializedFileBenchmarks FILES Benchmarks/Serialize/SerializedFileBenchmarks.cpp LIBS datafolderbuilder serialize)
