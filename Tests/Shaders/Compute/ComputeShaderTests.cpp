// Compute shaders and buffers against a recording device with compute support: kernel look-up,
// constant-buffer values and their dirty mask, texture and buffer bindings, the dispatch's
// device calls with the profiler's GPU category, shaders that do not fit the binding record,
// the serialized form, and the buffer copies.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
// This initializer runs before main, because gtest wants global environments added before the
// tests are run. gtest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterComputeShaderClass));

// Formats an array the way the expected call strings spell it: {64, 32} with count 2 gives "[64
// 32]". With count 0 the loop does not run, so values is never read and the result is "[]".
template<class T>
std::string List(const T* values, unsigned count)
{
    std::ostringstream out;
    out << "[";
    for (unsigned i = 0; i < count; ++i)
        out << (i ? " " : "") << values[i];
    out << "]";
    return out.str();
}

// Records the compute operations with their arguments and the GPU category they ran in.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    // Program ids count up from 100 and constant buffer ids from 200, so the two kinds cannot be
    // confused in a recorded call: Blur gets 100 and Sum 101 in a fresh fixture.
    UInt32 nextProgram = 100;
    // A copy of the constant block as it was at the last upload, since the data pointer is only
    // given for the duration of the call.
    std::vector<UInt8> uploadedData;

    // Appends the GPU time category in force at the moment of the call, which lets a test see a
    // category that is set only while the dispatch runs. Calls that do not go through here are
    // recorded without it.
    void Add(const std::string& call) { calls.push_back(call + " category " + std::to_string(GetProfilerGPUTimeCategory())); }

    // The code bytes are recorded as text, so the tests use readable words such as "blur" as
    // shader code. The size comes from codeSize, as the code has no terminating zero.
    UInt32 CreateComputeProgram(const UInt8* code, size_t codeSize) override
    {
        calls.push_back("CreateComputeProgram(" + std::string(reinterpret_cast<const char*>(code), codeSize) + ")");
        return nextProgram++;
    }
    void DestroyComputeProgram(UInt32& program) override { calls.push_back("DestroyComputeProgram(" + std::to_string(program) + ")"); }
    void CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* out) override
    {
        // The sizes are logged before the ids are handed out as 200, 201 and so on, one for each
        // buffer in order.
        calls.push_back("CreateComputeConstantBuffers(" + std::to_string(count) + ", " + List(sizes, count) + ")");
        for (unsigned i = 0; i < count; ++i)
            out[i] = 200 + i;
    }
    void DestroyComputeConstantBuffers(unsigned count, UInt32* cbs) override
    {
        calls.push_back("DestroyComputeConstantBuffers(" + std::to_string(count) + ", " + List(cbs, count) + ")");
    }
    void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 dirty, size_t dataSize, const UInt8* data,
                                      const UInt32* sizes, const UInt32* offsets, const int* bindPoints) override
    {
        uploadedData.assign(data, data + dataSize);
        Add("UpdateComputeConstantBuffers(" + std::to_string(count) + ", " + List(cbs, count) + ", " + std::to_string(dirty) +
            ", " + std::to_string(dataSize) + ", " + List(sizes, count) + ", " + List(offsets, count) + ", " +
            List(bindPoints, count) + ")");
    }
    void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                unsigned samplerCount, const unsigned* samplers, unsigned inCount, const UInt32* inBuffers,
                                const int* inBindPoints, unsigned outCount, const UInt32* outBuffers, const int* outTextures,
                                const UInt32* outBindPoints) override
    {
        // The arguments are logged in parameter order, each count ahead of the arrays it governs.
        // The three output arrays share outCount, so output i is described by outBuffers[i],
        // outTextures[i] and outBindPoints[i] together.
        Add("UpdateComputeResources(" + std::to_string(texCount) + ", " + List(textures, texCount) + ", " +
            List(texBindPoints, texCount) + ", " + std::to_string(samplerCount) + ", " + List(samplers, samplerCount) + ", " +
            std::to_string(inCount) + ", " + List(inBuffers, inCount) + ", " + List(inBindPoints, inCount) + ", " +
            std::to_string(outCount) + ", " + List(outBuffers, outCount) + ", " + List(outTextures, outCount) + ", " +
            List(outBindPoints, outCount) + ")");
    }
    void DispatchComputeProgram(UInt32 program, unsigned x, unsigned y, unsigned z) override
    {
        Add("DispatchComputeProgram(" + std::to_string(program) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
            std::to_string(z) + ")");
    }
    void CreateComputeBuffer(UInt32 handle, size_t count, size_t stride, UInt32 flags) override
    {
        // The handle is left out of the text here and in the other buffer calls, so expectations
        // do not depend on which handle a buffer was given.
        calls.push_back("CreateComputeBuffer(" + std::to_string(count) + ", " + std::to_string(stride) + ", " +
                        std::to_string(flags) + ")");
    }
    void DestroyComputeBuffer(UInt32 handle) override { calls.push_back("DestroyComputeBuffer()"); }
    void SetComputeBufferData(UInt32 handle, const void*, int size) override
    {
        calls.push_back("SetComputeBufferData(" + std::to_string(size) + ")");
    }
    void GetComputeBufferData(UInt32 handle, void*, int size) override
    {
        calls.push_back("GetComputeBufferData(" + std::to_string(size) + ")");
    }
    void CopyComputeBufferCount(UInt32 source, UInt32 destination, UInt32 offset) override
    {
        calls.push_back("CopyComputeBufferCount(" + std::to_string(offset) + ")");
    }
};

ComputeShaderResource Resource(const char* name, int bindPoint)
{
    ComputeShaderResource r;
    r.name.Init(name);
    r.bindPoint = bindPoint;
    return r;
}

// The offset is relative to the start of the constant buffer that lists the parameter, not to the
// whole constant block.
ComputeShaderParam Param(const char* name, int offset)
{
    ComputeShaderParam p;
    p.name.Init(name);
    p.offset = offset;
    return p;
}

ComputeShaderCB CB(const char* name, int byteSize, std::vector<ComputeShaderParam> params)
{
    ComputeShaderCB cb;
    cb.name.Init(name);
    cb.byteSize = byteSize;
    cb.params.assign(params.begin(), params.end());
    return cb;
}

// Installs the recording device and turns compute support on for each test. Tests build a shader
// with MakeShader, may alter its kernels and buffers, and then call CreateRuntimeData, which
// derives the binding records and the constant block from them.
class ComputeShaderTest : public testing::Test
{
protected:
    ComputeShaderTest() : m_Scope(&device), m_SavedCaps(gGraphicsCaps) { gGraphicsCaps.hasComputeShader = true; }
    ~ComputeShaderTest() override
    {
        // The shaders go first, while the recording device is still installed, so that whatever
        // they release reaches it. The members, m_Scope among them, are destroyed only after this
        // body has run.
        for (ComputeShader* shader : m_Shaders)
            DestroySingleObject(shader);
        gGraphicsCaps = m_SavedCaps;
    }

    // Kernel "Blur" (code "blur") uses "Globals" at bind point 3, textures "Src" (2) and "Dst"
    // (shared name with an output), sampler 5 at 1, input "Weights" (4) and outputs "Dst" (6) and
    // "Out" (7). Kernel "Sum" (code "sum") uses "Local" at 0. "Globals" is 64 bytes, "Local" 32;
    // "scale" lives in both.
    ComputeShader* MakeShader()
    {
        ComputeShader* shader = NewShader();
        ComputeShaderKernel blur;
        blur.name.Init("Blur");
        blur.cbs.push_back(Resource("Globals", 3));
        blur.textures.push_back(Resource("Src", 2));
        // "Dst" is also the first output below. One call that sets a texture by this name
        // therefore has two places to reach.
        blur.textures.push_back(Resource("Dst", 9));
        ComputeShaderBuiltinSampler sampler;
        sampler.sampler = 5;
        sampler.bindPoint = 1;
        blur.builtinSamplers.push_back(sampler);
        blur.inBuffers.push_back(Resource("Weights", 4));
        blur.outBuffers.push_back(Resource("Dst", 6));
        blur.outBuffers.push_back(Resource("Out", 7));
        blur.code.assign({'b', 'l', 'u', 'r'});
        ComputeShaderKernel sum;
        sum.name.Init("Sum");
        sum.cbs.push_back(Resource("Local", 0));
        sum.code.assign({'s', 'u', 'm'});
        shader->GetKernels().push_back(blur);
        shader->GetKernels().push_back(sum);
        shader->GetConstantBuffers().push_back(CB("Globals", 64, { Param("tail", 60), Param("scale", 16), Param("mid", 48) }));
        // In the 96-byte block Local starts at 64, so "before" at -4 would fall on byte 60, inside
        // Globals, if its offset were applied unchecked. "scale" falls on 64 + 4 = 68.
        shader->GetConstantBuffers().push_back(CB("Local", 32, { Param("scale", 4), Param("before", -4) }));
        return shader;
    }
    // Each shader made here is listed in m_Shaders and destroyed by the fixture, so a test must
    // not destroy it itself. The name "Filters" is the one the refusal message is checked for.
    ComputeShader* NewShader()
    {
        ComputeShader* shader = CreateObjectFromCode<ComputeShader>();
        shader->SetName("Filters");
        m_Shaders.push_back(shader);
        return shader;
    }

    // Declared before m_Scope, so it is constructed earlier and destroyed later than the scope
    // that holds a pointer to it.
    ComputeRecordingDevice device;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
    std::vector<ComputeShader*> m_Shaders;
};
}

TEST_F(ComputeShaderTest, RuntimeDataHoldsTheBindingRecordAndTheConstantBlock)
{
    ComputeShader* shader = MakeShader();
    device.ClearCalls();
    shader->CreateRuntimeData();
    EXPECT_EQ((std::vector<std::string>{ "CreateComputeProgram(blur)", "CreateComputeProgram(sum)",
                                         "CreateComputeConstantBuffers(2, [64 32])" }),
              device.calls);
    ASSERT_EQ(2u, shader->GetRuntimeKernelCount());
    // The record is a flat array of ints: the program id in slot 0, then groups of 16 slots.
    // Constant buffer bind points start at 1, texture bind points at 17, texture ids at 33,
    // samplers at 49, input bind points at 65, input handles at 81, output bind points at 97,
    // output buffer handles at 113 and output textures at 129. Entry i of a group is its start
    // plus i.
    const int* r = shader->GetKernelBindings(0);
    EXPECT_EQ(100, r[0]);
    EXPECT_EQ(3, r[1]);
    // The constant buffer group is indexed by the shader's buffer list, not by the kernel's own.
    // Blur does not use Local, buffer 1, so slot 2 holds -1, as does the last slot of the group,
    // 16. Zero could not mean "unused", because Sum binds Local at 0.
    EXPECT_EQ(-1, r[2]);
    EXPECT_EQ(-1, r[16]);
    EXPECT_EQ(2, r[17]);
    EXPECT_EQ(9, r[18]);
    // A sampler and its bind point share one int: the sampler in the upper 16 bits, the bind point
    // in the lower. Sampler 5 at 1 gives 5 * 65536 + 1 = 327681.
    EXPECT_EQ((5 << 16) | 1, r[49]);
    EXPECT_EQ(4, r[65]);
    EXPECT_EQ(6, r[97]);
    EXPECT_EQ(7, r[98]);
    // Slots that receive texture ids and buffer handles start at 0 until a Set call fills them.
    for (int slot : { 33, 34, 81, 113, 114, 129, 130 })
        EXPECT_EQ(0, r[slot]) << slot;
    const int* s = shader->GetKernelBindings(1);
    EXPECT_EQ(101, s[0]);
    EXPECT_EQ(-1, s[1]);
    EXPECT_EQ(0, s[2]);
    // The block holds the buffers one after the other: 64 bytes of Globals, then 32 of Local.
    // Nothing is dirty until a value is set.
    EXPECT_EQ(96u, shader->GetConstantDataSize());
    EXPECT_EQ(0u, shader->GetDirtyMask());

    EXPECT_EQ(0, shader->FindKernel(FastPropertyName("Blur")));
    EXPECT_EQ(1, shader->FindKernel(FastPropertyName("Sum")));
    EXPECT_EQ(-1, shader->FindKernel(FastPropertyName("Sharpen")));

    device.ClearCalls();
    shader->ReleaseRuntimeData();
    EXPECT_EQ((std::vector<std::string>{ "DestroyComputeProgram(100)", "DestroyComputeProgram(101)",
                                         "DestroyComputeConstantBuffers(2, [200 201])" }),
              device.calls);
    // Releasing also empties the runtime record and the constant block, so both counts go back to
    // 0.
    EXPECT_EQ(0u, shader->GetRuntimeKernelCount());
    EXPECT_EQ(0u, shader->GetConstantDataSize());
}

TEST_F(ComputeShaderTest, ValuesAreWrittenIntoEveryBufferThatNamesThemUnlessOneDoesNotFit)
{
    // dirty is the expected mask, with bit 0 for Globals and bit 1 for Local, so 3 means that both
    // were written.
    struct Case { const char* name; int bytes; UInt32 dirty; int firstByte; };
    // (firstByte: the offset in the 96-byte block that receives the value, -1 for none.)
    const Case cases[] = {
        { "tail", 16, 0u, -1 },   // 60 + 16 > 64
        { "tail", 4, 1u, 60 },    // the last word fits
        { "mid", 16, 1u, 48 },    // ends exactly at the buffer's end
        { "before", 4, 0u, -1 },  // a negative offset writes nothing
        { "scale", 8, 3u, 16 },   // both buffers: 16 in Globals and 64 + 4 in Local
        { "missing", 4, 0u, -1 },
    };
    for (const Case& c : cases)
    {
        // A new shader for each case starts with a zeroed block and a clear mask, so no case sees
        // the bytes of an earlier one.
        ComputeShader* shader = MakeShader();
        shader->CreateRuntimeData();
        std::vector<UInt8> value(size_t(c.bytes));
        // Each byte differs from its neighbours, so a value that lands shifted by even one byte
        // fails the comparison.
        for (size_t i = 0; i < value.size(); ++i)
            value[i] = UInt8(0xA0 + i);
        shader->SetValueParam(FastPropertyName(c.name), c.bytes, value.data());
        EXPECT_EQ(c.dirty, shader->GetDirtyMask()) << c.name << " " << c.bytes;
        std::vector<UInt8> expected(96, 0);
        if (c.firstByte >= 0)
            std::memcpy(expected.data() + c.firstByte, value.data(), value.size());
        // Only "scale" reaches both buffers; its second copy goes to Local's start, 64, plus its
        // offset there, 4.
        if (c.dirty == 3u)
            std::memcpy(expected.data() + 64 + 4, value.data(), value.size());
        // The whole block is compared, not just the written range, so a stray write elsewhere is
        // caught too.
        EXPECT_EQ(expected, std::vector<UInt8>(shader->GetConstantData(), shader->GetConstantData() + 96))
            << c.name << " " << c.bytes;
    }
}

TEST_F(ComputeShaderTest, ValuesStopAtTheFirstBufferThatCannotHoldThem)
{
    // Globals' "scale" at 16 takes 40 bytes, Local's at 4 cannot: Globals is written, then the write stops.
    ComputeShader* shader = MakeShader();
    shader->CreateRuntimeData();
    const std::vector<UInt8> value(40, 0x5A);
    // In Globals 16 + 40 = 56 fits within 64, while in Local 4 + 40 = 44 is past 32. Globals keeps
    // its copy and its dirty bit, so a value that stops part way is not rolled back.
    shader->SetValueParam(FastPropertyName("scale"), 40, value.data());
    EXPECT_EQ(1u, shader->GetDirtyMask());
    // Byte 55 is the last one of the value in Globals, which shows that all 40 bytes were copied.
    // Byte 68, where Local's copy would begin, is still 0.
    EXPECT_EQ(0x5A, shader->GetConstantData()[16 + 39]);
    EXPECT_EQ(0, shader->GetConstantData()[64 + 4]);
}

TEST_F(ComputeShaderTest, TexturesAndBuffersGoToTheFirstEntryOfTheirNameAndMarkTheOutputKind)
{
    ComputeShader* shader = MakeShader();
    shader->CreateRuntimeData();
    shader->SetTextureParam(0, FastPropertyName("Dst"), 77);
    const int* r = shader->GetKernelBindings(0);
    // The texture goes to the sampled entry "Dst" (slot 33 + 1) and to the output "Dst" (slot 129
    // + 0) in the same call.
    EXPECT_EQ(77, r[34]);
    EXPECT_EQ(77, r[129]);
    // The top bit of an output's bind point marks it as a texture. The bind point itself stays in
    // the lower bits, which is why a negative one cannot be allowed.
    EXPECT_EQ(UInt32(6) | 0x80000000u, UInt32(r[97]));
    shader->SetBufferParam(0, FastPropertyName("Dst"), 12);
    EXPECT_EQ(12, r[113]);
    EXPECT_EQ(6, r[97]) << "a buffer clears the texture bit";
    shader->SetBufferParam(0, FastPropertyName("Weights"), 13);
    EXPECT_EQ(13, r[81]);
    // Kernels past the count and unknown names change nothing.
    shader->SetTextureParam(2, FastPropertyName("Src"), 5);
    shader->SetBufferParam(7, FastPropertyName("Weights"), 5);
    shader->SetTextureParam(0, FastPropertyName("Nothing"), 5);
    EXPECT_EQ(0, r[33]);
    EXPECT_EQ(13, r[81]);
}

TEST_F(ComputeShaderTest, DispatchPassesTheKernelsBindingsInOrderAndClearsOnlyItsBuffersBits)
{
    ComputeShader* shader = MakeShader();
    shader->CreateRuntimeData();
    const float one = 1.0f;
    // "scale" is in both constant buffers, so this one call sets both dirty bits.
    shader->SetValueParam(FastPropertyName("scale"), 4, &one);
    ASSERT_EQ(3u, shader->GetDirtyMask());
    shader->SetTextureParam(0, FastPropertyName("Src"), 41);
    shader->SetTextureParam(0, FastPropertyName("Dst"), 42);
    shader->SetBufferParam(0, FastPropertyName("Weights"), 43);
    shader->SetBufferParam(0, FastPropertyName("Out"), 44);
    // A category other than 0 is set first, so the test can tell that the dispatch switches to 0
    // for its device calls and then puts 5 back.
    SetProfilerGPUTimeCategory(5);
    device.ClearCalls();
    shader->DispatchComputeShader(0, 8, 4, 1);
    EXPECT_EQ(5, GetProfilerGPUTimeCategory()) << "restored after the dispatch";
    SetProfilerGPUTimeCategory(0);
    // Bind point -1 tells the device that Blur does not use Local, though both buffers are passed.
    // 327681 is sampler 5 at bind point 1, and 2147483654 is 0x80000000 + 6, the output "Dst"
    // bound as a texture. Each output fills either its buffer or its texture entry and leaves the
    // other 0.
    const std::vector<std::string> expected = {
        "UpdateComputeConstantBuffers(2, [200 201], 3, 96, [64 32], [0 64], [3 -1]) category 0",
        "UpdateComputeResources(2, [41 42], [2 9], 1, [327681], 1, [43], [4], 2, [0 44], [42 0], [2147483654 7]) category 0",
        "DispatchComputeProgram(100, 8, 4, 1) category 0",
    };
    EXPECT_EQ(expected, device.calls);
    ASSERT_EQ(96u, device.uploadedData.size());
    EXPECT_EQ(0, std::memcmp(device.uploadedData.data() + 16, &one, 4));
    // The mask passed to the device was 3, but only the bit of a buffer the kernel binds is
    // cleared. Local stays dirty, so its values are still uploaded when Sum runs.
    EXPECT_EQ(2u, shader->GetDirtyMask()) << "Local is used only by the other kernel";

    device.ClearCalls();
    shader->DispatchComputeShader(1, 1, 1, 1);
    EXPECT_EQ(0u, shader->GetDirtyMask()) << "Sum uses Local only";
    shader->DispatchComputeShader(2, 1, 1, 1);
    // The three calls all come from the dispatch of kernel 1: constants, resources and the
    // dispatch itself. Kernel 2 adds none.
    EXPECT_EQ(3u, device.calls.size()) << "a kernel past the count dispatches nothing";
}

TEST_F(ComputeShaderTest, WithoutComputeSupportDispatchOnlyReportsIt)
{
    ComputeShader* shader = MakeShader();
    shader->CreateRuntimeData();
    // Support is switched off only after the runtime data exists, so it is the dispatch itself
    // that has to check the capability.
    gGraphicsCaps.hasComputeShader = false;
    device.ClearCalls();
    LogCapture log;
    shader->DispatchComputeShader(0, 1, 1, 1);
    EXPECT_TRUE(log.Contains("Platform does not support compute shaders"));
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(ComputeShaderTest, ShadersThatDoNotFitTheBindingRecordAreRefused)
{
    // The lambdas capture nothing and so convert to plain function pointers. Each spoils one thing
    // in an otherwise valid shader.
    struct Case { const char* what; void (*spoil)(ComputeShader&); };
    const Case cases[] = {
        { "17 constant buffers",
          [](ComputeShader& s) { while (s.GetConstantBuffers().size() < 17) s.GetConstantBuffers().push_back(CB("More", 16, {})); } },
        { "17 textures",
          [](ComputeShader& s) { s.GetKernels()[1].textures.assign(17, Resource("T", 0)); } },
        { "17 output buffers",
          [](ComputeShader& s) { s.GetKernels()[0].outBuffers.assign(17, Resource("O", 0)); } },
        { "17 samplers", [](ComputeShader& s) { s.GetKernels()[0].builtinSamplers.resize(17); } },
        { "negative bind point", [](ComputeShader& s) { s.GetKernels()[0].inBuffers[0].bindPoint = -2; } },
        { "sampler bind point past 16 bits", [](ComputeShader& s) { s.GetKernels()[0].builtinSamplers[0].bindPoint = 0x10000; } },
        { "negative sampler", [](ComputeShader& s) { s.GetKernels()[0].builtinSamplers[0].sampler = -1; } },
        { "negative buffer size", [](ComputeShader& s) { s.GetConstantBuffers()[1].byteSize = -32; } },
    };
    for (const Case& c : cases)
    {
        ComputeShader* shader = MakeShader();
        c.spoil(*shader);
        // Cleared before CreateRuntimeData, so the empty list checked below also proves that not
        // even one kernel's program was created for a refused shader.
        device.ClearCalls();
        LogCapture log;
        shader->CreateRuntimeData();
        EXPECT_TRUE(log.Contains("Compute shader 'Filters' cannot be used")) << c.what;
        EXPECT_EQ(0u, shader->GetRuntimeKernelCount()) << c.what;
        // A refused shader stays usable as an object: dispatching it or setting values finds no
        // kernels and no constant block, and does nothing.
        shader->DispatchComputeShader(0, 1, 1, 1);
        shader->SetValueParam(FastPropertyName("scale"), 4, "abcd");
        EXPECT_TRUE(device.calls.empty()) << c.what;
        EXPECT_EQ(0u, shader->GetDirtyMask()) << c.what;
    }
    // Exactly 16 of each is accepted.
    ComputeShader* full = MakeShader();
    while (full->GetConstantBuffers().size() < 16)
        full->GetConstantBuffers().push_back(CB("More", 16, {}));
    full->GetKernels()[1].textures.assign(16, Resource("T", 0));
    full->CreateRuntimeData();
    EXPECT_EQ(2u, full->GetRuntimeKernelCount());
}

TEST_F(ComputeShaderTest, SerializedFormRoundTripsAndBoundsItsArrays)
{
    ComputeShader* source = MakeShader();
    // Five bytes do not end on a multiple of 4, so the array needs padding for the total size to
    // come out aligned.
    source->GetKernels()[1].code.assign({ 1, 2, 3, 4, 5 });
    for (bool bigEndian : { false, true })
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        EXPECT_EQ(0u, bytes.size() % 4) << bigEndian;
        ComputeShader* loaded = NewShader();
        // The result equals the full size, so the read consumed exactly what was written, padding
        // included. A field read or skipped wrongly would shift this position.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes, bigEndian));
        ASSERT_EQ(2u, loaded->GetKernels().size());
        const ComputeShaderKernel& blur = loaded->GetKernels()[0];
        EXPECT_EQ(std::string("Blur"), blur.name.GetName());
        EXPECT_EQ(std::string("Out"), blur.outBuffers[1].name.GetName());
        EXPECT_EQ(7, blur.outBuffers[1].bindPoint);
        EXPECT_EQ(5, blur.builtinSamplers[0].sampler);
        EXPECT_EQ((std::vector<UInt8>{ 1, 2, 3, 4, 5 }),
                  std::vector<UInt8>(loaded->GetKernels()[1].code.begin(), loaded->GetKernels()[1].code.end()));
        ASSERT_EQ(2u, loaded->GetConstantBuffers().size());
        // The negative offset comes back unchanged: it is refused when a value is written, not
        // when the shader is loaded.
        EXPECT_EQ(-4, loaded->GetConstantBuffers()[1].params[1].offset);
        EXPECT_EQ(64, loaded->GetConstantBuffers()[0].byteSize);
    }
    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("FastPropertyName", FindField(tree, "kernels.Array.data.name").m_Type);
    EXPECT_EQ("ComputeShaderBuiltinSampler", FindField(tree, "kernels.Array.data.builtinSamplers.Array.data").m_Type);
    EXPECT_EQ(1, FindField(tree, "kernels.Array.data.code").m_MetaFlag & 1);
    EXPECT_EQ("ComputeShaderParam", FindField(tree, "constantBuffers.Array.data.params.Array.data").m_Type);

    // A stored count far beyond the remaining bytes is refused before anything is allocated.
    ComputeShader* empty = NewShader();
    ByteArray bytes = WriteObject(*empty);
    ASSERT_GE(bytes.size(), 8u);
    // An empty shader ends with two array counts of 4 bytes each, the kernels' and then the
    // constant buffers', so the kernels' count is 8 bytes from the end.
    const size_t kernelsCount = bytes.size() - 8;
    // This claims 268435456 kernels, while only the 4 bytes of the other count follow it.
    const UInt32 huge = 0x10000000u;
    std::memcpy(bytes.data() + kernelsCount, &huge, 4);
    ComputeShader* damaged = NewShader();
    LogCapture log;
    ReadObject(*damaged, bytes);
    EXPECT_TRUE(damaged->GetKernels().empty());
}

TEST_F(ComputeShaderTest, BufferCopiesWholeElementsWithinItsSize)
{
    device.ClearCalls();
    {
        ComputeBuffer buffer(10, 12, 0);
        EXPECT_NE(0u, buffer.GetBufferHandle());
        ComputeBuffer counted(4, 4, 2);
        EXPECT_EQ(buffer.GetBufferHandle() + 1, counted.GetBufferHandle());
        std::vector<UInt8> data(200);
        struct Case { int bytes; const char* call; };
        // An element is 12 bytes and the buffer holds 120. 100 bytes make 8 whole elements, 96
        // bytes; 200 are cut to the buffer's 120; 11 do not make one element, so the device is not
        // called at all.
        const Case cases[] = { { 100, "SetComputeBufferData(96)" }, { 200, "SetComputeBufferData(120)" },
                               { 11, nullptr }, { 0, nullptr }, { -5, nullptr } };
        for (const Case& c : cases)
        {
            device.ClearCalls();
            buffer.SetData(data.data(), c.bytes);
            EXPECT_EQ(c.call != nullptr ? std::vector<std::string>{ c.call } : std::vector<std::string>(), device.calls)
                << c.bytes;
        }
        device.ClearCalls();
        buffer.GetData(data.data(), 100);
        buffer.SetData(nullptr, 100);
        // Only one of these three calls reaches the device. They differ in their source, buffer
        // with flags 0 or counted with flags 2, and in the last one's null destination.
        ComputeBuffer::CopyCount(&buffer, &counted, 8);
        ComputeBuffer::CopyCount(&counted, &buffer, 8);
        ComputeBuffer::CopyCount(&counted, nullptr, 8);
        EXPECT_EQ((std::vector<std::string>{ "GetComputeBufferData(96)", "CopyComputeBufferCount(8)" }), device.calls);

        // count x stride past 2^31 - 1 bytes: no device buffer, and nothing is copied.
        device.ClearCalls();
        // The products are 10000000000 and 6000000000. Cut to 32 bits they would be 1410065408 and
        // 1705032704, both positive and plausible, so the size has to be computed in a wider type
        // to be recognised as too large.
        ComputeBuffer large(100000, 100000, 4);
        ComputeBuffer wide(300000, 20000, 0);
        EXPECT_EQ(0u, large.GetBufferHandle());
        EXPECT_EQ(0u, wide.GetBufferHandle());
        std::vector<UInt8> block(50000);
        large.SetData(data.data(), 200);
        // 50000 bytes hold two whole elements of 20000, so the size alone would allow a copy here;
        // the missing device buffer is what prevents it.
        wide.SetData(block.data(), 50000);
        EXPECT_EQ(std::vector<std::string>(), device.calls);

        // No elements: no device buffer, and nothing is ever copied.
        ComputeBuffer none(0, 12, 2);
        EXPECT_EQ(0u, none.GetBufferHandle());
        device.ClearCalls();
        none.SetData(data.data(), 100);
        ComputeBuffer::CopyCount(&none, &buffer, 0);
        EXPECT_TRUE(device.calls.empty());
        // Drops the calls made so far, so that only those from the destructors remain. large, wide
        // and none have handle 0 and add no destroy call.
        device.ClearCalls();
    }
    EXPECT_EQ(2u, device.CallsNamed("DestroyComputeBuffer").size()) << "buffer, counted";
}
