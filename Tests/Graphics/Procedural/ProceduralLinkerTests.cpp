// Linking over the linker's stand-in: packages pushed once per run, one shared handle, clones
// reusing stored linked data, the channel sources of shuffled outputs, failures, the update of
// old identifiers, and SubstanceArchive's serialized form.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Graphics/ProceduralGeneration.h"
#include "Runtime/Graphics/ProceduralLinker.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Materials built over a substance package are linked through Pack, and the tests then check the
// handle, the identifiers, the log and the recorded linker calls. Generate takes a linked material
// through the queue, the worker steps and Update, which shows that its handle really computes the
// outputs. The archive's pushed mark lasts for one run, while linked data stored in it serves
// later clones. Call recording, forced failures and the reported linked size act on later runs too
// until they are reset, so their order around Pack matters.
class ProceduralLinkerTest : public ProceduralTest
{
protected:
    // Both steps are installed before a test can queue anything, and the archive gets a valid
    // package, which some tests replace before they link.
    ProceduralLinkerTest()
    {
        InstallProceduralLinker();
        InstallProceduralGenerationStep();
        SetPackageBytes(Archive(), WriteSubstancePackage(MakeTestPackageDesc()));
    }
    // Recording is not tied to the fixture's lifetime and several tests leave it on, so it is
    // ended here for the next one.
    ~ProceduralLinkerTest() override { SetSubstanceCallRecording(false); }
    SubstanceArchive& Archive() { return *static_cast<SubstanceArchive*>(m_Package); }
    static void SetPackageBytes(SubstanceArchive& archive, const SubstanceBytes& bytes)
    {
        archive.GetPackageData().assign(bytes.data(), bytes.data() + bytes.size());
    }
    void Pack(std::initializer_list<ProceduralMaterial*> list)
    {
        std::vector<ProceduralMaterial*> materials(list);
        PackSubstances(materials);
    }
    static int Count(const std::vector<std::string>& calls, const char* name)
    {
        return int(std::count(calls.begin(), calls.end(), std::string(name)));
    }
    static bool Broken(ProceduralMaterial* material) { return (material->GetFlags() & ProceduralMaterial::kFlagBroken) != 0; }
    // The flag has to be set before Pack, where a lone clone's linked data is stored in the
    // package. The name turns up in the message of a failed save.
    ProceduralMaterial* MakeClone()
    {
        ProceduralMaterial* clone = MakeMaterial(2, "Clone");
        clone->SetFlags(clone->GetFlags() | ProceduralMaterial::kFlagClone);
        return clone;
    }
    // The worker computes and Update passes the results on to the textures, so upload widths are
    // read only after all three calls.
    void Generate(ProceduralMaterial* material)
    {
        System().QueueForGeneration(material);
        RunWorkerSteps();
        System().Update(false);
    }
};

TEST_F(ProceduralLinkerTest, MaterialsOfOnePackagePushItOnceAndShareOneHandle)
{
    ProceduralMaterial* a = MakeMaterial(2, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    SetSubstanceCallRecording(true);
    Pack({a, b});
    const std::vector<std::string> calls = TakeSubstanceCallLog();
    EXPECT_EQ(1, Count(calls, "substanceLinkerHandlePushAssemblyMemory"));
    EXPECT_EQ(1, Count(calls, "substanceLinkerHandleLink"));
    // One shuffle for each output: 2 textures of A plus 1 of B.
    EXPECT_EQ(3, Count(calls, "ShuffleOutput"));
    ASSERT_NE(nullptr, a->GetLinkedHandle());
    EXPECT_EQ(a->GetLinkedHandle(), b->GetLinkedHandle());
    EXPECT_EQ(2, a->GetLinkedHandle()->referenceCount);
    // The mark serves one run only. Left set, it would make the next run skip the push.
    EXPECT_FALSE(Archive().IsPushed());
    // Every input found in the linked handle; outputs renumbered to the shuffled ones.
    for (ProceduralMaterial* m : {a, b})
    {
        for (const SubstanceInput& input : m->GetInputs())
            EXPECT_NE(UInt32(-1), input.internalIndex) << input.name;
        for (ProceduralTexture* texture : m->GetTexturePtrs())
        {
            EXPECT_NE(texture->GetPackageUID(), texture->GetOutputUID());
            // With a single package no UID collides, so the shuffle reads from the package's own
            // UID. With two packages the source can differ, as the test of renumbered UIDs shows.
            EXPECT_EQ(texture->GetPackageUID(), texture->GetShuffleSourceUID());
        }
    }
    // The handle computes both materials' outputs.
    Generate(a);
    Generate(b);
    for (ProceduralMaterial* m : {a, b})
        for (ProceduralTexture* texture : m->GetTexturePtrs())
            EXPECT_NE(0, texture->GetLastUploadWidth());
    // A material that already has a handle is left out of a later run.
    SubstanceLinkedHandle* shared = a->GetLinkedHandle();
    Pack({a});
    EXPECT_EQ(shared, a->GetLinkedHandle());
    EXPECT_EQ(2, shared->referenceCount);
}

TEST_F(ProceduralLinkerTest, RunThatFailsAfterThePushLeavesThePackageToThenextRun)
{
    ProceduralMaterial* a = MakeMaterial(1, "A");
    ProceduralMaterial* b = MakeMaterial(1, "B");
    LogCapture log;
    // The failure strikes after the package was pushed, so the run has to undo more than its
    // materials.
    SetSubstanceOperationFails(kSubstanceShuffleOutput, true);
    Pack({a, b});
    EXPECT_TRUE(log.Contains("Failed to pack substance (ShuffleOutputs)"));
    EXPECT_TRUE(Broken(a));
    EXPECT_TRUE(Broken(b));
    EXPECT_FALSE(Archive().IsPushed());
    SetSubstanceOperationFails(kSubstanceShuffleOutput, false);

    ProceduralMaterial* c = MakeMaterial(1, "C");
    SetSubstanceCallRecording(true);
    // a goes in as well, but its broken flag keeps it out, so the reference count of 1 below is
    // c's alone.
    Pack({a, c});
    EXPECT_EQ(1, Count(TakeSubstanceCallLog(), "substanceLinkerHandlePushAssemblyMemory"));
    EXPECT_EQ(nullptr, a->GetLinkedHandle()); // unusable materials stay out
    ASSERT_NE(nullptr, c->GetLinkedHandle());
    EXPECT_EQ(1, c->GetLinkedHandle()->referenceCount);
}

TEST_F(ProceduralLinkerTest, CloneLinkedAloneReusesThePackagesLinkedData)
{
    // A clone that is linked by itself takes the path that keeps the linked data in the archive
    // for later clones.
    ProceduralMaterial* first = MakeClone();
    SetSubstanceCallRecording(true);
    Pack({first});
    EXPECT_EQ(1, Count(TakeSubstanceCallLog(), "substanceLinkerHandleLink"));
    ASSERT_TRUE(Archive().HasLinkedData());
    ASSERT_NE(nullptr, first->GetLinkedHandle());
    // The pointers are equal, not just the bytes: the handle reads the archive's own buffer, which
    // therefore has to outlive it.
    EXPECT_EQ(Archive().GetLinkedData(), first->GetLinkedHandle()->linkedData);

    ProceduralMaterial* second = MakeClone();
    Pack({second});
    // Recording is still on and the last take emptied the log, so 0 means that this run did not
    // link. The clone gets a handle of its own over the stored data.
    EXPECT_EQ(0, Count(TakeSubstanceCallLog(), "substanceLinkerHandleLink"));
    ASSERT_NE(nullptr, second->GetLinkedHandle());
    EXPECT_NE(first->GetLinkedHandle(), second->GetLinkedHandle());
    EXPECT_EQ(Archive().GetLinkedData(), second->GetLinkedHandle()->linkedData);
    Generate(second);
    EXPECT_NE(0, second->GetTexturePtrs()[0]->GetLastUploadWidth());

    // The package keeps one copy: storing again is refused with a warning.
    LogCapture log;
    const UInt8 bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Archive().SaveLinkedData(bytes, sizeof(bytes)));
    EXPECT_TRUE(log.Contains("Trying to save linked substance data to a package that already has it"));
    // Releasing the clones leaves the package's copy alone (leak and double-free checks show it).
    first->ReleaseLinkedHandle();
    second->ReleaseLinkedHandle();
    // Neither handle owns the data, so it is still there after both are gone.
    EXPECT_TRUE(Archive().HasLinkedData());
}

// A lone clone whose linked data no buffer can hold: neither the package's copy nor a private
// one is made, both failures are said, the clone is unusable and the package keeps no data.
TEST_F(ProceduralLinkerTest, CloneWhoseLinkedDataCannotBeHeldFails)
{
    ProceduralMaterial* clone = MakeClone();
    LogCapture log;
    // Half of the largest size_t is more than an allocation can give. Setting 0 after the run
    // returns to the true size.
    SetSubstanceLinkedSizeReported(size_t(-1) / 2);
    Pack({clone});
    SetSubstanceLinkedSizeReported(0);
    EXPECT_TRUE(log.Contains("Could not allocate memory for a Substance package linked data"));
    // The archive's copy fails first, the save is then reported with the clone's name, and the
    // private buffer tried in its place fails as well.
    EXPECT_TRUE(log.Contains("Failed to save SBSBIN data for material Clone"));
    EXPECT_TRUE(log.Contains("Could not allocate memory for Substance linked data"));
    EXPECT_TRUE(Broken(clone));
    EXPECT_EQ(nullptr, clone->GetLinkedHandle());
    EXPECT_FALSE(Archive().HasLinkedData());
    EXPECT_FALSE(Archive().IsPushed());
    // A later clone links and stores the data as usual.
    ProceduralMaterial* next = MakeClone();
    Pack({next});
    ASSERT_NE(nullptr, next->GetLinkedHandle());
    EXPECT_TRUE(Archive().HasLinkedData());
    next->ReleaseLinkedHandle();
}

TEST_F(ProceduralLinkerTest, FrozenSizeAndSeedMayBeMissingFromTheHandle)
{
    for (bool frozen : {true, false})
    {
        ProceduralMaterial* material = MakeMaterial(1, frozen ? "Frozen" : "Free");
        SubstanceInput size;
        size.name = "$outputsize";
        size.internalType = 8;
        size.internalIdentifier = 77; // not an input of the package
        material->GetInputs().push_back(size);
        if (frozen)
            material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagConstSizeAndSeed);
        LogCapture log;
        Pack({material});
        // A frozen size or seed need not be found in the handle, so the unknown identifier 77 is
        // accepted. Without the flag the same input has to be there, and the material is marked
        // broken.
        EXPECT_EQ(frozen, material->GetLinkedHandle() != nullptr);
        EXPECT_EQ(!frozen, Broken(material));
        EXPECT_EQ(!frozen, log.Contains("Failed to pack substances (SubstanceInputDesc)"));
    }
}

// Frozen inputs leave the linked data; the remaining ones are found at their new index.
TEST_F(ProceduralLinkerTest, FrozenInputsAreConstantsOfTheLinkedData)
{
    SubstancePackageDesc desc = MakeTestPackageDesc();
    SubstancePackageInput seed;
    seed.uid = 13;
    seed.type = kSubstanceInputInteger;
    // Put in front, the seed has index 0 and moves $time, count and tint to 1, 2 and 3 for as long
    // as it is an input.
    desc.inputs.insert(desc.inputs.begin(), seed);
    SetPackageBytes(Archive(), WriteSubstancePackage(desc));
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceInput input;
    input.name = "$randomseed";
    input.internalType = 4;
    input.internalIdentifier = 13;
    material->GetInputs().push_back(input);
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagConstSizeAndSeed);
    SetSubstanceCallRecording(true);
    Pack({material});
    EXPECT_EQ(1, Count(TakeSubstanceCallLog(), "SetConstantInput"));
    ASSERT_NE(nullptr, material->GetLinkedHandle());
    // -1 stands for not found in the handle, which is right for a frozen input.
    EXPECT_EQ(UInt32(-1), material->FindInput("$randomseed")->internalIndex);
    // Without the seed the indices close up again: $time goes from 1 to 0 and tint from 3 to 2.
    EXPECT_EQ(0u, material->FindInput("$time")->internalIndex);
    EXPECT_EQ(2u, material->FindInput("tint")->internalIndex);
}

TEST_F(ProceduralLinkerTest, EveryLinkerFailureIsLoggedAndMarksTheMaterials)
{
    // operation fails on every call, or only on its call number `call`; linkedSize is what the
    // link reports (none: kSubstanceOperationCount). A and B stay usable where the case says so.
    const struct Case
    {
        SubstanceOperation operation;
        const char* message;
        int call = -1;
        size_t linkedSize = 0;
        bool aFails = true, bFails = true;
    } cases[] = {
        {kSubstanceCreateLinkerContext, "Failed to initialize substance linker"},
        {kSubstanceSetLinkerCallback, "Failed to initialize substance linker"},
        {kSubstanceCreateLinkerHandle, "Failed to initialize substance linker"},
        {kSubstancePushAssemblyMemory, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {kSubstanceShuffleOutput, "Failed to pack substance (ShuffleOutputs)"},
        {kSubstanceSelectOutputs, "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {kSubstanceLink, "Failed to pack substances (substanceLinkerHandleLink)"},
        {kSubstanceHandleInit, "Failed to pack substances (substanceHandleInit)"},
        {kSubstanceGetInputDesc, "Failed to pack substances (SubstanceInputDesc)"},
        // Selections run from the last material to the first after one clearing call: B's first
        // output is call 1, A's call 3; the one whose selection fails leaves, the other links.
        {kSubstanceSelectOutputs, "Failed to pack substance (Substance_Linker_Select_Select)", 1, 0, false, true},
        {kSubstanceSelectOutputs, "Failed to pack substance (Substance_Linker_Select_Select)", 3, 0, true, false},
        {kSubstanceOperationCount, "Could not allocate memory for Substance linked data", -1, size_t(-1) / 2},
    };
    for (const Case& c : cases)
    {
        // Every case needs new materials, because a broken one is left out of later runs.
        ProceduralMaterial* a = MakeMaterial(1, "A");
        ProceduralMaterial* b = MakeMaterial(2, "B");
        LogCapture log;
        // A case fails in one of three ways: by the reported size, at one numbered call, or at
        // every call. Calls count from 0, so among the selections 0 is the clearing one, 1 and 2
        // are B's two outputs and 3 is A's.
        if (c.operation == kSubstanceOperationCount)
            SetSubstanceLinkedSizeReported(c.linkedSize);
        else if (c.call >= 0)
            SetSubstanceOperationFailsAtCall(c.operation, c.call);
        else
            SetSubstanceOperationFails(c.operation, true);
        Pack({a, b});
        // Cleared straight after the run, since a material that linked still has to compute below.
        // This has to cover the reported size too, as the run after the loop links normally.
        ResetSubstanceOperationFailures();
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        for (ProceduralMaterial* m : {a, b})
        {
            const bool fails = m == a ? c.aFails : c.bFails;
            EXPECT_EQ(fails, Broken(m)) << c.message << " " << m->GetName();
            EXPECT_EQ(fails, m->GetLinkedHandle() == nullptr) << c.message << " " << m->GetName();
        }
        // The one left takes the handle alone and computes every output of its own.
        for (ProceduralMaterial* m : {a, b})
        {
            if (m->GetLinkedHandle() == nullptr)
                continue;
            // A material that dropped out must not keep a reference, or the release below would
            // not be the last one.
            EXPECT_EQ(1, m->GetLinkedHandle()->referenceCount) << c.message;
            Generate(m);
            for (ProceduralTexture* texture : m->GetTexturePtrs())
                EXPECT_NE(0, texture->GetLastUploadWidth()) << c.message << " " << m->GetName();
            m->ReleaseLinkedHandle();
        }
        EXPECT_FALSE(Archive().IsPushed()) << c.message;
    }
    // A material without a package fails silently, the other of the run links.
    ProceduralMaterial* orphan = MakeMaterial(1, "Orphan");
    orphan->SetLoadingBehavior(3);
    orphan->SetPackagePPtr(PPtr<SubstanceArchive>(0));
    // Resolved again so that the emptied package pointer is the one the run sees.
    orphan->ResolveReferences(false);
    ProceduralMaterial* linked = MakeMaterial(1, "Linked");
    Pack({orphan, linked});
    EXPECT_TRUE(Broken(orphan));
    EXPECT_NE(nullptr, linked->GetLinkedHandle());
}

TEST_F(ProceduralLinkerTest, ChannelSourcesFollowTheTexture)
{
    using SubstanceLinker::ChannelSource;
    // In sources the first number picks the texture under test (0) or the alpha texture (1). Both
    // rows of lightmap 3 hold the same mapping, alpha from channel 0 and colours from channel 1;
    // ARGB stores alpha first, which turns 1, 1, 1, 0 into 0, 1, 1, 1.
    struct Case
    {
        const char* what;
        int lightmapFormat, type, alphaSource, format;
        // Expected channels in memory order: {source texture index, channel}; values set.
        int sources[4][2];
        UInt32 useValues;
    } cases[] = {
        {"lightmap 3, RGBA order", 3, 0, 0, ProceduralTexture::kFormatCompressed, {{0, 1}, {0, 1}, {0, 1}, {0, 0}}, 1},
        {"lightmap 3, ARGB order", 3, 0, 0, ProceduralTexture::kFormatRaw, {{0, 0}, {0, 1}, {0, 1}, {0, 1}}, 1},
        {"lightmap 4", 4, 0, 0, ProceduralTexture::kFormatCompressed, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 1},
        {"type 5 takes alpha from red", 0, 5, 0, ProceduralTexture::kFormatCompressed, {{0, 0}, {0, 1}, {0, 2}, {0, 0}}, 0},
        {"alpha source", 0, 0, 7, ProceduralTexture::kFormatCompressed, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}, 0},
        {"alpha source absent", 0, 0, 9, ProceduralTexture::kFormatCompressed, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 0},
    };
    for (const Case& c : cases)
    {
        ProceduralMaterial* material = MakeMaterial(2);
        ProceduralTexture* texture = material->GetTexturePtrs()[0];
        ProceduralTexture* alpha = material->GetTexturePtrs()[1];
        texture->SetLightmapFormat(c.lightmapFormat);
        texture->SetType(c.type);
        texture->SetAlphaSource(c.alphaSource);
        texture->SetFormat(c.format);
        // Alpha source 7 finds this texture by its type. Source 9 matches none, so the texture
        // keeps its own channel 3.
        alpha->SetType(7);
        // An input that alters the alpha texture alters the texture that takes its alpha.
        material->GetInputs()[0].alteredTexturesUID = {alpha->GetPackageUID()};
        SubstanceLinker::LinkerContext* context = nullptr;
        SubstanceLinker::LinkerHandle* handle = nullptr;
        // ShuffleOutputs is called without Pack here, so the context, the handle and the pushed
        // package are set up by hand; 0 means success.
        ASSERT_EQ(0, SubstanceLinker::CreateLinkerContext(&context, 0x10001, 19));
        ASSERT_EQ(0, SubstanceLinker::CreateLinkerHandle(&handle, context));
        const SubstanceBytes bytes = WriteSubstancePackage(MakeTestPackageDesc());
        ASSERT_EQ(0, SubstanceLinker::substanceLinkerHandlePushAssemblyMemory(handle, bytes.data(), bytes.size()));
        // Taken before the call, because ShuffleOutputs gives each texture a new output UID.
        const UInt32 uids[2] = {texture->GetOutputUID(), alpha->GetOutputUID()};
        ASSERT_TRUE(ShuffleOutputs(handle, material->GetTexturePtrs(), material->GetInputs())) << c.what;
        int code = -1;
        SubstanceLinker::ShuffleSources sources;
        // GetOutputUID already returns the new UID here, and the shuffle is recorded under that
        // one.
        ASSERT_TRUE(SubstanceLinker::GetShuffleRecord(handle, texture->GetOutputUID(), &code, &sources)) << c.what;
        EXPECT_EQ(c.format == ProceduralTexture::kFormatCompressed ? 17 : 0, code) << c.what;
        for (int i = 0; i < 4; ++i)
        {
            // The alpha texture was shuffled after this one: its UID was still the package's.
            EXPECT_EQ(uids[c.sources[i][0]], sources.channels[i].sourceOutputUID) << c.what << " " << i;
            EXPECT_EQ(UInt32(c.sources[i][1]), sources.channels[i].sourceChannel) << c.what << " " << i;
        }
        EXPECT_EQ(c.useValues, sources.useValues) << c.what;
        // Input 0 alters the alpha texture in every case. Only a texture that takes its alpha from
        // there inherits the flag and a place in the input's set; without them a change of that
        // input would leave it out of date.
        const bool takesAlpha = c.alphaSource == 7;
        EXPECT_EQ(takesAlpha, (texture->GetRuntimeFlags() & ProceduralTexture::kAltered) != 0) << c.what;
        EXPECT_EQ(takesAlpha, material->GetInputs()[0].alteredTexturesUID.count(texture->GetPackageUID()) != 0) << c.what;
        EXPECT_NE(0u, alpha->GetRuntimeFlags() & ProceduralTexture::kAltered) << c.what;
        SubstanceLinker::ReleaseLinkerHandle(handle);
        SubstanceLinker::ReleaseLinkerContext(context);
    }
    // Formats without a code of their own give 0, the same as uncompressed ARGB32.
    const int formats[][2] = {{kTexFormatDXT5, 17}, {kTexFormatPVRTC_RGBA4, 7}, {kTexFormatETC_RGB4, 11},
                              {kTexFormatARGB32, 0}, {kTexFormatDXT1, 0}, {kTexFormatPVRTC_RGB4, 0}};
    for (const auto& f : formats)
        EXPECT_EQ(f[1], GetShuffleFormatCode(f[0])) << f[0];
}

// Data stored before identifiers were kept: the identifiers are read from a temporary handle.
TEST_F(ProceduralLinkerTest, OldDataGetsItsIdentifiersFromTheEngine)
{
    ProceduralMaterial* material = MakeMaterial(1);
    // An identifier of 0 stands for data that has none, and makes the link look it up by
    // internalIndex.
    for (SubstanceInput& input : material->GetInputs())
        input.internalIdentifier = 0;
    // With the indices crossed, $time points at engine input 2 and tint at 0. Identifiers given
    // out by list position would make $time 10, while the lookup by index gives 12.
    std::swap(material->GetInputs()[0].internalIndex, material->GetInputs()[2].internalIndex);
    Pack({material});
    ASSERT_NE(nullptr, material->GetLinkedHandle());
    EXPECT_EQ(12u, material->FindInput("$time")->internalIdentifier); // the engine's input at index 2
    EXPECT_EQ(11u, material->FindInput("count")->internalIdentifier);
    EXPECT_EQ(10u, material->FindInput("tint")->internalIdentifier);
    EXPECT_EQ(2u, material->FindInput("$time")->internalIndex);
}

// A second package whose UIDs collide with the first's is renumbered; its material follows.
TEST_F(ProceduralLinkerTest, RenumberedUIDsReachTheirMaterial)
{
    ProceduralMaterial* a = MakeMaterial(1, "A");
    Object* other = Object::Produce(SubstanceArchive::GetClassIDStatic());
    SetPackageBytes(*static_cast<SubstanceArchive*>(other), WriteSubstancePackage(MakeTestPackageDesc()));
    ProceduralMaterial* b = MakeMaterial(1, "B");
    b->SetPackagePPtr(PPtr<SubstanceArchive>(other->GetInstanceID()));
    b->ResolveReferences(false);
    Pack({a, b});
    ASSERT_NE(nullptr, b->GetLinkedHandle());
    EXPECT_EQ(a->GetLinkedHandle(), b->GetLinkedHandle());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, a->GetInputs()[i].internalIndex);
        // The first package's three inputs take indices 0 to 2, so b's follow at 3 to 5.
        EXPECT_EQ(i + 3, b->GetInputs()[i].internalIndex);
        // internalIdentifier keeps the UID from b's package and linkedUID holds the renumbered
        // one; searching the shared handle by the first would find a's input.
        EXPECT_NE(b->GetInputs()[i].internalIdentifier, b->GetInputs()[i].linkedUID);
    }
    // 100 is the output's UID in both packages. If b still used it, its texture would be computed
    // from a's output.
    EXPECT_NE(100u, b->GetTexturePtrs()[0]->GetShuffleSourceUID());
    Generate(b);
    EXPECT_NE(0, b->GetTexturePtrs()[0]->GetLastUploadWidth());
    // Both references are given up before the second archive is destroyed.
    b->ReleaseLinkedHandle();
    a->ReleaseLinkedHandle();
    DestroySingleObject(other);
}

TEST_F(ProceduralLinkerTest, ArchiveRoundTripsInBothByteOrders)
{
    SubstanceArchive& source = Archive();
    source.SetName("Rock");
    const UInt8 bytes[5] = {1, 2, 3, 4, 5};
    source.GetPackageData().assign(bytes, bytes + 5);
    for (bool bigEndian : {false, true})
    {
        const ByteArray data = WriteObject(source, bigEndian);
        // Name (4 + 4 bytes), count, 5 bytes padded to 8.
        ASSERT_EQ(4u + 4u + 4u + 8u, data.size());
        // The count begins at byte 8. Its value 5 sits in the low byte, which is the first of the
        // four in little-endian data and the last, byte 11, in big-endian.
        EXPECT_EQ(5, bigEndian ? data[11] : data[8]);
        EXPECT_EQ(0, std::memcmp(data.data() + 12, bytes, 5));
        SubstanceArchive* copy = CreateObjectFromCode<SubstanceArchive>();
        // The read has to consume the padding too, all 20 bytes, or an object stored behind this
        // one would be read from the wrong place.
        EXPECT_EQ(data.size(), ReadObject(*copy, data, bigEndian));
        EXPECT_STREQ("Rock", copy->GetName());
        ASSERT_EQ(5u, copy->GetPackageData().size());
        EXPECT_EQ(0, std::memcmp(bytes, copy->GetPackageData().data(), 5));
        // Only the name and the package data are stored, so a copy starts without linked data.
        EXPECT_FALSE(copy->HasLinkedData());
        DestroySingleObject(copy);
    }
}

// Links from the worker's link step and from a frozen input's change on this thread at once
// (under the thread sanitizer this shows races and any inversion of the lock order).
TEST_F(ProceduralLinkerTest, LinkStepAndFrozenInputChangeLinkAtTheSameTime)
{
    ProceduralMaterial* worked = MakeMaterial(1, "Worked");
    ProceduralMaterial* frozen = MakeMaterial(1, "Frozen");
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.internalIdentifier = 12;
    frozen->GetInputs().push_back(size);
    std::thread worker([&] {
        for (int i = 0; i < 30; ++i)
        {
            System().QueueForLink(worked);
            System().ProcessOneStep();
            // Drops whatever is queued for generation. The release then lets the next turn link
            // afresh, since a material that has a handle is left out of a run.
            System().ClearGenerationQueue();
            worked->ReleaseLinkedHandle();
        }
    });
    for (int i = 0; i < 30; ++i)
    {
        frozen->SetFlags(frozen->GetFlags() | ProceduralMaterial::kFlagConstSizeAndSeed);
        SubstanceInputValue value;
        // The value differs from turn to turn, and as a frozen input is a constant of the linked
        // data, a change calls for a new link.
        value.scalar[0] = float(i);
        frozen->SetInputValue("$outputsize", value);
        // The link is finished when SetInputValue returns; this thread runs no worker step for it.
        EXPECT_NE(nullptr, frozen->GetLinkedHandle());
    }
    // The worker uses its material until the join, so the flags are read only afterwards.
    worker.join();
    EXPECT_FALSE(Broken(worked));
    EXPECT_FALSE(Broken(frozen));
}
}
