#pragma once
// The sample game's level 0 as the window shows it: the cube's picture (Tests/Camera/
// SampleCubeReference.h) with the GUIText "Hello" over it, its line starting at the window's
// centre (320, 240 from the bottom left) and drawn down and to the right, and a text mesh of the
// same word facing the camera in the upper-left corner (from pixel (40, 40) of the top left); the
// GUI button (10, 10, 120 x 30) and window (200, 100, 160 x 90) in the game skin with their titles.
#include <string>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"
#include "Tests/Camera/SampleTerrainInsetReference.h"

// Outside the texts' boxes the cube's picture within tolerance; inside the GUI text's FreeType's
// render of the text blended over the cube's picture within 8 per channel, placed within one
// pixel; inside the text mesh's at least 60 white pixels; the GUI controls' rectangles in their
// pictures' colours over the picture, their titles FreeType's renders over them within 8 per
// channel. Empty when all hold, else the differences.
std::string CompareSampleFrame(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb,
                               int tolerance = 2);

// The above outside the terrain inset of the top-right quarter (expected with the inset unjudged:
// SampleTerrainInset::Unjudge), and the terrain inside it: at least 70% of the inset's inner pixels
// judged, at most 3% of them wrong, none showing the inset's background; inside the grass at least
// 30% and inside the tree at least half of the pixels unlike the bare terrain (the tree not judged
// where the device does not draw it).
std::string CompareWithInset(const SampleCube::Expected& expected, const std::vector<unsigned char>& rgb, int tolerance,
                             SampleTerrainInset::Judgement* inset, bool treeShown = true);
