#pragma once
// The data-folder tool's fillers for the sample's showcase level:
// "showcaseWallOcclusion": a SceneSettings takes the baked occlusion data of the "wallOcclusion"
// filler's wall with a gap moved by kShowcaseOcclusionOffsetX along x (its tiles cover
// x 40 ... 60, its objects' boxes move with them);
// "showcaseLightProbes": a LightProbes asset takes one tetrahedron of probes with an outer cell
// over each face, its corners kShowcaseProbeOrigin + (0, 0, 0), (2, 0, 0), (0.5, 2, 0),
// (0.7, 0.6, 2); probe k has only its constant coefficient set, to the colour of
// kShowcaseProbeColours[k];
// "showcaseLightmap": a Texture2D of 32 x 32 RGBA32 texels, red 8 x column, green 8 x row, blue
// 64 and alpha 32 (the lightmap decoding's scale 8 x alpha / 255, about 1), readable;
// "showcaseCubemap": a Cubemap of 8 x 8 RGBA32 faces, each one colour of kShowcaseFaceColours
// (faces +X, -X, +Y, -Y, +Z, -Z), readable;
// "showcaseFlareAtlas": a Texture2D of 32 x 32 RGBA32 texels laid out as a flare atlas of layout 0:
// its upper half (image 0) white, its lower left quarter (images 1 and 3) green, the lower right
// black, readable;
// "showcaseFlare": a Flare of layout 0 and two elements: image 0 at the source (size
// kShowcaseFlareSourceSize, zoomed by the brightness) and image 1 on the view axis (size
// kShowcaseFlareAxisSize, not zoomed), both white, taking the source's colour, faded.
#include <string>

class Object;

const float kShowcaseOcclusionOffsetX = 40.0f;
const float kShowcaseProbeOrigin[3] = {240.0f, 0.0f, -1.0f};
const float kShowcaseProbeColours[4][3] = {{1, 0.2f, 0.2f}, {0.2f, 1, 0.2f}, {0.2f, 0.2f, 1}, {1, 1, 0.2f}};
const unsigned char kShowcaseFaceColours[6][3] = {{255, 0, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {0, 0, 255}, {255, 255, 0}};

const float kShowcaseFlareSourceSize = 10.0f;
const float kShowcaseFlareAxisSize = 5.0f;

bool FillShowcaseWallOcclusion(Object& object, std::string& error);
bool FillShowcaseLightProbes(Object& object, std::string& error);
bool FillShowcaseLightmap(Object& object, std::string& error);
bool FillShowcaseCubemap(Object& object, std::string& error);
bool FillShowcaseFlareAtlas(Object& object, std::string& error);
bool FillShowcaseFlare(Object& object, std::string& error);
