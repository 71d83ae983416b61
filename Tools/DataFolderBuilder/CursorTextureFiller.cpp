/*
 * Fills a Texture2D with generated RGBA32 pixels. Each filler checks the object's type, gives the
 * texture its storage, takes a writable view of it and then sets every byte row by row.
 */
#include "Tools/DataFolderBuilder/CursorTextureFiller.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

bool FillCursorPatternTexture(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    const int side = 32;
    ImageReference image;
    // The order matters: a null texture stops the chain before it is used, and the pixel view is
    // asked for only after InitTexture has succeeded.
    if (texture == nullptr || !texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1) ||
        !texture->GetWriteImageReference(&image))
    {
        error = "the cursor pattern filler needs a Texture2D";
        return false;
    }
    texture->SetIsReadable(true);
    for (int row = 0; row < side; ++row)
    {
        const int fromTop = side - 1 - row; // image row 0 is the bottom row
        for (int x = 0; x < side; ++x)
        {
            UInt8* pixel = image.GetRowPtr(row) + x * 4;
            // The largest value is 31 * 8 = 248, so neither gradient wraps around in its byte.
            pixel[0] = UInt8(x * 8);
            pixel[1] = UInt8(fromTop * 8);
            pixel[2] = 0x80;
            pixel[3] = 0xFF;
        }
    }
    return true;
}

bool FillSolidWhiteTexture(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    const int side = 4;
    ImageReference image;
    if (texture == nullptr || !texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1) ||
        !texture->GetWriteImageReference(&image))
    {
        error = "the solid white filler needs a Texture2D";
        return false;
    }
    texture->SetIsReadable(true);
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side * 4; ++x)
            image.GetRowPtr(row)[x] = 0xFF;
    return true;
}
