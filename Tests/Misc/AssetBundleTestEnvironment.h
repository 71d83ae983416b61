#pragma once
// Start-up for the asset-bundle tests: the object model with its scene classes,
// serialization, one PlayerPersistentManager, the AssetBundle class, and a test asset
// registered in place of "TextAsset". Also a stand-in background loader and helpers
// that write bundles with the project's own writers.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Tests/Utilities/TempDirectory.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Tools/DataFolderBuilder/AssetBundleFileWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace AssetBundleTestClasses
{
// An asset with a value and a reference.
class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    int m_Value = 0;
    PPtr<Object> m_Ref;
};
}

// A background loader for the tests: queued operations are held (one reference each)
// until RunQueued, which runs each one's Perform on a thread of its own and then its
// IntegrateMainThread on the calling thread. Installed while it lives.
class TestPreloadQueue
{
public:
    TestPreloadQueue();
    ~TestPreloadQueue();
    size_t GetQueuedCount() const { return s_Queued.size(); }
    // Runs what is queued now; RunAllQueued also what those operations queue meanwhile
    // (the loader's main-thread step for waiting callers).
    static void RunQueued();
    static void RunAllQueued();
    static int s_LastPriority;  // the loading-thread priority it reports

private:
    static void Add(AsyncOperation& operation);
    static int GetThreadPriority() { return s_LastPriority; }
    static std::vector<AsyncOperation*> s_Queued;
};

// A file name no earlier test used: the persistent manager remembers every path.
std::string UniqueName(const char* prefix);
void WriteBytesFile(const std::string& path, const Bytes& bytes);

// Objects made for a bundle file, with the instance IDs they had when written
// (the runtime objects are destroyed once the file is written).
struct TestBundleFile
{
    explicit TestBundleFile(const SerializedFileWriterOptions& options = SerializedFileWriterOptions())
        : writer(options)
    {
    }
    SerializedFileWriter writer;
    std::vector<Object*> objects;
    // Adds a new object of the class at the path ID (it stays alive until Finish).
    template<class T>
    T& Add(int pathID)
    {
        Object* object = Object::Produce(T::GetClassIDStatic());
        object->Reset();
        writer.AddObject(*object, pathID);
        objects.push_back(object);
        return *static_cast<T*>(object);
    }
    // Adds an object made elsewhere (destroyed by Finish as well).
    void AddExisting(Object& object, int pathID)
    {
        writer.AddObject(object, pathID);
        objects.push_back(&object);
    }
    // Writes the file into the bundle and destroys the objects.
    void Finish(AssetBundleFileWriter& bundle, const std::string& name);
};
