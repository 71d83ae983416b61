#pragma once
// The sRGB transfer functions on one channel.

// sRGB-encoded value to linear.
float GammaToLinearSpace(float value);
// Linear value to sRGB-encoded.
float LinearToGammaSpace(float value);
