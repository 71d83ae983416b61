#pragma once
// The sample game's level 0 as the window shows it: the cube's picture (Tests/Camera/
// SampleCubeReference.h) with the GUIText "Hello" over it, its line starting at the window's
// centre (320, 240 from the bottom left) and drawn down and to the right, and a text mesh of the
// same word facing the camera in the upper-left corner (from pixel (40, 40) of the top left).
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"

// Outside the texts' boxes the cube's picture within tolerance; inside the GUI text's FreeType's
// render of the text blended over the cube's picture within 8 per channel, placed within one
// pixel; inside the text mesh's at least 60 white pixels. Empty when all hold, else the differences.
std::string CompareSampleFrame(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb,
                               int tolerance = 2);
