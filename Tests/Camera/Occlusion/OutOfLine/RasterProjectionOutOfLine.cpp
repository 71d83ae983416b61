// The raster projections with every step kept out of line; linked in place of the library's
// own build of the same file.
#define VORNA_LANES_INLINE __attribute__((noinline))
#include "Runtime/Camera/Occlusion/RasterProjection.cpp"
