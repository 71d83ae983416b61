#pragma once
// Pixel-format ids of textures. (Least form for the graphics device layer: the
// ids and the predicates it needs; the texture library adds sizes and conversions.)

enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatOpaqueRGB = 38,
    kTexFormatOpaqueRGBA = 39,
    kTexFormatOpaqueRGB2 = 40,
    kTexFormatTotalCount = 41,
};

inline bool IsValidTextureFormat(int format) { return (format >= 1 && format <= 13) || (format >= 30 && format <= 40); }
inline bool IsCompressedTextureFormat(int format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= 30 && format <= 36) || (format >= 38 && format <= 40);
}
