// Damaged movies through the fuzz target (a movie texture playing them with sound): truncations, and
// page bodies mutated with their checksums made valid again so that the damage reaches
// the decoders (header fields such as picture sizes and offsets included). Every input
// must load or be refused and play without reading or writing outside the decoder's
// planes or the image buffer; AddressSanitizer runs catch any that does.
#include <cstring>
#include <ogg/ogg.h>
#include <random>
#include "Tests/Graphics/Movie/MovieTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
typedef MovieTest MovieDataFuzzTest;

struct PageSpan
{
    size_t start, headerBytes, bodyBytes;
};

std::vector<PageSpan> FindPages(const std::vector<UInt8>& bytes)
{
    std::vector<PageSpan> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0)
    {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        pages.push_back(PageSpan{at, 27 + segments, body});
        at += 27 + segments + body;
    }
    return pages;
}

// Rewrites the checksum of a page in place.
void ResealPage(std::vector<UInt8>& bytes, const PageSpan& span)
{
    if (span.start + span.headerBytes + span.bodyBytes > bytes.size())
        return;
    ogg_page page;
    page.header = &bytes[span.start];
    page.header_len = long(span.headerBytes);
    page.body = &bytes[span.start + span.headerBytes];
    page.body_len = long(span.bodyBytes);
    ogg_page_checksum_set(&page);
}

void PlayOne(const std::vector<UInt8>& bytes, MovieUploadDevice& device)
{
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    device.uploads.clear();
}
}

TEST_F(MovieDataFuzzTest, DamagedMoviesNeverCrash)
{
    std::vector<MovieFixture> seeds;
    MovieFixtureOptions both;
    both.audio = true;
    both.frames = 6;
    both.channels = 1;
    seeds.push_back(EncodeMovie(both));
    MovieFixtureOptions odd;
    odd.width = 37;
    odd.height = 29;
    odd.offsetX = 11;
    odd.offsetY = 3;
    odd.frames = 4;
    seeds.push_back(EncodeMovie(odd));
    MovieFixtureOptions edge;  // the picture ends at the coded frame's last row and column
    edge.width = 47;
    edge.height = 31;
    edge.offsetX = 1;
    edge.offsetY = 1;
    edge.frames = 3;
    seeds.push_back(EncodeMovie(edge));
    MovieFixtureOptions sound;
    sound.video = false;
    sound.audio = true;
    sound.audioSeconds = 0.5;
    seeds.push_back(EncodeMovie(sound));

    time->SetCaptureFramerate(25);
    std::mt19937 random(20261215u);
    LogCapture quiet;
    testing::internal::CaptureStderr();
    int played = 0;
    for (const MovieFixture& seed : seeds)
    {
        PlayOne(seed.bytes, device);
        // Truncations at and around every page boundary of the headers and a few inside data.
        for (size_t i = 0; i < seed.pageEnds.size() && i < 10; ++i)
            for (long delta : {-7L, 0L, 5L})
            {
                const long cut = long(seed.pageEnds[i]) + delta;
                if (cut <= 0 || size_t(cut) >= seed.bytes.size())
                    continue;
                PlayOne(std::vector<UInt8>(seed.bytes.begin(), seed.bytes.begin() + cut), device);
                ++played;
            }
        // Mutated page bodies, resealed.
        const std::vector<PageSpan> pages = FindPages(seed.bytes);
        ASSERT_FALSE(pages.empty());
        for (int round = 0; round < 40; ++round)
        {
            std::vector<UInt8> bytes = seed.bytes;
            const PageSpan& page = pages[random() % std::min<size_t>(pages.size(), round < 20 ? 6 : pages.size())];
            if (page.bodyBytes == 0)
                continue;
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
            {
                const size_t at = page.start + page.headerBytes + random() % page.bodyBytes;
                bytes[at] = UInt8(random() % 3 == 0 ? bytes[at] ^ (1u << (random() % 8)) : random());
            }
            ResealPage(bytes, page);
            PlayOne(bytes, device);
            ++played;
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(played, 150);
}
