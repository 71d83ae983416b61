// Cloning: whole game objects from any of their components, references inside
// the copied island redirected, outside references kept, names and hide flags.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/MemoryStreamWriter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

using SerializeTestClasses::Material;

namespace
{
void DestroyHierarchy(Vorna::GameObject* go) { DestroyGameObjectHierarchy(*go); }

// A component with two references, standing in for class 33 while a test runs.
class Referrer : public Vorna::Component
{
public:
    // Lets Transfer name its base class without repeating the type.
    typedef Vorna::Component Super;
    Referrer(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}
    // Must match the class whose factory and transfer slots SetUp replaces, because code that
    // looks the type up by this ID has to arrive at Referrer's own functions.
    int GetClassIDVirtualInternal() const override { return CLASS_MeshFilter; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        // Memory comes from the engine allocator under the caller's label, and the object is then
        // built in place, so it must be released through the engine's destroy functions and not
        // with a plain delete.
        void* p = malloc_internal(sizeof(Referrer), int(alignof(Referrer)), label, 0, __FILE__, __LINE__);
        return new (p) Referrer(label, mode);
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base transfers its own data first; without this call the copy would lose whatever
        // Component stores.
        Super::Transfer(transfer);
        transfer.Transfer(m_Inside, "m_Inside");
        transfer.Transfer(m_Outside, "m_Outside");
        transfer.Transfer(m_Value, "m_Value");
    }
    // References are compared by instance ID in the tests. They point this one at an object inside
    // the cloned hierarchy and m_Outside at one beyond it.
    PPtr<Object> m_Inside;
    PPtr<Object> m_Outside;
    int m_Value = 0;
};

// Swaps entries in the global class table so that serialization reaches the slots built for these
// tests. The table outlives a test, so TearDown has to put every changed entry back.
class CloneObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown restores by index, so the order here, GameObject and then Transform, must stay
        // the same in both places.
        for (int id : {CLASS_GameObject, CLASS_Transform})
            m_Saved.push_back(Object::ClassIDToRTTI(id)->transfer);
        InstallTransferSlots<Vorna::GameObject>();
        InstallTransferSlots<Transform>();
        Object::RTTI* rtti = Object::ClassIDToRTTI(CLASS_MeshFilter);
        m_SavedFactory = rtti->factory;
        m_SavedReferrerSlots = rtti->transfer;
        // The factory is replaced along with the slots: slots made for Referrer would otherwise be
        // applied to an object of another type.
        rtti->factory = &Referrer::PRODUCE;
        rtti->transfer = MakeTransferSlots<Referrer>();
    }
    void TearDown() override
    {
        Object::ClassIDToRTTI(CLASS_GameObject)->transfer = m_Saved[0];
        Object::ClassIDToRTTI(CLASS_Transform)->transfer = m_Saved[1];
        Object::RTTI* rtti = Object::ClassIDToRTTI(CLASS_MeshFilter);
        rtti->factory = m_SavedFactory;
        rtti->transfer = m_SavedReferrerSlots;
    }
    // Builds a GameObject with a Transform, under parent when given. The caller owns the result
    // and destroys it through the root of its hierarchy.
    static Vorna::GameObject* Make(const char* name, Transform* parent)
    {
        Vorna::GameObject* go = CreateObjectFromCode<Vorna::GameObject>();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(CLASS_Transform));
        Vorna::GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        if (parent != nullptr)
            t->SetParent(parent);
        return go;
    }
    static Referrer* AddReferrer(Vorna::GameObject& go)
    {
        // The cast holds only while SetUp's factory is installed, since that is what makes this
        // class ID produce a Referrer.
        Referrer* r = static_cast<Referrer*>(Object::Produce(CLASS_MeshFilter));
        Vorna::GameObject::AddComponentInternal(go, *r);
        return r;
    }
    std::vector<ObjectTransferSlots> m_Saved;
    ProduceFunction* m_SavedFactory = nullptr;
    ObjectTransferSlots m_SavedReferrerSlots;
};
}

TEST_F(CloneObjectTest, ClonesTheWholeHierarchyAndRedirectsInternalReferences)
{
    // The hierarchy is Outer > Root > Child and the clone starts at Root. Child belongs to the
    // copied island, while Outer and the material lie outside it.
    Vorna::GameObject* outer = Make("Outer", nullptr);
    Vorna::GameObject* root = Make("Root", outer->QueryComponent<Transform>());
    Vorna::GameObject* child = Make("Child", root->QueryComponent<Transform>());
    Transform* rootTransform = root->QueryComponent<Transform>();
    rootTransform->SetLocalPosition(Vector3f(1, 2, 3));
    Referrer* rootRef = AddReferrer(*root);
    Referrer* childRef = AddReferrer(*child);
    Material* asset = static_cast<Material*>(Object::Produce(CLASS_Material));
    // The four references cover both directions inside the island, Root to Child and Child to
    // Root, and two kinds of outside target, an asset and the parent of the cloned root.
    rootRef->m_Inside = PPtr<Object>(childRef);
    rootRef->m_Outside = PPtr<Object>(asset);
    rootRef->m_Value = 7;
    childRef->m_Inside = PPtr<Object>(root);
    childRef->m_Outside = PPtr<Object>(outer);
    // A nonzero value, so that the 0 expected on the copy shows the flags are cleared and not
    // carried over.
    root->SetHideFlags(1);

    // Cloning a component returns the matching component of the copy.
    Object* copy = CloneSingleObject(*rootRef);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, rootRef);
    EXPECT_EQ(copy->GetClassID(), CLASS_MeshFilter);
    Referrer* copyRef = static_cast<Referrer*>(copy);
    Vorna::GameObject* copyRoot = copyRef->GetGameObjectPtr();
    ASSERT_NE(copyRoot, nullptr);
    ASSERT_NE(copyRoot, root);
    // The root alone gets the suffix; the child below keeps its plain name.
    EXPECT_STREQ(copyRoot->GetName(), "Root(Clone)");
    EXPECT_EQ(copyRoot->GetHideFlags(), 0);
    // The Transform and the Referrer.
    EXPECT_EQ(copyRoot->GetComponentCount(), 2);
    Transform* copyTransform = copyRoot->QueryComponent<Transform>();
    ASSERT_NE(copyTransform, nullptr);
    EXPECT_EQ(copyTransform->GetParent(), nullptr) << "the copy's root has no parent";
    EXPECT_EQ(copyTransform->GetLocalPosition().y, 2.0f);
    ASSERT_EQ(copyTransform->GetChildrenCount(), 1);
    Vorna::GameObject* copyChild = copyTransform->GetChild(0).GetGameObjectPtr();
    ASSERT_NE(copyChild, child);
    EXPECT_STREQ(copyChild->GetName(), "Child");
    EXPECT_EQ(copyTransform->GetChild(0).GetParent(), copyTransform);
    // Looked up by class ID, because that is the identity Referrer reports.
    Referrer* copyChildRef = static_cast<Referrer*>(copyChild->QueryComponentImplementation(CLASS_MeshFilter));
    ASSERT_NE(copyChildRef, nullptr);

    EXPECT_EQ(copyRef->m_Value, 7);
    EXPECT_EQ(copyRef->m_Inside.GetInstanceID(), copyChildRef->GetInstanceID()) << "internal reference points into the copy";
    EXPECT_EQ(copyRef->m_Outside.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(copyChildRef->m_Inside.GetInstanceID(), copyRoot->GetInstanceID());
    // Outer is the parent of the source root, yet it is not part of the copy, so the child's
    // reference to it stays as it was.
    EXPECT_EQ(copyChildRef->m_Outside.GetInstanceID(), outer->GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(rootRef->m_Inside.GetInstanceID(), childRef->GetInstanceID());
    // A copy wrongly parented under the source would show up here as a second child.
    EXPECT_EQ(rootTransform->GetChildrenCount(), 1);

    // Cloning the copy appends the suffix again.
    Object* second = CloneSingleObject(*copyRoot);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Root(Clone)(Clone)");

    // Destroying Outer takes Root and Child with it. The two copies are roots of their own and the
    // material is in no hierarchy, so each of those is destroyed separately.
    for (Vorna::GameObject* go : {outer, copyRoot, static_cast<Vorna::GameObject*>(second)})
        DestroyHierarchy(go);
    DestroySingleObject(asset);
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCopyAndAnAssetIsCopiedAlone)
{
    Vorna::GameObject* parent = Make("Parent", nullptr);
    parent->QueryComponent<Transform>()->SetLocalPosition(Vector3f(10, 0, 0));
    Vorna::GameObject* go = Make("Thing", parent->QueryComponent<Transform>());
    TempRemapTable table;
    // This variant leaves awaking to the caller and fills the table that AwakeClonedObjects takes
    // afterwards.
    Object* copy = InstantiateSingleObjectNoAwake(*go, Vector3f(0, 5, 0), Quaternionf::identity(), table);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(table.size(), 2u) << "game object and transform";
    // Keys must rise strictly, which also rules out duplicates. The loop starts at 1 because each
    // entry is compared with the one before it.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].first, table[i].first);
    EXPECT_EQ(static_cast<Vorna::GameObject*>(copy)->QueryComponent<Transform>()->GetPosition().y, 5.0f);
    // Has to run while the copy is alive, so it comes before the hierarchy is destroyed.
    AwakeClonedObjects(table);
    DestroyHierarchy(static_cast<Vorna::GameObject*>(copy));
    DestroyHierarchy(parent);

    Material* asset = static_cast<Material*>(Object::Produce(CLASS_Material));
    asset->SetName("Shiny");
    asset->m_Shininess = 0.5f;
    asset->SetHideFlags(2);
    // A material has no GameObject, so just the object is copied, but suffix and hide flags follow
    // the same rules as for a hierarchy. Unlike the NoAwake call above, this one awakes the copy
    // itself, as awakeCount shows.
    Object* assetCopy = CloneSingleObject(*asset);
    ASSERT_NE(assetCopy, nullptr);
    EXPECT_EQ(assetCopy->GetClassID(), CLASS_Material);
    EXPECT_STREQ(assetCopy->GetName(), "Shiny(Clone)");
    EXPECT_EQ(static_cast<Material*>(assetCopy)->m_Shininess, 0.5f);
    EXPECT_EQ(assetCopy->GetHideFlags(), 0);
    EXPECT_GE(static_cast<Material*>(assetCopy)->awakeCount, 1);
    DestroySingleObject(asset);
    DestroySingleObject(assetCopy);
}

TEST(MemoryStreamWriter, BlocksGrowOnDemandAndAddressIsUnsupported)
{
    MemoryStreamWriter stream;
    EXPECT_TRUE(stream.InitWriting(600));
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    // With 256 bytes to a block, block 5 spans bytes 1280 to 1535, well past the 600 announced, so
    // locking it forces the storage to grow.
    stream.LockCacheBlock(5, &start, &end);
    EXPECT_EQ(end - start, 256);
    EXPECT_EQ(stream.GetLockCount(), 1);
    stream.UnlockCacheBlock(5);
    EXPECT_EQ(stream.GetLockCount(), 0);
    EXPECT_FALSE(stream.CompleteWriting(600));
    EXPECT_EQ(stream.GetPathName(), "MemoryStream");
    // The length is the 600 passed in, not 1536, the end of the highest block locked.
    EXPECT_EQ(stream.GetFileLength(), 600u);
    // Must exist before the call below, which is expected to log an error as well as return null.
    LogCapture log;
    EXPECT_EQ(stream.GetAddressOfMemory(), nullptr);
    EXPECT_NE(log.Take().find("GetAddressOfMemory called on CacheWriterBase which does not support it"), std::string::npos);
}
