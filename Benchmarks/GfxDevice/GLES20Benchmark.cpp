// The OpenGL ES 2.0 device on Mesa (llvmpipe, strict ES 2.0 pbuffer on surfaceless EGL; run with
// MESA_GLES_VERSION_OVERRIDE=2.0):
// - 1,000 draws' set-up with a known fixed-function key (lighting, one light, fog):
//   BeforeDrawCall's cache lookup and uploads against glUseProgram and the glUniform calls of the
//   same values sent straight to the driver;
// - 10,000 lookups among 64 keys in the program cache's ordered map against an unordered map
//   keyed by the key's bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

namespace
{
const int kDraws = 1000;
const int kLookups = 10000;
const int kKeys = 64;

struct Bench
{
    GLES20TestContext context;
    GLES20GfxDevice* device = nullptr;
};

Bench* GetBench()
{
    static Bench instance;
    static Bench* bench = nullptr;
    if (bench == nullptr)
    {
        if (!instance.context.IsValid())
            return nullptr;
        bench = &instance;
        ProbeGLES20Capabilities(gGraphicsCaps);
        bench->device = new GLES20GfxDevice();
        SetGfxDevice(bench->device);
        GLES20GfxDevice& device = *bench->device;
        const float white[4] = {1, 1, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
        device.SetMaterial(grey, white, grey, grey, 0.5f);
        device.SetFixedFunctionLighting(true, true, 0);
        device.SetAmbient(grey);
        GfxVertexLight light;
        light.color[0] = light.color[1] = light.color[2] = 1.0f;
        device.SetLight(0, light);
        device.DisableLights(1);
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.end = 10.0f;
        device.EnableFog(fog);
    }
    return bench;
}

void BM_GLES20FixedFunctionDrawSetUp(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    bench->device->BeforeDrawCall(false);
    GLES20CallCounter counter;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(draw % 7), 0, 0, 1};
            bench->device->SetWorldMatrix(world);
            bench->device->BeforeDrawCall(false);
        }
        gGLES20.glFinish();
    }
    state.counters["glCallsPerDraw"] = double(counter.Total()) / double(state.iterations()) / kDraws;
}

void BM_GLES20FixedFunctionUniformsStraight(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // The same program and the same uniform locations and values as the device uploads.
    FixedFunctionStateGLES20 key;
    bench->device->FillFixedFunctionState(key);
    const FixedFunctionProgramGLES20& program = GetFixedFunctionProgram(key);
    struct Upload
    {
        GLint location;
        int rows, cols;
        std::vector<float> values;
    };
    std::vector<Upload> uploads;
    for (const auto& param : program.params.GetValueParams())
    {
        Upload upload{param.index, param.rowCount, param.colCount, std::vector<float>(16, 0.5f)};
        uploads.push_back(upload);
    }
    const BuiltinShaderParamIndices& indices = program.params.GetBuiltinParams();
    for (const auto& matrix : indices.mat)
        if (matrix.gpuIndex >= 0)
            uploads.push_back(Upload{matrix.gpuIndex, matrix.rows, matrix.cols, std::vector<float>(16, 0.5f)});
    const GLES20Functions& gl = gGLES20;
    GLES20CallCounter counter;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            gl.glUseProgram(program.program);
            for (const Upload& u : uploads)
            {
                if (u.rows == 3)
                    gl.glUniformMatrix3fv(u.location, 1, GL_FALSE, u.values.data());
                else if (u.rows == 4)
                    gl.glUniformMatrix4fv(u.location, 1, GL_FALSE, u.values.data());
                else if (u.cols == 1)
                    gl.glUniform1fv(u.location, 1, u.values.data());
                else
                    gl.glUniform4fv(u.location, 1, u.values.data());
            }
        }
        gl.glFinish();
    }
    state.counters["glCallsPerDraw"] = double(counter.Total()) / double(state.iterations()) / kDraws;
}

std::vector<FixedFunctionStateGLES20> MakeKeys()
{
    std::vector<FixedFunctionStateGLES20> keys;
    for (int i = 0; i < kKeys; ++i)
    {
        FixedFunctionStateGLES20 key;
        key.lighting = UInt8(i % 2);
        key.lightCount = SInt8(key.lighting ? (i / 2) % 5 : 0);
        key.fogMode = SInt8((i / 8) % 4);
        key.unitCount = (i / 4) % 3;
        for (int unit = 0; unit < key.unitCount; ++unit)
            key.colorCombiner[unit] = key.alphaCombiner[unit] = 0x01010100u + UInt32(i);
        keys.push_back(key);
    }
    return keys;
}

std::string KeyBytes(const FixedFunctionStateGLES20& key)
{
    // Fields copied one by one: the struct's padding bytes are not part of the key.
    std::string bytes;
    auto put = [&bytes](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    put(key.colorCombiner, sizeof(key.colorCombiner));
    put(key.alphaCombiner, sizeof(key.alphaCombiner));
    put(key.isCube, sizeof(key.isCube));
    put(key.texGen, sizeof(key.texGen));
    put(&key.unitCount, sizeof(key.unitCount));
    put(&key.lighting, 10);
    return bytes;
}

void BM_GLES20ProgramCacheOrderedMap(benchmark::State& state)
{
    const std::vector<FixedFunctionStateGLES20> keys = MakeKeys();
    std::map<FixedFunctionStateGLES20, int, FixedFunctionProgramKeyLess> cache;
    for (int i = 0; i < kKeys; ++i)
        cache[keys[size_t(i)]] = i;
    long sum = 0;
    for (auto _ : state)
    {
        for (int lookup = 0; lookup < kLookups; ++lookup)
            sum += cache.find(keys[size_t(lookup * 7 % kKeys)])->second;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_GLES20ProgramCacheHashedBytes(benchmark::State& state)
{
    const std::vector<FixedFunctionStateGLES20> keys = MakeKeys();
    std::unordered_map<std::string, int> cache;
    for (int i = 0; i < kKeys; ++i)
        cache[KeyBytes(keys[size_t(i)])] = i;
    long sum = 0;
    for (auto _ : state)
    {
        for (int lookup = 0; lookup < kLookups; ++lookup)
            sum += cache.find(KeyBytes(keys[size_t(lookup * 7 % kKeys)]))->second;
        benchmark::DoNotOptimize(sum);
    }
}
}

BENCHMARK(BM_GLES20FixedFunctionDrawSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20FixedFunctionUniformsStraight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20ProgramCacheOrderedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20ProgramCacheHashedBytes)->Unit(benchmark::kMicrosecond);
