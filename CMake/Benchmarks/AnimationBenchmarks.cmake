# Keyframe curve evaluation (cached, uncached) against a plain binary search with a Hermite
# segment, and rotation curves against glm's quaternion mix of the bracketing keys (libglm-dev);
# a 300-curve streamed muscle clip read against memcpy of its bytes and sampled forward against
# the keyframe curves it was built from.
vorna_benchmark(AnimationBenchmarks FILES Benchmarks/Animation/AnimationCurveBenchmarks.cpp
                Benchmarks/Animation/StreamedClipBenchmarks.cpp Tools/DataFolderBuilder/AnimationClipFiller.cpp
                LIBS animation curves kinemobuilders)
# The legacy binder's map of 1,000 curves against absl's flat map and std::unordered_map
# (libabsl-dev), and a looping state firing 100 events at 60 Hz against a lower_bound walk.
find_package(absl REQUIRED CONFIG)
vorna_benchmark(CurveBindingBenchmarks FILES Benchmarks/Animation/CurveBindingBenchmarks.cpp
                LIBS animation curves absl::flat_hash_map)
# One frame of the legacy component's sampling, 200 components x 4 states x 60 bound curves: the
# cached path against the general path, both against evaluating the curves alone.
vorna_benchmark(LegacySamplingBenchmarks FILES Benchmarks/Animation/LegacySamplingBenchmarks.cpp LIBS animation curves)
# Animator::Prepare of a humanoid playing the 40-state locomotion controller (unbind and bind
# again) against freeing and creating the same Kinemo records alone; a frame of 500 generic and
# 100 humanoid animators inline and on 1 to 7 workers against their jobs through TBB's
# parallel_for (libtbb-dev); a recorded frame of the humanoid against memcpy of its snapshot.
find_package(TBB REQUIRED)
vorna_benchmark(AnimatorBenchmarks FILES Benchmarks/Animation/AnimatorBenchmarks.cpp Tools/DataFolderBuilder/AvatarFiller.cpp
                Tools/DataFolderBuilder/AnimatorControllerFiller.cpp LIBS animation kinemobuilders TBB::tbb)
