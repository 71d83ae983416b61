#pragma once
// DrawGUITexture: the one routine that draws a texture into a screen rectangle, for the GUI and
// the software cursor and for Graphics.DrawTexture, through the device's dynamic buffer under the
// current matrices. Main thread, inside a rendered frame.
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Rectf.h"

class DynamicVBO;
class Material;
class Texture;
namespace Prismel { class PropertyValueSheet; }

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

// The nine-slice quad of a GUI element in a y-up pixel space: 16 vertices in rows from the
// rectangle's y edge (texture source.y) up, columns from its x edge, each edge snapped to a whole
// pixel; borders (pixels) are not clamped. False, with nothing written, for a texture without
// pixels or a chunk the buffer refuses.
bool FillGUITextureMesh(DynamicVBO& vbo, const Rectf& screen, const Texture& texture, int left, int right, int top,
                        int bottom, const PackedColor32& color, const Rectf& source);

// Binds the texture as "_MainTex" of the sheet with scale (1, 1) and no offset; a 2D texture of
// the given size that is not a power of two and that the device takes only padded is sampled over
// its data: texel scale and "_MainTex_ST" become data size / device size (at the mip limit)
// times the texture's uv scale. The short form uses the texture's current data size.
void BindGUITextureToSheet(Prismel::PropertyValueSheet& sheet, Texture& texture);
void BindGUITextureToSheet(Prismel::PropertyValueSheet& sheet, Texture& texture, int width, int height);

// Forgets the kept GUI texture material (shut-down and tests; the next call makes another).
void CleanupGUITextureShader();
