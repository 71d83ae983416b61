/*
 * Runs the client graphics device over a device that records its calls, and checks what arrives
 * there for texture combiners, programs, timer queries, compute objects, material properties and
 * batch counters. A test calls fixture.client and then compares the call strings or the last
 * values kept by fixture.Real(). Suites with a bool parameter run once with a worker thread and
 * once without. With a worker, commands run later than the calls that queued them, so tests change
 * or free their inputs straight after a call and look at recorded values once the work has been
 * finished.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxTimerQuery.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Threads/Semaphore.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The result becomes part of the test name, so it may hold only letters, digits and underscores
// and has to differ between the two values.
std::string ModeName(const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "SameThread"; }
UInt32 Flags(bool threaded) { return threaded ? kGfxCreateDeviceThreaded : 0; }

// Texture combiners ---------------------------------------------------------------------------

const UInt32 kRefusedWord = 0x1234;

// Changes the global unit limit for one scope and restores it even when a failed ASSERT returns
// early. The tests declare it before the fixture, so it is destroyed after it and the client sees
// one limit for its whole life.
class ScopedTexUnits
{
public:
    explicit ScopedTexUnits(int units) : m_Saved(gGraphicsCaps.maxTexUnits) { gGraphicsCaps.maxTexUnits = units; }
    ~ScopedTexUnits() { gGraphicsCaps.maxTexUnits = m_Saved; }

private:
    int m_Saved;
};

class ClientCombiners : public testing::TestWithParam<bool>
{
};

TEST_P(ClientCombiners, CombinationsTheDeviceCannotRunGiveNullAndWriteNothing)
{
    ScopedTexUnits units(2);
    ClientOverRecording fixture(Flags(GetParam()));
    ASSERT_NE(fixture.client, nullptr);
    fixture.Real().unsupportedCombiner = kRefusedWord;
    Prismel::TexStage stages[3];
    // More stages than units.
    EXPECT_FALSE(fixture.client->CreateTextureCombiners(3, stages, nullptr, false, false).IsValid());
    // A stage whose combiner word the device refuses.
    stages[1].colorCombiner = kRefusedWord;
    // Two stages fit the two units, so the refused word in the second stage is what makes this
    // handle null.
    EXPECT_FALSE(fixture.client->CreateTextureCombiners(2, stages, nullptr, false, false).IsValid());
    // Deleting and setting a null handle do nothing.
    TextureCombinersHandle none;
    fixture.client->SetTextureCombiners(none, nullptr);
    fixture.client->DeleteTextureCombiners(none);
    // Refusals and null handles alike end at the client: the real device has not recorded a single
    // call.
    EXPECT_TRUE(fixture.Calls().empty());
}

TEST_P(ClientCombiners, TheRealCombinersAreMadeFromCopiesAndDeletedWithTheHandle)
{
    ScopedTexUnits units(4);
    ClientOverRecording fixture(Flags(GetParam()));
    ASSERT_NE(fixture.client, nullptr);
    std::vector<Prismel::TexStage> stages(2);
    // The two flags differ, so the recorded string would show them if they were swapped on the
    // way.
    TextureCombinersHandle handle = fixture.client->CreateTextureCombiners(2, stages.data(), nullptr, true, false);
    ASSERT_TRUE(handle.IsValid());
    // The caller's stages may go at once: the device works from the client's copies.
    stages.clear();
    // clear() keeps the vector's storage, so this asks for the memory itself to be released. A
    // device still holding the caller's pointer would then read freed memory.
    stages.shrink_to_fit();
    fixture.client->DeleteTextureCombiners(handle);
    // The deletion takes the handle by reference and leaves it null, so the caller cannot go on
    // using it by mistake.
    EXPECT_FALSE(handle.IsValid());
    const std::vector<std::string> expected = { "CreateTextureCombiners(2, ptr, null, true, false)",
                                                "DeleteTextureCombiners(ptr)" };
    EXPECT_EQ(fixture.Calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientCombiners, testing::Bool(), ModeName);

// The worker gets each stage's colour as it was when SetTextureCombiners was called.
TEST(ClientCombinersThreaded, StageColoursAreTakenOnTheMainThreadAtEachCall)
{
    ScopedTexUnits units(4);
    ClientOverRecording fixture(kGfxCreateDeviceThreaded);
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName tint("_ClientCombinerTint");
    Prismel::TexStage stages[2];
    // The first stage has a fixed colour. The second names a property, so its colour has to be
    // looked up in the sheet passed with the call.
    stages[0].constantColor = Prismel::VectorProperty(0.25f, 0.5f, 0.75f, 1.0f);
    stages[1].constantColor = Prismel::VectorProperty(tint);
    Prismel::PropertyValueSheet sheet;
    sheet.SetVectorFromFloats(tint, 0.1f, 0.2f, 0.3f, 0.4f);
    TextureCombinersHandle handle = fixture.client->CreateTextureCombiners(2, stages, &sheet, false, true);
    ASSERT_TRUE(handle.IsValid());

    fixture.client->SetTextureCombiners(handle, &sheet);
    // The sheet changes while the worker may not have reached the command yet. The first result
    // must still hold 0.1 to 0.4, which works only if the colours were copied during the call.
    sheet.SetVectorFromFloats(tint, 0.9f, 0.8f, 0.7f, 0.6f);
    fixture.client->FinishRendering();
    // The colours lie one after the other, four floats per stage: places 0 to 3 hold the fixed
    // colour and 4 to 7 the property's value.
    const std::vector<float> first = { 0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f };
    EXPECT_EQ(fixture.Real().lastCombinerColors, first);
    // Stages without a texture property get the default 2D environment's record, prepared per stage.
    ASSERT_EQ(fixture.Real().lastTexEnvRecords.size(), 2 * sizeof(Prismel::TexEnvData));
    for (int i = 0; i < 2; ++i)
    {
        Prismel::TexEnvData record;
        // Record i starts i * sizeof(record) bytes into the buffer. Copying it out gives a
        // properly typed and aligned object, whatever the alignment of the bytes.
        std::memcpy(&record, fixture.Real().lastTexEnvRecords.data() + i * sizeof(record), sizeof(record));
        EXPECT_EQ(record.textureStage, i);
        EXPECT_EQ(record.GetDimension(), kTexDim2D);
        EXPECT_TRUE(record.IsIdentityMatrix());
    }

    // The same handle now gives 0.9 to 0.6 for the second stage, so the property is looked up at
    // each call and not fixed when the combiners are created.
    fixture.client->SetTextureCombiners(handle, &sheet);
    fixture.client->FinishRendering();
    const std::vector<float> second = { 0.25f, 0.5f, 0.75f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f };
    EXPECT_EQ(fixture.Real().lastCombinerColors, second);
    // With a worker, both calls go through the entry point that takes ready values. The one that
    // takes a property sheet must stay unused, because the main thread may be changing the sheet.
    EXPECT_EQ(fixture.Real().CallsNamed("SetTextureCombinersThreadable").size(), 2u);
    EXPECT_TRUE(fixture.Real().CallsNamed("SetTextureCombiners").empty());
    fixture.client->DeleteTextureCombiners(handle);
}

TEST(ClientCombinersSameThread, TheRealDeviceGetsItsOwnHandleAndTheProperties)
{
    ScopedTexUnits units(4);
    ClientOverRecording fixture(0);
    ASSERT_NE(fixture.client, nullptr);
    Prismel::TexStage stage;
    Prismel::PropertyValueSheet sheet;
    TextureCombinersHandle handle = fixture.client->CreateTextureCombiners(1, &stage, &sheet, false, false);
    // Without a worker nothing has to be copied ahead: the sheet's pointer is handed on, which the
    // recorded call shows as its second ptr.
    fixture.client->SetTextureCombiners(handle, &sheet);
    fixture.client->DeleteTextureCombiners(handle);
    // The recording device hands out itself as the real handle.
    const std::vector<std::string> expected = { "CreateTextureCombiners(1, ptr, ptr, false, false)",
                                                "SetTextureCombiners(ptr, ptr)", "DeleteTextureCombiners(ptr)" };
    EXPECT_EQ(fixture.Calls(), expected);
}

// Programs ------------------------------------------------------------------------------------

class TypedProgram : public GpuProgram
{
public:
    // The type is set directly because the client goes by it when it decides which stages a
    // program makes active.
    explicit TypedProgram(GpuProgramType type) { m_Type = type; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

// Prepares a variant's fog lists the way the OpenGL device does for a fog variant it could not
// build: the plain list (fog 0) is prepared and answered instead.
class PlainListDevice : public OwnershipRecordingDevice
{
public:
    GpuProgramParamList* CreateShaderParameters(Prismel::ProgramVariant* program, int fogMode) override
    {
        // Called just for the record it leaves, with the fog mode that was asked for. Its result
        // is dropped, and the list of fog 0 is answered whatever the mode.
        OwnershipRecordingDevice::CreateShaderParameters(program, fogMode);
        GpuProgramParamList* plain = program->GetParamsForFogMode(0);
        plain->PrepareNameIndex();
        return plain;
    }
};
// The fixture takes this function to make its real device. The bool is part of the expected
// signature and is not used.
GfxDevice* CreatePlainListDevice(bool) { return VORNA_NEW(PlainListDevice, kMemGfxDevice)(); }

TEST(ClientSetShadersThreaded, ValuesArePreparedOnTheMainThreadWithTheListTheDevicePrepared)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded, &CreatePlainListDevice);
    ASSERT_NE(fixture.client, nullptr);
    const FastPropertyName tint("_ClientShaderTint");
    TypedProgram program(kShaderProgramVertex);
    Prismel::ProgramVariant variant;
    variant.SetGpuProgram(&program);
    variant.SetupFogVariants(true);
    // Only the list of fog 0 gets the parameter, four floats from offset 0. If the client used the
    // list it asked for instead of the one answered, these 16 bytes would be missing.
    variant.GetParamsForFogMode(0)->AddVectorParam("_ClientShaderTint", 0, 4, -1);
    Prismel::PropertyValueSheet sheet;
    sheet.SetVectorFromFloats(tint, 0.5f, 1.5f, 2.5f, 3.5f);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // Fog has to be on before SetShaders, since the current mode chooses the list. Linear fog
    // appears as mode 1 in the recorded call.
    fixture.client->EnableFog(fog);
    // The empty braces set every stage to null, so only the vertex stage filled in next has a
    // program.
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &variant;

    fixture.client->SetShaders(programs, &sheet);
    // Changing the property after the call does not change what the worker binds.
    sheet.SetVectorFromFloats(tint, 9, 9, 9, 9);
    fixture.client->FinishRendering();
    // The list of fog mode 1 was not prepared: it is prepared for that mode, waited for, and the
    // 16 bytes of the list the device answered with follow the header.
    EXPECT_EQ(fixture.Real().CallsNamed("CreateShaderParameters"),
              std::vector<std::string>{ "CreateShaderParameters(ptr, 1)" });
    EXPECT_EQ(fixture.Real().CallsNamed("SetShadersThreadable"),
              std::vector<std::string>{ "SetShadersThreadable(ptr, null, 16, 0)" });
    const float values[4] = { 0.5f, 1.5f, 2.5f, 3.5f };
    // The values are compared as raw bytes, 4 floats of 4 bytes each, because that is the form in
    // which the parameter buffer reaches the device.
    std::vector<UInt8> bytes(16);
    std::memcpy(bytes.data(), values, sizeof(values));
    EXPECT_EQ(fixture.Real().lastParamBuffers[kShaderVertex], bytes);
    EXPECT_EQ(fixture.Real().lastPrograms[kShaderVertex], &program);
    // The list used is the plain one, and its built-in places answer the client's indices.
    EXPECT_EQ(&fixture.client->GetBuiltinParamIndices(kShaderVertex), &variant.GetParamsForFogMode(0)->GetBuiltinParams());
    EXPECT_TRUE(fixture.client->IsShaderActive(kShaderVertex));
    EXPECT_FALSE(fixture.client->IsShaderActive(kShaderFragment));
}

TEST(ClientSetShadersThreaded, AProgramCoveringBothStagesMakesBothActive)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded, &CreatePlainListDevice);
    ASSERT_NE(fixture.client, nullptr);
    // Only the vertex slot is filled below. The fragment stage becomes active through this program
    // type alone, and the geometry stage stays off.
    TypedProgram program(kShaderProgramCombinedGLSL);
    Prismel::ProgramVariant variant;
    variant.SetGpuProgram(&program);
    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &variant;
    fixture.client->SetShaders(programs, nullptr);
    // These answers are read before FinishRendering, so they must come from state the client sets
    // during SetShaders and not from the worker's progress.
    EXPECT_TRUE(fixture.client->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(fixture.client->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(fixture.client->IsShaderActive(kShaderGeometry));
    // No programs: nothing active.
    Prismel::ProgramVariant* none[kShaderTypeCount] = {};
    // Setting no programs is still a command for the device, which is why two calls are counted at
    // the end.
    fixture.client->SetShaders(none, nullptr);
    EXPECT_FALSE(fixture.client->IsShaderActive(kShaderVertex));
    EXPECT_FALSE(fixture.client->IsShaderActive(kShaderFragment));
    fixture.client->FinishRendering();
    EXPECT_EQ(fixture.Real().CallsNamed("SetShadersThreadable").size(), 2u);
}

// Timer queries -------------------------------------------------------------------------------

class ScriptedTimerQuery : public GfxTimerQuery
{
public:
    // Both members are atomic because the test touches them from the main thread while the worker
    // may be calling Measure or GetElapsed.
    std::atomic<bool> ready{ false };
    std::atomic<int> measured{ 0 };
    void Measure() override { ++measured; }
    // The flags are compared as a whole, so only exactly kWaitAll yields 42 before ready is set.
    // Any other value gives kInvalidTime until then.
    UInt64 GetElapsed(UInt32 flags) override { return ready.load() || flags == kWaitAll ? 42 : kInvalidTime; }
};

// Calls the recording base class for the call strings, but hands out its own scripted queries. The
// newest stays reachable through last, which dangles once that query is deleted.
class TimerQueryDevice : public OwnershipRecordingDevice
{
public:
    ScriptedTimerQuery* last = nullptr;
    GfxTimerQuery* CreateTimerQuery() override
    {
        OwnershipRecordingDevice::CreateTimerQuery();
        last = VORNA_NEW(ScriptedTimerQuery, kMemGfxDevice)();
        return last;
    }
    void DeleteTimerQuery(GfxTimerQuery* query) override
    {
        OwnershipRecordingDevice::DeleteTimerQuery(query);
        // The cast back to the concrete type lets VORNA_DELETE free the object as the type it was
        // allocated with, under the same memory label.
        ScriptedTimerQuery* scripted = static_cast<ScriptedTimerQuery*>(query);
        VORNA_DELETE(scripted, kMemGfxDevice);
    }
};
GfxDevice* CreateTimerQueryDevice(bool) { return VORNA_NEW(TimerQueryDevice, kMemGfxDevice)(); }

class ClientTimerQueries : public testing::TestWithParam<bool>
{
};

TEST_P(ClientTimerQueries, APendingQueryAnswersAllBitsUntilItsTimeIsCollected)
{
    ClientOverRecording fixture(Flags(GetParam()), &CreateTimerQueryDevice);
    ASSERT_NE(fixture.client, nullptr);
    // The cast holds because the fixture was given CreateTimerQueryDevice, which makes exactly
    // this type.
    TimerQueryDevice& real = static_cast<TimerQueryDevice&>(fixture.Real());
    fixture.client->BeginTimerQueries();  // the first does not wait
    GfxTimerQuery* query = fixture.client->CreateTimerQuery();
    ASSERT_NE(query, nullptr);
    query->Measure();
    // No time can be known yet: the real query is not ready and flags 0 do not wait, so the answer
    // is the invalid time in both modes.
    EXPECT_EQ(query->GetElapsed(0), GfxTimerQuery::kInvalidTime);
    fixture.client->EndTimerQueries();
    fixture.client->FinishRendering();
    // The real query is created by the worker when there is one. Only after FinishRendering is it
    // certain that last is set and the measurement counted.
    ASSERT_NE(real.last, nullptr);
    EXPECT_EQ(real.last->measured.load(), 1);
    // Waiting collects the time; once collected it is answered again.
    EXPECT_EQ(query->GetElapsed(GfxTimerQuery::kWaitAll), 42u);
    // From here the real query answers 42 without waiting as well.
    real.last->ready = true;
    EXPECT_EQ(query->GetElapsed(0), 42u);
    // The next frame's queries begin after the worker ended this frame's.
    fixture.client->BeginTimerQueries();
    fixture.client->DeleteTimerQuery(query);
    // Measure and GetElapsed go to the query object and not to the device, so they leave no entry
    // in this list.
    const std::vector<std::string> expected = { "BeginTimerQueries()", "CreateTimerQuery()", "EndTimerQueries()",
                                                "FinishRendering()", "BeginTimerQueries()", "DeleteTimerQuery(ptr)" };
    EXPECT_EQ(fixture.Calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientTimerQueries, testing::Bool(), ModeName);

// Each measurement's time is 100 ns times its number; a held query parks the worker inside its
// Measure until released, so the main thread runs ahead of the worker deterministically.
class HeldTimerQuery : public GfxTimerQuery
{
public:
    std::atomic<int> measured{ 0 };
    std::atomic<bool> hold{ false };
    Semaphore release;
    void Measure() override
    {
        // The count goes up before the wait, so a parked query already includes the measurement it
        // is held in.
        ++measured;
        if (hold.load())
            release.WaitForSignal();
    }
    // The time grows by 100 with each measurement, which tells a stale answer from a new one: 100
    // belongs to the first and 200 to the second.
    UInt64 GetElapsed(UInt32) override { return UInt64(measured.load()) * 100; }
};

class HeldTimerQueryDevice : public OwnershipRecordingDevice
{
public:
    std::vector<HeldTimerQuery*> queries; // worker thread; read after FinishRendering
    GfxTimerQuery* CreateTimerQuery() override
    {
        // Queries are kept in the order of their creation. The test relies on this when it takes
        // entry 1 as its blocker.
        queries.push_back(VORNA_NEW(HeldTimerQuery, kMemGfxDevice)());
        return queries.back();
    }
    void DeleteTimerQuery(GfxTimerQuery* query) override
    {
        HeldTimerQuery* held = static_cast<HeldTimerQuery*>(query);
        VORNA_DELETE(held, kMemGfxDevice);
    }
};
GfxDevice* CreateHeldTimerQueryDevice(bool) { return VORNA_NEW(HeldTimerQueryDevice, kMemGfxDevice)(); }

TEST(ClientTimerQueriesThreaded, AReusedQueryNeverAnswersItsPreviousTimeBeforeTheWorkerReachesItsMeasure)
{
    ClientOverRecording fixture(kGfxCreateDeviceThreaded, &CreateHeldTimerQueryDevice);
    ASSERT_NE(fixture.client, nullptr);
    HeldTimerQueryDevice& real = static_cast<HeldTimerQueryDevice&>(fixture.Real());
    fixture.client->BeginTimerQueries();
    GfxTimerQuery* query = fixture.client->CreateTimerQuery();
    GfxTimerQuery* blocker = fixture.client->CreateTimerQuery();
    query->Measure();
    // Waiting brings in the first time, 1 * 100. This is the old value that must not be answered
    // again after the next Measure.
    EXPECT_EQ(query->GetElapsed(GfxTimerQuery::kWaitAll), 100u);
    fixture.client->FinishRendering();
    ASSERT_EQ(real.queries.size(), 2u);
    HeldTimerQuery& held = *real.queries[1];
    // The flag has to be set before the blocker's Measure is queued, or the worker could run
    // through it without stopping.
    held.hold = true;

    // The worker stops inside the blocker's Measure; the query's second measurement waits behind it.
    blocker->Measure();
    query->Measure();
    // The real query would still say 100 here, since its second measurement has not run. Flags 0
    // are essential: a waiting read would never return, as the worker is parked until the signal
    // that follows.
    EXPECT_EQ(query->GetElapsed(0), GfxTimerQuery::kInvalidTime);
    // The signal must come before the waiting read. It is kept by the semaphore, so it also works
    // if the worker has not yet reached its wait.
    held.release.Signal();
    EXPECT_EQ(query->GetElapsed(GfxTimerQuery::kWaitAll), 200u);

    fixture.client->EndTimerQueries();
    // The blocker may be deleted only after its release, and the reference held must not be used
    // any more once the worker has run this.
    fixture.client->DeleteTimerQuery(blocker);
    fixture.client->DeleteTimerQuery(query);
    fixture.client->FinishRendering();
}

// Compute -------------------------------------------------------------------------------------

// Real compute handles are 500 + code size for programs and 100 + byte size for constant buffers.
class ComputeDevice : public OwnershipRecordingDevice
{
public:
    UInt32 CreateComputeProgram(const UInt8* code, size_t codeSize) override
    {
        // The length and the first byte are recorded, so the code must not be empty. The byte
        // shows that the contents arrived and not only the size.
        calls.push_back("CreateComputeProgram(" + std::to_string(codeSize) + ", " + std::to_string(code[0]) + ")");
        return UInt32(500 + codeSize);
    }
    void DestroyComputeProgram(UInt32& handle) override
    {
        // The handle is recorded before it is cleared, otherwise the string would always end in 0.
        calls.push_back("DestroyComputeProgram(" + std::to_string(handle) + ")");
        handle = 0;
    }
    void CreateComputeConstantBuffers(unsigned count, const UInt32* sizes, UInt32* out) override
    {
        // Sizes 16 and 32 become 116 and 132. Buffers of equal size would get the same number
        // here, so a test that compares handles needs different sizes.
        for (unsigned i = 0; i < count; ++i)
            out[i] = 100 + sizes[i];
        calls.push_back("CreateComputeConstantBuffers(" + std::to_string(count) + ")");
    }
    void DestroyComputeConstantBuffers(unsigned count, UInt32* cbs) override
    {
        // The array is left as it is. The zeros the test finds afterwards in its own handles are
        // therefore written by the client.
        calls.push_back("DestroyComputeConstantBuffers(" + List(count, cbs) + ")");
    }
    void UpdateComputeConstantBuffers(unsigned count, const UInt32* cbs, UInt32 dirty, size_t dataSize,
                                      const UInt8* data, const UInt32* sizes, const UInt32* offsets,
                                      const int* bindPoints) override
    {
        // The last data byte stands for the whole block, and the second bind point for its list. A
        // call therefore needs at least one byte of data and two buffers.
        calls.push_back("UpdateComputeConstantBuffers(" + List(count, cbs) + "; " + std::to_string(dirty) + ", " +
                        std::to_string(dataSize) + ", " + std::to_string(data[dataSize - 1]) + "; " +
                        List(count, sizes) + "; " + List(count, offsets) + "; " + std::to_string(bindPoints[1]) + ")");
    }
    void UpdateComputeResources(unsigned texCount, const GfxTextureId* textures, const int* texBindPoints,
                                unsigned samplerCount, const unsigned* samplers, unsigned inCount,
                                const UInt32* inBuffers, const int*, unsigned outCount, const UInt32* outBuffers,
                                const int*, const UInt32* outFlags) override
    {
        // The first texture bind point and the first output flag are read whatever the counts, so
        // this recorder needs one texture and one output buffer in each call.
        calls.push_back("UpdateComputeResources(" + List(texCount, textures) + "; " + std::to_string(texBindPoints[0]) +
                        "; " + List(samplerCount, samplers) + "; " + List(inCount, inBuffers) + "; " +
                        List(outCount, outBuffers) + "; " + std::to_string(outFlags[0]) + ")");
    }
    void DispatchComputeProgram(UInt32 handle, unsigned x, unsigned y, unsigned z) override
    {
        calls.push_back("DispatchComputeProgram(" + std::to_string(handle) + ", " + std::to_string(x) + ", " +
                        std::to_string(y) + ", " + std::to_string(z) + ")");
    }

private:
    // Joins the values with single spaces and none in front, so {4, 2} becomes "4 2" and a count
    // of 0 gives an empty string.
    template<class T> static std::string List(unsigned count, const T* values)
    {
        std::string s;
        for (unsigned i = 0; i < count; ++i)
            s += (i ? " " : "") + std::to_string(values[i]);
        return s;
    }
};
GfxDevice* CreateComputeDevice(bool) { return VORNA_NEW(ComputeDevice, kMemGfxDevice)(); }

class ClientCompute : public testing::TestWithParam<bool>
{
};

TEST_P(ClientCompute, ClientHandlesReachTheDeviceAsItsOwnHandles)
{
    ClientOverRecording fixture(Flags(GetParam()), &CreateComputeDevice);
    ASSERT_NE(fixture.client, nullptr);
    GfxDevice& d = *fixture.client;
    const UInt8 code[3] = { 7, 8, 9 };
    UInt32 program = d.CreateComputeProgram(code, sizeof(code));
    EXPECT_NE(program, 0u);
    const UInt32 sizes[2] = { 16, 32 };
    UInt32 cbs[2] = {};
    d.CreateComputeConstantBuffers(2, sizes, cbs);
    EXPECT_NE(cbs[0], 0u);
    EXPECT_NE(cbs[1], 0u);
    // The two handles have to differ, as the client must be able to tell which real buffer each
    // one stands for.
    EXPECT_NE(cbs[0], cbs[1]);
    const UInt8 data[6] = { 1, 2, 3, 4, 5, 6 };
    // The sizes and offsets divide the six data bytes into 4 bytes from 0 and 2 bytes from 4.
    const UInt32 cbSizes[2] = { 4, 2 }, offsets[2] = { 0, 4 };
    const int bindPoints[2] = { 0, 3 };
    d.UpdateComputeConstantBuffers(2, cbs, 3, sizeof(data), data, cbSizes, offsets, bindPoints);
    const GfxTextureId textures[1] = { 21 };
    const int texBind[1] = { 2 };
    const unsigned samplers[2] = { 5, 6 };
    const UInt32 inBuffers[1] = { 31 }, outBuffers[1] = { 41 }, outFlags[1] = { 1 };
    const int bufferBind[1] = { 0 };
    d.UpdateComputeResources(1, textures, texBind, 2, samplers, 1, inBuffers, bufferBind, 1, outBuffers, bufferBind,
                             outFlags);
    d.DispatchComputeProgram(program, 4, 2, 1);
    d.DispatchComputeProgram(program + 1000, 1, 1, 1);  // never handed out: nothing
    d.DestroyComputeConstantBuffers(2, cbs);
    // The client clears the caller's handles once it has passed the deletion on, so a later use
    // meets a null handle.
    EXPECT_EQ(cbs[0], 0u);
    EXPECT_EQ(cbs[1], 0u);
    d.DestroyComputeProgram(program);
    EXPECT_EQ(program, 0u);
    // The handle is 0 by now. This dispatch must leave no trace, and the expected list ends with
    // the program's destruction.
    d.DispatchComputeProgram(program, 1, 1, 1);

    // The strings hold the device's own numbers: 500 + 3 bytes of code gives 503, and the buffers
    // appear as 116 and 132 although the test only ever held the client's handles.
    const std::vector<std::string> expected = {
        "CreateComputeProgram(3, 7)",
        "CreateComputeConstantBuffers(2)",
        "UpdateComputeConstantBuffers(116 132; 3, 6, 6; 4 2; 0 4; 3)",
        "UpdateComputeResources(21; 2; 5 6; 31; 41; 1)",
        "DispatchComputeProgram(503, 4, 2, 1)",
        "DestroyComputeConstantBuffers(116 132)",
        "DestroyComputeProgram(503)",
    };
    EXPECT_EQ(fixture.Calls(), expected);
}

TEST_P(ClientCompute, ListsLongerThanTheWorkerTakesAreRefusedAtTheClient)
{
    ClientOverRecording fixture(Flags(GetParam()), &CreateComputeDevice);
    ASSERT_NE(fixture.client, nullptr);
    LogCapture log;
    // Seventeen is one more than the largest list accepted, so this tests the limit right at its
    // edge.
    UInt32 sizes[17], cbs[17];
    for (UInt32& s : sizes)
        s = 16;
    // The 77s make the clearing visible: a refused creation has to leave zeros, so that the caller
    // does not take old contents for handles.
    for (UInt32& c : cbs)
        c = 77;
    fixture.client->CreateComputeConstantBuffers(17, sizes, cbs);
    for (UInt32 c : cbs)
        EXPECT_EQ(c, 0u);
    EXPECT_TRUE(log.Contains("CreateComputeConstantBuffers: 17 entries given, at most 16 are supported"));
    const UInt8 data[4] = {};
    const int bindPoints[17] = {};
    // The sizes also serve as offsets, since the count alone is enough for the refusal and the
    // values are not looked at by the device.
    fixture.client->UpdateComputeConstantBuffers(17, cbs, 0, sizeof(data), data, sizes, sizes, bindPoints);
    // Only the sampler list is too long here. The other counts are 0 with null pointers, so the
    // refusal has to come from that one list.
    fixture.client->UpdateComputeResources(0, nullptr, nullptr, 17, sizes, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                           nullptr);
    fixture.client->DestroyComputeConstantBuffers(17, cbs);
    EXPECT_TRUE(fixture.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientCompute, testing::Bool(), ModeName);

// Per-draw properties and batch counters ---------------------------------------------------------

class ClientMaterialPropertiesAndStats : public testing::TestWithParam<bool>
{
};

TEST_P(ClientMaterialPropertiesAndStats, ABlockReachesTheDeviceWithItsRecordsAndValues)
{
    ClientOverRecording fixture(Flags(GetParam()));
    ASSERT_NE(fixture.client, nullptr);
    MaterialPropertyBlock block;
    const float tint[4] = { 0.5f, 0.25f, 0.125f, 1.0f };
    const FastPropertyName tintName("_BlockTint"), scaleName("_BlockScale");
    block.AddPropertyVector(tintName, tint);
    block.AddPropertyFloat(scaleName, 3.0f);
    fixture.client->SetMaterialProperties(block);
    // Clearing at once, before the recorded calls are looked at, shows that a worker running late
    // does not depend on the caller's block.
    block.Clear();  // the client took what it needed at the call
    ASSERT_EQ(fixture.Calls().size(), 1u);
    const MaterialPropertyBlock& seen = fixture.Real().lastMaterialProperties;
    ASSERT_EQ(seen.GetPropertyCount(), 2u);
    EXPECT_EQ(seen.GetPropertiesBegin()[0].name.index, tintName.index);
    EXPECT_EQ(seen.GetPropertiesBegin()[0].cols, 4);
    EXPECT_EQ(seen.GetPropertiesBegin()[1].name.index, scaleName.index);
    // Offsets count floats, not bytes: the vector takes places 0 to 3, so the single float starts
    // at 4.
    EXPECT_EQ(seen.GetPropertiesBegin()[1].offset, 4);
    // The buffer holds 4 + 1 = 5 floats, packed in the order in which the properties were added.
    const std::vector<float> values(seen.GetBufferBegin(), seen.GetBufferBegin() + seen.GetBufferSize());
    EXPECT_EQ(values, (std::vector<float>{ 0.5f, 0.25f, 0.125f, 1.0f, 3.0f }));
}

// Batching runs on the main thread: its counters survive the statistics taken from the real device.
TEST_P(ClientMaterialPropertiesAndStats, BatchCountersOfTheMainThreadSurviveSynchronization)
{
    ClientOverRecording fixture(Flags(GetParam()));
    ASSERT_NE(fixture.client, nullptr);
    fixture.client->BeginFrameStats();
    // The numbers are added on the client alone and all differ, so a mix-up between triangles,
    // vertices and calls would be seen.
    fixture.client->AddBatchingStats(10, 20, 3);
    fixture.client->FinishRendering();
    // This takes over the real device's statistics. The three batch counters have to be kept from
    // the client's side, since a plain overwrite would lose the 10, 20 and 3 added above.
    fixture.client->SynchronizeStats();
    EXPECT_EQ(fixture.client->GetFrameStats().batchedTris, 10);
    EXPECT_EQ(fixture.client->GetFrameStats().batchedVerts, 20);
    EXPECT_EQ(fixture.client->GetFrameStats().batchedCalls, 3);
    fixture.client->EndFrameStats();
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientMaterialPropertiesAndStats, testing::Bool(), ModeName);
}
