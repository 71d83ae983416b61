/*
 * Turns a texture's own name into a one-colour picture: the name is looked up in a constant table,
 * then the texture is given storage and every pixel is painted with the colour found. The type
 * check and the lookup come before the texture is changed, so a refused object keeps its old
 * contents and error holds the reason.
 */
#include "Tools/DataFolderBuilder/GameSkinTextureFiller.h"
#include <cstring>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
struct SkinPicture
{
    const char* name;
    unsigned char rgba[4];
};
// Dark blue-grey controls, lighter under the mouse, darker while pressed, green when on;
// half-transparent boxes and windows.
const SkinPicture kSkinPictures[] = {
    { "box", { 0, 0, 0, 128 } },
    { "button", { 64, 80, 112, 255 } },
    { "button hover", { 88, 108, 148, 255 } },
    { "button active", { 40, 52, 76, 255 } },
    { "button on", { 64, 112, 80, 255 } },
    { "button on hover", { 88, 144, 104, 255 } },
    { "horizontal scrollbar", { 32, 32, 40, 192 } },
    { "horizontal scrollbar thumb", { 96, 104, 120, 255 } },
    { "horizontalslider", { 32, 32, 40, 192 } },
    { "slider thumb", { 96, 104, 120, 255 } },
    { "slider thumb active", { 64, 72, 88, 255 } },
    { "slidert humb hover", { 120, 128, 144, 255 } },
    { "toggle", { 64, 80, 112, 255 } },
    { "toggle hover", { 88, 108, 148, 255 } },
    { "toggle active", { 40, 52, 76, 255 } },
    { "toggle on", { 64, 112, 80, 255 } },
    { "toggle on hover", { 88, 144, 104, 255 } },
    { "toggle on active", { 40, 80, 56, 255 } },
    { "vertical scrollbar", { 32, 32, 40, 192 } },
    { "vertical scrollbar thumb", { 96, 104, 120, 255 } },
    { "verticalslider", { 32, 32, 40, 192 } },
    { "window", { 24, 24, 32, 224 } },
    { "window on", { 32, 32, 48, 240 } },
    { "textfield", { 16, 16, 24, 255 } },
    { "textfield on", { 24, 24, 40, 255 } },
    { "textfield hover", { 32, 32, 48, 255 } },
};
}  // namespace

// The match is exact and case-sensitive, and the search stops at the first entry that fits. On a
// miss rgba is left unwritten, so a caller must test the result before reading the colour.
bool GameSkinPictureColor(const std::string& name, unsigned char rgba[4])
{
    for (const SkinPicture& picture : kSkinPictures)
        if (name == picture.name)
        {
            std::memcpy(rgba, picture.rgba, 4);
            return true;
        }
    return false;
}

bool FillGameSkinTexture(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    unsigned char rgba[4];
    if (texture == nullptr)
    {
        error = "the game skin filler needs a Texture2D";
        return false;
    }
    if (!GameSkinPictureColor(texture->GetName(), rgba))
    {
        error = std::string("the game skin has no picture named '") + texture->GetName() + "'";
        return false;
    }
    const int side = 8;
    ImageReference image;
    // The order matters: the write reference can only be taken once the texture has its storage,
    // and the || skips that step when the storage could not be made.
    if (!texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1) || !texture->GetWriteImageReference(&image))
    {
        error = "the game skin texture could not be made";
        return false;
    }
    texture->SetIsReadable(true);
    texture->SetWrapMode(kTexWrapClamp);
    // Pixels are reached through each row's own pointer, so nothing here depends on how far apart
    // rows lie in memory. A pixel takes 4 bytes: x = 3 starts at byte 12 of its row.
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x)
            std::memcpy(image.GetRowPtr(row) + 4 * x, rgba, 4);
    return true;
}
