# prophecy: the image-conversion kit's stand-in: pixel layouts described by channel masks,
# row conversion between them and blits (copy, nearest, bilinear). Subsystem 1.6 over core
# (scratch memory under its labels); the texture-format code of gfx calls it.
vorna_library(prophecy SUBSYSTEM 1.6 DIRS Platform/Prophecy DEPS core)
