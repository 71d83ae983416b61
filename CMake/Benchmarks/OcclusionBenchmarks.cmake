# The occlusion runtime: rank against sdsl's rank_support_v (libsdsl-dev) and a popcount scan,
# CreateOcclusionData of about 4 MB against memcpy, ProjectBox in the SSE2 build against the
# scalar build.
find_library(VORNA_SDSL_LIBRARY sdsl REQUIRED)
vorna_benchmark(OcclusionBenchmarks FILES Benchmarks/Camera/OcclusionBenchmarks.cpp
                LIBS occlusiontestsupport occlusion ${VORNA_SDSL_LIBRARY})
