#include <gtest/gtest.h>
#include "Runtime/Utilities/LinkedList.h"

TEST(LinkedList, InsertMoveAndRemove)
{
    ListNode a, b, c;
    {
        List first, second;
        first.push_front(a);
        first.push_front(b); // b, a
        EXPECT_EQ(&b, first.front());
        EXPECT_EQ(&a, first.back());
        c.InsertInList(&a);  // b, c, a
        EXPECT_EQ(&c, b.GetNext());
        second.push_front(c); // moves c out of first
        EXPECT_EQ(&a, b.GetNext());
        EXPECT_EQ(&c, second.front());
        EXPECT_TRUE(a.RemoveFromList());
        EXPECT_FALSE(a.RemoveFromList());
        EXPECT_EQ(nullptr, a.GetNext());
        first.push_front(b); // already first: nothing changes
        EXPECT_EQ(first.end(), b.GetNext());
    }
    // Destroying the lists unlinks their nodes.
    EXPECT_FALSE(b.IsInList());
    EXPECT_FALSE(c.IsInList());
    EXPECT_EQ(nullptr, c.GetPrev());
}
