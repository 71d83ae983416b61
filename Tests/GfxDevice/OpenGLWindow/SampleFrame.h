#pragma once
// The sample game's level 0 as the window shows it: the cube's picture (Tests/Camera/
// SampleCubeReference.h) with the GUIText "Hello" over it, its line starting at the window's
// centre (320, 240 from the bottom left) and drawn down and to the right.
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"

// Outside the text's box the cube's picture within tolerance; inside it FreeType's render of the
// text blended over the cube's picture within 8 per channel, placed within one pixel. Empty when
// both match, else the differences.
std::string CompareSampleFrame(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb,
                               int tolerance = 2);
