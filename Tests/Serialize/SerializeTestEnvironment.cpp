/*
 * Brings up the object model once for the test program and defines the two classes the
 * serialization tests work on. A global googletest environment runs the steps of SetUp in
 * sequence: both test classes are registered before RegisterAllClasses and InitializeAllClasses
 * run, and their transfer slots are installed after the class set-up calls. Each test class has
 * one templated Transfer, whose field order fixes both the byte stream and the type tree.
 */
#include "Tests/Serialize/SerializeTestEnvironment.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
class SerializeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterTestClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallTestClassTransferSlots();
        InstallBaseClassTransferSlots();
        RegisterSafeBinaryReadConverters();
        SafeBinaryRead::RegisterFieldNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    }
};

// Evaluated during static initialization, so the environment is in place before RUN_ALL_TESTS;
// googletest takes ownership of the object and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SerializeEnvironment);
}

// ---------------------------------------------------------------- test classes
namespace SerializeTestClasses
{
IMPLEMENT_CLASS(Mesh)
IMPLEMENT_CLASS(Material)

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    // The base goes first, which puts m_Name at the front of the stream and makes it the first
    // child of the type tree.
    Super::Transfer(transfer);
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    transfer.Transfer(m_Positions, "m_Positions");
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flag is the only difference between the two references: CollectReferencedObjects goes
    // through this one and leaves m_NotFollowed alone.
    transfer.Transfer(m_Followed, "m_Followed", kMetaFollowedReference);
    transfer.Transfer(m_NotFollowed, "m_NotFollowed");
    transfer.Transfer(m_Shininess, "m_Shininess");
}
}

INSTANTIATE_TEMPLATE_TRANSFER(SerializeTestClasses::Mesh)
INSTANTIATE_TEMPLATE_TRANSFER(SerializeTestClasses::Material)

void RegisterTestClasses()
{
    ClassRegistrationEntry mesh;
    mesh.classID = CLASS_Mesh;
    mesh.registerClass = &SerializeTestClasses::Mesh::RegisterClass;
    SetClassRegistration(mesh);
    ClassRegistrationEntry material;
    material.classID = CLASS_Material;
    material.registerClass = &SerializeTestClasses::Material::RegisterClass;
    SetClassRegistration(material);
}

void InstallTestClassTransferSlots()
{
    InstallTransferSlots<SerializeTestClasses::Mesh>();
    InstallTransferSlots<SerializeTestClasses::Material>();
}
