/*
 * Checks the class registry as start-up leaves it: the records of ID, name and base, the
 * derivation queries, creating objects by class ID, and the refusal of repeated registrations. The
 * first test compares the registry with kExpectedClasses, and the later ones probe it with literal
 * IDs, such as 28 for Texture2D whose base is 27. The tests of a process share one registry, so
 * those that register a class again count on the refused call leaving the records as they were.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Tests/BaseClasses/ExpectedClassTable.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

TEST(ClassRegistry, EveryClassOfTheTableWithItsNameBaseAndAbstractFlag)
{
    std::vector<int> registered;
    Object::GetAllRegisteredClassIDs(registered);
    // There are 136 classes but the maximum is 221, one past the highest ID, so the range has gaps
    // and code that walks the IDs has to expect a null record.
    ASSERT_EQ(136u, registered.size());
    EXPECT_EQ(221, Object::GetMaxClassID());
    for (const ExpectedClass& c : kExpectedClasses)
    {
        SCOPED_TRACE(c.name);
        const Object::RTTI* rtti = Object::ClassIDToRTTI(c.id);
        ASSERT_NE(nullptr, rtti);
        EXPECT_EQ(c.name, rtti->className);
        EXPECT_EQ(c.abstract, rtti->isAbstract);
        // A negative super in the table marks a class without a base. Comparing addresses shows
        // that base points at the registry's own record of the parent, not at a copy.
        EXPECT_EQ(c.super < 0 ? nullptr : Object::ClassIDToRTTI(c.super), rtti->base);
        EXPECT_EQ(c.id, Object::StringToClassID(c.name));
        EXPECT_TRUE(Object::IsDerivedFromClassID(c.id, c.id));
        EXPECT_TRUE(Object::IsDerivedFromClassID(c.id, CLASS_Object));
        // Only ID 0 has no factory. Abstract classes do have one, so Produce does not refuse them
        // for want of a factory.
        EXPECT_EQ(c.id == 0, rtti->factory == nullptr);
    }
}

TEST(ClassRegistry, DerivationMatrix)
{
    struct Case { int derived, base; bool expected; };
    // Each case asks whether the first ID derives from the second: 28 reaches 27, 130 and the root
    // 0, while 27 does not derive from its own subclass 28. In the last row 221 is the first ID
    // past the range, 7 is inside it but unregistered, and {4, 5000} has a valid class with a bad
    // base.
    const Case cases[] = {
        {28, 27, true}, {28, 130, true}, {28, 0, true}, {27, 28, false}, {89, 28, true}, {84, 28, false},
        {137, 25, true}, {25, 137, false}, {5, 6, true}, {5, 3, false}, {185, 21, true}, {2, 1, false},
        // Class IDs from files and scripts: out of range or unregistered gives false.
        {-1, 0, false}, {0, -1, false}, {221, 0, false}, {4, 5000, false}, {7, 0, false}, {0x7fffffff, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Object::IsDerivedFromClassID(c.derived, c.base)) << c.derived << " from " << c.base;
}

TEST(ClassRegistry, DerivedClassesNamesAndSuperClasses)
{
    std::vector<int> renderers;
    // The last argument leaves abstract classes out, so the two results differ only in 25. Both
    // are compared as ascending lists, which makes the order part of what is checked.
    Object::FindAllDerivedClasses(CLASS_Renderer, renderers, true);
    EXPECT_EQ((std::vector<int>{23, 26, 96, 120, 137, 161, 199}), renderers);
    std::vector<int> withAbstract;
    Object::FindAllDerivedClasses(CLASS_Renderer, withAbstract, false);
    EXPECT_EQ((std::vector<int>{23, 25, 26, 96, 120, 137, 161, 199}), withAbstract);
    std::vector<int> none;
    Object::FindAllDerivedClasses(-5, none, false);
    EXPECT_TRUE(none.empty());

    // The exact lookup minds case. The other one ignores case but still matches whole names, so
    // "transformx" is not found. Failure is -1 because 0 is a valid class ID.
    EXPECT_EQ(-1, Object::StringToClassID("transform"));
    EXPECT_EQ(4, Object::StringToClassIDCaseInsensitive(EngineString("transform")));
    EXPECT_EQ(4, Object::StringToClassIDCaseInsensitive(EngineString("TRANSFORM")));
    EXPECT_EQ(-1, Object::StringToClassIDCaseInsensitive(EngineString("transformx")));
    EXPECT_EQ(-1, Object::StringToClassID("NoSuchClass"));
    EXPECT_EQ(-1, Object::StringToClassID(static_cast<const char*>(nullptr)));
    EXPECT_EQ("Texture2D", Object::ClassIDToString(28));
    EXPECT_EQ("", Object::ClassIDToString(7));
    EXPECT_EQ("", Object::ClassIDToString(-3));
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(100000));
    EXPECT_EQ(27, Object::GetSuperClassID(28));
    // The root gives its own ID, so a loop that climbs by super class has to stop at 0 and not
    // wait for a negative value.
    EXPECT_EQ(0, Object::GetSuperClassID(0));
    EXPECT_STREQ("PPtr<NamedObject>", NamedObject::GetPPtrTypeString());
    EXPECT_STREQ("PPtr<Object>", Object::GetPPtrTypeString());
}

TEST(ClassRegistry, ProduceByClassID)
{
    // Compared again after the refused calls, to show that none of them leaves an object behind.
    const unsigned loaded = Object::GetLoadedObjectCount();
    EXPECT_EQ(nullptr, Object::Produce(CLASS_Behaviour));  // abstract
    EXPECT_EQ(nullptr, Object::Produce(CLASS_Object));     // no factory
    EXPECT_EQ(nullptr, Object::Produce(7));                // not registered
    EXPECT_EQ(nullptr, Object::Produce(-1));
    EXPECT_EQ(loaded, Object::GetLoadedObjectCount());

    // In this creation mode the object knows its instance ID 1000 but is not in the ID table.
    // RegisterInstanceID adds it in a separate step, which turns the IDToPointer result from null
    // into t.
    Object* t = Object::Produce(CLASS_Transform, 1000, MemLabelId(kMemBaseObjectId), kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1000, t->GetInstanceID());
    EXPECT_EQ(CLASS_Transform, t->GetClassID());
    EXPECT_TRUE(t->IsDerivedFrom(CLASS_Component));
    EXPECT_EQ("Transform", t->GetClassName());
    EXPECT_EQ(nullptr, Object::IDToPointer(1000));  // unregistered until integration
    Object::RegisterInstanceID(t);
    EXPECT_EQ(t, Object::IDToPointer(1000));
    DestroySingleObject(t);

    Object* tag = Object::Produce(CLASS_TagManager);
    ASSERT_NE(nullptr, tag);
    // Nobody named this object: a manager answers with its class name.
    EXPECT_STREQ("TagManager", tag->GetName());
    EXPECT_TRUE(tag->IsDerivedFrom(CLASS_GlobalGameManager));
    DestroySingleObject(tag);

    Object* clip = Object::Produce(CLASS_AnimationClip);
    ASSERT_NE(nullptr, clip);
    clip->SetName("Walk");
    EXPECT_STREQ("Walk", clip->GetName());  // a named asset keeps its name
    DestroySingleObject(clip);
}

TEST(ClassRegistry, DuplicateRegistrationIsReported)
{
    const ClassRegistrationEntry* entry = GetClassRegistration(CLASS_Transform);
    ASSERT_NE(nullptr, entry);
    LogCapture log;
    // Hands the class its own registration callback again, so the repeated ID alone sets off the
    // message.
    RegisterInitializeClassCallback(CLASS_Transform, entry->registerClass, nullptr, nullptr, nullptr);
    EXPECT_NE(std::string::npos, log.Take().find("ClassID: 4 is already registered. ClassID's have to be unique"));

    LogCapture log2;
    ClassRegistrationEntry unknown;
    // 7 lies below the maximum but belongs to no class, so the entry is refused and the message
    // names the ID.
    unknown.classID = 7;
    EXPECT_FALSE(SetClassRegistration(unknown));
    EXPECT_NE(std::string::npos, log2.Take().find("class ID 7"));
}

TEST(ClassRegistry, RegisterClassKeepsTheFirstRecord)
{
    // Same ID with another name and base. Neither direction of the lookup may change: ID 4 still
    // gives "Transform", and "Other" finds nothing.
    Object::RegisterClass(CLASS_Transform, CLASS_Object, "Other", 1, nullptr, true);
    EXPECT_EQ("Transform", Object::ClassIDToString(CLASS_Transform));
    EXPECT_EQ(-1, Object::StringToClassID("Other"));
}
