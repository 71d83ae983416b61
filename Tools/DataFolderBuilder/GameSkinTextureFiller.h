#pragma once
// The data-folder tool's "gameSkinTexture" filler: a Texture2D named for one of the game skin's
// pictures ("button", "button hover", "window", ... as in "GameSkin/<name>.png") becomes a
// readable 8 x 8 RGBA32 picture of that picture's one colour, without mipmaps, clamped; a
// texture of another name is refused. One colour a picture keeps a sliced background a plain
// rectangle of that colour at any size and filtering.
#include <string>

class Object;

bool FillGameSkinTexture(Object& object, std::string& error);

// The colour (r, g, b, a bytes) of the game skin's picture of that name; false for no such picture.
bool GameSkinPictureColor(const std::string& name, unsigned char rgba[4]);
