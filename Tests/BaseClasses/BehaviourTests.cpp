/*
 * Drives test behaviours through the update managers and checks which ones are called, and in what
 * order, when they are enabled, disabled, re-added or destroyed while a pass is running. The
 * behaviours append lines such as "Update:first" to the shared SceneLog(), and the tests compare
 * that log with the expected list. The fixture makes a fresh game object for each test and then
 * clears the log, so entries left by an earlier test do not count.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace
{
class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestListener::RegisterHandlers();
        m_GO = MakeGameObject("B");
        SceneLog().clear();
    }
    void TearDown() override { DestroyHierarchy(m_GO); }
    Vorna::GameObject* m_GO = nullptr;
};
}

TEST_F(BehaviourTest, DisabledDuringAPassIsNotCalled)
{
    TestBehaviour* first = AddTestBehaviour(*m_GO, "first", 0);
    TestBehaviour* second = AddTestBehaviour(*m_GO, "second", 0);
    // The callback runs inside the Update of first, so second leaves the manager while the pass is
    // still on its way to it.
    first->onUpdate = [&] { second->SetEnabled(false); };
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:first"}), SceneLog());
    EXPECT_FALSE(second->IsAddedToManager());
}

TEST_F(BehaviourTest, EnabledDuringAPassIsCalledFromTheNextPass)
{
    TestBehaviour* first = AddTestBehaviour(*m_GO, "first", 0);
    // Added disabled, and with key 100 so that its place comes after first: a pass that picked up
    // new entries at once would still reach it.
    TestBehaviour* late = AddTestBehaviour(*m_GO, "late", 100, false);
    first->onUpdate = [&] { late->SetEnabled(true); };
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:first"}), SceneLog());
    first->onUpdate = nullptr;
    SceneLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:first", "Update:late"}), SceneLog());

    // Removed and added again inside one pass: not called again in that pass, then last of its key.
    TestBehaviour* other = AddTestBehaviour(*m_GO, "other", 0);
    first->onUpdate = [&] { first->SetEnabled(false); first->SetEnabled(true); };
    SceneLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:first", "Update:other", "Update:late"}), SceneLog());
    first->onUpdate = nullptr;
    SceneLog().clear();
    GetBehaviourManager().Update();
    // Within key 0 first has moved behind other; late has key 100 and stays last.
    EXPECT_EQ((std::vector<std::string>{"Update:other", "Update:first", "Update:late"}), SceneLog());
    (void)other;
}

TEST_F(BehaviourTest, OrderKeysRunAscending)
{
    AddTestBehaviour(*m_GO, "ten", 10);
    AddTestBehaviour(*m_GO, "engine", -1);
    AddTestBehaviour(*m_GO, "minusFive", -5);
    GetFixedBehaviourManager().Update();
    // Added as 10, -1, -5 but run as -5, -1, 10: the key decides, not the order of adding.
    EXPECT_EQ((std::vector<std::string>{"FixedUpdate:minusFive", "FixedUpdate:engine", "FixedUpdate:ten"}), SceneLog());
    SceneLog().clear();
    GetPostLateUpdateBehaviourManager().Update();
    EXPECT_TRUE(SceneLog().empty());
}

TEST_F(BehaviourTest, EnabledStateAndActiveGameObject)
{
    // With the game object inactive the two states can be told apart: the behaviour is enabled,
    // but joins the manager only when the object is activated.
    m_GO->Deactivate();
    TestBehaviour* b = AddTestBehaviour(*m_GO, "b", 0);
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_FALSE(b->IsAddedToManager());
    m_GO->Activate();
    EXPECT_TRUE(b->IsAddedToManager());
    // The current value does nothing, even when the added flag disagrees.
    b->Deactivate(Vorna::kNormalDeactivate);
    b->SetEnabled(true);
    EXPECT_FALSE(b->IsAddedToManager());
    GetBehaviourManager().Update();
    EXPECT_TRUE(SceneLog().empty());
}

TEST_F(BehaviourTest, DestroyedDuringAPassIsNotCalled)
{
    TestBehaviour* first = AddTestBehaviour(*m_GO, "first", 0);
    TestBehaviour* doomed = AddTestBehaviour(*m_GO, "doomed", 0);
    first->onUpdate = [&] {
        // Deactivating takes doomed out of the manager and the next call takes it off the game
        // object, both before it is destroyed. TearDown destroys the game object later, which must
        // no longer list doomed by then.
        doomed->Deactivate(Vorna::kNormalDeactivate);
        Vorna::GameObject::RemoveComponentFromGameObjectInternal(*doomed);
        DestroySingleObject(doomed);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"Update:first"}), SceneLog());
    // The callback refers to doomed, which is gone; another pass would use it again.
    first->onUpdate = nullptr;
}
