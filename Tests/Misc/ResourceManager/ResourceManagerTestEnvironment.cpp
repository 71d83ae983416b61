/*
 * Brings up the object model once for the test program, writes a built-in resources file into a
 * temporary folder and lets the persistent manager reach it through a path remap. Start-up goes
 * from runtime initializers and the persistent manager through class registration and
 * initialization to the transfer slots; only then are objects produced and written.
 * MakeNamedObject feeds both that file and the tests, while WriteObjectFile turns a set of objects
 * into a file plus the instance IDs that load them again.
 */
#include "Tests/Misc/ResourceManager/ResourceManagerTestEnvironment.h"
#include <sys/stat.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SceneClassTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace ResourceTestClasses
{
IMPLEMENT_CLASS(Mesh)

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    AwakeLog().push_back(GetInstanceID());
}

std::vector<int>& Mesh::AwakeLog()
{
    // One log serves the whole process and is handed out by reference, so a test has to clear it
    // before it counts loads.
    static std::vector<int> log;
    return log;
}
}

namespace
{
void WriteBuiltinResourcesFile(const std::string& path)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;  // built-in resources are read with the running layout
    SerializedFileWriter writer(options);
    std::vector<Object*> written = {
        MakeNamedObject(CLASS_Shader, "halo"),          MakeNamedObject(CLASS_Material, "font material"),
        MakeNamedObject(CLASS_Font, "font"),            MakeNamedObject(CLASS_Texture2D, "font texture"),
        MakeNamedObject(CLASS_Mesh, "cube"),            MakeNamedObject(CLASS_Material, "not a texture"),
        MakeNamedObject(CLASS_Material, "default diffuse"),
    };
    // Runs parallel to the list above: index 5, the material named "not a texture", goes to path
    // ID 10001.
    const int pathIDs[] = {105, 10100, 10102, 10103, 10202, 10001, 10302};
    for (size_t i = 0; i < written.size(); ++i)
        writer.AddObject(*written[i], pathIDs[i]);
    // An abstract class cannot be produced; its data is an empty name.
    writer.AddRawObject(10411, CLASS_Texture, std::vector<unsigned char>(4, 0), false);
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    for (Object* object : written)
        DestroySingleObject(object);
}

class ResourceManagerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Thread::mainThreadId = Thread::GetCurrentThreadID();
        m_Manager = new PlayerPersistentManager(2);
        RegisterResourceManagerClass();
        // The test's Mesh is entered under CLASS_Mesh before the classes are registered and
        // initialized, so that producing CLASS_Mesh gives the logging class.
        ClassRegistrationEntry mesh;
        mesh.classID = CLASS_Mesh;
        mesh.registerClass = &ResourceTestClasses::Mesh::RegisterClass;
        SetClassRegistration(mesh);
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        InstallBaseClassTransferSlots();
        InstallSceneClassTransferSlots();

        m_Folder = new TempFolder;
        ASSERT_EQ(mkdir(m_Folder->Sub("Resources").c_str(), 0755), 0);
        const EngineString file = m_Folder->Sub("Resources/vorna default resources");
        WriteBuiltinResourcesFile(file.c_str());
        m_Manager->SetPathRemap("library/vorna default resources", file);
    }
    void TearDown() override
    {
        // The manager goes first, while the folder object behind its remapped file still exists.
        delete m_Manager;
        m_Manager = nullptr;
        delete m_Folder;
        m_Folder = nullptr;
    }

private:
    PlayerPersistentManager* m_Manager = nullptr;
    TempFolder* m_Folder = nullptr;
};

// googletest takes ownership and deletes the environment itself. The static initializer registers
// it before the tests start to run.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ResourceManagerEnvironment);
}

std::map<int, int> WriteObjectFile(const std::string& path, const std::map<int, Object*>& objects)
{
    SerializedFileWriter writer;
    for (const auto& entry : objects)
        writer.AddObject(*entry.second, entry.first);
    // A non-fatal check, because ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(writer.WriteToFile(path.c_str()));
    std::map<int, int> ids;
    for (const auto& entry : objects)
    {
        // The source objects are destroyed and only instance IDs are handed back, so the objects
        // count as not loaded until something reads them from the file.
        DestroySingleObject(entry.second);
        ids[entry.first] = GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), entry.first);
    }
    return ids;
}

Object* MakeNamedObject(int classID, const char* name)
{
    Object* object = Object::Produce(classID);
    object->SetName(name);
    return object;
}
