// Movie textures: the YUV-to-RGB conversion of a 1280 x 720 frame against libswscale doing
// the same BT.601 conversion, and the per-frame Update over a 10 s 320 x 240 movie against
// the bare libtheora decode loop of the same file (the floor: decoding alone).
#include <benchmark/benchmark.h>
#include <cstring>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vector>
extern "C" {
#include <libswscale/swscale.h>
}
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Graphics/Movie/MovieFixtures.h"

namespace
{
// Compares movie playback work with the libraries that do its core steps. One pair converts a
// synthetic 4:2:0 frame to RGB, through MovieTexture and through libswscale. The other pair plays
// a generated Theora movie, through the texture's Update driven by a stepped clock, and through a
// bare libogg and libtheora loop. Both of those read the same cached bytes. Main registers the
// engine classes and installs a null graphics device, so texture uploads need no GPU.
const int kWidth = 1280, kHeight = 720;

// A 4:2:0 frame: each chroma plane has half the width and half the height, 640 x 360. The members
// must stay in this order, because v takes its size from u, which has to be constructed first.
struct Planes
{
    std::vector<UInt8> y, u, v;
    Planes() : y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)), v(u.size())
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = UInt8(16 + (i * 7 + (i >> 11)) % 220);
        for (size_t i = 0; i < u.size(); ++i)
        {
            u[i] = UInt8(16 + (i * 5) % 225);
            v[i] = UInt8(16 + (i * 3 + 40) % 225);
        }
    }
};

void BM_VideoTextureYUVToRGB720p(benchmark::State& state)
{
    // Set before InitVideoMemory, and set again by each benchmark that makes a movie texture: the
    // caps are global, and the playback benchmark uses 0.
    gGraphicsCaps.npot = 1;
    Planes planes;
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    texture->InitVideoMemory(kWidth, kHeight);
    // Holds pointers into planes, which must stay alive for the whole loop. Luma rows are 1280
    // bytes apart and chroma rows 640.
    const YuvFrame frame{planes.y.data(), planes.u.data(), planes.v.data(), kWidth, kHeight, kWidth, kWidth / 2,
                         0, 0, 1, kWidth, kHeight};
    for (auto _ : state)
    {
        texture->YUVToRGB(frame);
        benchmark::DoNotOptimize(texture->GetImageBuffer());
    }
    // Items are pixels, 921,600 per pass, here and in the libswscale version.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    DestroySingleObject(texture);
}
BENCHMARK(BM_VideoTextureYUVToRGB720p)->Unit(benchmark::kMillisecond);

void BM_SwsScaleYUVToARGB720p(benchmark::State& state)
{
    Planes planes;
    std::vector<UInt8> out(size_t(kWidth) * kHeight * 4);
    // Input and output sizes are equal, so the call converts without resizing.
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_ARGB,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    // BT.601, studio-range input, full-range output.
    sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_ITU601), 0, sws_getCoefficients(SWS_CS_ITU601), 1,
                             0, 1 << 16, 1 << 16);
    const uint8_t* source[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
    const int sourceStrides[3] = {kWidth, kWidth / 2, kWidth / 2};
    // ARGB is a packed format, so there is one destination plane with rows of 5120 bytes, against
    // three source planes.
    uint8_t* destination[1] = {out.data()};
    const int destinationStrides[1] = {kWidth * 4};
    for (auto _ : state)
    {
        sws_scale(context, source, sourceStrides, 0, kHeight, destination, destinationStrides);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    sws_freeContext(context);
}
BENCHMARK(BM_SwsScaleYUVToARGB720p)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& TenSecondMovie()
{
    // Encoded on first use and kept for the rest of the program, so both playback benchmarks share
    // one file and encoding stays out of their loops.
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        MovieFixtureOptions o;
        o.width = 320;
        o.height = 240;
        // 250 frames at the 25 per second used by the playback clock give the 10 seconds.
        o.frames = 250;
        o.lumaNoise = true;
        bytes = EncodeMovie(o).bytes;
    }
    return bytes;
}

// Every frame of the movie through the movie texture's frame loop (the clock stepped by one
// frame per update, as a capture frame rate does), uploads to the null device included.
void BM_MovieTextureUpdate10s(benchmark::State& state)
{
    gGraphicsCaps.npot = 0;
    const std::vector<uint8_t>& movie = TenSecondMovie();
    TimeManager* time = dynamic_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    // Each clock update advances 1/25 s, or 0.04 s, however long the work really took. Playback
    // therefore runs as fast as it can decode, without waiting for real time.
    time->SetCaptureFramerate(25);
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    texture->SetMovieData(movie.data(), movie.size());
    texture->InitStream();
    int shown = 0;
    for (auto _ : state)
    {
        // Restarts playback for each pass. Without it the second pass would find the movie already
        // over, and the loop below would end at once.
        texture->Stop();
        texture->Play();
        while (texture->GetMoviePlayback().IsPlaying())
        {
            // The clock moves before the texture is updated, so the texture sees the new time in
            // the same step.
            time->Update();
            texture->Update();
            ++shown;
        }
    }
    // The total over all passes, which the counter flag divides by the iteration count to give
    // updates per pass.
    state.counters["updates"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    DestroySingleObject(texture);
    // The context lets go of the time manager before it is destroyed, so it is not left with a
    // dangling pointer.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
}
BENCHMARK(BM_MovieTextureUpdate10s)->Unit(benchmark::kMillisecond);

// The floor: libogg paging and libtheora decoding of every packet, each frame fetched.
void BM_BareTheoraDecode10s(benchmark::State& state)
{
    const std::vector<uint8_t>& movie = TenSecondMovie();
    for (auto _ : state)
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        // The whole file goes into libogg in one piece: reserve the space, copy, then report the
        // size. Later calls only cut pages from it.
        char* buffer = ogg_sync_buffer(&sync, long(movie.size()));
        std::memcpy(buffer, movie.data(), movie.size());
        ogg_sync_wrote(&sync, long(movie.size()));
        ogg_stream_state stream;
        ogg_page page;
        ogg_packet packet;
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        // The first page is taken separately because its serial number is needed to initialize the
        // stream that will receive it.
        ogg_sync_pageout(&sync, &page);
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        int headers = 0;
        // Theora starts with three header packets: identification, comments and setup. They may
        // share pages, so packets are drained before another page is fetched. The count is tested
        // before each packetout, which leaves the first video packet in the stream for the
        // decoder.
        while (headers < 3)
        {
            while (headers < 3 && ogg_stream_packetout(&stream, &packet) > 0 &&
                   th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                ++headers;
            if (headers < 3 && ogg_sync_pageout(&sync, &page) > 0)
                ogg_stream_pagein(&stream, &page);
        }
        th_dec_ctx* decoder = th_decode_alloc(&info, setup);
        int frames = 0;
        // Drains the packets on hand before asking for the next page, so frames that arrived with
        // the last header page are not lost. The loop ends when no further page can be cut from
        // the file.
        for (;;)
        {
            while (ogg_stream_packetout(&stream, &packet) > 0)
            {
                ogg_int64_t granule;
                // Zero means a new frame and a positive result a repeat of the previous one. Both
                // are counted, and negative results are errors.
                if (th_decode_packetin(decoder, &packet, &granule) >= 0)
                {
                    th_ycbcr_buffer planes;
                    // Fills in pointers to the decoder's own planes without converting colours, so
                    // this measures decoding only.
                    th_decode_ycbcr_out(decoder, planes);
                    benchmark::DoNotOptimize(planes[0].data);
                    ++frames;
                }
            }
            if (ogg_sync_pageout(&sync, &page) <= 0)
                break;
            ogg_stream_pagein(&stream, &page);
        }
        benchmark::DoNotOptimize(frames);
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }
}
BENCHMARK(BM_BareTheoraDecode10s)->Unit(benchmark::kMillisecond);
}

// The time manager class is registered along with the texture classes because the playback
// benchmark produces one by class id. The null device is installed after class setup and before
// any benchmark can create a texture.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterTimeManagerClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(CreateNullGfxDevice());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
