# kinemobuilders: the project's builders of Kinemo constants (controllers from compact
# descriptions, generic and humanoid avatars) and the measure of a blob's stored size, shared by
# the tests, the benchmarks and the data-folder tool's fillers; never linked by the player.
vorna_library(kinemobuilders SUBSYSTEM 15.9 DIRS Tools/KinemoBuilders DEPS kinemo serialize core)
