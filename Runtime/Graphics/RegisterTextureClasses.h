#pragma once
// Puts the texture classes (Texture, Texture2D, Texture3D, Cubemap, RenderTexture, MovieTexture) in place of their placeholders, with
// their transfer slots; called before the class registry is built.
void RegisterTextureClasses();
