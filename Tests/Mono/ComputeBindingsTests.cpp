// VornaEngine.ComputeShader's and VornaEngine.ComputeBuffer's internal calls reached from C#,
// over the recording device's in-memory compute buffers: copies bounded by the buffer and the
// array, refused sizes, hidden counters, single release, kernels, constant values, bindings and
// dispatch with and without compute support.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Mono/ComputeTestResources.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Reaches the compute bindings through a managed test class and checks the string that comes back
// to C++ against the calls the recording device wrote down. The device is installed for the
// fixture's lifetime, and the global graphics caps are overridden with it and then put back. Tests
// clear computeCalls before a step so that an expected list covers that step alone. The last test
// carries one shader's state from setting values through binding to dispatch.
class ComputeBindingsTest : public BindingCallTest
{
protected:
    // Members are built in declaration order, so the device exists before the scope takes its
    // address, and the caps are copied before the body changes them.
    ComputeBindingsTest() : BindingCallTest("ComputeCalls"), m_Scope(&m_Device), m_SavedCaps(gGraphicsCaps)
    {
        gGraphicsCaps.hasComputeShader = true;
    }
    ~ComputeBindingsTest() override { gGraphicsCaps = m_SavedCaps; }

    std::string CallII(const char* name, int a, int b)
    {
        void* arguments[] = { &a, &b };
        return Call(name, arguments);
    }
    std::string CallIII(const char* name, int a, int b, int c)
    {
        void* arguments[] = { &a, &b, &c };
        return Call(name, arguments);
    }
    // Matches from position 0 and includes the opening bracket, so a call whose name merely begins
    // with the given one is left out. Recorded order is kept.
    std::vector<std::string> ComputeCallsNamed(const char* name) const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_Device.computeCalls)
            if (call.rfind(std::string(name) + "(", 0) == 0)
                out.push_back(call);
        return out;
    }
    // Kernels "Main" and "Other" share the constant buffer "Globals" (32 bytes: "Inside" at 0,
    // "Pair" at 16, "Last" at 28 and "Edge" 8 bytes before the end); each has texture "Tex" and
    // buffer "Data".
    ComputeShader* MakeShader()
    {
        ComputeShader* shader = CreateObjectFromCode<ComputeShader>();
        world.objects.push_back(shader->GetInstanceID());
        // The order fixes the indexes the tests use: Main is 0, Other is 1, and 2 is the first
        // index out of range.
        for (const char* name : { "Main", "Other" })
        {
            ComputeShaderKernel kernel;
            kernel.name.Init(name);
            kernel.cbs.push_back(ComputeTestResource("Globals", 0));
            kernel.textures.push_back(ComputeTestResource("Tex", 1));
            kernel.inBuffers.push_back(ComputeTestResource("Data", 2));
            kernel.code.push_back(UInt8('k'));
            shader->GetKernels().push_back(kernel);
        }
        ComputeShaderCB cb;
        cb.name.Init("Globals");
        cb.byteSize = 32;
        // Edge at 24 has 8 bytes left in the 32-byte buffer, so a 16-byte vector there would end
        // at 40.
        for (std::pair<const char*, int> param : { std::make_pair("Inside", 0), std::make_pair("Pair", 16),
                                                   std::make_pair("Edge", 24), std::make_pair("Last", 28) })
        {
            ComputeShaderParam p;
            p.name.Init(param.first);
            p.offset = param.second;
            cb.params.push_back(p);
        }
        shader->GetConstantBuffers().push_back(cb);
        shader->CreateRuntimeData();
        EXPECT_EQ(shader->GetRuntimeKernelCount(), 2u);
        return shader;
    }

    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(ComputeBindingsTest, DataCopiesAreBoundedByTheBufferAndTheArray)
{
    // 10 elements of 12 bytes: 64 bytes into 4 x 16, 112 (120 in whole elements) into 8 x 16,
    // whose last element then keeps its zeros.
    struct Case { int count, stride; const char* result; const char* copied; };
    // 120 source bytes against 64 leaves the buffer as the limit; against 128 the array is the
    // limit, and 120 / 16 gives 7 whole elements, 7 x 16 = 112.
    const Case cases[] = { { 4, 16, "4 16 1 16", "SetComputeBufferData(64)" }, { 8, 16, "8 16 1 0", "SetComputeBufferData(112)" } };
    for (const Case& c : cases)
    {
        m_Device.computeCalls.clear();
        EXPECT_EQ(CallIII("Copy", c.count, c.stride, 10), c.result);
        EXPECT_EQ(ComputeCallsNamed("SetComputeBufferData"), std::vector<std::string>{ c.copied });
        EXPECT_EQ(ComputeCallsNamed("GetComputeBufferData"),
                  std::vector<std::string>{ "GetComputeBufferData(" + std::to_string(c.count * c.stride) + ")" });
        // Release twice destroys once.
        EXPECT_EQ(ComputeCallsNamed("DestroyComputeBuffer").size(), 1u);
    }
    EXPECT_TRUE(m_Device.computeBuffers.empty());
    // An element size larger than the array's own moves only the array's bytes.
    m_Device.computeCalls.clear();
    EXPECT_EQ(Call("Overclaim", nullptr), "done");
    EXPECT_EQ(ComputeCallsNamed("SetComputeBufferData"), std::vector<std::string>{ "SetComputeBufferData(8)" });
    EXPECT_EQ(ComputeCallsNamed("GetComputeBufferData"), std::vector<std::string>{ "GetComputeBufferData(4)" });
}

TEST_F(ComputeBindingsTest, RefusedSizesMakeNoDeviceBuffer)
{
    struct Case { int count, stride; const char* result; };
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and 32768 x 65536 is 2^31, one more than
    // a signed int holds. The refused object still reports the count and stride it was asked for.
    const Case cases[] = { { 0, 4, "0 4" }, { 4, 0, "4 0" }, { -1, 4, "-1 4" }, { 65536, 65536, "65536 65536" },
                           { 32768, 65536, "32768 65536" } };
    for (const Case& c : cases)
    {
        m_Device.computeCalls.clear();
        EXPECT_EQ(CallII("Sizes", c.count, c.stride), c.result);
        EXPECT_EQ(m_Device.computeCalls, std::vector<std::string>{}) << c.count << " x " << c.stride;
    }
    // One byte short of 2^31 is a buffer.
    m_Device.computeCalls.clear();
    EXPECT_EQ(CallII("Sizes", 0x7fffffff, 1), "2147483647 1");
    EXPECT_EQ(ComputeCallsNamed("CreateComputeBuffer").size(), 1u);
}

TEST_F(ComputeBindingsTest, CountsCopyOnlyFromCounterBuffersIntoBuffers)
{
    struct Case { int type; bool nullDestination; const char* result; size_t copies; };
    // The counter value 41 is non-zero so that a result of 0 shows that no count arrived. Types 2
    // and 4 copy; type 0 does not, and neither does type 4 without a destination.
    const Case cases[] = { { 0, false, "0", 0 }, { 4, true, "0", 0 }, { 2, false, "41", 1 }, { 4, false, "41", 1 } };
    // Every new buffer's hidden counter reads 41.
    m_Device.initialComputeCounter = 41;
    for (const Case& c : cases)
    {
        m_Device.computeCalls.clear();
        // Copied into variables of the width Mono reads: one byte for a managed bool, four for an
        // int.
        mono_byte nullDestination = c.nullDestination;
        int32_t type = c.type;
        void* arguments[] = { &type, &nullDestination };
        EXPECT_EQ(Call("CopyCount", arguments), c.result) << c.type;
        EXPECT_EQ(ComputeCallsNamed("CopyComputeBufferCount").size(), c.copies) << c.type;
    }
    m_Device.computeCalls.clear();
    // The script ends in the exception, and the single destroy on the device shows that repeating
    // it adds no second one.
    EXPECT_EQ(Call("DestroyTwice", nullptr), "NullReferenceException:");
    EXPECT_EQ(ComputeCallsNamed("DestroyComputeBuffer").size(), 1u);
}

TEST_F(ComputeBindingsTest, KernelsValuesBindingsAndDispatch)
{
    ComputeShader* shader = MakeShader();
    void* unknown[] = { Wrap(shader), CreateScriptingString("Nope") };
    EXPECT_EQ(Call("Kernels", unknown), "-1");
    void* other[] = { Wrap(shader), CreateScriptingString("Other") };
    EXPECT_EQ(Call("Kernels", other), "1");
    // A vector 8 bytes before its buffer's end writes nothing; the others write their bytes.
    EXPECT_EQ(Call1("Values", Wrap(shader)), "done");
    // A float index is the byte offset divided by 4: Pair at 16 is values[4], Edge at 24 is
    // values[6].
    const float* values = reinterpret_cast<const float*>(shader->GetConstantData());
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[3], 4.0f);
    EXPECT_EQ(values[4], 5.0f);
    EXPECT_EQ(values[5], 6.0f);
    EXPECT_EQ(values[6], 0.0f);
    int32_t last = 0;
    memcpy(&last, shader->GetConstantData() + 28, 4);
    EXPECT_EQ(last, 77);
    // Bit 0 stands for the single constant buffer; several writes to it leave the one bit set.
    EXPECT_EQ(shader->GetDirtyMask(), 1u);

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    world.objects.push_back(texture->GetInstanceID());
    const int* bindings = shader->GetKernelBindings(0);
    struct Case { int kernel; Object* texture; mono_byte withBuffer; const char* result; bool bound; };
    // The successful bind comes last because the texture would stay bound and break later
    // expectations of an unbound slot. A kernel index out of range returns quietly, while a
    // missing texture or buffer throws.
    const Case cases[] = {
        { 5, texture, 1, "done", false },
        { -1, texture, 1, "done", false },
        { 0, texture, 0, "NullReferenceException:", false },
        { 0, nullptr, 1, "NullReferenceException:", false },
        { 0, texture, 1, "done", true },
    };
    for (const Case& c : cases)
    {
        int32_t kernel = c.kernel;
        void* arguments[] = { Wrap(shader), &kernel, Wrap(c.texture), const_cast<mono_byte*>(&c.withBuffer) };
        EXPECT_EQ(Call("Bind", arguments), c.result) << c.kernel;
        EXPECT_EQ(bindings[ComputeShader::kTextures] == int(texture->GetTextureID()), c.bound) << c.kernel;
    }

    // Dispatch hands over the dirty buffer, the kernel's resources and the group counts.
    for (bool compute : { false, true })
    {
        // The pass without support goes first: the constants made dirty by Values must stay dirty
        // through it, or the second pass would have nothing to upload.
        gGraphicsCaps.hasComputeShader = compute;
        m_Device.computeCalls.clear();
        LogCapture log;
        void* arguments[] = { Wrap(shader), nullptr };
        int32_t kernel = 0;
        arguments[1] = &kernel;
        EXPECT_EQ(Call("Dispatch", arguments), "done");
        if (!compute)
        {
            EXPECT_TRUE(log.Contains("Platform does not support compute shaders")) << log.Text();
            EXPECT_EQ(m_Device.computeCalls, std::vector<std::string>{});
        }
        else
        {
            // Order matters as well as content: constants and resources reach the device before
            // the dispatch.
            EXPECT_EQ(m_Device.computeCalls,
                      (std::vector<std::string>{ "UpdateComputeConstantBuffers(1, 1)", "UpdateComputeResources(1, 0, 1, 0)",
                                                 "DispatchComputeProgram(2, 3, 4)" }));
            EXPECT_EQ(shader->GetDirtyMask(), 0u);
        }
    }
    // A kernel index beyond the last dispatches nothing.
    m_Device.computeCalls.clear();
    // Compute support is still on from the last loop pass, so the empty list is due to the index
    // alone.
    int32_t beyond = 2;
    void* arguments[] = { Wrap(shader), &beyond };
    EXPECT_EQ(Call("Dispatch", arguments), "done");
    EXPECT_EQ(m_Device.computeCalls, std::vector<std::string>{});
}
}  // namespace
