// Each group runs its peers on the same inputs in the same run; compare times within a group.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <random>
#include <string>
#include <vector>
#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/KinemoMath.h"
#include "Runtime/kinemo/NameHashing.h"

namespace
{
// Each math benchmark handles this many elements per iteration, so a reported time covers 1,024
// operations and not one.
const int kQuatCount = 1024;

// Random inputs shared by all the math peers. The arrays run in parallel: p[i] carries the
// rotation a[i], and c[i] carries b[i].
struct QuatInputs
{
    std::vector<float4> a, b;
    std::vector<xform> p, c;
    QuatInputs()
    {
        // A fixed seed gives the same inputs on every run of the same build, so repeated runs can
        // be compared.
        std::mt19937 rng(113);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int i = 0; i < kQuatCount; ++i)
        {
            a.push_back(QuatNormalize(float4(d(rng), d(rng), d(rng), d(rng))));
            b.push_back(QuatNormalize(float4(d(rng), d(rng), d(rng), d(rng))));
            xform x, y;
            // Scale varies on x for parents and on y for children, between 0.5 and 1.5, so it is
            // non-uniform but never zero or negative. A draw of -0.4 gives 0.8.
            x.t = float4(d(rng), d(rng), d(rng), 0); x.q = a.back(); x.s = float4(1 + d(rng) * 0.5f, 1, 1, 1);
            y.t = float4(d(rng), d(rng), d(rng), 0); y.q = b.back(); y.s = float4(1, 1 + d(rng) * 0.5f, 1, 1);
            p.push_back(x);
            c.push_back(y);
        }
    }
};
// Built on the first call, which each benchmark makes before its timed loop. The reference is
// const, so no benchmark can change what the next one reads.
const QuatInputs& Inputs()
{
    static const QuatInputs inputs;
    return inputs;
}
// The constructors of glm and Eigen take w first, while float4 lists it last. Passing x, y, z, w
// straight through would build another rotation without any error.
glm::quat ToGlm(const float4& q) { return glm::quat(q.w, q.x, q.y, q.z); }
Eigen::Quaternionf ToEigen(const float4& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }

void QuatMul_Kinemo(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    // The output is sized before the loop, so allocation is not timed and each iteration
    // overwrites the same memory.
    std::vector<float4> out(kQuatCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = QuatMul(in.a[i], in.b[i]);
        // Letting the pointer escape and then clobbering memory makes the compiler treat the whole
        // output array as read, so none of the writes can be dropped.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void QuatMul_Glm(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    // Just out gets a size. Vectors a and b start empty because the conversion loop appends to
    // them; giving them a size as well would put default elements in front of the inputs.
    std::vector<glm::quat> a, b, out(kQuatCount);
    for (int i = 0; i < kQuatCount; ++i) { a.push_back(ToGlm(in.a[i])); b.push_back(ToGlm(in.b[i])); }
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void QuatMul_Eigen(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<Eigen::Quaternionf> a, b, out(kQuatCount);
    // Conversion happens ahead of the timed loop, so Eigen is measured on its own type with no
    // cost for the change of format.
    for (int i = 0; i < kQuatCount; ++i) { a.push_back(ToEigen(in.a[i])); b.push_back(ToEigen(in.b[i])); }
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void QuatNormalize_Kinemo(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<float4> src, out(kQuatCount);
    // The factor has length sqrt(4 * 2.25) = 3, so a plain product with a unit quaternion also has
    // length 3 and normalising has real work to do. The two peers build their inputs the same way.
    for (int i = 0; i < kQuatCount; ++i)
        src.push_back(QuatMul(in.a[i], float4(1.5f, 1.5f, 1.5f, 1.5f)));
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = QuatNormalize(src[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void QuatNormalize_Glm(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<glm::quat> src, out(kQuatCount);
    for (int i = 0; i < kQuatCount; ++i)
        src.push_back(ToGlm(QuatMul(in.a[i], float4(1.5f, 1.5f, 1.5f, 1.5f))));
    for (auto _ : state)
    {
        // The result goes to a separate array, so src keeps its length of 3 and later iterations
        // do not normalise values that are already unit length.
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = glm::normalize(src[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void QuatNormalize_Eigen(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<Eigen::Quaternionf> src, out(kQuatCount);
    for (int i = 0; i < kQuatCount; ++i)
        src.push_back(ToEigen(QuatMul(in.a[i], float4(1.5f, 1.5f, 1.5f, 1.5f))));
    for (auto _ : state)
    {
        // normalized() returns a copy; normalize() would change src in place and alter the input
        // of the next iteration.
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = src[i].normalized();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// The same composition for the peers: t = p.t + p.q (p.s ⊙ c.t), q = normalise(p.q c.q), s = p.s ⊙ c.s.
struct GlmXform { glm::vec3 t; glm::quat q; glm::vec3 s; };
// Both peer structs hold translation and scale as three floats, where xform uses float4 for each.
// The peers are therefore timed on a different memory layout as well as different arithmetic.
struct EigenXform { Eigen::Vector3f t; Eigen::Quaternionf q; Eigen::Vector3f s; };

void XformMul_Kinemo(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<xform> out(kQuatCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = XformMul(in.p[i], in.c[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void XformMul_Glm(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<GlmXform> p, c, out(kQuatCount);
    for (int i = 0; i < kQuatCount; ++i)
    {
        // The fourth lane of translation and scale is dropped, since the composition does not use
        // it.
        p.push_back({glm::vec3(in.p[i].t.x, in.p[i].t.y, in.p[i].t.z), ToGlm(in.p[i].q), glm::vec3(in.p[i].s.x, in.p[i].s.y, in.p[i].s.z)});
        c.push_back({glm::vec3(in.c[i].t.x, in.c[i].t.y, in.c[i].t.z), ToGlm(in.c[i].q), glm::vec3(in.c[i].s.x, in.c[i].s.y, in.c[i].s.z)});
    }
    for (auto _ : state)
    {
        // The child's translation is scaled, then rotated, then offset. With no rotation, p.t.x =
        // 1, p.s.x = 0.5 and c.t.x = 0.4 give 1 + 0.5 * 0.4 = 1.2.
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = {p[i].t + p[i].q * (p[i].s * c[i].t), glm::normalize(p[i].q * c[i].q), p[i].s * c[i].s};
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
void XformMul_Eigen(benchmark::State& state)
{
    const QuatInputs& in = Inputs();
    std::vector<EigenXform> p, c, out(kQuatCount);
    for (int i = 0; i < kQuatCount; ++i)
    {
        p.push_back({Eigen::Vector3f(in.p[i].t.x, in.p[i].t.y, in.p[i].t.z), ToEigen(in.p[i].q), Eigen::Vector3f(in.p[i].s.x, in.p[i].s.y, in.p[i].s.z)});
        c.push_back({Eigen::Vector3f(in.c[i].t.x, in.c[i].t.y, in.c[i].t.z), ToEigen(in.c[i].q), Eigen::Vector3f(in.c[i].s.x, in.c[i].s.y, in.c[i].s.z)});
    }
    for (auto _ : state)
    {
        // The cwiseProduct call binds tighter than the quaternion product, so scaling still
        // happens before rotation, as in the glm version.
        for (int i = 0; i < kQuatCount; ++i)
            out[i] = {p[i].t + p[i].q * p[i].s.cwiseProduct(c[i].t), (p[i].q * c[i].q).normalized(), p[i].s.cwiseProduct(c[i].s)};
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// 10,000 parameter-length ASCII names, as UTF-16 units and as bytes.
struct NameInputs
{
    std::vector<std::u16string> units;
    std::vector<std::string> bytes;
    NameInputs()
    {
        std::mt19937 rng(134);
        // Five letters of prefix plus 6 to 24 random ones make names of 11 to 29 characters.
        std::uniform_int_distribution<int> length(6, 24), letter('a', 'z');
        for (int i = 0; i < 10000; ++i)
        {
            std::string s = "Param";
            const int n = length(rng);
            for (int k = 0; k < n; ++k)
                s.push_back(char(letter(rng)));
            bytes.push_back(s);
            // Each char is widened to one UTF-16 unit, which is correct because the names are pure
            // ASCII. Entry i has the same text and length in both vectors.
            units.emplace_back(s.begin(), s.end());
        }
        // Building the table here keeps that cost out of the timed loops, as both hash benchmarks
        // call Names() first.
        BuildCrc32Table();
    }
};
const NameInputs& Names()
{
    static const NameInputs names;
    return names;
}

void StringToHash_Kinemo(benchmark::State& state)
{
    const NameInputs& names = Names();
    for (auto _ : state)
    {
        int sum = 0;
        // The length passed is in UTF-16 units, not bytes. Summing the hashes makes every one of
        // them count towards the value that is kept.
        for (const std::u16string& s : names.units)
            sum += StringToHash(reinterpret_cast<const uint16_t*>(s.data()), s.size());
        benchmark::DoNotOptimize(sum);
    }
}
void StringToHash_ZlibCrc32(benchmark::State& state)
{
    const NameInputs& names = Names();
    for (auto _ : state)
    {
        uLong sum = 0;
        // Each name starts from a CRC of 0, so names are hashed independently. A 20-letter name is
        // 20 bytes here and 20 two-byte units in the peer above.
        for (const std::string& s : names.bytes)
            sum += crc32(0L, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()));
        benchmark::DoNotOptimize(sum);
    }
}

// A 2,000-record blob: each record 48 bytes at 16-byte alignment, the arena reserved from the
// blob's size as an owner does.
const int kRecords = 2000;
// 48 is a multiple of 16, so aligned records pack with no gaps: 2,000 of them take 96,000 bytes.
const size_t kRecordSize = sizeof(xform);

void BlobAllocation_KinemoArena(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The arena is created and destroyed inside the loop, so the time covers set-up, all
        // allocations and the release.
        KinemoBlockArenaAdapter arena(kRecords * kRecordSize);
        // The 16 extra bytes leave room to align the first record, wherever the block happens to
        // start.
        arena.Reserve(kRecords * kRecordSize + 16);
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(arena.Allocate(kRecordSize, 16));
    }
}
void BlobAllocation_MallocPerRecord(benchmark::State& state)
{
    // The pointers are kept because malloc has no bulk release. The array itself is allocated
    // once, outside the timing.
    std::vector<void*> records(kRecords);
    for (auto _ : state)
    {
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(records[i] = std::malloc(kRecordSize));
        // Freeing record by record belongs to the cost compared here, since the other two variants
        // also release their memory within an iteration.
        for (int i = 0; i < kRecords; ++i)
            std::free(records[i]);
    }
}
void BlobAllocation_PmrMonotonic(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The initial size covers all records plus alignment slack, so one upstream buffer is
        // enough. It is released when the resource goes out of scope, and single records are never
        // freed.
        std::pmr::monotonic_buffer_resource resource(kRecords * kRecordSize + 16);
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(resource.allocate(kRecordSize, 16));
    }
}

// A 1 MB float blob array in native order.
struct FloatArrayBlob
{
    UInt32 m_Count = 0;
    OffsetPtr<float> m_Data;
    // Count and pointer are handed over together as one array, matching a stream that holds a
    // 4-byte count followed by the floats.
    template<class TF> void Transfer(TF& t) { TransferBlobArray(OffsetPtrArray<float>(m_Count, m_Data), "m_Data", t); }
};
// 1,048,576 / 4 = 262,144 floats.
const size_t kFloatCount = (1u << 20) / sizeof(float);

dynamic_array<unsigned char> FloatArrayStream()
{
    dynamic_array<unsigned char> data;
    // The new bytes are uninitialised, so the count and every float must be written below. The
    // total is 4 + 1,048,576 bytes.
    data.resize_uninitialized(4 + kFloatCount * 4);
    const UInt32 n = UInt32(kFloatCount);
    std::memcpy(data.data(), &n, 4);
    for (size_t i = 0; i < kFloatCount; ++i)
    {
        // Quarter steps are exact in float over the whole range; the last value is 65,535.75.
        const float f = float(i) * 0.25f;
        std::memcpy(data.data() + 4 + i * 4, &f, 4);
    }
    return data;
}

void FloatArrayRead_KinemoNative(benchmark::State& state)
{
    const dynamic_array<unsigned char> data = FloatArrayStream();
    for (auto _ : state)
    {
        // Declared before the blob and made anew each iteration, so every read includes the
        // arena's set-up and release.
        KinemoBlockArenaAdapter arena(data.size());
        FloatArrayBlob blob;
        ByteArrayCacheReader reader(data);
        StreamedBinaryRead<false> transfer;
        // The arena has to be attached before blob.Transfer runs, because the transfer is given no
        // other memory to place the array in.
        transfer.SetUserData(&arena);
        CachedReader& cache = transfer.Init(0);
        // The cached read is opened over the whole stream, used by Transfer and then closed with
        // End; keep that order.
        cache.InitRead(reader, 0, data.size());
        blob.Transfer(transfer);
        cache.End();
        benchmark::DoNotOptimize(blob.m_Data.Get());
        benchmark::ClobberMemory();
    }
    // Counts the float payload without the 4-byte length, exactly as the memcpy floor does, so the
    // two rates compare.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFloatCount * 4));
}
void FloatArrayRead_Memcpy(benchmark::State& state)
{
    const dynamic_array<unsigned char> data = FloatArrayStream();
    for (auto _ : state)
    {
        KinemoBlockArenaAdapter arena(data.size());
        void* target = arena.Allocate(kFloatCount * 4, 4);
        // Skips the count and copies the floats alone. The target comes from an arena of the same
        // size, so what differs is the reading machinery.
        std::memcpy(target, data.data() + 4, kFloatCount * 4);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFloatCount * 4));
}

// Peers are registered next to each other, so their results are also printed together.
BENCHMARK(QuatMul_Kinemo);
BENCHMARK(QuatMul_Glm);
BENCHMARK(QuatMul_Eigen);
BENCHMARK(QuatNormalize_Kinemo);
BENCHMARK(QuatNormalize_Glm);
BENCHMARK(QuatNormalize_Eigen);
BENCHMARK(XformMul_Kinemo);
BENCHMARK(XformMul_Glm);
BENCHMARK(XformMul_Eigen);
BENCHMARK(StringToHash_Kinemo);
BENCHMARK(StringToHash_ZlibCrc32);
BENCHMARK(BlobAllocation_KinemoArena);
BENCHMARK(BlobAllocation_MallocPerRecord);
BENCHMARK(BlobAllocation_PmrMonotonic);
BENCHMARK(FloatArrayRead_KinemoNative);
BENCHMARK(FloatArrayRead_Memcpy);
}

// Supplies main for the whole program and runs the benchmarks registered in any linked file. There
// can be just one, so the other benchmark files must not add their own.
BENCHMARK_MAIN();
