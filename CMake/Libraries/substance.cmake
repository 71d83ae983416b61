# substance: the procedural-texture engine's and linker's stand-in (our own, deterministic
# output): packages in a format of its own, handles, pushed inputs and outputs, a synchronous
# computation that calls back for image inputs and delivers outputs, and switches that make
# any operation fail for tests. Subsystem 1.6 over core (its memory labels).
vorna_library(substance SUBSYSTEM 1.6 DIRS Platform/Substance DEPS core)
