#pragma once
// Helpers shared by the camera and its render steps.
#include "Runtime/Math/Rectf.h"

// The rect in whole pixels (each of x, y, width and height rounded to the nearest integer).
void RectfToRectInt(const Rectf& rect, int out[4]);
