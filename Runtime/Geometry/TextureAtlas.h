#pragma once
// Packs readable textures into one Texture2D atlas and reports where each landed as a
// normalised rectangle. Rectangles are placed by a binary space-partitioning tree; the
// atlas starts at a power-of-two size estimated from the total area and grows, and
// textures shrink when it cannot grow further. DXT1/DXT5 sets are copied block by block,
// anything else is blitted per mip level into an ARGB32 atlas. Main thread only.
#include "Runtime/Math/Rectf.h"

class Texture2D;

// A node of the packing tree: a leaf, or a node with exactly two children that it owns.
class PackingNode
{
public:
    PackingNode(float x, float y, float width, float height);
    ~PackingNode();
    PackingNode(const PackingNode&) = delete;
    PackingNode& operator=(const PackingNode&) = delete;

    // The leaf that now holds a width x height rectangle (plus padding), or null. With align,
    // cuts fall on multiples of 4 and a leaf with less than 4 pixels of slack is taken.
    PackingNode* Insert(float width, float height, int padding, bool align);

    float x, y, width, height;
    PackingNode* left;
    PackingNode* right;
    bool used;
};

// outRects gets one rectangle per input (null inputs (0, 0, 0, 0), repeated textures the same
// one). With upload the atlas's mips are rebuilt (unless compressed) and it is uploaded;
// makeNoLongerReadable then drops its script readability. False, with the atlas untouched,
// when the textures cannot be packed or the atlas cannot be made.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects,
                           int padding, bool upload, bool makeNoLongerReadable);
// The packing of distinct textures; options go to the atlas's InitTexture.
bool PackAtlas(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects, int padding,
               int options);
