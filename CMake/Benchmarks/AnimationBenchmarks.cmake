# Keyframe curve evaluation (cached, uncached) against a plain binary search with a Hermite
# segment, and rotation curves against glm's quaternion mix of the bracketing keys (libglm-dev);
# a 300-curve streamed muscle clip read against memcpy of its bytes and sampled forward against
# the keyframe curves it was built from.
vorna_benchmark(AnimationBenchmarks FILES Benchmarks/Animation/AnimationCurveBenchmarks.cpp
                Benchmarks/Animation/StreamedClipBenchmarks.cpp Tools/DataFolderBuilder/AnimationClipFiller.cpp
                LIBS animation curves kinemobuilders)
