/*
 * Brings up the object model once before the first test and records the instance IDs handed out on
 * the way. The steps run in a fixed order, with classes and messages set up before objects are
 * produced, and the results stay in one static record that the suites read through an accessor.
 */
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InstanceIdToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
StartupInstanceIDs s_IDs;

class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        // Read before the test objects below are produced and destroyed, since later insertions
        // can shrink the map.
        s_IDs.initialBucketCount = Object::GetIDToPointerMapInternal()->bucket_count();
        Vorna::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();

        Object* a = Object::Produce(CLASS_EditorExtension);
        Object* b = Object::Produce(CLASS_EditorExtension);
        s_IDs.first = a->GetInstanceID();
        s_IDs.second = b->GetInstanceID();
        Object::DoneLoadingManagers();
        Object* c = Object::Produce(CLASS_EditorExtension);
        s_IDs.afterDoneLoadingManagers = c->GetInstanceID();
        DestroySingleObject(a);
        DestroySingleObject(b);
        DestroySingleObject(c);
        // Run the counter past -20000; DoneLoadingManagers must leave it there.
        int id = 0;
        // IDs fall by 2 per object, so this takes about 5000 rounds; destroying each object at
        // once keeps a single one alive at a time.
        while (id > -20000)
        {
            Object* o = Object::Produce(CLASS_EditorExtension);
            id = o->GetInstanceID();
            DestroySingleObject(o);
        }
        s_IDs.lastBeforeStaying = id;
        Object::DoneLoadingManagers();
        Object* d = Object::Produce(CLASS_EditorExtension);
        s_IDs.afterSecondDone = d->GetInstanceID();
        DestroySingleObject(d);
    }
};

// Registered during static initialization; googletest owns the environment and calls its SetUp
// before running the tests.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
}

const StartupInstanceIDs& GetStartupInstanceIDs() { return s_IDs; }
