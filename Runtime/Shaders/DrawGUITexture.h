#pragma once
// DrawGUITexture: the one routine that draws a texture into a screen rectangle, for the GUI and
// the software cursor and for Graphics.DrawTexture, through the device's dynamic buffer under the
// current matrices. Main thread, inside a rendered frame.
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Rectf.h"

class Material;
class Texture;

// The material of the built-in "Internal-GUITexture.shader" (hidden, never saved), made on the
// first call and kept while it lives; null when the shader is not among the built-in resources.
Material* InitializeGUITextureShader();

// Draws source rectangle `source` (texture coordinates) of the texture into `screen` (pixels,
// y down: v = source.y at the rectangle's y + height edge and source.y + source.height at its y
// edge), each edge snapped to a whole pixel, floor(edge + 0.5). Borders (pixels) keep their
// size while the middle stretches (a nine-slice quad of 16 vertices; 4 when all are 0). Every
// pass of `material`, or of the GUI texture material when it is null, is drawn with the
// texture as "_MainTex" of its runtime sheet. A null texture logs "DrawGUITexture: texture is
// null" and draws nothing; so does a chunk the dynamic buffer refuses (silently).
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const PackedColor32& color, Material* material);
// The whole texture without borders.
void DrawGUITexture(const Rectf& screen, Texture* texture, const PackedColor32& color, Material* material);

// The colour's bytes as the device wants vertex colours: b, g, r, a when it swizzles them.
PackedColor32 ToDeviceColor32(const PackedColor32& color);

// Forgets the kept GUI texture material (shut-down and tests; the next call makes another).
void CleanupGUITextureShader();
