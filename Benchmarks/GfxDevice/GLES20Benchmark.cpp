// The OpenGL ES 2.0 device on Mesa (llvmpipe, strict ES 2.0 pbuffer on surfaceless EGL; run with
// MESA_GLES_VERSION_OVERRIDE=2.0):
// - 1,000 draws' set-up with a known fixed-function key (lighting, one light, fog):
//   BeforeDrawCall's cache lookup and uploads against glUseProgram and the glUniform calls of the
//   same values sent straight to the driver;
// - 10,000 lookups among 64 keys in the program cache's ordered map against an unordered map
//   keyed by the key's bytes;
// - 1,000 dynamic chunks of 64 quads through the stream-buffer rings against a glBufferData of
//   the same bytes into one buffer and a draw per chunk;
// - UploadTexture2D of a 1024 x 1024 RGBA32 texture with its 11 mip levels against glTexImage2D
//   of the same levels.
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles11/GLESDynamicVBO.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/GLES20CallCounter.h"
#include "Tests/GfxDevice/Support/NaturalChannelBindings.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"

namespace
{
// Benchmarks come in pairs: one goes through the GLES 2.0 device or its program-cache ordering,
// its peer does comparable work with direct OpenGL calls or another container. The OpenGL ones
// share one context and one device, made by GetBench on first use, and report an error instead of
// timing when there is no context. They end each timed iteration with glFinish, so rendering is
// part of the time and not just the queuing of commands. First-use work such as building programs,
// buffers and key lists is kept ahead of the timed loops. The two container benchmarks need no
// context at all.
const int kDraws = 1000;
const int kLookups = 10000;
const int kKeys = 64;
const int kChunks = 1000;
const int kChunkQuads = 64;

struct Bench
{
    GLES20TestContext context;
    GLES20GfxDevice* device = nullptr;
};

// The context is constructed once, on the first call, and the second static stays null until that
// context proves valid. After a failure each later call tests the same context again and returns
// null, so callers must check the result before touching the device or gGLES20.
Bench* GetBench()
{
    static Bench instance;
    static Bench* bench = nullptr;
    if (bench == nullptr)
    {
        if (!instance.context.IsValid())
            return nullptr;
        bench = &instance;
        // The probe asks the live context, so it has to follow the validity check.
        ProbeGLES20Capabilities(gGraphicsCaps);
        bench->device = new GLES20GfxDevice();
        SetGfxDevice(bench->device);
        GLES20GfxDevice& device = *bench->device;
        const float white[4] = {1, 1, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
        // From here the state for one fixed-function key is set: lighting on, light 0 white,
        // lights from index 1 off, linear fog ending at 10. Benchmarks that draw through the
        // device rely on this state, so changing it changes the program they measure.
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
    // One untimed call makes the program and does the first uploads, and the call counter starts
    // after it, so the loop sees the repeated cost alone.
    bench->device->BeforeDrawCall(false);
    GLES20CallCounter counter;
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            // Element 12 is the x translation of a column-major matrix and runs 0 to 6.
            // Neighbouring draws therefore never share a matrix: draw 6 has x = 6, draw 7 has x =
            // 0, and the last draw of an iteration (999 % 7 = 5) differs from the first of the
            // next. Without this a cache could skip the matrix upload.
            float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(draw % 7), 0, 0, 1};
            bench->device->SetWorldMatrix(world);
            bench->device->BeforeDrawCall(false);
        }
        gGLES20.glFinish();
    }
    // The total covers all iterations, so it is divided by them and then by the draws: 18,000
    // calls over 3 iterations are 6 per draw.
    state.counters["glCallsPerDraw"] = double(counter.Total()) / double(state.iterations()) / kDraws;
}

// The upload list is built once from the program's own parameter tables, then replayed for every
// draw with no comparison against earlier values. This gives the driver's cost with no caching in
// front of it.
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
    // The key comes from the device's current state, so the lookup yields the program that state
    // selects.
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
        // Sixteen floats are enough for the largest upload, a 4 x 4 matrix; smaller uniforms read
        // just the first elements.
        Upload upload{param.index, param.rowCount, param.colCount, std::vector<float>(16, 0.5f)};
        uploads.push_back(upload);
    }
    const BuiltinShaderParamIndices& indices = program.params.GetBuiltinParams();
    // Built-in matrices with a negative gpuIndex have no location to upload to and are left out.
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
                // The row count picks the call: 3 rows send 9 floats, 4 rows send 16, and a single
                // row is a scalar when it has one column and a vec4 otherwise. The transpose
                // argument must be GL_FALSE, as OpenGL ES 2.0 accepts nothing else.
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

// Position and colour of a chunk's vertices, 16 bytes each.
struct ChunkVertex
{
    float position[3];
    // Read by the direct draws as four normalised bytes in memory order. On a little-endian
    // machine 0xFF8040FF is stored as FF 40 80 FF: red 1, green about 0.25, blue about 0.5, alpha
    // 1.
    UInt32 color;
};

// The corners of each quad go (0,0), (1,0), (1,1), (0,1) for i % 4 = 0 to 3, all at z = 0.5. The
// 64 quads lie on top of each other and take 256 vertices, or 4,096 bytes, well within 16-bit
// indices.
std::vector<ChunkVertex> MakeChunkVertices()
{
    std::vector<ChunkVertex> vertices(size_t(kChunkQuads) * 4);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = ChunkVertex{{float(i % 4 == 1 || i % 4 == 2), float(i % 4 >= 2), 0.5f}, 0xFF8040FFu};
    return vertices;
}

void BM_GLES20DynamicChunksThroughRings(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<ChunkVertex> vertices = MakeChunkVertices();
    const UInt32 mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    DynamicVBO& dynamic = bench->device->GetDynamicVBO();
    // A pass without BindChannels: position and colour on their own inputs.
    const ShaderChannelBindings channels = NaturalChannelBindings(mask);
    // The order is fixed: GetChunk gives the memory, the copy fills it, ReleaseChunk states how
    // much was written, and DrawChunk draws it. The single memcpy works because the chunk's stride
    // for this mask is that of ChunkVertex, position first and colour after it.
    auto drawChunk = [&]() {
        void* vb = nullptr;
        void* ib = nullptr;
        // Quads ask for no indices of their own, so ib is not written. If no chunk is given, this
        // draw is skipped.
        if (!dynamic.GetChunk(mask, UInt32(vertices.size()), 0, kDrawQuads, &vb, &ib))
            return;
        std::memcpy(vb, vertices.data(), vertices.size() * sizeof(ChunkVertex));
        dynamic.ReleaseChunk(UInt32(vertices.size()), 0);
        dynamic.DrawChunk(channels);
    };
    // The quad index buffer and the chunk's program are made by a first chunk.
    drawChunk();
    gGLES20.glFinish();
    for (auto _ : state)
    {
        for (int chunk = 0; chunk < kChunks; ++chunk)
            drawChunk();
        gGLES20.glFinish();
    }
}

void BM_GLES20DynamicChunksBufferData(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<ChunkVertex> vertices = MakeChunkVertices();
    std::vector<UInt16> indices(size_t(kChunkQuads) * 6);
    FillQuadPatternGLES11(indices.data(), kChunkQuads);
    const GLES20Functions& gl = gGLES20;
    GLuint buffers[2] = {0, 0};
    gl.glGenBuffers(2, buffers);
    // OpenGL ES 2.0 has no vertex array objects here, so this binding simply stays in force for
    // the loop, and the null pointer given to glDrawElements means offset 0 in this buffer.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Applies the device's program and state once; the direct draws below run with them.
    bench->device->BeforeDrawCall(false);
    for (auto _ : state)
    {
        for (int chunk = 0; chunk < kChunks; ++chunk)
        {
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(ChunkVertex)), vertices.data(),
                            GL_STREAM_DRAW);
            // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so
            // nullptr and 12 are byte offsets into it: the position at 0, the colour after three
            // 4-byte floats.
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ChunkVertex), nullptr);
            gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ChunkVertex),
                                     reinterpret_cast<const void*>(12));
            gl.glEnableVertexAttribArray(0);
            gl.glEnableVertexAttribArray(1);
            gl.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glFinish();
    }
    // The arrays are switched off before their buffer goes, or a later draw could still try to
    // fetch from it.
    gl.glDisableVertexAttribArray(0);
    gl.glDisableVertexAttribArray(1);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.glDeleteBuffers(2, buffers);
}

const int kTextureSide = 1024;

void BM_GLES20UploadTexture2D(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(kTextureSide, kTextureSide, kTexFormatRGBA32)), 90);
    const int levels = CalculateMipMapCount3D(kTextureSide, kTextureSide, 1);
    GLuint texture = 0;
    gGLES20.glGenTextures(1, &texture);
    for (auto _ : state)
    {
        bench->device->UploadTexture2D(texture, kTexDim2D, chain.data(), int(chain.size()), kTextureSide, kTextureSide,
                                       kTexFormatRGBA32, levels, 0, 0, 0, 0);
        gGLES20.glFinish();
    }
    bench->device->DeleteTexture(texture);
}

void BM_GLES20TexImageLevelsStraight(benchmark::State& state)
{
    Bench* bench = GetBench();
    if (bench == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<UInt8> chain(size_t(CalculateImageSizeWithMips(kTextureSide, kTextureSide, kTexFormatRGBA32)), 90);
    const GLES20Functions& gl = gGLES20;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        const UInt8* level = chain.data();
        // Halving 1024 gives levels 0 to 10 with sides 1024 down to 1, and 1 / 2 = 0 ends the
        // loop. The levels lie one after another without padding and add up to 5,592,404 bytes.
        for (int side = kTextureSide, index = 0; side >= 1; side /= 2, ++index)
        {
            gl.glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            level += size_t(side) * size_t(side) * 4;
        }
        gl.glFinish();
    }
    gl.glDeleteTextures(1, &texture);
    // The texture binding and unpack alignment were changed without the device knowing, so its
    // remembered state has to be dropped before it is used again.
    bench->device->InvalidateState();
}

// Each field takes a different part of the index. For i = 23 the key is lit with (23 / 2) % 5 = 1
// light, fog mode 2 and (23 / 4) % 3 = 2 units, whose combiners are 0x01010117. Unlit keys keep a
// light count of 0.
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
    // Ten bytes are taken in one go from lighting onwards, so this depends on the order and
    // packing of the fields declared there. A change to that part of the struct must be matched
    // here.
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
        // As 7 and 64 share no factor, the stride reaches every index before repeating: 0, 7, 14
        // up to 63, then 6. The result of find is used unchecked because each of these keys was
        // inserted above.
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
        // The byte string is built inside the timed loop on purpose of comparison: a real lookup
        // starts from the struct, so the conversion belongs to the cost. The key sequence is that
        // of the ordered map.
        for (int lookup = 0; lookup < kLookups; ++lookup)
            sum += cache.find(KeyBytes(keys[size_t(lookup * 7 % kKeys)]))->second;
        benchmark::DoNotOptimize(sum);
    }
}
}

// Times are for a whole batch, not one operation: 5,000 microseconds here are 5 per draw.
BENCHMARK(BM_GLES20FixedFunctionDrawSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20FixedFunctionUniformsStraight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20ProgramCacheOrderedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20ProgramCacheHashedBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLES20DynamicChunksThroughRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES20DynamicChunksBufferData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES20UploadTexture2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLES20TexImageLevelsStraight)->Unit(benchmark::kMillisecond);
