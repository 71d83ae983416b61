#include <gtest/gtest.h>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{

int s_Reads = 0;
Object* s_FileObject = nullptr;
Object* CountingRead(int) { ++s_Reads; return s_FileObject; }

struct CountingPersistence
{
    CountingPersistence()
    {
        s_Reads = 0;
        s_FileObject = nullptr;
        ObjectPersistenceServices s;
        s.readObject = &CountingRead;
        SetObjectPersistenceServices(s);
    }
    ~CountingPersistence() { SetObjectPersistenceServices(ObjectPersistenceServices()); }
};
}

TEST(PPtr, ResolvesLiveObjectsAndNeverLoadsRuntimeIDs)
{
    CountingPersistence persistence;
    EXPECT_EQ(nullptr, static_cast<Object*>(PPtr<Object>()));
    Object* o = Object::Produce(CLASS_EditorExtension);
    PPtr<Object> p(o);
    EXPECT_EQ(o->GetInstanceID(), p.GetInstanceID());
    EXPECT_EQ(o, static_cast<Object*>(p));
    EXPECT_TRUE(p.IsObjectAvailable());
    DestroySingleObject(o);
    EXPECT_EQ(nullptr, static_cast<Object*>(p));  // destroyed runtime object
    EXPECT_FALSE(p.IsObjectAvailable());
    EXPECT_EQ(0, s_Reads);

    // A file object that is not in memory is loaded through the persistent manager.
    Object* loaded = Object::Produce(CLASS_EditorExtension, 4000, MemLabelId(kMemBaseObjectId), kCreateObjectFromNonMainThread);
    s_FileObject = loaded;
    EXPECT_EQ(loaded, static_cast<Object*>(PPtr<Object>(4000)));
    EXPECT_EQ(1, s_Reads);
    DeleteObjectWithLabel(loaded);
    EXPECT_STREQ("PPtr<EditorExtension>", PPtr<EditorExtension>::GetTypeString());
}

TEST(PPtr, ImmediatePtrResolvesOnceAndKeepsUnresolvedIDs)
{
    CountingPersistence persistence;
    ImmediatePtr<Object> unresolved;
    unresolved.AssignInstanceID(1000);
    EXPECT_EQ(1000, unresolved.GetInstanceID());
    EXPECT_EQ(0, s_Reads);  // GetInstanceID never loads
    EXPECT_EQ(nullptr, unresolved.GetPointer());
    EXPECT_EQ(1, s_Reads);
    EXPECT_EQ(0, unresolved.GetInstanceID());
    EXPECT_EQ(nullptr, unresolved.GetPointer());
    EXPECT_EQ(1, s_Reads);  // not looked up again

    Object* o = Object::Produce(CLASS_EditorExtension);
    ImmediatePtr<Object> later;
    later.AssignInstanceID(o->GetInstanceID());
    EXPECT_FALSE(later.IsResolved());
    EXPECT_EQ(o, later.GetPointer());
    EXPECT_TRUE(later.IsResolved());
    EXPECT_EQ(o->GetInstanceID(), later.GetInstanceID());
    DestroySingleObject(o);
}

TEST(PPtr, CheckedCastTestsTheClass)
{
    Object* tex2D = Object::Produce(CLASS_Texture2D);
    Object* cubemap = Object::Produce(CLASS_Cubemap);
    Object* renderTexture = Object::Produce(CLASS_RenderTexture);
    // The texture classes themselves live in a later subsystem: test by class ID.
    EXPECT_EQ(tex2D, PPtrToObjectOfClass(tex2D->GetInstanceID(), CLASS_Texture));
    EXPECT_EQ(cubemap, PPtrToObjectOfClass(cubemap->GetInstanceID(), CLASS_Texture2D));
    EXPECT_EQ(nullptr, PPtrToObjectOfClass(renderTexture->GetInstanceID(), CLASS_Texture2D));
    EXPECT_EQ(renderTexture, PPtrToObjectOfClass(renderTexture->GetInstanceID(), CLASS_Texture));
    EXPECT_EQ(nullptr, PPtrToObjectOfClass(0, CLASS_Texture));
    EXPECT_EQ(tex2D, CheckedPPtrCast<NamedObject>(PPtr<Object>(tex2D)));
    Object* transform = Object::Produce(CLASS_Transform);
    EXPECT_EQ(nullptr, CheckedPPtrCast<NamedObject>(transform->GetInstanceID()));
    EXPECT_EQ(nullptr, DynamicObjectCast<NamedObject>(transform));
    DestroySingleObject(transform);
    EXPECT_EQ(nullptr, DynamicObjectCast<NamedObject>(nullptr));
    for (Object* o : {tex2D, cubemap, renderTexture})
        DestroySingleObject(o);
}

// A stored reference whose object is of another class than the field names (a damaged or
// hostile file) reads as null through every dereference, and is reported once.
TEST(PPtr, ReferenceToAnotherClassReadsAsNullAndIsReportedOnce)
{
    Object* transform = Object::Produce(CLASS_Transform);
    Object* tex2D = Object::Produce(CLASS_Texture2D);
    LogCapture log;
    PPtr<NamedObject> wrong(transform->GetInstanceID());
    EXPECT_EQ(nullptr, static_cast<NamedObject*>(wrong));
    EXPECT_EQ(nullptr, wrong.operator->());
    EXPECT_EQ(nullptr, static_cast<NamedObject*>(wrong));  // reported once only
    ImmediatePtr<NamedObject> wrongImmediate;
    wrongImmediate.AssignInstanceID(transform->GetInstanceID());
    EXPECT_EQ(nullptr, wrongImmediate.GetPointer());
    // A derived class and the any-object reference still resolve.
    EXPECT_EQ(tex2D, static_cast<NamedObject*>(PPtr<NamedObject>(tex2D->GetInstanceID())));
    EXPECT_EQ(transform, static_cast<Object*>(PPtr<Object>(transform->GetInstanceID())));
    const std::string text = log.Take();
    const std::string expected = "A reference to a NamedObject is expected, but the referenced object (instance ID " +
                                 std::to_string(transform->GetInstanceID()) + ") is a Transform";
    const size_t first = text.find(expected);
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find(expected, first + 1)) << text;
    DestroySingleObject(transform);
    DestroySingleObject(tex2D);
}
