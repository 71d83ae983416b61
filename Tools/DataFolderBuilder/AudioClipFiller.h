#pragma once
// The data-folder tool's audio clip fillers: 3D AudioClips of mono 16-bit PCM at 22050 Hz,
// stored as WAV data.
//   "audioClip": one second of a 440 Hz sine of amplitude 0.5;
//   "lowToneClip": one second of a 220 Hz sine of amplitude 0.5 (whole periods: it loops
//   without a click);
//   "highToneClip": one second of a 5000 Hz sine of amplitude 0.5;
//   "beepClip": one second that opens with 60 ms of an 880 Hz sine of amplitude 0.5 and is
//   silent after it (every sample 0), for effects heard after their input ended.
#include <string>

class Object;

bool FillAudioClip(Object& object, std::string& error);
bool FillLowToneClip(Object& object, std::string& error);
bool FillHighToneClip(Object& object, std::string& error);
bool FillBeepClip(Object& object, std::string& error);
