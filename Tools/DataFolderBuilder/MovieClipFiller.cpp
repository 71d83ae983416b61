/*
 * Encodes a short generated movie in memory and hands the finished bytes to a MovieTexture.
 * Packets leave the Theora encoder, pass through one Ogg stream and are appended as pages to a
 * byte vector: the header packets first, then the frames in order. The movie is set only after
 * every frame was accepted, so a failure leaves its data as it was.
 */
#include "Tools/DataFolderBuilder/MovieClipFiller.h"
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vector>
#include "Runtime/Graphics/MovieTexture.h"

namespace
{
// Theora codes frames in 16 x 16 macroblocks, so both frame sizes must stay multiples of 16. They
// are then also even, which makes the half-size chroma planes exactly 32 x 24.
const int kWidth = 64, kHeight = 48, kFrames = 25, kFramesPerSecond = 25;

// Without flush a page comes out only once the stream has gathered enough data; with it, whatever
// is left is forced out, even as a short page. The page points into the stream's own memory, so it
// is copied before the next stream call.
void AppendPages(ogg_stream_state& stream, bool flush, std::vector<UInt8>& out)
{
    ogg_page page;
    while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) > 0)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}
}

bool FillMovieClip(Object& object, std::string& error)
{
    MovieTexture* movie = dynamic_cast<MovieTexture*>(&object);
    if (movie == nullptr)
    {
        error = "movieClip fills a MovieTexture";
        return false;
    }
    th_info info;
    th_info_init(&info);
    info.frame_width = info.pic_width = kWidth;
    info.frame_height = info.pic_height = kHeight;
    info.fps_numerator = kFramesPerSecond;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = 48;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // The encoder keeps its own copy of the settings, so they can be released here for both
    // outcomes.
    th_info_clear(&info);
    if (encoder == nullptr)
    {
        error = "libtheora's encoder refused the movie's format";
        return false;
    }
    th_comment comment;
    th_comment_init(&comment);
    th_comment_add_tag(&comment, const_cast<char*>("DURATION"), const_cast<char*>("1"));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<UInt8> file;
    ogg_packet packet;
    // Each header packet on a page of its own, as a decoder finds them before any frame.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&stream, &packet);
        AppendPages(stream, true, file);
    }
    std::vector<unsigned char> luma(size_t(kWidth) * kHeight), cb(size_t(kWidth / 2) * (kHeight / 2), 150),
        cr(size_t(kWidth / 2) * (kHeight / 2), 110);
    bool encoded = true;
    for (int k = 0; k < kFrames && encoded; ++k)
    {
        // The bar is 8 pixels wide and its left edge runs from 0 to 56: frame 0 gives 0, frame 12
        // gives 12 * 56 / 24 = 28, and frame 24 gives 56, where the bar touches the right edge.
        const int barLeft = k * (kWidth - 8) / (kFrames - 1);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                luma[size_t(y) * kWidth + x] = (unsigned char)(x >= barLeft && x < barLeft + 8 ? 220 : 40);
        th_ycbcr_buffer planes;
        unsigned char* data[3] = {luma.data(), cb.data(), cr.data()};
        for (int p = 0; p < 3; ++p)
        {
            planes[p].width = p == 0 ? kWidth : kWidth / 2;
            planes[p].height = p == 0 ? kHeight : kHeight / 2;
            planes[p].stride = planes[p].width;
            planes[p].data = data[p];
        }
        encoded = th_encode_ycbcr_in(encoder, planes) == 0;
        // The last frame tells the encoder to mark the end of the stream, and also flushes the
        // remaining packets into a page.
        const bool last = k == kFrames - 1;
        while (encoded && th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        AppendPages(stream, last, file);
    }
    // Released before the result is tested, so a refused frame frees the same objects as a
    // finished movie.
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    if (!encoded)
    {
        error = "libtheora's encoder refused a frame of the movie";
        return false;
    }
    movie->SetMovieData(file.data(), file.size());
    return true;
}
