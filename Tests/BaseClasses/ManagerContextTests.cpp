/*
 * Checks which class each manager slot expects, what happens to slots when their manager is
 * destroyed, and how an object's name is stored. The manager context is shared by the whole
 * process, so the object placed in it is destroyed again within its test, which also empties the
 * slots for whatever runs later.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

TEST(ManagerContext, SlotsExpectTheirManagerClasses)
{
    const int expected[22] = {129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55, 141, 47, 147, 149, 155, 126,
                              29, 104, 127, 157, 196};
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(expected[i], GetManagerContext().m_ManagerClassIDs[i]) << "slot " << i;
    EXPECT_EQ(22, int(ManagerContext::kManagerCount));
    // Valid slots run from 0 to 21, so 22 and -1 lie just outside either end and must give null.
    EXPECT_EQ(nullptr, GetManagerFromContext(22));
    EXPECT_EQ(nullptr, GetManagerFromContext(-1));
}

TEST(ManagerContext, DestroyingAManagerEmptiesItsSlot)
{
    Object* time = Object::Produce(CLASS_TimeManager);
    ASSERT_NE(nullptr, time);
    EXPECT_STREQ("TimeManager", time->GetName());
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    // The same object goes into a second slot as well, so its destruction has to clear both and
    // not stop at the first match.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, time);
    EXPECT_EQ(time, GetManagerFromContext(7));
    DestroySingleObject(time);
    EXPECT_EQ(nullptr, GetManagerFromContext(7));
    EXPECT_EQ(nullptr, GetManagerFromContext(ManagerContext::kRenderSettings));

    Object* settings = Object::Produce(CLASS_RenderSettings);
    EXPECT_STREQ("RenderSettings", settings->GetName());
    DestroySingleObject(settings);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST(NamedObject, SetNameAssignsOnlyWhenTheNameDiffers)
{
    Object* mesh = Object::Produce(CLASS_Mesh);
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("", mesh->GetName());
    mesh->SetName("a name long enough to live on the heap");
    // Kept to compare after the same name is set again: a reallocation would show as a different
    // address.
    const char* storage = mesh->GetName();
    mesh->SetName("a name long enough to live on the heap");
    EXPECT_EQ(storage, mesh->GetName());
    mesh->SetNameCpp(EngineString("Other"));
    EXPECT_STREQ("Other", mesh->GetName());
    mesh->SetName(nullptr);
    EXPECT_STREQ("", mesh->GetName());
    EXPECT_FALSE(static_cast<EditorExtension*>(mesh)->IsPrefabParent());
    DestroySingleObject(mesh);
}
