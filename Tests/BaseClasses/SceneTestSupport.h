#pragma once
// Scene fixtures for the object-model tests: game objects with transforms, a
// listener component, a recording behaviour, and a field-by-field stand-in of a
// reading transfer function.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

// What the fixtures' components did, in order.
std::vector<std::string>& SceneLog();

// Produces a runtime object of T (constructed here, as the class factory would).
template<class T>
T* NewTestObject()
{
    void* p = malloc_internal(sizeof(T), int(alignof(T)), kMemBaseObject, 0, __FILE__, __LINE__);
    T* obj = new (p) T(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(obj);
    return obj;
}

// A game object with a Transform, named, optionally under a parent, activated when asked.
Vorna::GameObject* MakeGameObject(const char* name, Transform* parent = nullptr, bool activate = true);
// Destroys the game object, its components and everything below it.
void DestroyHierarchy(Vorna::GameObject* go);

// A component (reported as class 33) that records "OnTransformChanged" masks and its
// deactivation and awakening, with an optional hook run on deactivation.
class TestListener : public Vorna::Component
{
public:
    TestListener(MemLabelId label, ObjectCreationMode mode) : Vorna::Component(label, mode) {}
    int GetClassIDVirtualInternal() const override { return kClassID; }
    void Deactivate(Vorna::DeactivateOperation) override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    static void OnTransformChanged(void* receiver, int messageID, MessageData& data);
    // Registers the handler and rebuilds the handler matrix (tests' set-up).
    static void RegisterHandlers();

    enum { kClassID = 33 };
    std::vector<int> masks;
    std::vector<int> awakeModes;
    std::function<void()> onDeactivate;
    std::function<void()> onAwake;
};

// A behaviour (reported as class 114) in the update and fixed-update lists under
// its order key; its passes log "<pass>:<tag>" and run the optional hook.
class TestBehaviour : public Behaviour
{
public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this) {}
    int GetClassIDVirtualInternal() const override { return CLASS_MonoBehaviour; }
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string tag;
    int orderKey = 0;
    std::function<void()> onUpdate;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
};

TestBehaviour* AddTestBehaviour(Vorna::GameObject& go, const char* tag, int orderKey, bool enabled = true);

// Stands in for a reading (or writing) transfer function: records every field's
// name and meta flags, and lets a test store values into named fields.
struct FieldTransfer
{
    bool reading = true;
    int options = 0;
    int storedVersion = 4;
    int declaredVersion = 1;
    std::vector<std::string> names;
    std::vector<int> metaFlags;
    std::map<std::string, std::function<void(void*)> > setters;

    template<class T>
    void Transfer(T& value, const char* name, int flags)
    {
        names.push_back(name);
        metaFlags.push_back(flags);
        auto i = setters.find(name);
        if (reading && i != setters.end())
            i->second(&value);
    }
    void Align() { names.push_back("<align>"); metaFlags.push_back(0); }
    void SetVersion(int v) { declaredVersion = v; }
    int GetFlags() const { return options; }
    bool IsReading() const { return reading; }
    bool IsVersionSmallerOrEqual(int v) const { return reading && storedVersion <= v; }
};
