#pragma once
// Scenes of bodies and colliders made in code over a chosen kit, with the shapes' and
// actors' kit state at hand.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Dynamics/PhysicsMessageRecorder.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"

class BodyTest : public PhysicsTest
{
protected:
    explicit BodyTest(const NxKitFactory& factory) : m_Factory(factory) {}
    void SetUp() override
    {
        StartPhysics(m_Factory);
        PhysicsMessageRecorder::Log().clear();
    }
    void TearDown() override
    {
        SetDisableImmediateDestruction(false);
        for (size_t i = roots.size(); i-- > 0;)
            if (Object::IDToPointer(roots[i]) != nullptr)
                DestroyHierarchy(static_cast<Vorna::GameObject*>(Object::IDToPointer(roots[i])));
        roots.clear();
        PhysicsTest::TearDown();
    }

    // A game object at a position (world), under parent when given; roots are destroyed at tear-down.
    Vorna::GameObject& Make(const char* name, const Vector3f& position = Vector3f(), Vorna::GameObject* parent = nullptr,
                            bool activate = true)
    {
        Vorna::GameObject* go = MakeGameObject(name, parent ? parent->QueryComponent<Transform>() : nullptr, activate);
        go->QueryComponent<Transform>()->SetPosition(position);
        if (parent == nullptr)
            roots.push_back(go->GetInstanceID());
        return *go;
    }

    // Produces, resets and adds a component (awoken by the game object); prepare runs before the add.
    template<class T>
    T& Add(Vorna::GameObject& go, const std::function<void(T&)>& prepare = nullptr)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        if (prepare)
            prepare(*component);
        go.AddComponentInternal(component);
        return *component;
    }

    // A body with a unit box and a joint of type T on the game object.
    template<class T>
    T& AddJoint(Vorna::GameObject& go, const std::function<void(T&)>& prepare = nullptr)
    {
        Add<Rigidbody>(go);
        Add<BoxCollider>(go);
        return Add<T>(go, prepare);
    }

    static Transform& TransformOf(Vorna::GameObject& go) { return *go.QueryComponent<Transform>(); }

    void FixedStep(float dt = 0.02f)
    {
        timeManager->SetFixedDeltaTime(dt);
        manager->PhysicsFixedUpdate();
    }

    std::vector<int> roots;

private:
    const NxKitFactory& m_Factory;
};

class BulletBodyTest : public BodyTest
{
protected:
    BulletBodyTest() : BodyTest(NxGetBulletKitFactory()) {}
};

class RecordedBodyTest : public BodyTest
{
protected:
    RecordedBodyTest() : BodyTest(NxGetRecordingKitFactory()) {}
};

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
