/*
 * Encodes a short movie in memory and returns its bytes with the end offset of each page. Video
 * and sound are separate logical Ogg streams: packets from each encoder go into their own stream
 * state, and Muxer appends the finished pages to one buffer. All headers are written first; then
 * each video frame is followed by the sound up to that frame's end, so the two streams interleave.
 * The colour and tone functions depend on their arguments alone, so a test can call them to work
 * out what a decoder should give back.
 */
#include "Tests/Graphics/Movie/MovieFixtures.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace
{
struct Muxer
{
    MovieFixture out;
    // Copies the page at once, since its pointers lead into the stream's own buffers and hold only
    // until the next call on that stream.
    void Write(const ogg_page& page)
    {
        out.bytes.insert(out.bytes.end(), page.header, page.header + page.header_len);
        out.bytes.insert(out.bytes.end(), page.body, page.body + page.body_len);
        out.pageEnds.push_back(out.bytes.size());
    }
    // Forces out whatever is buffered, even a page that is barely filled. Used where a page must
    // end: after each header packet and at the end of a stream.
    void Flush(ogg_stream_state& stream)
    {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) > 0)
            Write(page);
    }
    // Writes only the pages libogg considers full enough; the remaining packets wait for a later
    // call, so the stream needs a Flush at its end.
    void Pageout(ogg_stream_state& stream)
    {
        ogg_page page;
        while (ogg_stream_pageout(&stream, &page) > 0)
            Write(page);
    }
};
}

// Frame 0 is {40, 88, 168} and frame 1 is {63, 125, 115}. Luma stays within 40 to 219 and both
// chroma values within 88 to 168.
MovieYuv MovieFrameColour(int k)
{
    // Distinct luma per frame, chroma stepping around the grey point.
    return MovieYuv{40 + (k * 23) % 180, 128 + ((k * 37) % 81) - 40, 128 - ((k * 53) % 81) + 40};
}

// i counts from the start of the movie, not of a chunk, so the sine runs on smoothly across
// encoder calls. Every channel after the first gets the 660 Hz tone.
float MovieToneSample(int c, int i, int rate)
{
    const double frequency = c == 0 ? 440.0 : 660.0;
    return float(0.3 * std::sin(2.0 * M_PI * frequency * i / rate));
}

MovieFixture EncodeMovie(const MovieFixtureOptions& o)
{
    Muxer mux;
    ogg_stream_state videoStream, audioStream;
    // The serial numbers must differ, as they are what tells the pages of the two streams apart.
    ogg_stream_init(&videoStream, 1001);
    ogg_stream_init(&audioStream, 2002);

    th_info ti;
    th_comment tc;
    th_enc_ctx* encoder = nullptr;
    ogg_packet packet;
    std::vector<ogg_packet> videoHeaders;
    std::vector<std::vector<unsigned char> > videoHeaderBytes;
    // Theora codes whole 16-pixel blocks: width 37 at offset 11 needs 48 and gets 48, while width
    // 50 at offset 0 would get 64.
    const int frameWidth = (o.width + o.offsetX + 15) & ~15;
    const int frameHeight = (o.height + o.offsetY + 15) & ~15;
    if (o.video)
    {
        th_info_init(&ti);
        ti.frame_width = frameWidth;
        ti.frame_height = frameHeight;
        ti.pic_width = o.width;
        ti.pic_height = o.height;
        ti.pic_x = o.offsetX;
        ti.pic_y = o.offsetY;
        ti.fps_numerator = o.fps;
        ti.fps_denominator = 1;
        ti.aspect_numerator = ti.aspect_denominator = 1;
        ti.colorspace = TH_CS_UNSPECIFIED;
        ti.pixel_fmt = TH_PF_420;
        // With no target bitrate the encoder goes by quality, and 63 is the top of its range.
        ti.target_bitrate = 0;
        ti.quality = 63;
        ti.keyframe_granule_shift = 6;
        encoder = th_encode_alloc(&ti);
        th_comment_init(&tc);
        if (o.theoraDuration != nullptr)
            th_comment_add_tag(&tc, const_cast<char*>("DURATION"), const_cast<char*>(o.theoraDuration));
        while (th_encode_flushheader(encoder, &tc, &packet) > 0)
        {
            // The packet's memory belongs to the encoder and may be reused by the next call, so
            // the bytes are copied here. The saved packets still hold the old pointers until the
            // loop below redirects them to the copies.
            videoHeaderBytes.emplace_back(packet.packet, packet.packet + packet.bytes);
            videoHeaders.push_back(packet);
        }
        // Packet 1 is the comment header. The identification header stays intact, so the stream is
        // still recognised as Theora.
        if (o.corruptTheoraHeader)
            videoHeaderBytes[1][0] = 0x85;
        for (size_t i = 0; i < videoHeaders.size(); ++i)
            videoHeaders[i].packet = videoHeaderBytes[i].data();
    }

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_packet audioHeaders[3];
    if (o.audio)
    {
        vorbis_info_init(&vi);
        vorbis_encode_init_vbr(&vi, o.channels, o.rate, 0.4f);
        vorbis_comment_init(&vc);
        if (o.vorbisDuration != nullptr)
            vorbis_comment_add_tag(&vc, "DURATION", o.vorbisDuration);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        // These packets point to storage kept by vd until it is cleared, so they need no copies.
        vorbis_analysis_headerout(&vd, &vc, &audioHeaders[0], &audioHeaders[1], &audioHeaders[2]);
    }

    // Header pages, one packet each: both identification pages first.
    if (o.video)
    {
        ogg_stream_packetin(&videoStream, &videoHeaders[0]);
        mux.Flush(videoStream);
    }
    if (o.audio)
    {
        ogg_stream_packetin(&audioStream, &audioHeaders[0]);
        mux.Flush(audioStream);
    }
    if (o.video)
        for (size_t i = 1; i < videoHeaders.size(); ++i)
        {
            ogg_stream_packetin(&videoStream, &videoHeaders[i]);
            mux.Flush(videoStream);
        }
    if (o.audio)
        for (int i = 1; i < 3; ++i)
        {
            ogg_stream_packetin(&audioStream, &audioHeaders[i]);
            mux.Flush(audioStream);
        }

    // For the defaults with sound, 8 frames at 25 fps last 0.32 s, which is 7056 samples per
    // channel at 22050 Hz.
    const double audioSeconds = o.audioSeconds > 0.0 ? o.audioSeconds : (o.video ? double(o.frames) / o.fps : 1.0);
    const int audioTotal = o.audio ? int(audioSeconds * o.rate) : 0;
    int audioWritten = 0;
    // Brings the sound up to an absolute sample position; audioWritten carries over between calls,
    // so a position already reached adds no samples. The encoder holds some samples back for its
    // overlapping blocks, so packets lag behind the input until the final call.
    auto encodeAudioUntil = [&](int until, bool last) {
        while (audioWritten < until)
        {
            const int n = std::min(1024, until - audioWritten);
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < o.channels; ++c)
                    buffer[c][i] = MovieToneSample(c, audioWritten + i, o.rate);
            vorbis_analysis_wrote(&vd, n);
            audioWritten += n;
        }
        // A count of 0 tells libvorbis that the input has ended, which releases the held samples
        // and marks the last packet as the end of the stream.
        if (last)
            vorbis_analysis_wrote(&vd, 0);
        ogg_packet out;
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &out))
                ogg_stream_packetin(&audioStream, &out);
        }
        if (last)
            mux.Flush(audioStream);
        else
            mux.Pageout(audioStream);
    };

    const int frames = o.video ? o.frames : 0;
    std::vector<unsigned char> planes[3];
    for (int k = 0; k < frames; ++k)
    {
        const MovieYuv colour = MovieFrameColour(k);
        // The colour fills the whole coded frame, including the margin outside the picture.
        planes[0].assign(size_t(frameWidth) * frameHeight, (unsigned char)colour.y);
        if (o.lumaNoise)
        {
            // Seeded from the frame number, so every run gives the same noise. The remainder 0 to
            // 20 becomes -10 to 10, and luma stays between 30 and 229, inside a byte.
            uint32_t state = 12345u + uint32_t(k);
            for (unsigned char& sample : planes[0])
            {
                state = state * 1664525u + 1013904223u;
                sample = (unsigned char)(colour.y + int((state >> 24) % 21) - 10);
            }
        }
        // 4:2:0 chroma has half the size both ways; the halves are exact because the frame sides
        // are multiples of 16.
        planes[1].assign(size_t(frameWidth / 2) * (frameHeight / 2), (unsigned char)colour.u);
        planes[2].assign(size_t(frameWidth / 2) * (frameHeight / 2), (unsigned char)colour.v);
        th_ycbcr_buffer ycbcr;
        for (int p = 0; p < 3; ++p)
        {
            ycbcr[p].width = p == 0 ? frameWidth : frameWidth / 2;
            ycbcr[p].height = p == 0 ? frameHeight : frameHeight / 2;
            ycbcr[p].stride = ycbcr[p].width;
            ycbcr[p].data = planes[p].data();
        }
        th_encode_ycbcr_in(encoder, ycbcr);
        // The last frame has to be announced to the encoder so that its packet carries the
        // end-of-stream mark.
        const bool lastFrame = k == frames - 1;
        while (th_encode_packetout(encoder, lastFrame ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&videoStream, &packet);
        if (lastFrame)
            mux.Flush(videoStream);
        else
            mux.Pageout(videoStream);
        // Frame 0 brings 882 samples at the default rates. The minimum stops a track shorter than
        // the video at its own length.
        if (o.audio)
            encodeAudioUntil(std::min(audioTotal, int(double(k + 1) / o.fps * o.rate)), false);
    }
    // Encodes what lies beyond the last frame, or the whole track when there is no video, and
    // closes the stream.
    if (o.audio)
        encodeAudioUntil(audioTotal, true);

    if (o.video)
    {
        th_encode_free(encoder);
        th_comment_clear(&tc);
        th_info_clear(&ti);
    }
    // Cleared only if set up above, and with the info last, because the encoder state refers to
    // it.
    if (o.audio)
    {
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    ogg_stream_clear(&videoStream);
    ogg_stream_clear(&audioStream);
    return mux.out;
}
