// The type and method tables shared by a loading thread that fills script caches and the
// main thread that looks methods up, over fake classes: every answer equals the answer of
// a table used from one thread only.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Scripting/ScriptingMethodTable.h"

namespace ScriptingTableThreadTestsLocal
{
const int kClassCount = 200;
const int kBaseCount = 10;
const int kNameCount = 8;
const int kRounds = 10000;
const int kFlagCases[] = { 0, kScriptingMethodInstanceOnly, kScriptingMethodStaticOnly, kScriptingMethodNoArguments,
                           kScriptingMethodInstanceOnly | kScriptingMethodNoArguments };

struct FakeMethod
{
    std::string name;
    bool isStatic;
    int parameters;
};

struct FakeClass
{
    FakeClass* parent = nullptr;
    std::vector<FakeMethod*> methods;
};

// The tables treat Mono pointers as opaque handles, so a fake's address can pass for one. This
// holds only while every runtime function that would look inside is replaced by a fake.
FakeClass* AsFake(MonoClass* klass) { return reinterpret_cast<FakeClass*>(klass); }
MonoClass* AsMono(FakeClass* klass) { return reinterpret_cast<MonoClass*>(klass); }
FakeMethod* AsFake(MonoMethod* method) { return reinterpret_cast<FakeMethod*>(method); }
MonoMethod* AsMono(FakeMethod* method) { return reinterpret_cast<MonoMethod*>(method); }

// The runtime calls the tables make themselves, answered from the fake classes.
MonoClass* FakeGetParent(MonoClass* klass) { return AsMono(AsFake(klass)->parent); }
MonoMethod* FakeGetMethods(MonoClass* klass, void** iter)
{
    // The caller's iterator slot starts as null and is used here as an index. For two methods the
    // calls return the first (slot 1), the second (slot 2), then null.
    size_t& next = *reinterpret_cast<size_t*>(iter);
    const std::vector<FakeMethod*>& methods = AsFake(klass)->methods;
    return next < methods.size() ? AsMono(methods[next++]) : nullptr;
}
// The method's own address doubles as its signature, and FakeParameterCount casts it back.
MonoMethodSignature* FakeSignature(MonoMethod* method) { return reinterpret_cast<MonoMethodSignature*>(method); }
uint32_t FakeParameterCount(MonoMethodSignature* signature)
{
    return uint32_t(reinterpret_cast<FakeMethod*>(signature)->parameters);
}

std::string NameOf(int i) { return "Method" + std::to_string(i); }
std::string ClassName(int i) { return "Script" + std::to_string(i); }

// 10 bases and 200 script classes deriving from them. A name appears once along a class's
// chain (bases hold the even names, scripts some odd ones), so that the cached answers do
// not depend on the order of earlier questions, only on the flags and the search.
class FakeWorld
{
public:
    FakeWorld()
    {
        // Both vectors get their final size before any address is taken, because the classes point
        // into bases and the tests use the elements' addresses as class handles.
        bases.resize(kBaseCount);
        classes.resize(kClassCount);
        for (int b = 0; b < kBaseCount; ++b)
            for (int n = 0; n < kNameCount; n += 2)
                AddMethod(bases[b], NameOf(n), (n + b) % 3 == 0, b % 2);
        for (int c = 0; c < kClassCount; ++c)
        {
            classes[c].parent = &bases[c % kBaseCount];
            // Even classes hold methods 1, 3, 5 and 7, odd ones only 3, 5 and 7. In class 1,
            // Method5 is static because (5 + 1) % 3 is 0, while Method3 and Method7 are instance
            // methods. This mix gives every flag something to accept and to refuse.
            for (int n = 1 + 2 * (c % 2); n < kNameCount; n += 2)
                AddMethod(classes[c], NameOf(n), (n + c) % 3 == 0, (n + c / 2) % 2);
        }
    }
    FakeClass* Find(const char* name)
    {
        for (int c = 0; c < kClassCount; ++c)
            if (ClassName(c) == name)
                return &classes[c];
        return nullptr;
    }

    std::vector<FakeClass> bases;
    std::vector<FakeClass> classes;

private:
    void AddMethod(FakeClass& klass, const std::string& name, bool isStatic, int parameters)
    {
        storage.emplace_back(new FakeMethod{ name, isStatic, parameters });
        klass.methods.push_back(storage.back().get());
    }
    // Owns the methods through pointers, so their addresses stay the same while this vector grows.
    std::vector<std::unique_ptr<FakeMethod>> storage;
};

class FakeFactory : public IScriptingMethodFactory
{
public:
    // Makes a new record on every call, so having one record per method depends on the table
    // alone.
    ScriptingMethod* CreateMethod(MonoMethod* method) override
    {
        ScriptingMethod* record = new ScriptingMethod();
        record->monoMethod = method;
        record->isInstance = !AsFake(method)->isStatic;
        return record;
    }
    // Searches only the class it is given. Inherited methods are found by asking again for the
    // parent.
    MonoMethod* FindMethod(MonoClass* klass, const char* name, int flags) override
    {
        for (FakeMethod* m : AsFake(klass)->methods)
        {
            // A temporary record lets the real flag check decide, so the fake cannot disagree with
            // it.
            ScriptingMethod candidate;
            candidate.monoMethod = AsMono(m);
            candidate.isInstance = !m->isStatic;
            if (m->name == name && ScriptingMethodPassesFlags(candidate, flags))
                return AsMono(m);
        }
        return nullptr;
    }
    void DeleteMethod(ScriptingMethod* method) override { delete method; }
};

// Answers the script classes by name in namespace "Game"; any other name is a failed look-up.
class FakeProvider : public IScriptingTypeProvider
{
public:
    explicit FakeProvider(FakeWorld& world) : m_World(world) {}
    MonoClass* FindClass(const char* name, const char* nameSpace) override
    {
        return std::string(nameSpace) == "Game" ? AsMono(m_World.Find(name)) : nullptr;
    }

private:
    FakeWorld& m_World;
};

// The order of the members matters: the two tables take the addresses of the provider, the factory
// and the lock, and methods also takes that of types. What is pointed to is thus built first and
// destroyed last.
struct Tables
{
    explicit Tables(FakeWorld& world) : provider(world) {}
    FakeProvider provider;
    FakeFactory factory;
    Mutex lock;
    ScriptingTypeTable types{ &provider, lock };
    ScriptingMethodTable methods{ &factory, &types };
};

// Two tables make separate records for the same method, so answers are compared by the runtime
// method behind them.
MonoMethod* MethodOf(const ScriptingMethod* record) { return record != nullptr ? record->monoMethod : nullptr; }

std::vector<MonoMethod*> AllMethods(ScriptingMethodTable& table, MonoClass* klass, int flags)
{
    ScriptingMethodTable::MethodList list;
    table.AllMethodsInClass(klass, list, flags);
    std::vector<MonoMethod*> out;
    for (ScriptingMethod* m : list)
        out.push_back(m->monoMethod);
    return out;
}

// What the loading thread does for each script: its class, all its instance methods (the
// name map of its cache), then the fixed methods by name, under the lock once per class.
void FillScriptCaches(Tables& tables)
{
    for (int c = 0; c < kClassCount; ++c)
    {
        // Taken anew for each class, so the main thread's look-ups can fall between two classes
        // while one class is filled as a unit.
        Mutex::AutoLock lock(tables.types.GetLock());
        MonoClass* klass = tables.types.GetType("Game", ClassName(c).c_str());
        AllMethods(tables.methods, klass, kScriptingMethodInstanceOnly);
        for (int n = 0; n < kNameCount; ++n)
            tables.methods.FindMethod(klass, NameOf(n).c_str(), kScriptingMethodInstanceOnly);
        // A failed look-up, asked for so that the table's handling of misses is also exercised
        // from this thread.
        tables.types.GetType("Game", ("Missing" + std::to_string(c)).c_str());
    }
}

class ScriptingTableThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The Mono functions are reached through global function pointers, which is why they can
        // be swapped here. They are saved first because the change holds for the whole process.
        m_SavedParent = mono_class_get_parent;
        m_SavedMethods = mono_class_get_methods;
        m_SavedSignature = mono_method_signature;
        m_SavedCount = mono_signature_get_param_count;
        mono_class_get_parent = &FakeGetParent;
        mono_class_get_methods = &FakeGetMethods;
        mono_method_signature = &FakeSignature;
        mono_signature_get_param_count = &FakeParameterCount;
    }
    void TearDown() override
    {
        mono_class_get_parent = m_SavedParent;
        mono_class_get_methods = m_SavedMethods;
        mono_method_signature = m_SavedSignature;
        mono_signature_get_param_count = m_SavedCount;
    }

private:
    decltype(mono_class_get_parent) m_SavedParent = nullptr;
    decltype(mono_class_get_methods) m_SavedMethods = nullptr;
    decltype(mono_method_signature) m_SavedSignature = nullptr;
    decltype(mono_signature_get_param_count) m_SavedCount = nullptr;
};
}
using namespace ScriptingTableThreadTestsLocal;

TEST_F(ScriptingTableThreadTest, LookUpsWhileAnotherThreadFillsGiveTheSingleThreadedAnswers)
{
    FakeWorld world;
    // The reference answers of a table used from this thread alone.
    Tables reference(world);
    struct Question
    {
        std::string className;
        std::string methodName;
        int flags;
        bool walkAll;
    };
    std::vector<Question> questions;
    for (int i = 0; i < kRounds; ++i)
    {
        // 7919 is 35 * 220 + 219, so the index steps down by one each round: 0, 219, 218 and so
        // on. Rounds 1 to 20 ask for missing classes and round 21 for Script199; every 220 rounds
        // cover all the names.
        const int c = (i * 7919) % (kClassCount + 20);  // some names fail the class look-up
        // The method number runs from 0 to 8, and no class has a Method8, so some questions miss
        // even on a class that exists.
        Question q{ c < kClassCount ? ClassName(c) : "Missing" + std::to_string(c), NameOf((i / 3) % (kNameCount + 1)),
                    kFlagCases[i % 5], i % 4 == 0 };
        questions.push_back(q);
    }
    std::vector<MonoMethod*> expected;
    std::vector<std::vector<MonoMethod*>> expectedAll;
    for (const Question& q : questions)
    {
        // All expected answers are collected before the second thread exists, from tables that it
        // never touches.
        expected.push_back(MethodOf(reference.methods.GetMethod("Game", q.className.c_str(), q.methodName.c_str(), q.flags)));
        MonoClass* klass = reference.types.GetType("Game", q.className.c_str());
        expectedAll.push_back(q.walkAll && klass != nullptr ? AllMethods(reference.methods, klass, q.flags)
                                                            : std::vector<MonoMethod*>());
    }
    size_t found = 0;
    for (MonoMethod* m : expected)
        found += m != nullptr;
    // At least 2,501 of the 10,000 questions must find a method, or equal answers could be mostly
    // nulls on both sides.
    ASSERT_GT(found, questions.size() / 4) << "the questions must mostly find methods";
    ASSERT_LT(found, questions.size()) << "and some must miss";

    Tables shared(world);
    std::atomic<bool> go{ false };
    // The loader waits for the flag so that thread start-up does not eat into the time in which
    // both threads use the tables.
    std::thread loader([&] {
        while (!go.load())
            std::this_thread::yield();
        FillScriptCaches(shared);
    });
    go.store(true);
    // Mismatches are counted and checked after the join. A failing ASSERT inside the loop would
    // return with the thread still joinable, and destroying it then ends the process.
    int wrong = 0;
    for (size_t i = 0; i < questions.size(); ++i)
    {
        const Question& q = questions[i];
        MonoMethod* answer = MethodOf(shared.methods.GetMethod("Game", q.className.c_str(), q.methodName.c_str(), q.flags));
        wrong += answer != expected[i];
        if (q.walkAll)
        {
            MonoClass* klass = shared.types.GetType("Game", q.className.c_str());
            // For a missing class both sides are empty lists, so a class that turned up wrongly
            // with methods would count as an error.
            wrong += (klass != nullptr ? AllMethods(shared.methods, klass, q.flags) : std::vector<MonoMethod*>()) !=
                     expectedAll[i];
        }
    }
    loader.join();
    EXPECT_EQ(0, wrong);

    // What the loading thread cached answers the same afterwards, failed class look-ups included.
    for (int c = 0; c < kClassCount; ++c)
    {
        MonoClass* klass = shared.types.GetType("Game", ClassName(c).c_str());
        // Compares addresses: the table must return the very class that the provider answered.
        ASSERT_EQ(AsMono(&world.classes[c]), klass);
        EXPECT_EQ(nullptr, shared.types.GetType("Game", ("Missing" + std::to_string(c)).c_str()));
        for (int n = 0; n < kNameCount; ++n)
            EXPECT_EQ(MethodOf(reference.methods.FindMethod(klass, NameOf(n).c_str(), kScriptingMethodInstanceOnly)),
                      MethodOf(shared.methods.FindMethod(klass, NameOf(n).c_str(), kScriptingMethodInstanceOnly)));
    }
}

TEST_F(ScriptingTableThreadTest, EachRuntimeMethodGetsOneRecordAcrossThreads)
{
    FakeWorld world;
    Tables shared(world);
    // Sized in advance, so the loader writes to its own existing elements and the vector never
    // reallocates. The main thread reads them only after the join.
    std::vector<ScriptingMethod*> fromLoader(kClassCount);
    std::atomic<bool> go{ false };
    std::thread loader([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int c = 0; c < kClassCount; ++c)
            fromLoader[c] = shared.methods.GetMethodRecord(AsMono(world.classes[c].methods.front()));
    });
    go.store(true);
    std::vector<ScriptingMethod*> fromMain(kClassCount);
    // Runs down while the loader runs up, so each thread can be the first to ask for some methods
    // and they may meet on the same one.
    for (int c = kClassCount - 1; c >= 0; --c)
        fromMain[c] = shared.methods.GetMethodRecord(AsMono(world.classes[c].methods.front()));
    loader.join();
    for (int c = 0; c < kClassCount; ++c)
    {
        ASSERT_NE(nullptr, fromMain[c]);
        // Compares the records themselves: if both threads had created one for the same method,
        // the addresses would differ.
        EXPECT_EQ(fromMain[c], fromLoader[c]) << ClassName(c);
    }
}
