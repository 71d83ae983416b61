#pragma once
// CPU pixels: ImageReference, a non-owning view of one image, and Image, which owns its
// buffer. Row 0 is the first row in memory (the bottom row of a texture image). A view
// holds its pointer only for a non-null pointer, both sides above 0 and a format the
// conversion kit describes (1-8, 13, 37); any other view is empty (null data) and every
// operation on an empty view does nothing.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/PackedColor32.h"

class ImageReference
{
public:
    enum BlitMode
    {
        kBlitCopy = 0,     // overlapping top-left area, converted when formats differ
        kBlitNearest = 1,  // nearest-neighbour resampling to this view's size
        kBlitBilinear = 2, // bilinear resampling to this view's size
    };
    enum ClearMode
    {
        kClearColor = 1, // write the colour channels
        kClearAlpha = 2, // write alpha
        kClearAll = 3,
    };

    ImageReference() : m_Format(0), m_Width(0), m_Height(0), m_RowBytes(0), m_Image(nullptr) {}
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    UInt8* GetImageData() const { return m_Image; }
    UInt8* GetRowPtr(int y) const { return m_Image + (long long)y * m_RowBytes; }
    bool IsEmpty() const { return m_Image == nullptr; }

    // View of the sub-rectangle clipped to this image; empty when nothing is left.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Converts and copies source into this view by the mode. An empty destination or source
    // leaves this view unchanged.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // Swaps rows top to bottom in place.
    void FlipImageY();
    // Fills every pixel with colour: mode bit 0 writes the colour channels, bit 1 alpha.
    void ClearImage(const PackedColor32& color, ClearMode mode = kClearAll);

protected:
    int m_Format;
    int m_Width;
    int m_Height;
    int m_RowBytes;
    UInt8* m_Image;
};

class Image : public ImageReference
{
public:
    Image() {}
    // Allocates rowBytes = width x bytes per pixel and rowBytes x height + 16 spare bytes
    // (label kMemNewDelete, alignment 4) for an image-view format with both sides above 0;
    // any other request, and one whose byte size does not fit 32 bits, gets no buffer.
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Takes the new size and format (rowBytes = width x bytes per pixel). The buffer stays
    // when exact is set and the sizes of old and new are equal, or when exact is clear and
    // the old one is at least as large; otherwise it is replaced (or none is made for a
    // request that gets no buffer). The kept pixels are not converted.
    void Reformat(int width, int height, int format, bool exact = false);
    // Replaces the pixels by this image's content blitted with the mode into a new buffer of
    // the new size and format; does nothing when size and format are unchanged.
    void ReformatImage(int width, int height, int format, BlitMode mode = kBlitCopy);

private:
    void Allocate();
    void Free();
};
