#pragma once
// Test movies encoded on the spot with libtheora's and libvorbis's encoders: flat frames
// of known YUV colours (one colour per frame) and sine tones, muxed into one Ogg file.
#include <cstddef>
#include <cstdint>
#include <vector>

struct MovieYuv
{
    int y, u, v;
};

struct MovieFixtureOptions
{
    bool video = true;
    int width = 64, height = 48;       // picture size; the coded frame is rounded up to 16
    int offsetX = 0, offsetY = 0;      // picture origin inside the coded frame
    int frames = 8;
    int fps = 25;
    bool audio = false;
    int channels = 2;
    int rate = 22050;
    double audioSeconds = 0.0;         // 0: as long as the video (or 1 s without video)
    const char* theoraDuration = nullptr;  // "DURATION" tags
    const char* vorbisDuration = nullptr;
    bool corruptTheoraHeader = false;  // the comment header's type byte is broken
    bool lumaNoise = false;            // +-10 of pseudo-random luma on every pixel (big files)
};

struct MovieFixture
{
    std::vector<uint8_t> bytes;
    // End offset of each page in order: the header pages come first, one packet each
    // (Theora identification, Vorbis identification, Theora comment, Theora setup, Vorbis comment, Vorbis setup).
    std::vector<size_t> pageEnds;
};

MovieFixture EncodeMovie(const MovieFixtureOptions& options);
// The colour of frame k (0-based), well inside the studio range and different for every frame.
MovieYuv MovieFrameColour(int k);
// The sample of channel c at frame i of the sine tones written into movies.
float MovieToneSample(int c, int i, int rate);
