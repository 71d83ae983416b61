#pragma once
// The data-folder tool's "softCookie" filler: a Texture2D becomes the built-in spot-light cookie
// "Soft.psd": 64 x 64 Alpha8, clamped, alpha 255 inside radius 0.5 of the disc (r = distance
// of the pixel centre from the middle over 31), falling off with a smoothstep to 0 at r = 1,
// and 0 beyond (so the border ring is dark and the clamp shows nothing outside the cone).
#include <string>

class Object;

bool FillSoftSpotCookie(Object& object, std::string& error);
