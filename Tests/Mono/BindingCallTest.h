#pragma once
// A fixture for binding tests that call static methods of one class of the test scripts,
// VornaTests.<callClass>, and compare the texts they answer. Game objects the scripts make
// (clones) are destroyed with the world's own objects.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreads.h"
#include "Tests/Mono/MonoTestEnvironment.h"

class BindingCallTest : public testing::Test
{
protected:
    explicit BindingCallTest(const char* callClass) : m_CallClass(callClass) {}

    ScriptWorld world;

    void SetUp() override { Object::FindAllDerivedObjects(Vorna::GameObject::GetClassIDStatic(), &m_GameObjectsBefore, true); }
    void TearDown() override
    {
        std::vector<int> now;
        Object::FindAllDerivedObjects(Vorna::GameObject::GetClassIDStatic(), &now, true);
        for (int id : now)
            if (!std::binary_search(m_GameObjectsBefore.begin(), m_GameObjectsBefore.end(), id))
                world.objects.push_back(id);
        world.DestroyAll();
    }

    MonoObject* Invoke(const char* name, void** arguments)
    {
        MonoImage* tests = world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly);
        MonoMethod* method =
            mono_class_get_method_from_name(mono_class_from_name(tests, "VornaTests", m_CallClass), name, -1);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    std::string Call(const char* name, void** arguments)
    {
        return ScriptingStringToCpp(reinterpret_cast<MonoString*>(Invoke(name, arguments))).c_str();
    }
    std::string Call1(const char* name, MonoObject* argument)
    {
        void* arguments[] = { argument };
        return Call(name, arguments);
    }
    // The text the call answers on a thread of its own in the scripting domain ("" when the
    // thread cannot enter it).
    std::string Call1OnOtherThread(const char* name, MonoObject* argument)
    {
        std::string answer;
        MonoDomain* domain = mono_domain_get();
        std::thread([&] {
            if (ScriptingThreadEnter(domain) == 0)
                return;
            mono_domain_set(domain, 0);
            answer = Call1(name, argument);
            ScriptingThreadLeave();
        }).join();
        return answer;
    }
    MonoObject* Wrap(Object* object) { return ObjectToScriptingObjectImpl2(object); }
    // A wrapper of the engine class without a native pointer, naming the ID.
    MonoObject* WrapperOfID(const char* className, int instanceID)
    {
        MonoObject* wrapper = mono_object_new(mono_domain_get(), world.manager->FindClass(className, "VornaEngine"));
        SetScriptingObjectInstanceID(wrapper, instanceID);
        return wrapper;
    }
    // The wrapper of a game object destroyed at once: pointer cleared, ID gone.
    MonoObject* DeadWrapper(const char* name)
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        MonoObject* wrapper = Wrap(go);
        DestroyObjectImmediate(go);
        EXPECT_EQ(GetScriptingObjectCachedPtr(wrapper), nullptr);
        return wrapper;
    }
    MonoObject* TypeOf(const char* nameSpace, const char* name)
    {
        MonoClass* klass = world.manager->FindClass(name, nameSpace);
        return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    }

private:
    const char* m_CallClass;
    std::vector<int> m_GameObjectsBefore;
};
