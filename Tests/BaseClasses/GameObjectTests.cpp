/*
 * Checks the activation of game objects, their tags, layers, names and loading, and the repair of
 * damaged component lists. TestListener components write lines such as "Awake:C" to the shared
 * SceneLog() and can run a callback at that point, so a test can see the order of an activation
 * walk and also act in the middle of it. Expected errors are read through LogCapture. The fixture
 * keeps the root objects it makes and destroys their hierarchies in TearDown.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace
{
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestListener::RegisterHandlers();
        SceneLog().clear();
    }
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
    }
    // Makes an active game object, under the Transform of parent if one is given. Only roots are
    // remembered, since destroying a root's hierarchy covers its children.
    Vorna::GameObject* Make(const char* name, Vorna::GameObject* parent = nullptr)
    {
        Vorna::GameObject* go =
            MakeGameObject(name, parent != nullptr ? parent->QueryComponentExactType<Transform>() : nullptr);
        if (parent == nullptr)
            m_Roots.push_back(go);
        return go;
    }
    TestListener* Listen(Vorna::GameObject* go)
    {
        TestListener* listener = NewTestObject<TestListener>();
        go->AddComponentInternal(listener);
        return listener;
    }
    // Roots that TearDown destroys. A test that creates a root without Make has to add it here
    // itself.
    std::vector<Vorna::GameObject*> m_Roots;
};

// Walks the list from its front to its end marker and compares owners by address; an empty list
// gives false. The cast holds only for lists whose nodes are GameObjectListNode, such as the
// active lists.
bool IsLinked(Vorna::GameObject* go, const List& list)
{
    for (const ListNode* n = list.front(); n != list.end(); n = n->GetNext())
        if (static_cast<const Vorna::GameObjectListNode*>(n)->GetOwner() == go)
            return true;
    return false;
}
}

TEST_F(GameObjectTest, ActivationWalkDeactivatesChildrenFirstAndAwakesAfterTheWalk)
{
    Vorna::GameObject* parent = Make("P");
    Vorna::GameObject* child = Make("C", parent);
    Vorna::GameObject* grandchild = Make("G", child);
    Listen(parent);
    TestListener* childListener = Listen(child);
    Listen(grandchild);
    // Drops whatever making the objects and adding the listeners logged.
    SceneLog().clear();

    parent->Deactivate();
    EXPECT_EQ((std::vector<std::string>{"Deactivate:G", "Deactivate:C", "Deactivate:P"}), SceneLog());
    // The child is inactive through its parent but keeps its own flag, which is why activating the
    // parent below wakes it again.
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());

    SceneLog().clear();
    // Starts as true, so the check below also fails if the callback never runs. The callback
    // samples the parent while the child awakes; false means the parent's walk was already over.
    bool parentWalking = true;
    childListener->onAwake = [&] { parentWalking = parent->IsActivating(); };
    parent->Activate();
    EXPECT_EQ((std::vector<std::string>{"Awake:G", "Awake:C", "Awake:P"}), SceneLog());
    EXPECT_FALSE(parentWalking);
    // An awake caused by activation passes mode 8, unlike the 0 of a component added to an
    // inactive game object.
    EXPECT_EQ(8, childListener->awakeModes.back());
    EXPECT_TRUE(grandchild->IsActive());
    EXPECT_TRUE(IsLinked(grandchild, Vorna::GameObject::GetActiveGameObjectLists().untagged));

    // Deactivating a child under an inactive parent only clears its own flag.
    parent->Deactivate();
    SceneLog().clear();
    child->Deactivate();
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_FALSE(child->IsSelfActive());
}

TEST_F(GameObjectTest, ReenteringTheWalkIsRefused)
{
    Vorna::GameObject* go = Make("A");
    TestListener* listener = Listen(go);
    // Runs while go is still being deactivated, so the nested call meets a walk in progress and is
    // refused with a message.
    listener->onDeactivate = [&] { go->ActivateAwakeRecursively(); };
    LogCapture log;
    go->Deactivate();
    EXPECT_NE(std::string::npos, log.Take().find("GameObject is already being activated or deactivated."));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    Vorna::GameObject* go = Make("Prefab", nullptr);
    go->Deactivate();
    go->SetIsPersistent(true);
    // Sets the object's own flag without a walk, so that persistence is what keeps it inactive in
    // the next call.
    go->SetActiveBitInternal(true);
    go->ActivateAwakeRecursively();
    EXPECT_FALSE(go->IsActive());
    // A tag change moves an active object between the lists; this inactive one must not enter
    // either of them.
    go->SetTag(5);
    EXPECT_FALSE(IsLinked(go, Vorna::GameObject::GetActiveGameObjectLists().tagged));
    EXPECT_FALSE(IsLinked(go, Vorna::GameObject::GetActiveGameObjectLists().untagged));
    go->SetIsPersistent(false);
}

TEST_F(GameObjectTest, TagChoosesTheActiveList)
{
    Vorna::GameObject* go = Make("A");
    // This refers to the live lists, so the checks below see each change without fetching them
    // again.
    const Vorna::ActiveGameObjectLists& lists = Vorna::GameObject::GetActiveGameObjectLists();
    EXPECT_TRUE(IsLinked(go, lists.untagged));
    go->SetTag(7);
    EXPECT_TRUE(IsLinked(go, lists.tagged));
    EXPECT_FALSE(IsLinked(go, lists.untagged));
    go->Deactivate();
    EXPECT_FALSE(IsLinked(go, lists.tagged));
}

TEST_F(GameObjectTest, LayerOutsideTheRangeIsRefused)
{
    Vorna::GameObject* go = Make("A");
    go->SetLayer(5);
    EXPECT_EQ(5, go->GetLayer());
    // The mask has the one bit of the layer: 1 << 5 = 32.
    EXPECT_EQ(32u, go->GetLayerMask());
    // The nearest values on either side of 0 to 31. A refused call keeps the old layer, 5.
    for (int bad : {32, -1})
    {
        LogCapture log;
        go->SetLayer(bad);
        EXPECT_NE(std::string::npos,
                  log.Take().find("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
        EXPECT_EQ(5, go->GetLayer());
    }
}

TEST_F(GameObjectTest, StoredLayerOutsideTheRangeIsReadAsZero)
{
    Vorna::GameObject* go = Make("A");
    FieldTransfer read;
    // A setter writes straight to the address of the field being read, so its cast has to match
    // the type that Transfer passes for that name.
    read.setters["m_Layer"] = [](void* p) { *static_cast<uint32_t*>(p) = 40; };
    read.setters["m_Name"] = [](void* p) { *static_cast<EngineString*>(p) = "Loaded"; };
    LogCapture log;
    go->Transfer(read);
    EXPECT_NE(std::string::npos, log.Take().find("The layer needs to be in the range [0...31]"));
    // A bad stored layer becomes 0 and does not stop the load: the name that follows it is still
    // read.
    EXPECT_EQ(0, go->GetLayer());
    EXPECT_STREQ("Loaded", go->GetName());
    // The names are in transfer order, so adding, dropping or moving a field in Transfer fails
    // here.
    EXPECT_EQ((std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}), read.names);
    EXPECT_EQ(4, read.declaredVersion);

    // Version 3 data of a persistent game object reads as active.
    Vorna::GameObject* prefab = Make("Prefab");
    prefab->SetIsPersistent(true);
    FieldTransfer old;
    // One below the declared version 4. The stored flag is false, yet the object's own flag ends
    // up true, while IsActive stays false because the object is persistent.
    old.storedVersion = 3;
    old.setters["m_IsActive"] = [](void* p) { *static_cast<bool*>(p) = false; };
    prefab->Transfer(old);
    EXPECT_TRUE(prefab->IsSelfActive());
    EXPECT_FALSE(prefab->IsActive());
    prefab->SetIsPersistent(false);
}

TEST_F(GameObjectTest, NameAndMessagesOfComponents)
{
    Vorna::GameObject* go = Make("Named");
    // An empty name is ignored and the old one stays.
    go->SetName("");
    EXPECT_STREQ("Named", go->GetName());
    TestListener* listener = Listen(go);
    EXPECT_STREQ("Named", listener->GetName());
    // A component has no name of its own here: it reads and sets that of its game object.
    listener->SetName("Renamed");
    EXPECT_STREQ("Renamed", go->GetName());
    EXPECT_EQ(Vorna::kTransformChangedMessage, go->GetSupportedMessages());
    EXPECT_TRUE(go->WillHandleMessage(kTransformChanged));

    // Adding to an inactive game object awakes with mode 0.
    go->Deactivate();
    TestListener* late = Listen(go);
    EXPECT_EQ((std::vector<int>{0}), late->awakeModes);
    EXPECT_EQ(2, go->CountDerivedComponents(TestListener::kClassID));
}

TEST_F(GameObjectTest, ConsistencyRepairRemovesMissingComponentsAndAddsATransform)
{
    // Produced directly, so it starts without a Transform, which the repair has to add.
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Vorna::GameObject::ComponentPair missing(TestListener::kClassID, ImmediatePtr<Vorna::Component>());
    // An entry whose instance ID leads to no object, as if the component had failed to load.
    missing.second.AssignInstanceID(-123456);
    go->GetComponentContainerInternal().push_back(missing);
    LogCapture log;
    go->CheckConsistency();
    const std::string text = log.Take();
    EXPECT_NE(std::string::npos, text.find("Component MeshFilter could not be loaded when loading game object. Cleaning up!"));
    EXPECT_NE(std::string::npos, text.find("Transform component could not be found on game object. Adding one!"));
    // The missing entry is gone and the new Transform is the one component left.
    ASSERT_EQ(1, go->GetComponentCount());
    Transform* transform = go->QueryComponentExactType<Transform>();
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(go, transform->GetGameObjectPtr());
    EXPECT_EQ(Vector3f::one, transform->GetLocalScale());

    // A component whose back link is missing is fixed.
    TestListener* broken = NewTestObject<TestListener>();
    // Pushing into the container bypasses AddComponentInternal, so the listener never learns its
    // game object.
    go->GetComponentContainerInternal().push_back(
        Vorna::GameObject::ComponentPair(TestListener::kClassID, ImmediatePtr<Vorna::Component>(broken)));
    LogCapture log2;
    go->CheckConsistency();
    EXPECT_NE(std::string::npos, log2.Take().find("Component (MeshFilter) has a broken GameObject reference. Fixing!"));
    EXPECT_EQ(go, broken->GetGameObjectPtr());
    // Made without Make, so it is handed to TearDown here.
    m_Roots.push_back(go);
}

TEST_F(GameObjectTest, SwappingBehavioursReordersTheirUpdates)
{
    Vorna::GameObject* go = Make("A");
    AddTestBehaviour(*go, "first", 0);
    AddTestBehaviour(*go, "second", 0);
    // The Transform is at index 0, so 1 and 2 are the two behaviours. They share key 0, where the
    // order of adding decides, so the swap has to reach the manager as well as the component list.
    go->SwapComponents(1, 2);
    SceneLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:second", "Update:first"}), SceneLog());
}
