// Scene links read from a file that name an object of another class (a damaged or hostile data
// folder): the parent and children of a transform, the game object of a component and the
// component list of a game object. Each such link reads as missing and the consistency repair
// treats it so; nothing is used as the class it is not.
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace
{
class StoredLinksTest : public testing::Test
{
public:
    void SetUp() override { TestListener::RegisterHandlers(); }
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
    }
    Vorna::GameObject& Make(const char* name)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        m_Roots.push_back(go);
        return *go;
    }
    static Transform& TransformOf(Vorna::GameObject& go) { return *go.QueryComponentExactType<Transform>(); }
    std::vector<Vorna::GameObject*> m_Roots;
};

// Reads the named link of object as the instance ID id, as a file read leaves it (unresolved).
template<class T>
void ReadLink(Object& object, const char* field, int id)
{
    FieldTransfer read;
    read.setters[field] = [id](void* p) { static_cast<ImmediatePtr<T>*>(p)->AssignInstanceID(id); };
    if (Transform* transform = dynamic_cast<Transform*>(&object))
        transform->Transfer(read);
    else
        static_cast<Vorna::Component&>(object).Transfer(read);
}

void ReadChildren(Transform& transform, int id)
{
    FieldTransfer read;
    read.setters["m_Children"] = [id](void* p) {
        auto& children = *static_cast<Transform::TransformComList*>(p);
        children.assign(1, ImmediatePtr<Transform>());
        children[0].AssignInstanceID(id);
    };
    transform.Transfer(read);
}
}  // namespace

TEST_F(StoredLinksTest, LinksToObjectsOfAnotherClassReadAsMissing)
{
    Vorna::GameObject& other = Make("Other");
    TestListener* otherListener = NewTestObject<TestListener>();
    other.AddComponentInternal(otherListener);
    // Objects of the wrong class for each link: a game object, a transform, another component.
    struct Target
    {
        const char* name;
        Object* object;
    };
    const Target targets[] = { { "GameObject", &other },
                               { "Transform", &TransformOf(other) },
                               { "MeshFilter", otherListener } };

    struct Case
    {
        const char* link;
        int linkClass;  // the class the link must name
        std::function<void(StoredLinksTest&, Object& wrong)> readAndCheck;
    };
    const Case cases[] = {
        { "Transform.m_Father", CLASS_Transform,
          [](StoredLinksTest& test, Object& wrong) {
              Transform& t = TransformOf(test.Make("T"));
              ReadLink<Transform>(t, "m_Father", wrong.GetInstanceID());
              t.CheckConsistency();
              EXPECT_EQ(nullptr, t.GetParent());
              EXPECT_EQ(&t, &t.GetRoot());
              (void)t.GetPosition();
          } },
        { "Transform.m_Children", CLASS_Transform,
          [](StoredLinksTest& test, Object& wrong) {
              Transform& t = TransformOf(test.Make("T"));
              ReadChildren(t, wrong.GetInstanceID());
              LogCapture log;
              t.CheckConsistency();
              EXPECT_NE(std::string::npos, log.Take().find("CheckConsistency: Transform child can't be loaded"));
              EXPECT_EQ(0, t.GetChildrenCount());
          } },
        { "Component.m_GameObject", CLASS_GameObject,
          [](StoredLinksTest&, Object& wrong) {
              TestListener* listener = NewTestObject<TestListener>();
              ReadLink<Vorna::GameObject>(*listener, "m_GameObject", wrong.GetInstanceID());
              listener->CheckConsistency();
              EXPECT_EQ(nullptr, listener->GetGameObjectPtr());
              DestroySingleObject(listener);
          } },
        { "GameObject.m_Component", CLASS_Component,
          [](StoredLinksTest& test, Object& wrong) {
              Vorna::GameObject& go = test.Make("G");
              Vorna::GameObject::ComponentPair entry(TestListener::kClassID, ImmediatePtr<Vorna::Component>());
              entry.second.AssignInstanceID(wrong.GetInstanceID());
              go.GetComponentContainerInternal().push_back(entry);
              LogCapture log;
              go.CheckConsistency();
              EXPECT_NE(std::string::npos, log.Take().find("Failed to load component (MeshFilter)! Removing it!"));
              ASSERT_EQ(1, go.GetComponentCount());
              EXPECT_EQ(CLASS_Transform, go.GetComponentAtIndex(0).GetClassID());
          } },
    };
    for (const Case& c : cases)
        for (const Target& target : targets)
        {
            if (target.object->IsDerivedFrom(c.linkClass))
                continue;  // a link of the right class is no fault
            SCOPED_TRACE(std::string(c.link) + " -> " + target.name);
            c.readAndCheck(*this, *target.object);
        }
}
