# Player loop: an empty-scene frame against the bare service calls.
vorna_benchmark(PlayerBenchmarks FILES Benchmarks/Misc/PlayerLoopBenchmarks.cpp LIBS player)
