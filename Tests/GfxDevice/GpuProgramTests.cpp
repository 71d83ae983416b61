/*
 * These tests drive shader program creation, parameter lists and shader binding against a
 * recording device that stands in for a real graphics API. Program texts go through the device's
 * factory into a stub creator, so a test can see which texts are accepted, what type they get and
 * what text reaches the creator. The parameter list tests check the byte layout that values are
 * packed into, and the binding tests check which fog list is packed for a stage. Many steps depend
 * on shared globals: the current device, the capabilities record, the registered creator and the
 * global property sheet. Changes to those must be undone before a test ends.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/GfxDeviceTestEnvironment.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

namespace
{
// Stub program that keeps the text it was given, so a test can compare it with the text passed to
// the factory. Applying it does nothing, which means these tests never depend on real graphics
// calls.
class TestProgram : public GpuProgram
{
public:
    // The type is assigned in the body because m_Type belongs to the base class and cannot appear
    // in this class's initialiser list.
    TestProgram(GpuProgramType type, const char* text) : source(text) { m_Type = type; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
    void MarkNotSupported() { m_NotSupported = true; }
    std::string source;
};

GpuProgramSourceKind s_LastKind;
// Receives the text after the factory has dealt with its prefix. The object is allocated here and
// handed back as a raw pointer, so whoever ends up with the result must delete it.
GpuProgram* TestCreator(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                        Prismel::ProgramVariant&, GpuProgramCreationOutput&)
{
    s_LastKind = kind;
    return new TestProgram(type, source);
}

// Everything one creation attempt leaves behind. The program is null when the text was refused,
// and otherwise belongs to the caller; the log holds only what was printed during the creation
// call.
struct CreateResult
{
    TestProgram* program;
    std::string log;
    GpuProgramCreationOutput output;
};

// Runs one creation on a temporary device of the given kind and puts the shared state back
// afterwards. The device is gone when this returns, so the result may be inspected but not used
// for drawing. The feature level matters to the Direct3D 11 texts and defaults to 11.0.
CreateResult CreateOn(GfxDeviceKind kind, const char* text, int featureLevel = kDX11Level11_0)
{
    RecordingGfxDevice device(kind);
    ScopedGfxDevice scope(&device);
    // The capabilities record is global, so the old level is kept and written back below;
    // otherwise one case's level would leak into later tests.
    const int savedLevel = gGraphicsCaps.d3d11.featureLevel;
    gGraphicsCaps.d3d11.featureLevel = featureLevel;
    SetGpuProgramCreator(kind, TestCreator);
    CreateResult r;
    Prismel::ProgramVariant variant;
    // GoogleTest allows one stdout capture at a time, so this must be paired with the read below
    // before another creation starts.
    testing::internal::CaptureStdout();
    // The downcast holds because TestCreator is the creator registered for this kind and it builds
    // nothing but TestProgram. A null result stays null through the cast.
    r.program = static_cast<TestProgram*>(device.CreateGpuProgram(variant, text, r.output));
    r.log = testing::internal::GetCapturedStdout();
    SetGpuProgramCreator(kind, nullptr);
    gGraphicsCaps.d3d11.featureLevel = savedLevel;
    return r;
}
}

TEST(GpuProgramKinds, PrefixesOnTheirDevices)
{
    // Each row gives a device, a text and a feature level, then the expected outcome. The GLSL and
    // GLES markers are cut off before the creator sees the text, so "!!GLSL#ifdef VERTEX" arrives
    // as "#ifdef VERTEX", while ARB and Direct3D texts arrive whole. On Direct3D 11 a level_9 text
    // is refused at 10.0 but accepted at 9.3, and vs_4_0 is refused at 9.3. The gs_4_0 row is
    // accepted even at 9.1, so geometry texts are not held back by the level.
    struct Case { GfxDeviceKind device; const char* text; int level; bool created; GpuProgramType type; const char* passed; } cases[] = {
        { kGfxDeviceKindD3D9, "!!ARBvp1.0\nEND", kDX11Level11_0, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindOpenGL, "!!ARBvp1.0\nEND", kDX11Level11_0, true, kShaderProgramVertex, "!!ARBvp1.0\nEND" },
        { kGfxDeviceKindOpenGL, "3.0-!!ARBfp1.0 x", kDX11Level11_0, true, kShaderProgramFragment, "3.0-!!ARBfp1.0 x" },
        { kGfxDeviceKindOpenGL, "!!GLSL#ifdef VERTEX", kDX11Level11_0, true, kShaderProgramCombinedGLSL, "#ifdef VERTEX" },
        { kGfxDeviceKindGLES20, "!!GLESvoid main(){}", kDX11Level11_0, true, kShaderProgramCombinedGLSL, "void main(){}" },
        { kGfxDeviceKindOpenGL, "!!GLESvoid main(){}", kDX11Level11_0, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindD3D9, "vs_2_0\ndcl_position v0", kDX11Level11_0, true, kShaderProgramVertex, "vs_2_0\ndcl_position v0" },
        { kGfxDeviceKindD3D9, "ps_3_0", kDX11Level11_0, true, kShaderProgramFragment, "ps_3_0" },
        { kGfxDeviceKindD3D11, "vs_2_0", kDX11Level11_0, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindD3D11, "vs_4_0_level_9_1abcd", kDX11Level10_0, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindD3D11, "vs_4_0_level_9_1abcd", kDX11Level9_3, true, kShaderProgramVertex, "vs_4_0_level_9_1abcd" },
        { kGfxDeviceKindD3D11, "ps_4_0_level_9_3abcd", kDX11Level9_1, true, kShaderProgramFragment, "ps_4_0_level_9_3abcd" },
        { kGfxDeviceKindD3D11, "vs_4_0abcd", kDX11Level9_3, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindD3D11, "vs_dx11abcd", kDX11Level10_0, true, kShaderProgramVertex, "vs_dx11abcd" },
        { kGfxDeviceKindD3D11, "ps_5_0abcd", kDX11Level11_0, true, kShaderProgramFragment, "ps_5_0abcd" },
        { kGfxDeviceKindD3D11, "gs_4_0abcd", kDX11Level9_1, true, kShaderProgramGeometry, "gs_4_0abcd" },
        { kGfxDeviceKindD3D11, "hs_5_0abcd", kDX11Level11_0, true, kShaderProgramHull, "hs_5_0abcd" },
        { kGfxDeviceKindD3D11, "ds_5_0abcd", kDX11Level11_0, true, kShaderProgramDomain, "ds_5_0abcd" },
        { kGfxDeviceKindD3D11, "vs_360abcd", kDX11Level11_0, false, kShaderProgramUnknown, "" },
        { kGfxDeviceKindOpenGL, "agal_vs", kDX11Level11_0, false, kShaderProgramUnknown, "" },
    };
    for (const Case& c : cases)
    {
        CreateResult r = CreateOn(c.device, c.text, c.level);
        EXPECT_EQ(c.created, r.program != nullptr) << c.text << " on " << c.device;
        // A known text on the wrong device is refused silently, with neither an error nor a log
        // line. That separates it from an unrecognised text, which does add an error.
        EXPECT_TRUE(r.output.errors.empty()) << c.text;
        EXPECT_EQ("", r.log) << c.text;
        if (r.program)
        {
            // Type and text are compared only for created programs; in refused rows those two
            // columns are placeholders.
            EXPECT_EQ(c.type, r.program->GetType()) << c.text;
            EXPECT_EQ(c.passed, r.program->source) << c.text;
            delete r.program;
        }
    }
}

// Covers texts that match no known prefix, plus two markers that are recognised but never produce
// a program. Unrecognised texts report through the output's error list, whereas the two markers
// report through the log.
TEST(GpuProgramKinds, UnrecognisedTexts)
{
    CreateResult empty = CreateOn(kGfxDeviceKindOpenGL, "");
    EXPECT_EQ(nullptr, empty.program);
    // This has to be an assertion that stops the test, since the next line indexes the first
    // error.
    ASSERT_EQ(1u, empty.output.errors.size());
    EXPECT_EQ("Empty program string", empty.output.errors[0].message);

    CreateResult unknown = CreateOn(kGfxDeviceKindOpenGL, "abcdefghijkl");
    EXPECT_EQ(nullptr, unknown.program);
    ASSERT_EQ(1u, unknown.output.errors.size());
    // The message quotes at most ten characters: the twelve-letter text loses "kl". The
    // three-letter text below is quoted whole and still gets the trailing dots.
    EXPECT_EQ("Unrecognized program string: abcdefghij ...", unknown.output.errors[0].message);

    CreateResult shortText = CreateOn(kGfxDeviceKindOpenGL, "abc");
    ASSERT_EQ(1u, shortText.output.errors.size());
    EXPECT_EQ("Unrecognized program string: abc ...", shortText.output.errors[0].message);

    // The error marker is found inside a comment line, not at the start of the text. It leaves the
    // error list empty and logs one line instead.
    CreateResult error = CreateOn(kGfxDeviceKindD3D9, "// !!error in program");
    EXPECT_EQ(nullptr, error.program);
    EXPECT_TRUE(error.output.errors.empty());
    EXPECT_EQ("Shader had programs with errors, disabling subshader\n", error.log);

    CreateResult ati = CreateOn(kGfxDeviceKindOpenGL, "!!ATIfs1.0\nStartConstants;");
    EXPECT_EQ(nullptr, ati.program);
    EXPECT_EQ("@TODO: found ATIfs1.0 shader; those are not supported anymore\n", ati.log);
}

// The answers depend on the current device, so each block installs its own through a scope that
// ends before the next one begins.
TEST(GpuProgramKinds, UsableTextsAndSupport)
{
    RecordingGfxDevice d3d9(kGfxDeviceKindD3D9);
    {
        ScopedGfxDevice scope(&d3d9);
        EXPECT_FALSE(IsGpuProgramTextUsable("!!ARBvp1.0"));
        EXPECT_TRUE(IsGpuProgramTextUsable("vs_3_0"));
        // A text with no known prefix counts as usable here, although creating a program from it
        // would fail as unrecognised. Only texts known to belong elsewhere are turned down.
        EXPECT_TRUE(IsGpuProgramTextUsable("something else"));
        EXPECT_FALSE(IsGpuProgramTextUsable("!!ATIfs1.0"));
        TestProgram p(kShaderProgramVertex, "");
        EXPECT_TRUE(p.IsSupported());
        // The program's own flag overrides what the device supports: the same vertex program
        // passes before the flag is set and fails after it.
        p.MarkNotSupported();
        EXPECT_FALSE(p.IsSupported());
    }
    RecordingGfxDevice nullKind(kGfxDeviceKindNull);
    {
        ScopedGfxDevice scope(&nullKind);
        // The null device accepts texts of different APIs alike, including the ARB text that
        // Direct3D 9 turned down above.
        EXPECT_TRUE(IsGpuProgramTextUsable("!!ARBvp1.0"));
        EXPECT_TRUE(IsGpuProgramTextUsable("vs_360"));
    }
    RecordingGfxDevice gl(kGfxDeviceKindOpenGL);
    {
        ScopedGfxDevice scope(&gl);
        // The whole record is copied so that the three flags changed below can be restored in one
        // assignment.
        const GraphicsCaps saved = gGraphicsCaps;
        gGraphicsCaps.hasVertexPrograms = true;
        gGraphicsCaps.hasFragmentPrograms = false;
        EXPECT_TRUE(TestProgram(kShaderProgramVertex, "").IsSupported());
        EXPECT_FALSE(TestProgram(kShaderProgramFragment, "").IsSupported());
        // A combined GLSL program follows the GLSL flag and not the vertex flag, which is already
        // true here. The check needs hasGLSL to be false on entry, as nothing above sets it.
        EXPECT_FALSE(TestProgram(kShaderProgramCombinedGLSL, "").IsSupported());
        gGraphicsCaps.gl.hasGLSL = true;
        EXPECT_TRUE(TestProgram(kShaderProgramCombinedGLSL, "").IsSupported());
        gGraphicsCaps = saved;
    }
}

// Sizes add up per parameter: a four-float vector takes 16 bytes, a 4x4 matrix takes a 4-byte
// count plus 64 bytes, a texture record 80 and a buffer handle 4, which gives 168.
TEST(GpuProgramParamList, ValueSizes)
{
    GpuProgramParamList params;
    params.AddVectorParam("_Color", 0, 4, -1);
    EXPECT_EQ(16, params.GetValuesSize());
    params.AddMatrixParam("_MyMatrix", 1, 4, 4, -1);
    EXPECT_EQ(16 + 68, params.GetValuesSize());
    params.AddTextureParam("_MainTex", 0, -1, kTexDim2D);
    EXPECT_EQ(16 + 68 + 80, params.GetValuesSize());
    params.AddBufferParam("_Buffer", 2);
    EXPECT_EQ(16 + 68 + 80 + 4, params.GetValuesSize());
    EXPECT_EQ(GpuProgramParamList::kStatusChanged, params.GetStatus());

    // Built-in per-object parameters only record their place.
    params.AddVectorParam("vorna_Scale", 7, 4, -1);
    params.AddMatrixParam("glstate_matrix_mvp", 8, 4, 4, -1);
    EXPECT_EQ(168, params.GetValuesSize());
    EXPECT_EQ(7, params.GetBuiltinParams().vec[kShaderInstanceVecScale].gpuIndex);
    EXPECT_EQ(8, params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);
    // The two are the vector and the matrix. Textures, buffers and per-object built-ins are not
    // part of this list.
    EXPECT_EQ(2u, params.GetValueParams().size());
}

// Each call breaks one limit: a matrix dimension above four, a zero dimension, a vector of five
// components, or a constant buffer index that was never added. A refused parameter must leave no
// trace in the size or the list, because the size is what callers allocate from.
TEST(GpuProgramParamList, ShapesBeyondTheBufferAreRefused)
{
    GpuProgramParamList params;
    testing::internal::CaptureStdout();
    params.AddMatrixParam("_Big", 0, 5, 4, -1);
    params.AddMatrixParam("_Wide", 0, 4, 5, -1);
    params.AddMatrixParam("_Empty", 0, 0, 4, -1);
    params.AddVectorParam("_Vec5", 0, 5, -1);
    params.AddVectorParam("_InBuffer", 0, 4, 3); // no such constant buffer
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, params.GetValuesSize());
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_NE(std::string::npos, log.find("_Big"));
    EXPECT_NE(std::string::npos, log.find("_Vec5"));
}

TEST(GpuProgramParamList, NameIndexFindsParamsInBuffers)
{
    GpuProgramParamList params;
    // The returned index is what later parameters pass to be placed in this buffer; -1 places them
    // outside any buffer.
    const int cb = params.AddConstantBuffer("$Globals", 64, -1);
    params.AddVectorParam("_Zeta_unique", 0, 4, -1);
    params.AddVectorParam("_Alpha_unique", 16, 4, cb);
    FastPropertyName zeta("_Zeta_unique"), alpha("_Alpha_unique"), missing("_Missing_unique");
    // Starts at a value no lookup returns, so the checks prove that FindParam wrote it.
    int cbIndex = 99;
    const GpuProgramParamList::ValueParameter* p = params.FindParam(alpha.index, &cbIndex);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(16, p->index);
    EXPECT_EQ(cb, cbIndex);
    // The lookup itself prepared the list; the test makes no separate call for that.
    EXPECT_TRUE(params.IsPrepared());
    p = params.FindParam(zeta.index, &cbIndex);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(-1, cbIndex);
    EXPECT_EQ(nullptr, params.FindParam(missing.index, &cbIndex));
}

// Packs one parameter of each sort and checks every offset. The vectors sit at 0, 16, 72 and 88,
// the matrix at 32, the texture record at 104 and the handle at 184, ending at 188.
TEST(GpuProgramParamList, PrepareValuesLayout)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    Prismel::PropertyValueSheet sheet, global;
    Prismel::SetGlobalProperties(&global);
    FastPropertyName f("_PV_Float"), v("_PV_Vector"), m("_PV_Matrix"), t("_PV_Tex"), b("_PV_Buf"), g("_PV_Global");
    sheet.SetFloat(f, 2.5f);
    sheet.SetVectorFromFloats(v, 1, 2, 3, 4);
    const float m16[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    sheet.SetMatrix(m, 16, m16);
    sheet.GetOrCreateTexEnv(t).SetTextureInfo(42, kTexDim2D);
    sheet.SetBuffer(b, 77);
    global.SetVectorFromFloats(g, 9, 8, 7, 6);
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecFogColor, 0.5f, 0.25f, 0.125f, 1);

    GpuProgramParamList params;
    params.AddVectorParam("_PV_Float", 0, 1, -1);
    params.AddVectorParam("_PV_Vector", 1, 4, -1);
    params.AddMatrixParam("_PV_Matrix", 2, 3, 3, -1);
    params.AddVectorParam("_PV_Global", 3, 4, -1);
    params.AddVectorParam("vorna_FogColor", 4, 4, -1);
    params.AddTextureParam("_PV_Tex", 5, -1, kTexDim2D);
    params.AddBufferParam("_PV_Buf", 6);
    // The 16 spare bytes hold a known pattern, so a write past the reported end shows up in the
    // check of byte 188.
    std::vector<UInt8> buffer(params.GetValuesSize() + 16, 0xEE);
    UInt8* end = params.PrepareValues(&sheet, buffer.data());
    // 4 vectors of 16 bytes, a 3x3 matrix as count + 9 floats, a texture record, a handle.
    ASSERT_EQ(16 * 4 + (4 + 36) + 80 + 4, end - buffer.data());
    // The size from the list is an upper bound for allocation, while the returned end gives the
    // bytes really written.
    ASSERT_LE(end - buffer.data(), params.GetValuesSize());
    const float* fl = reinterpret_cast<const float*>(buffer.data());
    // A one-component value still fills a 16-byte slot, with the unused floats set to zero.
    EXPECT_EQ(2.5f, fl[0]); EXPECT_EQ(0.0f, fl[1]); EXPECT_EQ(0.0f, fl[3]);
    EXPECT_EQ(1.0f, fl[4]); EXPECT_EQ(4.0f, fl[7]);
    SInt32 count;
    std::memcpy(&count, buffer.data() + 32, 4);
    EXPECT_EQ(9, count);
    const float* mat = reinterpret_cast<const float*>(buffer.data() + 36);
    EXPECT_EQ(1.0f, mat[0]);
    // The nine floats are the first nine in storage order. Cutting the upper 3x3 block out of the
    // 4x4 source would have given 11 here.
    EXPECT_EQ(9.0f, mat[8]);
    const float* after = reinterpret_cast<const float*>(buffer.data() + 72);
    EXPECT_EQ(9.0f, after[0]);      // from the global sheet
    EXPECT_EQ(0.5f, after[4]);      // built-in fog colour
    EXPECT_EQ(0.125f, after[6]);
    Prismel::TexEnvData tex;
    // Copied out rather than cast, so reading the record does not depend on the buffer's
    // alignment.
    std::memcpy(&tex, buffer.data() + 104, sizeof(tex));
    EXPECT_EQ(42u, tex.textureID);
    EXPECT_EQ(5, tex.textureStage);
    EXPECT_EQ(kTexDim2D, tex.GetDimension());
    EXPECT_TRUE(tex.IsIdentityMatrix());
    UInt32 handle;
    std::memcpy(&handle, buffer.data() + 184, 4);
    EXPECT_EQ(77u, handle);
    EXPECT_EQ(0xEE, buffer[188]);
    // The global sheet is a local of this test, so the pointer to it must be cleared before it is
    // destroyed.
    Prismel::SetGlobalProperties(nullptr);
}

// The fragment variant has separate lists per fog mode: one vector without fog and two with linear
// fog. The packed size therefore tells which list was used, 16 bytes or 32.
TEST(GpuProgramSetShaders, SharedBodyPreparesEachStage)
{
    RecordingGfxDevice device(kGfxDeviceKindOpenGL);
    ScopedGfxDevice scope(&device);
    Prismel::PropertyValueSheet sheet;
    FastPropertyName color("_SS_Color");
    sheet.SetVectorFromFloats(color, 0.5f, 0.5f, 1, 1);

    TestProgram vp(kShaderProgramVertex, ""), fp(kShaderProgramFragment, "");
    Prismel::ProgramVariant vertex, fragment;
    vertex.SetGpuProgram(&vp);
    fragment.SetGpuProgram(&fp);
    fragment.SetupFogVariants(true);
    vertex.GetParamsForFogMode(0)->AddVectorParam("_SS_Color", 0, 4, -1);
    fragment.GetParamsForFogMode(0)->AddVectorParam("_SS_Color", 0, 4, -1);
    fragment.GetParamsForFogMode(kFogLinear)->AddVectorParam("_SS_Color", 0, 4, -1);
    fragment.GetParamsForFogMode(kFogLinear)->AddVectorParam("_SS_Color", 1, 4, -1);

    // Slots are indexed by shader type, with vertex at 1 and fragment at 2. A null slot means the
    // stage has no program.
    Prismel::ProgramVariant* programs[kShaderTypeCount] = { nullptr, &vertex, &fragment, nullptr, nullptr, nullptr };
    device.SetShaders(programs, &sheet);
    EXPECT_EQ(&vp, device.lastPrograms[kShaderVertex]);
    EXPECT_EQ(&fp, device.lastPrograms[kShaderFragment]);
    EXPECT_EQ(nullptr, device.lastPrograms[kShaderGeometry]);
    ASSERT_EQ(16u, device.lastParamBuffers[kShaderVertex].size());
    ASSERT_EQ(16u, device.lastParamBuffers[kShaderFragment].size());
    float v[4];
    std::memcpy(v, device.lastParamBuffers[kShaderVertex].data(), sizeof(v));
    EXPECT_EQ(0.5f, v[0]);
    EXPECT_EQ(1.0f, v[3]);
    EXPECT_EQ(2, device.createShaderParametersCalls); // neither list was prepared yet

    // Desktop OpenGL picks the list of the current fog mode.
    GfxFogParams fog;
    fog.mode = kFogLinear;
    device.EnableFog(fog);
    device.SetShaders(programs, &sheet);
    EXPECT_EQ(32u, device.lastParamBuffers[kShaderFragment].size());
    // The vertex variant never had fog variants set up, so its data stays at one vector whatever
    // the fog mode.
    EXPECT_EQ(16u, device.lastParamBuffers[kShaderVertex].size());
    const std::vector<std::string> prepares = device.CallsNamed("CreateShaderParameters");
    ASSERT_EQ(4u, prepares.size());
    EXPECT_EQ("CreateShaderParameters(ptr, 0)", prepares[0]);
    // Changing the fog mode causes two more preparations, both recorded with mode 1, instead of
    // reusing the ones made for mode 0.
    EXPECT_EQ("CreateShaderParameters(ptr, 1)", prepares[2]);
    EXPECT_EQ("CreateShaderParameters(ptr, 1)", prepares[3]);
}

// The parameter is added only to the exponential fog list, and list zero stays empty. An empty
// buffer while exponential fog is on therefore proves that list zero was the one packed.
TEST(GpuProgramSetShaders, Direct3DAlwaysUsesFogListZero)
{
    RecordingGfxDevice device(kGfxDeviceKindD3D9);
    ScopedGfxDevice scope(&device);
    TestProgram fp(kShaderProgramFragment, "");
    Prismel::ProgramVariant fragment;
    fragment.SetGpuProgram(&fp);
    fragment.SetupFogVariants(true);
    fragment.GetParamsForFogMode(kFogExp)->AddVectorParam("_SS_Color", 0, 4, -1);
    GfxFogParams fog;
    fog.mode = kFogExp;
    device.EnableFog(fog);
    Prismel::ProgramVariant* programs[kShaderTypeCount] = { nullptr, nullptr, &fragment, nullptr, nullptr, nullptr };
    device.SetShaders(programs, nullptr);
    EXPECT_EQ(&fp, device.lastPrograms[kShaderFragment]);
    EXPECT_TRUE(device.lastParamBuffers[kShaderFragment].empty());
}
