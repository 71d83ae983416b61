#pragma once
// The data-folder tool's "movieClip" filler: a MovieTexture holds an Ogg file of one Theora
// stream, encoded here with libtheora's encoder from generated frames: 64 x 48 pixels, 25 frames
// a second for one second (a "DURATION" comment of 1), a light bar sweeping left to right over a
// dark blue ground, no sound.
#include <string>

class Object;

bool FillMovieClip(Object& object, std::string& error);
