#pragma once
// The GUI's clip texture and materials. The clip texture is one 16 x 16 Alpha8 texture with a
// transparent one-pixel border, bound as the global "_GUIClipTexture" with its coordinates
// generated from the vertex position through "_GUIClipTextureMatrix" (see SetGUIClipRect): the
// GUI shaders multiply their alpha by it, so whatever lies outside the current clip vanishes.
// The materials are hidden and never saved (hide flags 13); each is made on first use from its
// built-in shader and kept for the run. Main thread only.
#include <cstdint>

class Material;
class Texture2D;

// 255 inside, 0 on the border of the 16 x 16 texture.
uint8_t GUIClipTexturePixel(int x, int y);
// Makes the clip texture (once; again only when it was destroyed) and binds it globally.
Texture2D* InitializeGUIClipTexture();
// The materials of "Internal-GUITextureBlit.shader", "Internal-GUITextureClip.shader" and
// "Internal-GUITextureClipText.shader"; null (with the lookup's error) when the shader is missing.
Material* GetGUIBlitMaterial();
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
