/*
 * Builds the objects that procedural-material tests run on and stands in for the packing and
 * generation services. The fixture's constructor creates the substance system, parks its worker
 * and installs the two recorders; the destructor takes all of it down again. In between, a test
 * makes materials, gives them a handle with Link, queues them and steps the worker itself, which
 * leads into RecordProcess. Calls and the switches that steer a generation live in one global
 * record, replaced for each test.
 */
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RegisterProceduralClasses.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterClasses()
{
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterProceduralClasses();
}

// Registered during static initialisation, so the environment is known before the test run starts;
// it gets RegisterClasses as a callback.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterClasses));

ProceduralRecord s_Record;
// Guards the appends to calls, because a released worker records from its own thread.
Mutex s_RecordLock;

void Record(const std::string& call)
{
    Mutex::AutoLock lock(s_RecordLock);
    s_Record.calls.push_back(call);
}

// Built on first use and shared by later tests; Link copies the bytes, so handles never point into
// this buffer.
SubstanceBytes& TestPackage()
{
    static SubstanceBytes bytes = WriteSubstancePackage(MakeTestPackageDesc());
    return bytes;
}

// Notes the names and makes no handle. A material packed this way still needs Link, or
// RecordProcess returns false for it.
void RecordPack(std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        Record(std::string("pack ") + material->GetName());
}

// The call is recorded even when the generation then fails. With processResult false or no linked
// handle it returns before any input is pushed, so the inputs keep their flags for a later
// attempt.
bool RecordProcess(ProceduralMaterial& material, SubstanceRequest::OutputMap&)
{
    Record(std::string("process ") + material.GetName());
    // Runs before the inputs lock is taken and before the handle is read, so the hook may block,
    // change inputs or switch processResult and still affect this generation.
    if (s_Record.duringProcess)
        s_Record.duringProcess(material);
    SubstanceLinkedHandle* linked = material.GetLinkedHandle();
    if (!s_Record.processResult || linked == nullptr)
        return false;
    SubstanceSystem& system = *GetSubstanceSystem();
    {
        // Held just while inputs are read and their flags cleared; the computation below runs
        // without it.
        Mutex::AutoLock inputsLock(ProceduralMaterial::GetInputsLock());
        for (SubstanceInput& input : material.GetInputs())
        {
            if ((input.flags & (SubstanceInput::kChanged | SubstanceInput::kSendNext)) == 0)
                continue;
            UInt32 words[4];
            for (int c = 0; c < 4; ++c)
            {
                // Integer inputs are stored as floats and must be converted before their bits are
                // copied: 3.0 has to arrive as 0x00000003, not as the float pattern 0x40400000. A
                // fraction is cut off, so 3.7 also gives 3.
                const int asInt = int(input.value.scalar[c]);
                if (IsSubstanceIntegerType(input.internalType))
                    std::memcpy(&words[c], &asInt, 4);
                else
                    std::memcpy(&words[c], &input.value.scalar[c], 4);
            }
            SubstanceEngine::PushInput(linked->handle, 0, input.internalIndex, input.internalType, words, 0);
            // Clearing both flags keeps the next generation from sending the value again unless it
            // is marked anew.
            input.flags &= ~UInt32(SubstanceInput::kChanged | SubstanceInput::kSendNext);
        }
    }
    // Emptied first so that no texture of a previously processed material stays in the map; it
    // then holds the same UIDs that are pushed below.
    system.GetOutputTextures().clear();
    std::vector<UInt32> uids;
    for (ProceduralTexture* texture : material.GetTexturePtrs())
    {
        system.GetOutputTextures()[texture->GetOutputUID()] = texture;
        uids.push_back(texture->GetOutputUID());
    }
    SubstanceEngine::PushOutputs(linked->handle, 2, uids.data(), unsigned(uids.size()), 0);
    SubstanceEngine::Start(linked->handle, 0);
    SubstanceEngine::Flush(linked->handle);
    return true;
}
}

// The UIDs must agree with MakeMaterial, which numbers inputs from 10 and textures from 100. The
// second output reuses the first one's description, so a field set for the first and not
// overwritten carries over.
SubstancePackageDesc MakeTestPackageDesc()
{
    SubstancePackageDesc desc;
    auto input = [&](UInt32 uid, UInt32 type) {
        SubstancePackageInput in;
        in.uid = uid;
        in.type = type;
        desc.inputs.push_back(in);
    };
    input(10, kSubstanceInputFloat);
    input(11, kSubstanceInputInteger);
    input(12, kSubstanceInputFloat4);
    SubstancePackageOutput out;
    out.uid = 100;
    out.width = out.height = 8;
    out.mipmapCount = 4;
    desc.outputs.push_back(out);
    out.uid = 101;
    out.width = out.height = 4;
    out.mipmapCount = 0;
    desc.outputs.push_back(out);
    return desc;
}

ProceduralRecord& GetProceduralRecord() { return s_Record; }

ProceduralTest::ProceduralTest()
{
    s_Record = ProceduralRecord();
    ResetSubstanceOperationFailures();
    SetWorldPlaying(true);
    CreateSubstanceSystem();
    // Parked before a test can queue anything, so generations happen when RunWorkerSteps is
    // called.
    System().SetWorkerPaused(true);
    ProceduralGenerationServices services;
    services.packSubstances = &RecordPack;
    services.processRequest = &RecordProcess;
    SetProceduralGenerationServices(services);
    m_Package = Object::Produce(184); // with its instance ID
}

ProceduralTest::~ProceduralTest()
{
    // Materials first: destroying a texture looks its owner up.
    std::stable_partition(m_Objects.begin(), m_Objects.end(),
                          [](Object* o) { return o->IsDerivedFrom(ProceduralMaterial::GetClassIDStatic()); });
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    m_Objects.clear();
    DestroySingleObject(m_Package);
    DestroySubstanceSystem();
    // Default services replace the recorders, so they don't outlast the fixture.
    SetProceduralGenerationServices(ProceduralGenerationServices());
    ResetSubstanceOperationFailures();
    SetWorldPlaying(true);
}

// Taken off the list first, otherwise the fixture's destructor would destroy the object a second
// time.
void ProceduralTest::Destroy(Object* object)
{
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
    DestroySingleObject(object);
}

ProceduralTexture* ProceduralTest::MakeTexture(int packageUID, int format)
{
    ProceduralTexture* texture = CreateObjectFromCode<ProceduralTexture>();
    // The package UID fills both halves: 100 becomes 0x0000006400000064. The inner cast to UInt32
    // keeps a negative int from spreading its sign bits into the upper half.
    texture->SetSubstanceTextureUID(UInt64(UInt32(packageUID)) << 32 | UInt32(packageUID));
    texture->SetFormat(format);
    m_Objects.push_back(texture);
    return texture;
}

ProceduralMaterial* ProceduralTest::MakeMaterial(int textureCount, const char* name)
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ProceduralMaterial::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    // The textures and their owner refer to each other by instance ID, so the material needs its
    // own before the loop below.
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    material->SetName(name);
    m_Objects.push_back(material);
    for (int i = 0; i < textureCount; ++i)
    {
        ProceduralTexture* texture = MakeTexture(100 + i);
        texture->SetMaterialPPtr(PPtr<ProceduralMaterial>(material->GetInstanceID()));
        material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
    }
    const char* names[3] = {"$time", "count", "tint"};
    // Same order as the inputs in MakeTestPackageDesc: float, integer, float4. Input i has UID 10
    // + i and index i there.
    const int types[3] = {0, 4, 3};
    for (int i = 0; i < 3; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.internalType = types[i];
        input.internalIdentifier = 10 + i;
        input.internalIndex = i;
        material->GetInputs().push_back(input);
    }
    material->SetPackagePPtr(PPtr<SubstanceArchive>(m_Package->GetInstanceID()));
    // Comes last, once the texture and package references it resolves are all set; RecordProcess
    // later walks the resolved texture pointers.
    material->ResolveReferences(false);
    return material;
}

// The handle is initialised over a private copy of the package, so the caller's bytes may go once
// this returns. Each material given adds one reference to the same handle. If initialisation
// fails, the assertion leaves the function before either material receives it.
void ProceduralTest::Link(ProceduralMaterial* material, ProceduralMaterial* shared, const SubstanceBytes* package)
{
    SubstanceLinkedHandle* linked = new (VORNA_MALLOC(kMemSubstance, sizeof(SubstanceLinkedHandle))) SubstanceLinkedHandle();
    const SubstanceBytes& bytes = package != nullptr ? *package : TestPackage();
    linked->linkedData = VORNA_MALLOC(kMemSubstance, bytes.size());
    std::memcpy(linked->linkedData, bytes.data(), bytes.size());
    ASSERT_EQ(0, SubstanceEngine::substanceHandleInit(&linked->handle, System().GetContext(), linked->linkedData, bytes.size(), nullptr));
    for (ProceduralMaterial* m : {material, shared})
    {
        if (m == nullptr)
            continue;
        m->SetLinkedHandle(linked);
        ++linked->referenceCount;
    }
}

// Takes exactly count steps on the calling thread, however many materials are queued.
void ProceduralTest::RunWorkerSteps(int count)
{
    for (int i = 0; i < count; ++i)
        System().ProcessOneStep();
}
