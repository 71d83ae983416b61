#pragma once
// Small functions the Direct3D 11 modules share: the size of a DXGI format, the primitive count
// of an indexed draw, the conversion of images Direct3D 11 cannot take as they are, and the
// defaults of a colour render-surface record.
#include "Platform/D3D11/D3D11Types.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"

// Bits of one element (a pixel; per pixel for the block formats); 0 for unknown formats.
int DXGIFormatBitsPerPixel(DXGI_FORMAT format);
// Primitives of a draw of that many indices; quads count twice (two triangles each) unless
// quadsAsQuads.
int PrimitiveCountForIndices(GfxPrimitiveType type, int indexCount, bool quadsAsQuads);
// Converts a width x height image of the texture format (rows as long as the format gives) into
// 32-bit pixels with bytes R, G, B, A, rows destinationPitch bytes apart. Formats the image kit
// cannot describe (compressed ones, Alpha16) leave the destination unchanged.
void ConvertImageToRGBA32(const void* source, int width, int sourceFormat, void* destination, int height,
                          int destinationPitch);
// Every field cleared except dimension 2 (2D) and the colour mark.
void InitColorSurfaceRecord(D3D11ColorSurface& record);
