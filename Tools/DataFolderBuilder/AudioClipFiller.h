#pragma once
// The data-folder tool's "audioClip" filler: a 3D AudioClip holding one second of a 440 Hz sine
// of amplitude 0.5, mono 16-bit PCM at 22050 Hz, stored as WAV data.
#include <string>

class Object;

bool FillAudioClip(Object& object, std::string& error);
