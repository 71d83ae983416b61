#pragma once
// Binding tests of the physics classes: the physics start-up over the recording kit with the
// manager of slot 10, and components and game objects made in code.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Mono/BindingCallTest.h"

class PhysicsBindingCallTest : public BindingCallTest
{
protected:
    explicit PhysicsBindingCallTest(const char* callClass) : BindingCallTest(callClass) {}

    void SetUp() override
    {
        BindingCallTest::SetUp();
        PhysicsManager::CleanupPhysics();
        NxSetKitFactory(NxGetRecordingKitFactory());
        PhysicsManager::InitializePhysics();
        manager = CreateObjectFromCode<PhysicsManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    }
    void TearDown() override
    {
        BindingCallTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(manager);
        PhysicsManager::CleanupPhysics();
        NxSetKitFactory(NxGetBulletKitFactory());
        PhysicsManager::InitializePhysics();
    }

    // Produces, resets and adds a component.
    template<class T>
    T& Add(Vorna::GameObject& go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        go.AddComponentInternal(component);
        return *component;
    }
    Vorna::GameObject& At(const char* name, const Vector3f& position)
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        go->QueryComponent<Transform>()->SetPosition(position);
        return *go;
    }

    PhysicsManager* manager = nullptr;
};
