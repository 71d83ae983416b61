#pragma once
// The grab textures of the frame: one per named texture property (filled by the first grab pass
// of the frame that names it) and the single unnamed one (made anew by every unnamed grab pass).
// All are temporary render textures of the pool. Main thread only.
class RenderTexture;

namespace Prismel
{
// The grab texture of a property id (-1: the unnamed one) for the current camera's pixel
// rectangle (x, y, width, height). A named hit is returned without grabbing again; otherwise a
// new texture is lent, filled from the current render target and marked upside down; an unnamed
// grab gives the previous unnamed texture back to the pool first. Null when no texture could be
// lent (the previous one then stays).
RenderTexture* AcquireGrabTexture(int nameID, const float pixelRect[4], bool hdr);
// The end of a camera's rendering: every grab texture goes back to the pool; the list empties.
void ReleaseGrabTextures();
// All scene objects destroyed: the textures are forgotten without being returned.
void ForgetGrabTextures();
// How many named grab textures the frame holds (diagnostics and tests).
int GetNamedGrabTextureCount();
}
