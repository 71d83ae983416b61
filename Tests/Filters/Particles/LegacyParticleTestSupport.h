#pragma once
// A scene of legacy particle GameObjects made in code, with a time manager whose delta time the
// emitters read; objects are destroyed at tear-down.
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"

class LegacyParticleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineRandomGenerators();
        m_TimeManager = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_TimeManager);
    }
    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_TimeManager);
    }
    // A GameObject with a Transform and the named components.
    Vorna::GameObject& MakeObject(std::initializer_list<const char*> components, bool active = true)
    {
        Vorna::GameObject& go = CreateGameObjectWithHideFlags("Legacy", active, 0, {"Transform"});
        AddComponentsByNameOrLog(go, components);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    // An ellipsoid emitter of a point (ellipsoid 0) with the other named components.
    EllipsoidParticleEmitter& MakeEmitter(std::initializer_list<const char*> others = {})
    {
        Vorna::GameObject& go = MakeObject({"EllipsoidParticleEmitter"});
        AddComponentsByNameOrLog(go, others);
        EllipsoidParticleEmitter& emitter = *go.QueryComponent<EllipsoidParticleEmitter>();
        emitter.m_Ellipsoid = Vector3f::zero;
        return emitter;
    }
    static Transform& TransformOf(Vorna::Component& c) { return *c.GetGameObject().QueryComponent<Transform>(); }

    TimeManager* m_TimeManager = nullptr;
    std::vector<int> m_Objects;
};
