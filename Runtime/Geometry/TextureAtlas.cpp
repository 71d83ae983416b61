/*
 * Builds an atlas in stages: pick packing sizes and a mode, insert the rectangles into a tree of
 * free space, then copy blocks or blit pixels into the leaves that took them.
 * PackTexturesIntoAtlas filters out nulls and repeats and hands the rest to PackAtlas, which
 * retries with a larger atlas or smaller sizes until everything fits. Sizes, leaves and textures
 * share one index, and only the visiting order is sorted. The leaves point into the tree, so it
 * must stay alive until the copy is done.
 */
#include "Runtime/Geometry/TextureAtlas.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The plain mode blits into ARGB32. The DXT modes move whole compressed blocks, so they need each
// cut on the 4-pixel block grid.
enum PackingMode
{
    kPackPlain,
    kPackDXT1,
    kPackDXT5,
};

// Bounds the retries of PackAtlas: textures with a side of 4 or less stop shrinking, so a set that
// can't fit would otherwise loop forever.
const int kMaxShrinkPasses = 100;

// Cut position m of a split: truncated, raised to the next multiple of 4 when aligning.
int CutPosition(float extent, int padding, bool align)
{
    int m = int(extent + float(padding));
    // Extent 30 with padding 3 gives m = 33; 33 | 3 is 35, and adding 1 gives 36. A multiple of 4
    // is kept.
    if (align && (m & 3) != 0)
        m = (m | 3) + 1;
    return m;
}

// The size a texture is packed at, which can be smaller than its stored size.
struct PackingSize
{
    int width, height;
};
}

PackingNode::PackingNode(float inX, float inY, float inWidth, float inHeight)
    : x(inX), y(inY), width(inWidth), height(inHeight), left(nullptr), right(nullptr), used(false)
{
}

// Deletes the whole subtree, so leaf pointers returned by Insert die with the root.
PackingNode::~PackingNode()
{
    VORNA_DELETE(left, kMemTexture);
    VORNA_DELETE(right, kMemTexture);
}

PackingNode* PackingNode::Insert(float w, float h, int padding, bool align)
{
    PackingNode* node = this;
    for (;;)
    {
        // A node with children holds nothing itself. The left subtree is tried by recursion, the
        // right one by going round the loop.
        if (node->left != nullptr)
        {
            if (PackingNode* placed = node->left->Insert(w, h, padding, align))
                return placed;
            node = node->right;
            continue;
        }
        const float pad = float(padding);
        // Padding is taken off the free size first: a leaf 64 wide with padding 2 accepts at most
        // 62.
        if (node->used || node->width - pad < w || node->height - pad < h)
            return nullptr;
        const float slackW = node->width - w, slackH = node->height - h;
        // A close enough fit takes the whole leaf instead of splitting off slivers, so a leaf can
        // be larger than the rectangle it holds. With no padding and no alignment the fit must be
        // exact.
        if ((slackW <= 2 * pad && slackH <= 2 * pad) || (align && slackW < 4 && slackH < 4))
        {
            node->used = true;
            return node;
        }
        // Cuts across the axis with more slack. Placing 32 x 16 without padding in a 64 x 64 leaf
        // first cuts off a 64 x 16 strip, then cuts that at x = 32, and the third round takes the
        // 32 x 16 leaf.
        if (slackW > slackH)
        {
            const float m = float(CutPosition(w, padding, align));
            // The left child is exactly the extent plus padding, while the right one starts at the
            // aligned cut. For 30 plus 3 the left is 33 wide and the right starts at 36; the 3
            // pixels between belong to neither.
            node->left = VORNA_NEW(PackingNode, kMemTexture)(node->x, node->y, (node->x + w + pad) - node->x, node->height);
            node->right = VORNA_NEW(PackingNode, kMemTexture)(node->x + m, node->y, (node->x + node->width) - (node->x + m), node->height);
        }
        else
        {
            const float m = float(CutPosition(h, padding, align));
            node->left = VORNA_NEW(PackingNode, kMemTexture)(node->x, node->y, node->width, (node->y + h + pad) - node->y);
            node->right = VORNA_NEW(PackingNode, kMemTexture)(node->x, node->y + m, node->width, (node->y + node->height) - (node->y + m));
        }
        // The left child now fits along the cut axis, so the next round only has the other axis to
        // deal with.
        node = node->left;
    }
}

namespace
{
// Copies every texture's blocks into a DXT1 or DXT5 atlas, level by level while the
// rectangle stays on the block grid.
void CopyBlocks(Texture2D& atlas, int count, Texture2D** textures, const std::vector<int>& order,
                const std::vector<PackingNode*>& leaves)
{
    const int atlasFormat = atlas.GetTextureFormat();
    // Bytes of one 4 x 4 block: 8 in DXT1, 16 in DXT5.
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    const int atlasMips = atlas.CountDataMipmaps();
    for (int i : order)
    {
        Texture2D& texture = *textures[i];
        const UInt8* source = texture.GetRawImageData();
        if (source == nullptr)
        {
            // An unreadable texture is logged and skipped; its rectangle keeps the zeros PackAtlas
            // wrote, and packing still succeeds.
            ErrorString(Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in "
                               "the texture importer advanced settings\n", texture.GetName()));
            continue;
        }
        int x = int(leaves[i]->x), y = int(leaves[i]->y), nw = int(leaves[i]->width), nh = int(leaves[i]->height);
        int atlasWidth = atlas.GetDataWidth(), atlasHeight = atlas.GetDataHeight();
        int textureWidth = texture.GetDataWidth(), textureHeight = texture.GetDataHeight();
        const int textureFormat = texture.GetTextureFormat();
        const int levels = std::min(atlasMips, texture.CountDataMipmaps());
        UInt8* levelBase = atlas.GetRawImageData();
        for (int level = 0; level < levels; ++level)
        {
            // Halving can take a position off the block grid: x = 8 is copied at 8 and at 4, then
            // 2 ends the loop. The remaining levels of this rectangle stay zero.
            if ((x & 3) != 0 || (y & 3) != 0 || nw < 4 || nh < 4)
                break;
            // Block rows of the level are (width + 3) / 4 blocks apart.
            UInt8* destination = levelBase + (size_t(y / 4) * size_t((atlasWidth + 3) / 4) + size_t(x / 4)) * blockBytes;
            // Rows between y and the bottom of this level, which limit how much is converted.
            const int rowsLeft = atlasHeight - y;
            // DXT5 into DXT1 needs no branch, because PackAtlas picks DXT5 as soon as one input
            // uses it.
            if (textureFormat == atlasFormat)
                CopyCompressedImageBlocks(atlasFormat, source, textureWidth, textureHeight, destination, atlasWidth, rowsLeft, false);
            else if (textureFormat == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
                ConvertDXT1ToDXT5(source, textureWidth, std::min(textureHeight, rowsLeft), destination, atlasWidth);
            // Each pointer advances by its own format's level size, as the two formats can differ
            // in bytes per block.
            source += CalculateImageSize(textureWidth, textureHeight, textureFormat);
            levelBase += CalculateImageSize(atlasWidth, atlasHeight, atlasFormat);
            x /= 2;
            y /= 2;
            nw /= 2;
            nh /= 2;
            // Level sizes stop at 4 because a compressed level still occupies at least one block.
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            textureWidth = std::max(textureWidth / 2, 4);
            textureHeight = std::max(textureHeight / 2, 4);
        }
    }
}

// Blits every texture into an ARGB32 atlas, each mip level into its rectangle.
void BlitTextures(Texture2D& atlas, Texture2D** textures, const std::vector<int>& order,
                  const std::vector<PackingNode*>& leaves, const std::vector<PackingSize>& sizes, int padding)
{
    const int atlasMips = atlas.CountDataMipmaps();
    // Shared by all textures and levels that need the fallback below.
    Image converted;
    for (int i : order)
    {
        Texture2D& texture = *textures[i];
        int x = int(leaves[i]->x), y = int(leaves[i]->y);
        // The leaf can exceed the texture by up to twice the padding, so the packed size caps the
        // result: a leaf of 36 with padding 2 gives 34, cut to 32 for a texture packed at 32. The
        // lower bound of 1 covers padding as large as the leaf.
        int dw = std::min(std::max(int(leaves[i]->width) - padding, 1), sizes[i].width);
        int dh = std::min(std::max(int(leaves[i]->height) - padding, 1), sizes[i].height);
        int levelWidth = texture.GetDataWidth(), levelHeight = texture.GetDataHeight();
        const int levels = std::min(atlasMips, texture.CountDataMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            ImageReference atlasLevel;
            if (atlas.GetWriteImageReference(&atlasLevel, 0, level))
            {
                ImageReference destination = atlasLevel.ClipImage(x, y, dw, dh);
                ImageReference source;
                // When the level can't be referenced directly, it is extracted into an RGBA32
                // image. Clearing that image first keeps pixels of an earlier texture from showing
                // where the extraction writes nothing.
                if (!texture.GetImageReference(&source, 0, level))
                {
                    converted.Reformat(levelWidth, levelHeight, kTexFormatRGBA32);
                    if (converted.GetImageData() != nullptr)
                        std::memset(converted.GetImageData(), 0, size_t(converted.GetRowBytes()) * converted.GetHeight());
                    texture.ExtractImage(&converted, 0);
                    source = converted;
                }
                // Equal sizes are copied exactly. A texture that was halved or shrunk for packing
                // is resampled here, such as 512 wide into 384.
                const bool sameSize = destination.GetWidth() == source.GetWidth() && destination.GetHeight() == source.GetHeight();
                destination.BlitImage(source, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinear);
            }
            x /= 2;
            y /= 2;
            dw /= 2;
            dh /= 2;
            levelWidth = std::max(levelWidth / 2, 1);
            levelHeight = std::max(levelHeight / 2, 1);
        }
    }
}
}

bool PackAtlas(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects, int padding, int options)
{
    // Keeps the limit positive, since the starting width taken from it is used as a divisor.
    maxAtlasSize = std::max(maxAtlasSize, 8);

    // Packing sizes: the stored sizes, sides above the maximum halved while at least 5.
    std::vector<PackingSize> sizes(count);
    // Set once a side is reduced, which rules out copying blocks, as they can't be rescaled.
    bool halved = false;
    bool allDXT = true, anyDXT5 = false, anyMips = false, allMips = true;
    for (int i = 0; i < count; ++i)
    {
        Texture2D& texture = *textures[i];
        PackingSize& s = sizes[i];
        s.width = texture.GetDataWidth();
        s.height = texture.GetDataHeight();
        // With a limit of 1024, a side of 3000 goes to 1500 and then 750. Each side is halved on
        // its own, so the aspect ratio can change.
        while (s.width > maxAtlasSize && s.width >= 5)
        {
            s.width /= 2;
            halved = true;
        }
        while (s.height > maxAtlasSize && s.height >= 5)
        {
            s.height /= 2;
            halved = true;
        }
        const int format = texture.GetTextureFormat();
        allDXT = allDXT && (format == kTexFormatDXT1 || format == kTexFormatDXT5);
        anyDXT5 = anyDXT5 || format == kTexFormatDXT5;
        anyMips = anyMips || texture.HasMipMap();
        allMips = allMips && texture.HasMipMap();
    }
    PackingMode mode = kPackPlain;
    // Block copying also needs the inputs to agree on having mipmaps: the atlas gets them if any
    // input does, and compressed levels are not rebuilt, so an input without them would leave its
    // lower levels empty.
    if (allDXT && !halved && (allMips || !anyMips))
        mode = anyDXT5 ? kPackDXT5 : kPackDXT1;

    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // Larger areas go first, while the tree still has big leaves. The stable sort keeps input
    // order among equal areas, so the layout is repeatable. The product is taken in 64 bits to
    // avoid overflow.
    std::stable_sort(order.begin(), order.end(), [&sizes](int a, int b) {
        return (long long)sizes[a].width * sizes[a].height > (long long)sizes[b].width * sizes[b].height;
    });

    long long area = 0;
    for (const PackingSize& s : sizes)
        area += (long long)s.width * s.height;
    // A set without area has no initial width to divide by: nothing to pack.
    if (area <= 0)
        return false;
    // Three 256 x 256 textures have area 196608 and root 443, so the width starts at 512; 196608 /
    // 512 = 384 rounds the height up to 512 too.
    const int root = int(std::sqrt(float(area)));
    int width = std::min(maxAtlasSize, NextPowerOfTwo(root));
    int height = std::min(maxAtlasSize, NextPowerOfTwo(int(std::min<long long>(area / width, maxAtlasSize))));

    std::vector<PackingNode*> leaves(count, nullptr);
    PackingNode* tree = nullptr;
    int shrinkPasses = 0;
    for (;;)
    {
        // A failed attempt leaves used nodes behind, so each attempt starts with a new tree.
        // Entries of leaves from the old one are overwritten before a successful attempt reads
        // them.
        VORNA_DELETE(tree, kMemTexture);
        tree = VORNA_NEW(PackingNode, kMemTexture)(0, 0, float(width), float(height));
        bool packed = true;
        for (int i : order)
        {
            leaves[i] = tree->Insert(float(sizes[i].width), float(sizes[i].height), padding, mode != kPackPlain);
            if (leaves[i] == nullptr)
            {
                packed = false;
                break;
            }
        }
        if (packed)
            break;
        // Doubles the shorter side, and the height when both are equal: 512 x 512 becomes 512 x
        // 1024, then 1024 x 1024. A side already at the limit leaves the growth to the other.
        if (width < maxAtlasSize)
        {
            if (height == maxAtlasSize || width < height)
                width = std::min(width * 2, maxAtlasSize);
            else
                height = std::min(height * 2, maxAtlasSize);
        }
        else if (height < maxAtlasSize)
            height = std::min(height * 2, maxAtlasSize);
        else
        {
            // Both sides are at the limit here, so only smaller textures can help.
            if (shrinkPasses == kMaxShrinkPasses)
            {
                VORNA_DELETE(tree, kMemTexture);
                return false;
            }
            for (PackingSize& s : sizes)
                if (s.width > 4 && s.height > 4)
                {
                    // Integer steps of three quarters: 100 becomes 75, then 56.
                    s.width = s.width * 3 / 4;
                    s.height = s.height * 3 / 4;
                }
            ++shrinkPasses;
            // Shrunken textures no longer match their stored blocks, so packing goes on unaligned
            // and the atlas becomes ARGB32.
            mode = kPackPlain;
        }
    }

    const int format = mode == kPackDXT1 ? kTexFormatDXT1 : (mode == kPackDXT5 ? kTexFormatDXT5 : kTexFormatARGB32);
    // The atlas is first touched here, after the layout is settled, so a failed packing leaves it
    // as it was.
    if (!atlas.InitTexture(width, height, format, (anyMips ? Texture2D::kMipmapMask : 0) | options, 1))
    {
        VORNA_DELETE(tree, kMemTexture);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const float x = leaves[i]->x, y = leaves[i]->y;
        const float w = float(width), h = float(height);
        // Uses the packed size, not the leaf, so padding stays outside: x = 256 and width 128 in a
        // 512-wide atlas give 0.5 and 0.25.
        outRects[i] = Rectf(x / w, y / h, (x + float(sizes[i].width)) / w - x / w, (y + float(sizes[i].height)) / h - y / h);
    }
    // Padding, skipped textures and levels that are not copied read as zero.
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()) * atlas.GetImageCount());

    if (mode == kPackPlain)
        BlitTextures(atlas, textures, order, leaves, sizes, padding);
    else
        CopyBlocks(atlas, count, textures, order, leaves);
    VORNA_DELETE(tree, kMemTexture);
    return true;
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects,
                           int padding, bool upload, bool makeNoLongerReadable)
{
    maxAtlasSize = std::min(maxAtlasSize, gGraphicsCaps.maxTextureSize);

    // Distinct textures; each input remembers which one it is (-1 for null).
    std::vector<Texture2D*> distinct;
    // A negative count gives an empty vector, and the loops over the inputs then do nothing.
    std::vector<int> slot(count > 0 ? count : 0, -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        std::vector<Texture2D*>::iterator seen = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a texture not seen before, this is the current size of distinct, the index push_back
        // is about to fill. It is taken before push_back, which can invalidate the iterator.
        slot[i] = int(seen - distinct.begin());
        if (seen == distinct.end())
            distinct.push_back(textures[i]);
    }
    // With only null inputs nothing is packed, yet the upload below still runs.
    if (!distinct.empty())
    {
        std::vector<Rectf> rects(distinct.size());
        if (!PackAtlas(atlas, maxAtlasSize, int(distinct.size()), distinct.data(), rects.data(), padding, upload ? 0 : 4))
            return false;
        for (int i = 0; i < count; ++i)
            if (slot[i] >= 0)
                outRects[i] = rects[slot[i]];
    }
    if (upload)
    {
        // A compressed atlas keeps the levels CopyBlocks wrote.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        if (makeNoLongerReadable)
        {
            // Set before AwakeFromLoad, so that call already finds the new state; without upload
            // the request has no effect.
            atlas.SetIsReadable(false);
            atlas.SetReadAllowed(false);
        }
        atlas.AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    return true;
}
