// Loading occlusion data: the header classes, the other byte order, the size word, and the
// checks of every offset, table and count made before anything is read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Runtime/Camera/Occlusion/OcclusionData.h"
#include "Runtime/Camera/Occlusion/OcclusionInterface.h"
#include "Tests/Camera/Occlusion/Support/OcclusionFixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace
{
struct DataDeleter
{
    void operator()(OcclusionData* d) const { FreeAlignedBlock(d); }
};
typedef std::unique_ptr<OcclusionData, DataDeleter> DataPtr;

DataPtr Load(const std::vector<uint8_t>& bytes)
{
    return DataPtr(CreateOcclusionData(bytes.data(), bytes.size()));
}

void SetWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

uint32_t GetWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
}

std::vector<OcclusionDataDesc> AllFixtures()
{
    return {OneTileTwoCellsFixture(), TwoTilesFourCellsFixture(), CorridorFixture()};
}
}

TEST(OcclusionDataLoad, EmptyShortAndRandomBytesGiveNoData)
{
    EXPECT_EQ(CreateOcclusionData(nullptr, 0), nullptr);
    const uint8_t one = 0xD6;
    EXPECT_EQ(CreateOcclusionData(&one, 1), nullptr);
    std::mt19937 random(7);
    for (size_t size : {16u, 63u, 64u, 500u, 4096u})
    {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        EXPECT_EQ(Load(bytes), nullptr) << size;
    }
    // A valid header on 63 bytes is still too short to be data.
    std::vector<uint8_t> fixture = WriteOcclusionData(OneTileTwoCellsFixture());
    EXPECT_EQ(CreateOcclusionData(fixture.data(), 63), nullptr);
    FreeAlignedBlock(nullptr);
}

TEST(OcclusionDataLoad, FixturesLoadInBothByteOrdersAndSwapToTheNativeWords)
{
    for (const OcclusionDataDesc& desc : AllFixtures())
    {
        const std::vector<uint8_t> native = WriteOcclusionData(desc);
        const std::vector<uint8_t> swapped = WriteOcclusionData(desc, true);
        ASSERT_NE(native, swapped);
        DataPtr a = Load(native), b = Load(swapped);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->GetTotalSize(), native.size());
        EXPECT_EQ(0, std::memcmp(a.get(), native.data(), native.size()));
        EXPECT_EQ(0, std::memcmp(b.get(), native.data(), native.size()));
        // The block is a copy on a 16-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) & 15, 0u);
        EXPECT_NE(reinterpret_cast<const void*>(a.get()), native.data());
        EXPECT_EQ(a->GetObjectCount(), desc.objectCount);
        EXPECT_EQ(a->GetPortalCount(), desc.portalCount);
        for (uint32_t i = 0; i < desc.objectCount; ++i)
            EXPECT_EQ(b->GetObjectUserIndex(i), desc.objectUserIndices[i]);
        for (uint32_t g = 0; g < desc.portalCount; ++g)
            EXPECT_EQ(b->GetPortalUserIndex(g), desc.portalUserIndices[g]);
    }
}

TEST(OcclusionDataLoad, VersionsAndSizeWord)
{
    struct Case
    {
        uint32_t version;
        int sizeDelta;
        bool loads;
    } cases[] = {{3, 0, true}, {4, 0, true}, {5, 0, true}, {6, 0, false}, {2, 0, false}, {5, 1, false}, {5, -4, true}};
    for (const Case& c : cases)
    {
        for (bool otherOrder : {false, true})
        {
            OcclusionDataDesc desc = OneTileTwoCellsFixture();
            desc.version = c.version;
            std::vector<uint8_t> bytes = WriteOcclusionData(desc);
            // A size word larger than the bytes is refused; a smaller one still covers every table.
            if (c.sizeDelta < 0)
                bytes.resize(bytes.size() + 16, 0);
            SetWord(bytes, 4, uint32_t(int(GetWord(bytes, 4)) + (c.sizeDelta > 0 ? c.sizeDelta : 0)));
            if (otherOrder)
                bytes = SwapOcclusionWords(bytes);
            EXPECT_EQ(Load(bytes) != nullptr, c.loads) << c.version << " " << c.sizeDelta << " " << otherOrder;
        }
    }
}

TEST(OcclusionDataLoad, PortalStateSize)
{
    const uint32_t counts[][2] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}};
    for (const auto& c : counts)
    {
        OcclusionDataDesc desc = OneTileTwoCellsFixture();
        desc.portalCount = c[0];
        desc.portalUserIndices.assign(c[0], 3);
        DataPtr data = Load(WriteOcclusionData(desc));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetPortalStateSize(), c[1]) << c[0];
    }
}

TEST(OcclusionDataLoad, BitStreamAndForeignHeadersAreClassified)
{
    std::vector<uint8_t> bytes(128, 0);
    const uint8_t stream[] = {0xDE, 0xC0, 0xAD, 0xBA, 5, 0};
    std::memcpy(bytes.data(), stream, sizeof(stream));
    EXPECT_EQ(ClassifyOcclusionBlock(bytes.data(), bytes.size()), kOcclusionLoadBitStream);
    // The rest zero: a stream of no counts, converted into data without objects or cells.
    DataPtr converted = Load(bytes);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->TopWord(OcclusionLayout::kTopFormat), 0xD6000005u);
    EXPECT_EQ(converted->GetObjectCount(), 0u);
    // Cut inside the level bounds (the header alone takes 23 bytes): no data.
    bytes.resize(30);
    EXPECT_EQ(Load(bytes), nullptr);
    SetWord(bytes, 0, 0x1234D600u);
    EXPECT_EQ(ClassifyOcclusionBlock(bytes.data(), bytes.size()), kOcclusionLoadNotData);
    alignas(16) uint8_t aligned[80] = {};
    EXPECT_EQ(ClassifyOcclusionBlock(aligned + 4, 64), kOcclusionLoadMisaligned);
    EXPECT_EQ(ClassifyOcclusionBlock(nullptr, 0), kOcclusionLoadNull);
}

// Data whose tables or counts disagree is refused as a whole; each case breaks one thing.
TEST(OcclusionDataLoad, InconsistentDataIsRefused)
{
    struct Case
    {
        const char* what;
        void (*mutate)(OcclusionDataDesc& d);
        void (*patch)(std::vector<uint8_t>& bytes);
    } cases[] = {
        {"tile count is not the tile tree's leaves", nullptr, [](std::vector<uint8_t>& b) { SetWord(b, GetWord(b, 8) + 36, 2); }},
        {"object count beyond the user-index table", [](OcclusionDataDesc& d) { d.objectBounds.clear(); },
         [](std::vector<uint8_t>& b) { SetWord(b, GetWord(b, 8) + 44, 64); }},
        {"object bounds shorter than the objects", [](OcclusionDataDesc& d) { d.objectBounds.resize(8); }, nullptr},
        {"leaf row at or above R", [](OcclusionDataDesc& d) { d.tiles[0].leafRows[1] = 2; }, nullptr},
        {"rows absent", [](OcclusionDataDesc& d) { d.tiles[0].rowWords.clear(); }, nullptr},
        {"split planes absent", [](OcclusionDataDesc& d) { d.tiles[0].splitPlanes.clear(); }, nullptr},
        {"split node whose children lie outside the tree", [](OcclusionDataDesc& d) { d.tiles[0].cellTree.codes = {0, 0, 3}; }, nullptr},
        {"cell boxes shorter than the cells (older box version)", [](OcclusionDataDesc& d) {
             d.cellBoxVersion = 4;
             d.tiles[0].cellBoxes.resize(3);
         }, nullptr},
        {"cell-less object at or above N", [](OcclusionDataDesc& d) { d.cellLessObjects = {3}; }, nullptr},
        {"info block offset beyond the size word", nullptr, [](std::vector<uint8_t>& b) { SetWord(b, 8, uint32_t(b.size())); }},
        {"misaligned tile offset", nullptr, [](std::vector<uint8_t>& b) {
             const uint32_t table = GetWord(b, 12);
             SetWord(b, table, GetWord(b, table) + 4);
         }},
        {"info size word past the data", nullptr, [](std::vector<uint8_t>& b) {
             SetWord(b, GetWord(b, 8) + 32, uint32_t(b.size()));
         }},
        {"tile size word past the data", nullptr, [](std::vector<uint8_t>& b) {
             const uint32_t tile = GetWord(b, GetWord(b, 12));
             SetWord(b, tile + 36, (uint32_t(b.size()) << 8) | 9);
         }},
        {"rank directory disagrees with the codes", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        OcclusionDataDesc desc = OneTileTwoCellsFixture();
        if (c.mutate != nullptr)
            c.mutate(desc);
        std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        if (c.patch != nullptr)
            c.patch(bytes);
        if (c.mutate == nullptr && c.patch == nullptr)
        {
            // The corridor's cell tree has a directory; bump its first level-3 entry.
            desc = CorridorFixture();
            bytes = WriteOcclusionData(desc);
            const uint32_t tile = GetWord(bytes, GetWord(bytes, 12));
            const uint32_t tree = tile + GetWord(bytes, tile + 28);
            const uint32_t nodes = GetWord(bytes, tile + 12);
            const uint32_t directory = tree + 4 * ((2 * nodes + 31) >> 5);
            SetWord(bytes, directory, GetWord(bytes, directory) + 1);
        }
        EXPECT_EQ(Load(bytes), nullptr) << c.what;
    }
}

TEST(OcclusionDataLoad, TileTreeDeeperThan31LevelsIsRefused)
{
    for (uint32_t depth : {31u, 32u})
    {
        // A chain: every split node's lower child is a leaf, its upper child the next split.
        OcclusionDataDesc desc;
        desc.boundsMax[0] = desc.boundsMax[1] = desc.boundsMax[2] = 1;
        // Breadth-first: root, then (leaf, split), (leaf, split), ... the last level two leaves.
        desc.tileTree.codes.assign(1, 0);
        for (uint32_t level = 1; level < depth; ++level)
        {
            desc.tileTree.codes.push_back(3);
            desc.tileTree.codes.push_back(0);
        }
        desc.tileTree.codes.push_back(3);
        desc.tileTree.codes.push_back(3);
        desc.objectCount = 0;
        const std::vector<uint8_t> bytes = WriteOcclusionData(desc);
        EXPECT_EQ(Load(bytes) != nullptr, depth <= 31) << depth;
    }
}

// Every word of every fixture, in both byte orders, replaced by a few values: the load either
// refuses the data or everything the accessors reach lies inside it (the sanitizer build
// checks the reads); cut short before the replaced word, the data is refused.
TEST(OcclusionDataLoad, MutatedFixturesLoadSafely)
{
    const uint32_t values[] = {0, 1, 0xFFFFFFFFu, 0x10, 0x7FFFFFFFu};
    for (const OcclusionDataDesc& desc : {OneTileTwoCellsFixture(), TwoTilesFourCellsFixture()})
    {
        for (bool otherOrder : {false, true})
        {
            const std::vector<uint8_t> bytes = WriteOcclusionData(desc, otherOrder);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            for (size_t w = 0; w + 4 <= bytes.size(); w += 4)
                for (uint32_t v : values)
                {
                    std::vector<uint8_t> m = bytes;
                    SetWord(m, w, otherOrder ? __builtin_bswap32(v) : v);
                    LLVMFuzzerTestOneInput(m.data(), m.size());
                    std::vector<uint8_t> truncated(m.begin(), m.begin() + long(w));
                    if (v == 0)
                    {
                        LLVMFuzzerTestOneInput(truncated.data(), truncated.size());
                        // Data cut short leaves no visibility data behind.
                        EXPECT_EQ(Load(truncated), nullptr) << w;
                    }
                }
        }
    }
}
