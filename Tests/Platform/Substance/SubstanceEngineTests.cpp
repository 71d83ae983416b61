// The procedural-texture engine's and linker's stand-in: packages, handles, computation through
// the callbacks, determinism, renumbering, shuffling, selection and linking, the failure switches.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <map>
#include <vector>
#include "Platform/Substance/SubstanceEngine.h"
#include "Platform/Substance/SubstanceLinker.h"
#include "Platform/Substance/SubstancePackage.h"

using namespace SubstanceEngine;

namespace
{
// Collects what the callbacks produce, so that a test can inspect it after Start returns. The
// callbacks reach it through s_Delivered.
struct Delivered
{
    std::vector<std::pair<unsigned, std::vector<uint8_t> > > images; // output index, bytes
    std::vector<InputImageDesc> requests;
    // 16 bytes hold the 2 x 2 texels of 4 bytes that OnImageRequest announces; a larger size there
    // needs a larger buffer here.
    std::vector<uint8_t> inputPixels = std::vector<uint8_t>(16, 0);
    // Address to size of each block handed out and not yet freed. OnComputed looks up image sizes
    // here, and the fixture's destructor expects it to end up empty.
    std::map<void*, size_t> live;
};
// Points at the running fixture's Delivered. It must be set before the engine can call back and
// stay set until the context is released, as Allocate and Free dereference it without a check.
Delivered* s_Delivered = nullptr;

// Records every block by address. The second argument is ignored, so blocks have only the default
// alignment of operator new.
void* Allocate(size_t size, size_t)
{
    void* p = ::operator new(size);
    s_Delivered->live[p] = size;
    return p;
}
void Free(void* p)
{
    s_Delivered->live.erase(p);
    ::operator delete(p);
}
// Runs during Start, once per finished output. The callback gets an index while GetOutputImage
// takes a UID, so the description is fetched first to translate. A failed ASSERT leaves only this
// function: the test goes on with that image missing from the list.
void OnComputed(Handle* handle, unsigned index, void*)
{
    OutputDesc desc;
    ASSERT_EQ(0, GetOutputDesc(handle, index, &desc));
    OutputImage image;
    ASSERT_EQ(0, GetOutputImage(handle, 2, desc.uid, 1, &image));
    // The whole allocation counts as the image, so the byte counts the tests expect also catch a
    // buffer that is too large. at() throws if the buffer did not come from Allocate.
    const size_t size = s_Delivered->live.at(image.buffer);
    const uint8_t* bytes = static_cast<const uint8_t*>(image.buffer);
    s_Delivered->images.push_back({index, std::vector<uint8_t>(bytes, bytes + size)});
    // The buffer belongs to the caller once GetOutputImage has returned it; without this the
    // destructor would find it still live.
    Free(image.buffer);
}
void OnImageRequest(Handle*, void*, unsigned, void*, InputImageDesc* desc)
{
    // Copied before the fields below are overwritten, so that the test sees the request as the
    // engine made it.
    s_Delivered->requests.push_back(*desc);
    desc->pixels = s_Delivered->inputPixels.data();
    desc->width = 2;
    desc->height = 2;
    desc->pixelFormat = 0;
}

// Provides a context with all four callbacks set and a package of two inputs (UID 7 float, UID 8
// image) and two outputs (UID 30 raw, UID 31 DXT5). Indices follow the order in which they are
// added: input 0 is UID 7, output 1 is UID 31.
class SubstanceEngineTest : public testing::Test
{
protected:
    SubstanceEngineTest()
    {
        s_Delivered = &delivered;
        // The failure switches are global, so one left on by an earlier test would make the setup
        // calls below fail.
        ResetSubstanceOperationFailures();
        CreateContext(&context, this, 0x10002, 0);
        // All callbacks pass through one function type, so the compiler cannot check their
        // signatures. A change to a callback's parameters has to be matched by hand with what the
        // engine calls.
        SetCallback(context, kCallbackMalloc, reinterpret_cast<AnyCallback>(&Allocate));
        SetCallback(context, kCallbackFree, reinterpret_cast<AnyCallback>(&Free));
        SetCallback(context, kCallbackOutputComputed, reinterpret_cast<AnyCallback>(&OnComputed));
        SetCallback(context, kCallbackInputImageRequest, reinterpret_cast<AnyCallback>(&OnImageRequest));
        SubstancePackageInput f;
        f.uid = 7;
        f.type = kSubstanceInputFloat;
        desc.inputs.push_back(f);
        SubstancePackageInput image;
        image.uid = 8;
        image.type = kSubstanceInputImage;
        // The size of the image input; the delivery test expects it back as the requested width
        // and height.
        image.value[0] = 2;
        image.value[1] = 2;
        desc.inputs.push_back(image);
        SubstancePackageOutput raw;
        raw.uid = 30;
        raw.width = 8;
        raw.height = 4;
        // Zero asks for the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
        raw.mipmapCount = 0;
        desc.outputs.push_back(raw);
        SubstancePackageOutput dxt;
        dxt.uid = 31;
        dxt.format = kSubstanceOutputDXT5;
        dxt.width = dxt.height = 8;
        dxt.mipmapCount = 2;
        desc.outputs.push_back(dxt);
        package = WriteSubstancePackage(desc);
    }
    // Order matters: handles go before their context, the leak check comes after both so that the
    // engine has had its chance to free everything, and s_Delivered is cleared last because Free
    // uses it.
    ~SubstanceEngineTest() override
    {
        for (Handle* h : handles)
            ReleaseHandle(h);
        ReleaseContext(context);
        ResetSubstanceOperationFailures();
        EXPECT_TRUE(delivered.live.empty());
        s_Delivered = nullptr;
    }
    // The fixture keeps the handle and releases it in its destructor, so tests must not release it
    // themselves.
    Handle* MakeHandle()
    {
        Handle* handle = nullptr;
        EXPECT_EQ(0, substanceHandleInit(&handle, context, package.data(), package.size(), nullptr));
        handles.push_back(handle);
        return handle;
    }
    // Computes both outputs with the float input at value.
    std::vector<std::pair<unsigned, std::vector<uint8_t> > > Compute(Handle* handle, float value)
    {
        // Drops the images of earlier runs, so the returned copy holds this run only. The requests
        // are not cleared and add up over several calls.
        delivered.images.clear();
        const float v[4] = {value, 0, 0, 0};
        // Only the float input is pushed; the image input's pixels come through OnImageRequest.
        EXPECT_EQ(0, PushInput(handle, 0, 0, kSubstanceInputFloat, v, 0));
        // The reverse of the package's order, so that delivery in push order can be told from
        // delivery by index. In the result, element 0 is therefore the DXT5 output and element 1
        // the raw one.
        const uint32_t uids[2] = {31, 30};
        EXPECT_EQ(0, PushOutputs(handle, 2, uids, 2, 0));
        EXPECT_EQ(0, Start(handle, 0));
        return delivered.images;
    }

    Delivered delivered;
    Context* context = nullptr;
    SubstancePackageDesc desc;
    SubstanceBytes package;
    std::vector<Handle*> handles;
};

TEST_F(SubstanceEngineTest, PackagesRoundTripAndBadBytesAreRefused)
{
    SubstancePackageDesc read;
    ASSERT_TRUE(ReadSubstancePackage(package.data(), package.size(), read));
    ASSERT_EQ(2u, read.inputs.size());
    EXPECT_EQ(8u, read.inputs[1].uid);
    EXPECT_EQ(2u, read.inputs[1].value[0]);
    ASSERT_EQ(2u, read.outputs.size());
    EXPECT_EQ(kSubstanceOutputDXT5, int(read.outputs[1].format));
    EXPECT_EQ(4, read.outputs[0].height);

    // Each case overwrites one byte of a good package. The offsets follow the layout: a 12-byte
    // header, 24 bytes per input, then the outputs, the first at 12 + 2 * 24 = 60. Nine inputs
    // would need 228 bytes, more than the package has; five levels exceed the four of an 8 x 4
    // chain. A size of 0 means the full length, while the last case stops at byte 75, before both
    // outputs are complete.
    struct Case { const char* what; size_t offset; uint8_t value; size_t size; } cases[] = {
        {"magic", 0, 'X', 0},
        {"input count past the end", 4, 9, 0},
        {"output format", 12 + 2 * 24 + 4, 2, 0},
        {"zero width", 12 + 2 * 24 + 8, 0, 0},
        {"more levels than the chain", 12 + 2 * 24 + 12, 5, 0},
        {"truncated", 0, 'V', 12 + 2 * 24 + 15},
    };
    for (const Case& c : cases)
    {
        SubstanceBytes bad = package;
        bad[c.offset] = c.value;
        // The width takes up two bytes, and both must be zero. The std::string makes this compare
        // the text and not the pointers.
        if (c.what == std::string("zero width"))
            bad[c.offset + 1] = 0;
        SubstancePackageDesc out;
        EXPECT_FALSE(ReadSubstancePackage(bad.data(), c.size != 0 ? c.size : bad.size(), out)) << c.what;
        Handle* handle = nullptr;
        // The engine must refuse the same bytes as the reader does.
        EXPECT_NE(0, substanceHandleInit(&handle, context, bad.data(), c.size != 0 ? c.size : bad.size(), nullptr)) << c.what;
    }
}

TEST_F(SubstanceEngineTest, StartDeliversEachPushedOutputWithExactlyItsMipChain)
{
    Handle* handle = MakeHandle();
    const auto images = Compute(handle, 0.5f);
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ(1u, images[0].first); // push order: UID 31 first
    EXPECT_EQ(0u, images[1].first);
    // DXT5 8 x 8 with 2 levels: 4 blocks + 1 block of 16 bytes.
    EXPECT_EQ(80u, images[0].second.size());
    // Raw 8 x 4, full chain (4 levels): (32 + 8 + 2 + 1) texels of 4 bytes.
    EXPECT_EQ(172u, images[1].second.size());
    ASSERT_EQ(1u, delivered.requests.size());
    EXPECT_EQ(2u, delivered.requests[0].requestedWidth);
    EXPECT_EQ(2u, delivered.requests[0].requestedHeight);
    // The pushes were consumed.
    delivered.images.clear();
    EXPECT_EQ(0, Start(handle, 0));
    EXPECT_TRUE(delivered.images.empty());
}

// Two handles given equal inputs must agree, which rules out results that depend on the handle.
// The comparisons for inequality use element 1, the raw output.
TEST_F(SubstanceEngineTest, OutputIsAFunctionOfTheInputs)
{
    Handle* first = MakeHandle();
    Handle* second = MakeHandle();
    const auto a = Compute(first, 0.5f);
    const auto b = Compute(second, 0.5f);
    EXPECT_EQ(a, b);
    const auto c = Compute(second, 0.75f);
    EXPECT_NE(a[1].second, c[1].second);
    // No new push announces this change, so the last comparison holds only if the first handle's
    // second Start reads the pixels again.
    delivered.inputPixels[3] = 1; // the image input's pixels count too
    const auto d = Compute(first, 0.5f);
    EXPECT_NE(a[1].second, d[1].second);
    // Texels differ across coordinates and levels.
    EXPECT_NE(a[1].second[0], a[1].second[4]);
    // Level 0 takes 8 x 4 x 4 = 128 bytes, so byte 128 is the first of level 1, while byte 4 above
    // starts the second texel of level 0.
    EXPECT_NE(a[1].second[0], a[1].second[128]);
}

TEST_F(SubstanceEngineTest, PushesAreChecked)
{
    Handle* handle = MakeHandle();
    const int32_t ints[4] = {1, 0, 0, 0};
    EXPECT_NE(0, PushInput(handle, 0, 0, kSubstanceInputInteger, ints, 0)); // not the input's type
    EXPECT_NE(0, PushInput(handle, 0, 2, kSubstanceInputFloat, ints, 0));   // no such input
    // With the hint flag a push needs no value, so null is accepted here.
    EXPECT_EQ(0, PushInput(handle, kPushHint, 0, kSubstanceInputFloat, nullptr, 0));
    const uint32_t unknown = 99;
    EXPECT_NE(0, PushOutputs(handle, 2, &unknown, 1, 0));
    InputDesc input;
    EXPECT_EQ(0, GetInputDesc(handle, 1, &input));
    EXPECT_EQ(8u, input.uid);
    EXPECT_NE(0, GetInputDesc(handle, 2, &input));
    OutputDesc output;
    EXPECT_NE(0, GetOutputDesc(handle, 2, &output));
}

// Turns on one switch at a time and expects just that call to fail. The calls are not repeated
// with the switch off, since a successful CreateContext would leave a context that nothing here
// releases.
TEST_F(SubstanceEngineTest, EverySwitchedOperationFails)
{
    Handle* handle = MakeHandle();
    const float v[4] = {0, 0, 0, 0};
    const uint32_t uid = 30;
    ResourceRecord record = {};
    InputDesc input;
    OutputDesc output;
    OutputImage image;
    Context* other = nullptr;
    Handle* newHandle = nullptr;
    struct Case { SubstanceOperation operation; std::function<int()> call; } cases[] = {
        {kSubstanceCreateContext, [&] { return CreateContext(&other, nullptr, 0x10002, 0); }},
        {kSubstanceSetCallback, [&] { return SetCallback(context, kCallbackFree, reinterpret_cast<AnyCallback>(&Free)); }},
        {kSubstanceHandleInit, [&] { return substanceHandleInit(&newHandle, context, package.data(), package.size(), nullptr); }},
        {kSubstanceGetInputDesc, [&] { return GetInputDesc(handle, 0, &input); }},
        {kSubstanceGetOutputDesc, [&] { return GetOutputDesc(handle, 0, &output); }},
        {kSubstanceSetResources, [&] { return SetResources(handle, 0, &record, nullptr, 0); }},
        {kSubstancePushOutputs, [&] { return PushOutputs(handle, 2, &uid, 1, 0); }},
        {kSubstancePushInput, [&] { return PushInput(handle, 0, 0, kSubstanceInputFloat, v, 0); }},
        {kSubstanceStart, [&] { return Start(handle, 0); }},
        {kSubstanceFlush, [&] { return Flush(handle); }},
        {kSubstanceGetOutputImage, [&] { return GetOutputImage(handle, 2, uid, 1, &image); }},
    };
    for (const Case& c : cases)
    {
        SetSubstanceOperationFails(c.operation, true);
        EXPECT_NE(0, c.call()) << c.operation;
        SetSubstanceOperationFails(c.operation, false);
    }
    // A failed creation must leave the caller's pointer untouched, so there is nothing to release.
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(nullptr, newHandle);
}
}

// ---------------------------------------------------------------- the linker

namespace
{
using namespace SubstanceLinker;

struct UIDChange
{
    int kind;
    uint32_t oldUID, newUID;
    bool operator==(const UIDChange& o) const { return kind == o.kind && oldUID == o.oldUID && newUID == o.newUID; }
};
// Outlives the single test, unlike the fixture's members, so the linker fixture's constructor
// empties it.
std::vector<UIDChange> s_Changes;
void OnUIDChanged(void*, int kind, uint32_t oldUID, uint32_t newUID) { s_Changes.push_back({kind, oldUID, newUID}); }

// The base constructor has already run when this one starts, so the package is written and the
// failure switches are off. On the way out the linker objects go first, then the engine's.
class SubstanceLinkerTest : public SubstanceEngineTest
{
protected:
    SubstanceLinkerTest()
    {
        s_Changes.clear();
        EXPECT_EQ(0, CreateLinkerContext(&linkerContext, 0x10001, 19));
        EXPECT_EQ(0, SetLinkerCallback(linkerContext, kCallbackUIDChanged, &OnUIDChanged));
        EXPECT_EQ(0, CreateLinkerHandle(&linker, linkerContext));
    }
    ~SubstanceLinkerTest() override
    {
        ReleaseLinkerHandle(linker);
        ReleaseLinkerContext(linkerContext);
    }
    // Takes each channel c from channel c of the one output uid, so the channel order stays as it
    // was.
    ShuffleSources Sources(uint32_t uid) const
    {
        ShuffleSources sources = {};
        for (uint32_t c = 0; c < 4; ++c)
            sources.channels[c] = ChannelSource{uid, c, 0.0f, 1.0f};
        return sources;
    }
    LinkerContext* linkerContext = nullptr;
    LinkerHandle* linker = nullptr;
};

TEST_F(SubstanceLinkerTest, SecondPackageWithTheSameUIDsIsRenumbered)
{
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    EXPECT_TRUE(s_Changes.empty());
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    // The first package kept its UIDs, so all four of the second collide. The replacements count
    // up from 0x10000 in one sequence shared by both kinds, inputs before outputs.
    EXPECT_EQ((std::vector<UIDChange>{{kUIDInput, 7, 0x10000}, {kUIDInput, 8, 0x10001}, {kUIDOutput, 30, 0x10002},
                                      {kUIDOutput, 31, 0x10003}}),
              s_Changes);
    SubstanceBytes bad = package;
    bad[0] = 'X';
    EXPECT_NE(0, substanceLinkerHandlePushAssemblyMemory(linker, bad.data(), bad.size()));
}

TEST_F(SubstanceLinkerTest, LinkedDataHoldsTheSelectedOutputsAndTheUnfrozenInputs)
{
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    uint32_t shuffled = 0;
    const ShuffleSources sources = Sources(30);
    ASSERT_EQ(0, ShuffleOutput(linker, &shuffled, 17, 0, 2, &sources));
    EXPECT_NE(30u, shuffled);
    const ShuffleSources unknown = Sources(99);
    uint32_t none = 0;
    EXPECT_NE(0, ShuffleOutput(linker, &none, 0, 0, 2, &unknown));
    const int32_t constant[4] = {1, 0, 0, 0};
    // Freezes input 7, which is why the linked package further down has input 8 alone.
    EXPECT_EQ(0, SetConstantInput(linker, 7, constant));
    EXPECT_NE(0, SetConstantInput(linker, 99, constant));
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, substanceLinkerHandleLink(linker, &data, &size)); // no selection made: every output
    SubstancePackageDesc all;
    ASSERT_TRUE(ReadSubstancePackage(data, size, all));
    EXPECT_EQ(3u, all.outputs.size()); // the package's two and the shuffled one
    EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_UnselectAll, 0));
    // Having deselected everything is not the same as never having selected: the first link took
    // every output, this one must fail.
    EXPECT_NE(0, substanceLinkerHandleLink(linker, &data, &size)); // nothing selected
    EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, shuffled));
    EXPECT_NE(0, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, 99));
    ASSERT_EQ(0, substanceLinkerHandleLink(linker, &data, &size));
    // The engine makes a handle of it: input 8 only, and the DXT5 copy of output 30 (8 x 4, full chain).
    Handle* handle = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&handle, context, data, size, nullptr));
    // The base destructor releases this handle, by which time the linker that produced its data is
    // already gone.
    handles.push_back(handle);
    InputDesc input;
    ASSERT_EQ(0, GetInputDesc(handle, 0, &input));
    EXPECT_EQ(8u, input.uid);
    EXPECT_NE(0, GetInputDesc(handle, 1, &input));
    OutputDesc output;
    ASSERT_EQ(0, GetOutputDesc(handle, 0, &output));
    EXPECT_EQ(shuffled, output.uid);
    EXPECT_EQ(uint32_t(kSubstanceOutputDXT5), output.format);
    EXPECT_EQ(8u, output.width);
    EXPECT_EQ(4u, output.height);
    EXPECT_NE(0, GetOutputDesc(handle, 1, &output));
}

// Here each call must also succeed once its switch is off, so the package and a selected output
// have to be in place first.
TEST_F(SubstanceLinkerTest, EverySwitchedOperationFails)
{
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    LinkerContext* otherContext = nullptr;
    LinkerHandle* otherHandle = nullptr;
    uint32_t uid = 0;
    const ShuffleSources sources = Sources(30);
    const int32_t constant[4] = {0, 0, 0, 0};
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, 30));
    struct Case { SubstanceOperation operation; std::function<int()> call; } cases[] = {
        {kSubstanceCreateLinkerContext, [&] { return CreateLinkerContext(&otherContext, 0x10001, 19); }},
        {kSubstanceSetLinkerCallback, [&] { return SetLinkerCallback(linkerContext, kCallbackUIDChanged, &OnUIDChanged); }},
        {kSubstanceCreateLinkerHandle, [&] { return CreateLinkerHandle(&otherHandle, linkerContext); }},
        {kSubstancePushAssemblyMemory, [&] { return substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()); }},
        {kSubstanceShuffleOutput, [&] { return ShuffleOutput(linker, &uid, 0, 0, 2, &sources); }},
        {kSubstanceSetConstantInput, [&] { return SetConstantInput(linker, 7, constant); }},
        {kSubstanceSelectOutputs, [&] { return substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, 30); }},
        {kSubstanceLink, [&] { return substanceLinkerHandleLink(linker, &data, &size); }},
    };
    for (const Case& c : cases)
    {
        SetSubstanceOperationFails(c.operation, true);
        EXPECT_NE(0, c.call()) << c.operation;
        SetSubstanceOperationFails(c.operation, false);
        // Success with the same arguments shows that the switch alone caused the failure and that
        // the linker is still usable after it. Pushing the package again renumbers only the
        // newcomer, so UIDs 7 and 30 stay valid for the later cases.
        EXPECT_EQ(0, c.call()) << c.operation;
    }
    // otherHandle was created from linkerContext, not from otherContext, so releasing otherContext
    // first does not pull a context from under it.
    ReleaseLinkerContext(otherContext);
    ReleaseLinkerHandle(otherHandle);
}
}
