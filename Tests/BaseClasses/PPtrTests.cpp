#include <gtest/gtest.h>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
// Class-ID tags of classes whose own code lives in later subsystems.
struct TextureClass : Object { static int GetClassIDStatic() { return CLASS_Texture; } };
struct Texture2DClass : Object { static int GetClassIDStatic() { return CLASS_Texture2D; } };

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
    EXPECT_EQ(tex2D, (Object*)CheckedPPtrCast<TextureClass>(tex2D->GetInstanceID()));
    EXPECT_EQ(cubemap, (Object*)CheckedPPtrCast<Texture2DClass>(cubemap->GetInstanceID()));
    EXPECT_EQ(nullptr, CheckedPPtrCast<Texture2DClass>(renderTexture->GetInstanceID()));
    EXPECT_EQ(renderTexture, (Object*)CheckedPPtrCast<TextureClass>(PPtr<Object>(renderTexture)));
    EXPECT_EQ(nullptr, CheckedPPtrCast<TextureClass>(0));
    EXPECT_EQ(nullptr, DynamicObjectCast<Texture2DClass>(renderTexture));
    EXPECT_EQ(nullptr, DynamicObjectCast<Texture2DClass>(nullptr));
    for (Object* o : {tex2D, cubemap, renderTexture})
        DestroySingleObject(o);
}
