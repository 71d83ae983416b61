#pragma once
// A material for the channel-binding tests on the OpenGL devices: its pass binds texture
// coordinate 0 to unit 1 (BindChannels), where it samples a 2 x 1 texture, red on the left and
// green on the right (nearest, clamped), over a blue constant on unit 0. A shape whose u runs from
// 0 to 1 shows red on its first half and green on its second; fed to unit 0 instead, unit 1 reads
// its current coordinate (0, 0): red all over.
#include <vector>

class Material;
class Object;

// The shader, the texture and the material are appended to objects (destroyed by the caller, in
// reverse); null when the shader does not parse.
Material* MakeRemappedStripesMaterial(std::vector<Object*>& objects);
