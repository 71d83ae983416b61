// Shader assets: parsing on awake (once after a threaded load), the error shader for texts that
// cannot run, the built-in text, reload, LOD and queues, light-mode look-up, pass bounds, the
// serialized form.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/TexStage.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Utilities/TempDirectory.h"
#include "Tools/DataFolderBuilder/DepthShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// No subshader runs on OpenGL (Direct3D 11 bytecode only) and the fallback does not exist.
const char kUnrunnable[] =
    "Shader \"Broken/Unrunnable\" { SubShader { Pass { Program \"vp\" { SubProgram \"d3d11 \" { \"vs_4_0 x\" } } } } "
    "Fallback \"Missing/Nowhere\" }";

// Counts overlapping matches too, since the search resumes one character after the start of the
// last match: "aa" occurs twice in "aaa". The cases use it to tell one parse from two, because a
// parse that finds nothing to run logs one "Unsupported: " line.
int CountOccurrences(const std::string& text, const std::string& fragment)
{
    int count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

// Runs its cases on a recording device of the default kind, where fixed-function passes run and a
// "d3d11" program does not. The shader texts in these cases rely on that.
class ShaderAsset : public ShaderAssetTest
{
protected:
    void SetUp() override { UseDevice(new RecordingGfxDevice()); }
};
}

TEST_F(ShaderAsset, BuiltinTextParsesWithoutErrorsAndDrawsMagenta)
{
    // The capture has to exist before the text is parsed, since both checks below are about
    // messages that are absent.
    LogCapture log;
    Shader* shader = MakeShader(GetShaderErrorShaderText());
    EXPECT_FALSE(log.Contains("Default Shader has errors! Something is wrong."));
    EXPECT_FALSE(log.Contains("Unsupported"));
    // The fixed-function subshader is the one that runs on OpenGL.
    ASSERT_NE(shader->GetShader(), nullptr);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Default");
    // The magenta pass is looked up through the first supported subshader rather than index 0,
    // because a subshader listed earlier may be one this device cannot run. A negative index would
    // mean that none can run, so it is ruled out before it is used.
    Prismel::IntShader* error = Shader::GetShaderErrorShader();
    ASSERT_NE(error, nullptr);
    ASSERT_GE(error->GetFirstSupportedSubShaderIndex(), 0);
    Prismel::Pass* pass = error->GetSubShader(error->GetFirstSupportedSubShaderIndex()).GetPass(0);
    ASSERT_EQ(pass->GetTexStageCount(), 1);
    // Magenta: the one stage's colour and alpha are its constant alone (source A constant, no
    // operation, scale 1), and the constant is (1, 0, 1, 1).
    const Prismel::TexStage& stage = pass->GetTexStage(0);
    // The whole combiner word is compared, so any field not named here must be zero. A stray
    // operation or a second source would fail the test even if the constant were right.
    const UInt32 constantAlone = (1u << kCombinerScaleShift) | (2u << kCombinerSrcAShift);
    EXPECT_EQ(constantAlone, stage.colorCombiner);
    EXPECT_EQ(constantAlone, stage.alphaCombiner);
    float colour[4] = {};
    // No property sheet is passed, so the colour must come from the constant in the shader itself.
    stage.constantColor.Evaluate(nullptr, colour);
    EXPECT_EQ(std::vector<float>({1.0f, 0.0f, 1.0f, 1.0f}), std::vector<float>(colour, colour + 4));
}

TEST_F(ShaderAsset, ThreadedLoadIsParsedOnceOnTheMainThread)
{
    // Done ahead of the capture as well, so that nothing logged while the error shader is made can
    // enter the counts below.
    Shader::InitShaderErrorShader(); // graphics start-up made it before any load
    LogCapture log;
    Shader* loaded = nullptr;
    std::thread loader([&] {
        // The loader thread only produces the object, stores the text and runs the threaded half
        // of the awake. The instance ID is assigned later on the main thread, before the second
        // half runs.
        loaded = static_cast<Shader*>(Shader::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread));
        loaded->SetScriptDontDirty(EngineString(kUnrunnable));
        loaded->AwakeFromLoadThreaded();
    });
    // Joining orders the loader's writes before the reads below, which is why the plain pointer
    // needs no lock.
    loader.join();
    ASSERT_NE(loaded, nullptr);
    // After the threaded half there is no runtime shader and no log line, only the flag that
    // parsing is still due.
    EXPECT_EQ(loaded->GetShader(), nullptr);
    EXPECT_TRUE(loaded->GetNeedsParsing());
    EXPECT_EQ(CountOccurrences(log.Text(), "Unsupported: "), 0);
    Object::AllocateAndAssignInstanceID(loaded);
    Track(loaded);
    // This is the call that parses: the count goes from 0 to 1 and the flag is cleared. The
    // fragment ends in a newline, so the name has to match up to the end of the line.
    loaded->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(CountOccurrences(log.Text(), "Unsupported: Broken/Unrunnable\n"), 1);
    EXPECT_FALSE(loaded->GetNeedsParsing());
    // With the flag cleared this call must do nothing; a second parse would raise the count to 2.
    EnsureShaderParsed(loaded); // nothing left to parse
    EXPECT_EQ(CountOccurrences(log.Text(), "Unsupported: "), 1);
}

namespace
{
// Hands the ID to the loading thread. It lives on the test's stack, so the test must wait for the
// thread to end before it can return.
struct LoadJob
{
    int instanceID;
};
// Loads the one object, then allows integration and waits. The main thread therefore has to keep
// integrating while this runs.
void* LoadOnLoadingThread(void* data)
{
    LoadJob& job = *static_cast<LoadJob*>(data);
    GetPersistentManager().LoadObjectsThreaded(&job.instanceID, 1, nullptr);
    GetPersistentManager().AllowIntegrationAndWait();
    return nullptr;
}
}

TEST_F(ShaderAsset, ShaderReadByTheLoadingThreadIsParsedOnceWhenIntegrated)
{
    const std::string folder = MakeTempDirectory("shaderload");
    ASSERT_FALSE(folder.empty());
    const EngineString path((folder + "/shaders").c_str());
    {
        // The source is written under file ID 1 and destroyed before the load, so the object found
        // later can only come from the file. The block also ends before the capture starts, which
        // keeps any line logged for the source itself out of the count.
        Shader* source = CreateShaderFromText(kUnrunnable, 0);
        SerializedFileWriter writer;
        writer.AddObject(*source, 1);
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(source);
    }
    // The ID is obtained from the path and file ID before the object exists. The loading thread
    // uses it to ask for the object and the loop below uses it to see when it has arrived.
    LoadJob job = { GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1) };
    LogCapture log;
    Thread thread;
    thread.SetName("VornaPreload");
    thread.Run(&LoadOnLoadingThread, &job);
    // The ID resolves to null until the object has been integrated on this thread, so each round
    // integrates a little and then sleeps. The limit of 20000 rounds ends the loop if the object
    // does not appear.
    for (int i = 0; i < 20000 && Object::IDToPointer(job.instanceID) == nullptr; ++i)
    {
        GetPersistentManager().IntegrateThreadedObjects(1.0f);
        Thread::Sleep(0.001);
    }
    // Waiting comes before the first assertion after the start of the thread: a failed ASSERT
    // returns from the test, and the job the thread reads would go out of scope with it.
    thread.WaitForExit();
    Shader* loaded = dynamic_cast<Shader*>(Object::IDToPointer(job.instanceID));
    ASSERT_NE(loaded, nullptr);
    Track(loaded);
    // Exactly one line is wanted. None would mean the text was not parsed during integration, two
    // that both the loading and the integrating side parsed it.
    EXPECT_EQ(CountOccurrences(log.Text(), "Unsupported: Broken/Unrunnable\n"), 1) << log.Text();
    EXPECT_FALSE(loaded->GetNeedsParsing());
    EXPECT_FALSE(loaded->IsSupported());
    EXPECT_STREQ(loaded->GetName(), "Broken/Unrunnable");
    GetPersistentManager().UnloadStream(path);
}

TEST_F(ShaderAsset, MissingFallbackAndNoRunnableSubshaderGiveTheErrorShader)
{
    LogCapture log;
    Shader* shader = MakeShader(kUnrunnable);
    EXPECT_TRUE(log.Contains("Unsupported: Broken/Unrunnable\n"));
    EXPECT_FALSE(shader->IsSupported());
    // The pointers are equal, so a shader that cannot run refers to the shared error shader and
    // does not get a copy of its own.
    EXPECT_EQ(shader->GetShader(), Shader::GetShaderErrorShader());
    // Usable all the same: the error shader's pass applies.
    Prismel::PropertyValueSheet* sheet = shader->MakeProperties();
    EXPECT_NE(shader->SetPass(shader->GetActiveSubShaderIndex(), 0, sheet), nullptr);
    // MakeProperties hands a reference to the caller, so a case that takes a sheet releases it at
    // its end.
    sheet->Release();
}

TEST_F(ShaderAsset, NameComesFromTheTextAndSetScriptReparses)
{
    Shader* shader = MakeShader(FixedFunctionShader("Inside/Name"));
    // The name given to the asset has no effect on GetName once the text has been parsed; the name
    // written in the shader text wins.
    shader->SetName("AssetName");
    EXPECT_STREQ(shader->GetName(), "Inside/Name");
    // SetScript parses at once and answers whether the new text can run: true for the
    // fixed-function text here, false for the unrunnable one below.
    EXPECT_TRUE(shader->SetScript(EngineString(FixedFunctionShader("Other").c_str())));
    EXPECT_STREQ(shader->GetName(), "Other");
    EXPECT_FALSE(shader->SetScript(EngineString(kUnrunnable)));
}

TEST_F(ShaderAsset, ReloadKeepsTheErrorShaderAndSkipsTheDefaultShader)
{
    Shader* broken = MakeShader(kUnrunnable);
    Shader* good = MakeShader(FixedFunctionShader("Good"));
    Prismel::IntShader* error = Shader::GetShaderErrorShader();
    Shader* defaultShader = GetDefaultShader();
    // The starting point is checked first: the default shader, which has no text, already refers
    // to the error shader. Without this the later comparison would not show that the reload left
    // it alone.
    ASSERT_EQ(defaultShader->GetShader(), error);
    // Started only after both shaders were made, so the line logged by the first parse of the
    // broken one is not counted.
    LogCapture log;
    ReloadAllShaders();
    // The address itself must survive the reload, because the default shader and every shader that
    // cannot run hold this same pointer.
    EXPECT_EQ(Shader::GetShaderErrorShader(), error);
    EXPECT_EQ(defaultShader->GetShader(), error);
    EXPECT_EQ(broken->GetShader(), error);
    ASSERT_NE(good->GetShader(), nullptr);
    EXPECT_TRUE(good->IsSupported());
    // Re-parsing the default shader (no text) would print an unsupported line with an empty name.
    EXPECT_EQ(CountOccurrences(log.Text(), "Unsupported: "), 1);
    // Together with the count of 1 this shows that the single line belongs to the broken shader
    // and that the default shader printed none.
    EXPECT_TRUE(log.Contains("Unsupported: Broken/Unrunnable\n"));
}

TEST_F(ShaderAsset, FindPassWithLightModeIgnoresLetterCase)
{
    // The order of the passes matters: 0 has no tag, 1 has the tag in lower case and 2 has the
    // usual spelling. A case-sensitive look-up would return pass 2, and one that kept the last
    // match would too, so the answer 1 rules out both.
    Shader* shader = MakeShader("Shader \"Caster\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"shadowcaster\" } } "
                                "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }");
    Prismel::IntShader* runtime = shader->GetShader();
    ASSERT_NE(runtime, nullptr);
    Prismel::Pass* expected = runtime->GetSubShader(0).GetPass(1);
    EXPECT_EQ(FindPassWithLightMode(runtime, Prismel::kLightModeShadowCaster), expected);
    EXPECT_EQ(shader->GetShadowCasterPass(), expected);
    // A light mode that no pass carries and a null shader both answer null instead of failing.
    EXPECT_EQ(FindPassWithLightMode(runtime, Prismel::kLightModeShadowCollector), nullptr);
    EXPECT_EQ(FindPassWithLightMode(nullptr, Prismel::kLightModeShadowCaster), nullptr);
}

TEST_F(ShaderAsset, PassIndicesOutsideTheShaderApplyNothing)
{
    Shader* shader = MakeShader(FixedFunctionShader("OnePass"));
    Prismel::PropertyValueSheet* sheet = shader->MakeProperties();
    // The one valid pair serves as the control: it shows that the sheet and shader work, so the
    // nulls below come from the indices alone.
    EXPECT_NE(shader->SetPass(0, 0, sheet), nullptr);
    // The shader has one subshader with one pass, so 1 is the first index past the end and -1 the
    // first below the start. Each pair has just one wrong index, so each bound is tested by
    // itself.
    const struct { int subShader, pass; } outside[] = { { 0, 1 }, { 1, 0 }, { -1, 0 }, { 0, -1 } };
    for (const auto& c : outside)
    {
        EXPECT_EQ(shader->SetPass(c.subShader, c.pass, sheet), nullptr) << c.subShader << " " << c.pass;
        EXPECT_FALSE(shader->IsGrabPass(c.subShader, c.pass));
    }
    sheet->Release();
}

TEST_F(ShaderAsset, GlobalLODPicksSubshadersAndRefreshesFollowingQueues)
{
    // The two subshaders differ in queue as well as LOD: the first asks for Transparent, which is
    // 3000, and the second names no queue and gets 2000. The queue of a material thus shows which
    // subshader is active.
    Shader* shader = MakeShader("Shader \"Lod\" { SubShader { LOD 300 Tags { \"Queue\" = \"Transparent\" } Pass { } } "
                                "SubShader { LOD 100 Pass { } } }");
    Material* following = MakeMaterial(shader);
    Material* scripted = MakeMaterial(shader);
    // A queue set this way belongs to the material and has to stay at 3500 through every LOD
    // change below.
    scripted->SetRenderQueue(3500);
    EXPECT_EQ(following->GetRenderQueue(), 3000);
    // The limit is global, so it is read here and put back before the case ends.
    const int saved = GetGlobalMaximumLOD();

    // A limit of 200 rules out the LOD 300 subshader, which leaves index 1, and the following
    // material drops from 3000 to 2000.
    SetGlobalMaximumLOD(200);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(following->GetRenderQueue(), 2000);
    EXPECT_EQ(scripted->GetRenderQueue(), 3500);

    // The same value again changes nothing, even where a queue was moved by hand since.
    following->FollowShaderRenderQueue(2450);
    SetGlobalMaximumLOD(200);
    EXPECT_EQ(following->GetRenderQueue(), 2450);

    // This both restores the global limit and tests the way back up, as the first subshader
    // becomes active again.
    SetGlobalMaximumLOD(saved);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(following->GetRenderQueue(), 3000);
    EXPECT_EQ(scripted->GetRenderQueue(), 3500);
}

namespace
{
// The class exists only so that there is a program object to return; applying it does nothing.
class SupportedProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};
// Accepts any source text and kind, so a placeholder such as "vs_4_0 x" counts as compiled without
// a compiler.
GpuProgram* CreateSupported(GpuProgramSourceKind, GpuProgramType, const char*, Prismel::ProgramVariant&,
                            GpuProgramCreationOutput&)
{
    return new SupportedProgram();
}

// A Direct3D 11 device without fixed-function support, whose programs all compile.
class ShaderAssetWithoutFixedFunction : public ShaderAssetTest
{
protected:
    // The capabilities and the creator are set before the device is put to use, so they are in
    // force for everything parsed on it.
    void SetUp() override
    {
        gGraphicsCaps.hasFixedFunction = false;
        gGraphicsCaps.d3d11.featureLevel = 5;
        SetGpuProgramCreator(kGfxDeviceKindD3D11, &CreateSupported);
        UseDevice(new RecordingGfxDevice(kGfxDeviceKindD3D11));
    }
    void TearDown() override { SetGpuProgramCreator(kGfxDeviceKindD3D11, nullptr); }
};
}

TEST_F(ShaderAssetWithoutFixedFunction, ShadowOnlySubshaderGetsTheMagentaPassInFront)
{
    LogCapture log;
    // The second pass runs nowhere here (Direct3D 9 only) and is dropped: shadow passes remain.
    Shader* shader = MakeShader("Shader \"ShadowOnly\" { SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } "
                                "Program \"vp\" { SubProgram \"d3d11 \" { \"vs_4_0 x\" } } } "
                                "Pass { Program \"vp\" { SubProgram \"d3d9 \" { \"vs_2_0 x\" } } } } Fallback Off }");
    EXPECT_FALSE(log.Contains("Default Shader has errors! Something is wrong."));
    Prismel::IntShader* runtime = shader->GetShader();
    ASSERT_NE(runtime, nullptr);
    // One pass of the shader does run here, so it keeps its own runtime shader and is not swapped
    // for the error shader.
    ASSERT_NE(runtime, Shader::GetShaderErrorShader());
    ASSERT_TRUE(runtime->GetSubShader(0).IsShadowPassesOnly());
    // The shader is still reported as unsupported, although its shadow pass works.
    EXPECT_TRUE(log.Contains("Unsupported: ShadowOnly\n"));
    Prismel::IntShader* error = Shader::GetShaderErrorShader();
    Prismel::Pass* magenta = error->GetSubShader(error->GetFirstSupportedSubShaderIndex()).GetPass(0);
    // The pass in front is the error shader's own object, shared by address and not copied.
    EXPECT_EQ(runtime->GetSubShader(0).GetPass(0), magenta);
    // The magenta pass is counted; the shader's own shadow caster stays listed behind it.
    EXPECT_EQ(runtime->GetSubShader(0).GetPassCount(), 1);
    // The two counts differ here: 1 pass is counted but 2 are listed, and GetPass accepts index 1
    // from the longer range.
    ASSERT_EQ(runtime->GetSubShader(0).GetListedPassCount(), 2);
    EXPECT_EQ(Prismel::GetPassLightModeTag(*runtime->GetSubShader(0).GetPass(1)), Prismel::kLightModeShadowCaster);
}

TEST_F(ShaderAsset, SerializedFormRoundTripsInBothByteOrders)
{
    Shader* dependency = MakeShader(FixedFunctionShader("Dep"));
    Shader* source = MakeShader(FixedFunctionShader("Src"));
    // The list is given an entry and the flag is set to true so that both have something to carry
    // through; the copy is compared with them below.
    source->GetDependencies().push_back(PPtr<Shader>(dependency));
    source->SetShaderIsBaked(true);
    for (bool bigEndian : { false, true })
    {
        ByteArray bytes = bigEndian ? WriteObjectBigEndian(*source) : WriteObject(*source);
        // Each byte order is read into a fresh object, so values left by the first round cannot
        // hide a field the second failed to read.
        Shader* copy = Track(static_cast<Shader*>(Shader::PRODUCE(kMemBaseObject, kCreateObjectDefault)));
        Object::AllocateAndAssignInstanceID(copy);
        // The reader must consume exactly as many bytes as were written. A field skipped, added or
        // misaligned on one side shows up here even if the values checked below happen to agree.
        EXPECT_EQ(ReadObject(*copy, bytes, bigEndian), bytes.size());
        ASSERT_EQ(copy->GetDependencies().size(), 1u);
        // The dependency comes back as a reference to the same shader, not as a copy of it.
        EXPECT_EQ(copy->GetDependencies()[0], PPtr<Shader>(dependency));
        EXPECT_TRUE(copy->GetShaderIsBaked());
        EXPECT_EQ(copy->GetScript(), source->GetScript());
    }
}

TEST_F(ShaderAsset, CGProgramTransfersExactlyAsATextAsset)
{
    Object* program = Object::Produce(109);
    Object* text = Object::Produce(49);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(text, nullptr);
    Track(program);
    Track(text);
    EXPECT_EQ(program->GetClassID(), 109);
    EXPECT_TRUE(program->IsDerivedFrom(49));
    // Both objects get the same three values, so any difference in their bytes can come only from
    // their classes.
    for (TextAsset* asset : { static_cast<TextAsset*>(program), static_cast<TextAsset*>(text) })
    {
        asset->SetName("Program");
        asset->SetScriptDontDirty(EngineString("float4 main() : COLOR { return 1; }"));
        asset->SetPathName(EngineString("Assets/P.cg"));
    }
    const ByteArray programBytes = WriteObject(*program);
    const ByteArray textBytes = WriteObject(*text);
    // The sizes must be known to be equal first, because this form of std::equal reads as many
    // bytes from the second range as the first one holds.
    ASSERT_EQ(programBytes.size(), textBytes.size());
    EXPECT_TRUE(std::equal(programBytes.begin(), programBytes.end(), textBytes.begin()));
    TypeTree programTree, textTree;
    BuildObjectTree(*program, programTree);
    BuildObjectTree(*text, textTree);
    EXPECT_EQ(programTree.m_Children.size(), textTree.m_Children.size());
    Object* read = Track(Object::Produce(109));
    EXPECT_EQ(ReadObject(*read, programBytes), programBytes.size());
    EXPECT_EQ(static_cast<TextAsset*>(read)->GetScript(), EngineString("float4 main() : COLOR { return 1; }"));
}

namespace
{
// The texts of the shaders the sample game's description writes, by label (its quoted-text
// escapes undone); a shader filled by one of the tool's shader fillers gets the filler's text.
std::map<std::string, std::string> SampleShaderTexts()
{
    // If the file cannot be opened the loop does not run and the map comes back empty, which the
    // callers catch when they count the labels they need.
    std::ifstream in(VORNA_SAMPLE_DESCRIPTION);
    std::map<std::string, std::string> texts;
    std::string line, label;
    const std::string scriptPrefix = "set m_Script \"";
    while (std::getline(in, line))
    {
        // An object line sets the state for the lines after it. The label is its last word if the
        // line contains " Shader ", and otherwise is cleared, so script and fill lines of other
        // objects are passed over.
        if (line.compare(0, 7, "object ") == 0)
            label = line.find(" Shader ") != std::string::npos ? line.substr(line.rfind(' ') + 1) : std::string();
        else if (!label.empty() && line.compare(0, scriptPrefix.size(), scriptPrefix) == 0)
        {
            std::string text;
            // The loop stops one short of the end to leave out the closing quote. A backslash
            // takes the next character with it: \n becomes a line break and any other character
            // stands for itself, so \" gives a plain quote.
            for (size_t i = scriptPrefix.size(); i + 1 < line.size(); ++i)
                text.push_back(line[i] == '\\' ? (line[++i] == 'n' ? '\n' : line[i]) : line[i]);
            texts[label] = text;
        }
        else if (!label.empty() && line == "fill diffuseShader")
            texts[label] = GetBuiltinDiffuseShaderText();
        else if (!label.empty() && line == "fill depthTextureShader")
            texts[label] = GetBuiltinDepthTextureShaderText();
        else if (!label.empty() && line == "fill depthNormalTextureShader")
            texts[label] = GetBuiltinDepthNormalTextureShaderText();
    }
    return texts;
}
}

TEST_F(ShaderAsset, SampleAndBuiltinResourceShadersParseAndTheClearShaderHasFourPasses)
{
    const std::map<std::string, std::string> texts = SampleShaderTexts();
    ASSERT_EQ(texts.count("builtinClear"), 1u);
    ASSERT_EQ(texts.count("builtinDiffuse"), 1u);
    ASSERT_EQ(texts.count("sampleShader"), 1u);
    ASSERT_EQ(texts.count("builtinDepthTexture"), 1u);
    LogCapture log;
    for (const auto& entry : texts)
    {
        // The 12 characters are the common start of both depth texture labels, so this one test
        // skips the two of them.
        if (entry.first.compare(0, 12, "builtinDepth") == 0)
            continue;
        Shader* shader = MakeShader(entry.second);
        EXPECT_TRUE(shader->IsSupported()) << entry.first;
    }
    EXPECT_FALSE(log.Contains("Unsupported")) << log.Text();
    // The depth texture shaders (GLSL only: their pictures are checked on Mesa) answer to their
    // names through the script mapper.
    std::ifstream in(VORNA_SAMPLE_DESCRIPTION);
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Hidden/Camera-DepthTexture", "Hidden/Camera-DepthNormalTexture"})
    {
        // Picks the label that belongs to the shader name. The line built next must appear in the
        // description exactly, for instance: entry m_Shaders.m_ObjectToName
        // "Hidden/Camera-DepthTexture" builtinDepthTexture
        const char* label = std::strstr(name, "Normal") != nullptr ? "builtinDepthNormalTexture" : "builtinDepthTexture";
        const std::string registration = std::string("entry m_Shaders.m_ObjectToName \"") + name + "\" " + label + "\n";
        EXPECT_NE(std::string::npos, description.find(registration)) << registration;
        EXPECT_NE(std::string::npos, texts.at(label).find(std::string("Shader \"") + name + "\"")) << label;
    }
    Material* clear = MakeMaterial(MakeShader(texts.at("builtinClear")));
    // The number of passes is fixed at 4, and the loop then shows that each of them can also be
    // applied.
    EXPECT_EQ(clear->GetPassCount(), 4);
    for (int pass = 0; pass < 4; ++pass)
        EXPECT_NE(clear->SetPass(pass, 0), nullptr) << pass;
}

// The flare and halo textures are global properties that are set only while flares and halos draw,
// so when the shaders load nothing has set them yet: their passes must still feed the chunks'
// texture coordinate 0 to their texture stage (else every sprite samples one texel).
TEST_F(ShaderAsset, TheSampleFlareAndHaloShadersFeedTextureCoordinate0ToTheirStageBeforeTheirTextureIsSet)
{
    const std::map<std::string, std::string> texts = SampleShaderTexts();
    for (const char* label : {"builtinFlare", "builtinHalo"})
    {
        ASSERT_EQ(texts.count(label), 1u) << label;
        Material* material = MakeMaterial(MakeShader(texts.at(label)));
        const ShaderChannelBindings* channels = material->SetPass(0, 0);
        // Null would mean that the pass was not applied; the check must stop the case here because
        // the pointer is used next.
        ASSERT_NE(channels, nullptr) << label;
        EXPECT_EQ(channels->GetSourceChannel(ShaderChannelBindings::kSlotFirstStageTexCoord), int(kShaderChannelTexCoord0))
            << label;
        // The vertex colour has to reach its slot as well. A slot with nothing bound answers -1,
        // so a lost binding cannot pass for a channel.
        EXPECT_EQ(channels->GetSourceChannel(2), int(kShaderChannelColor)) << label;
    }
}
