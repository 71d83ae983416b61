#pragma once
// Flat-coloured convex shapes in the z = 0 plane as a 640 x 480 window shows them through an
// orthographic camera looking along +z from the origin's x and y: the pixels whose centres a
// shape's corners enclose show its colour (later shapes over earlier ones), the rest black; the
// pixels within one pixel of an edge are not judged.
#include <string>
#include <vector>
#include "Runtime/Math/Vector2.h"

struct OrthographicShape
{
    std::vector<Vector2f> corners;  // world x and y, counter-clockwise
    unsigned char rgb[3];
};

// rgb: the top-down RGB picture. Empty when every judged pixel is within tolerance per channel,
// else the first few that are not; covered[s]: the pixels judged inside shape s.
std::string CompareOrthographicShapes(const std::vector<unsigned char>& rgb, const std::vector<OrthographicShape>& shapes,
                                      double orthographicSize, int tolerance, std::vector<int>* covered);
