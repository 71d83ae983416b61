#pragma once
// A PNG file's bytes decoded with libpng into a top-down RGB picture; two such files compared
// pixel for pixel.
#include <string>
#include <vector>

// False (with what went wrong in error) when the bytes are no PNG libpng can decode.
bool DecodePngToRgb(const std::string& bytes, std::vector<unsigned char>& rgb, unsigned& width, unsigned& height,
                    std::string& error);
// The game window's picture (640 x 480) from a file a game wrote: empty when the bytes decode to
// that size, else what is wrong.
std::string DecodeWindowPicture(const std::string& bytes, std::vector<unsigned char>& rgb);
// Empty when both files decode to the same size and the same pixels, else what differs (or
// which one does not decode).
std::string ComparePngPictures(const std::string& first, const std::string& second);
