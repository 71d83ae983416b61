# Keyframe curve evaluation (cached, uncached) against a plain binary search with a Hermite
# segment, and rotation curves against glm's quaternion mix of the bracketing keys (libglm-dev).
vorna_benchmark(AnimationBenchmarks FILES Benchmarks/Animation/AnimationCurveBenchmarks.cpp LIBS curves)
