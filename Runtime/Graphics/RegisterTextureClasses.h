#pragma once
// Puts the texture classes (Texture, Texture2D, Texture3D, Cubemap, RenderTexture, MovieTexture) and
// the lightmap settings with the light-probe group in place of their placeholders, with
// their transfer slots; called before the class registry is built.
void RegisterTextureClasses();
