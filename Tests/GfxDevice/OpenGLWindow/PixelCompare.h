#pragma once
// A grabbed picture against expected colours pixel by pixel.
#include <functional>
#include <string>
#include <vector>

// grab: top-down RGB of width x height. expected(px, py, rgb) gives the colour wanted at a pixel
// (rows top-down, 0-255) or false for a pixel not judged. Every judged channel must lie within
// tolerance. Returns the first five wrong pixels and their count, empty when all are right;
// judged receives the number of pixels judged.
std::string ComparePixels(const std::vector<unsigned char>& grab, int width, int height,
                          const std::function<bool(int px, int py, double rgb[3])>& expected, double tolerance,
                          int* judged);
