/*
 * Paints a round, soft-edged alpha mask into a Texture2D, opaque out to half the radius and fading
 * smoothly to zero.
 */
#include "Tools/DataFolderBuilder/SpotCookieFiller.h"
#include <cmath>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"

bool FillSoftSpotCookie(Object& object, std::string& error)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    const int side = 64;
    ImageReference image;
    if (texture == nullptr || !texture->InitTexture(side, side, kTexFormatAlpha8, 0, 1) ||
        !texture->GetWriteImageReference(&image))
    {
        error = "the soft cookie filler needs a Texture2D";
        return false;
    }
    texture->SetWrapMode(kTexWrapClamp);
    const double middle = 0.5 * side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Distances run from texel centres, and the radius is 31. At r = 0.75, t is 0.5 and
            // the stored alpha 128. Border texels lie at least 31.5 out, so they are zero and
            // clamping extends zero beyond the texture.
            const double dx = x + 0.5 - middle, dy = y + 0.5 - middle;
            const double r = std::sqrt(dx * dx + dy * dy) / (middle - 1.0);
            const double t = std::fmin(std::fmax((r - 0.5) / 0.5, 0.0), 1.0);
            const double alpha = 1.0 - t * t * (3.0 - 2.0 * t);
            image.GetRowPtr(y)[x] = UInt8(std::lround(alpha * 255.0));
        }
    return true;
}
