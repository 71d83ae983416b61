# occlusiontestsupport: the project's own writer of occlusion data (block builder, data
# writer, fixtures), linked by the occlusion tests, the fuzz target and the benchmarks.
vorna_library(occlusiontestsupport SUBSYSTEM 11.5 DIRS Tests/Camera/Occlusion/Support DEPS occlusion)
