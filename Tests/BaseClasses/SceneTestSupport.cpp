#include "Tests/BaseClasses/SceneTestSupport.h"

std::vector<std::string>& SceneLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

Vorna::GameObject* MakeGameObject(const char* name, Transform* parent, bool activate)
{
    Vorna::GameObject* go = static_cast<Vorna::GameObject*>(Object::Produce(CLASS_GameObject));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(CLASS_Transform));
    transform->Reset();
    go->AddComponentInternal(transform);
    go->SetName(name);
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (parent != nullptr)
    {
        EXPECT_TRUE(transform->SetParent(parent, 0));
    }
    if (activate)
        go->Activate();
    return go;
}

void DestroyHierarchy(Vorna::GameObject* go)
{
    Transform* transform = go->QueryComponentExactType<Transform>();
    if (transform != nullptr)
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChildPtr(transform->GetChildrenCount() - 1);
            transform->GetChildrenInternal().pop_back();
            if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                DestroyHierarchy(child->GetGameObjectPtr());
        }
        transform->RemoveFromParent();
    }
    go->Deactivate();
    go->WillDestroyGameObject();
    while (go->GetComponentCount() > 0)
    {
        Vorna::Component* c = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
        Vorna::GameObject::RemoveComponentFromGameObjectInternal(*c);
        DestroySingleObject(c);
    }
    DestroySingleObject(go);
}

void TestListener::Deactivate(Vorna::DeactivateOperation)
{
    SceneLog().push_back(std::string("Deactivate:") + GetName());
    if (onDeactivate)
        onDeactivate();
}

void TestListener::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Vorna::Component::AwakeFromLoad(mode);
    awakeModes.push_back(int(mode));
    SceneLog().push_back(std::string("Awake:") + GetName());
    if (onAwake)
        onAwake();
}

void TestListener::OnTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<TestListener*>(static_cast<Vorna::Component*>(receiver))->masks.push_back(data.GetInt());
}

void TestListener::RegisterHandlers()
{
    Vorna::GameObject::InitializeMessageIdentifiers();
    Vorna::GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &TestListener::OnTransformChanged,
                                              kIntMessageParameter);
    Vorna::GameObject::InitializeMessageHandlers();
}

void TestBehaviour::Update()
{
    SceneLog().push_back("Update:" + tag);
    if (onUpdate)
        onUpdate();
}

void TestBehaviour::FixedUpdate() { SceneLog().push_back("FixedUpdate:" + tag); }

void TestBehaviour::AddToManager()
{
    GetBehaviourManager().AddBehaviour(m_UpdateNode, orderKey);
    GetFixedBehaviourManager().AddBehaviour(m_FixedNode, orderKey);
}

void TestBehaviour::RemoveFromManager()
{
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
}

TestBehaviour* AddTestBehaviour(Vorna::GameObject& go, const char* tag, int orderKey, bool enabled)
{
    TestBehaviour* b = NewTestObject<TestBehaviour>();
    b->tag = tag;
    b->orderKey = orderKey;
    go.AddComponentInternal(b);
    b->SetEnabled(enabled);
    return b;
}
