/*
 * Checks that a new GUIEventRecord is an ignored event and that copies are deep: plain fields are
 * copied by value, while each record holds its own command name. The name may be null, so copying
 * has to cope with that too.
 */
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GUIEventRecord.h"

TEST(GUIEventRecord, DefaultIsAnIgnoredEventWithNothingSet)
{
    GUIEventRecord e;
    EXPECT_EQ(11, e.type);
    EXPECT_EQ(0.0f, e.mousePosition[0]);
    EXPECT_EQ(0.0f, e.mousePosition[1]);
    EXPECT_EQ(0.0f, e.delta[0]);
    EXPECT_EQ(0.0f, e.delta[1]);
    EXPECT_EQ(0, e.button);
    EXPECT_EQ(0, e.modifiers);
    EXPECT_EQ(0.0f, e.pressure);
    EXPECT_EQ(0, e.clickCount);
    EXPECT_EQ(0, e.character);
    EXPECT_EQ(0, e.keyCode);
    EXPECT_EQ(nullptr, e.GetCommandName());
}

TEST(GUIEventRecord, CopiesOwnTheirCommandName)
{
    GUIEventRecord source;
    source.type = 4;
    source.mousePosition[1] = 2.5f;
    source.character = 0x263A;
    source.keyCode = 271;
    source.SetCommandName("Copy");

    GUIEventRecord copy(source);
    GUIEventRecord assigned;
    // Gives the target a name first, so the assignment has to replace one, a case the copy
    // constructor never meets.
    assigned.SetCommandName("Old");
    assigned = source;
    for (const GUIEventRecord* e : {&copy, &assigned})
    {
        EXPECT_EQ(4, e->type);
        EXPECT_EQ(2.5f, e->mousePosition[1]);
        EXPECT_EQ(0x263A, e->character);
        EXPECT_EQ(271, e->keyCode);
        ASSERT_NE(nullptr, e->GetCommandName());
        EXPECT_STREQ("Copy", e->GetCommandName());
        // Compares addresses, not text: the same address would mean one string with two owners.
        EXPECT_NE(source.GetCommandName(), e->GetCommandName()) << "never shared";
    }
    source.SetCommandName("Paste");
    EXPECT_STREQ("Copy", copy.GetCommandName());

    GUIEventRecord none;
    // assigned still holds "Copy" here, so a null source has to clear it.
    assigned = none;
    EXPECT_EQ(nullptr, assigned.GetCommandName());
    GUIEventRecord fromNone(none);
    EXPECT_EQ(nullptr, fromNone.GetCommandName());
}

TEST(GUIEventRecord, SelfAssignmentKeepsAValidName)
{
    GUIEventRecord e;
    e.SetCommandName("SelectAll");
    GUIEventRecord& alias = e;
    // An assignment that released the old name before copying would read released text here.
    e = alias;
    ASSERT_NE(nullptr, e.GetCommandName());
    EXPECT_STREQ("SelectAll", e.GetCommandName());
}
