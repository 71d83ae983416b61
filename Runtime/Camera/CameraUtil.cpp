#include "Runtime/Camera/CameraUtil.h"
#include <cmath>

void RectfToRectInt(const Rectf& rect, int out[4])
{
    out[0] = int(std::floor(rect.x + 0.5f));
    out[1] = int(std::floor(rect.y + 0.5f));
    out[2] = int(std::floor(rect.width + 0.5f));
    out[3] = int(std::floor(rect.height + 0.5f));
}
