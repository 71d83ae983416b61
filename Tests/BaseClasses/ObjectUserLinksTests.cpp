// Two-way user links: the invariant through random inserts and removals, and
// messages whose receivers unlink themselves.
#include <map>
#include <memory>
#include <random>
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

namespace
{
// Every link of every list has its matching back link.
void ExpectConsistent(const std::vector<std::unique_ptr<ObjectUserLinks> >& lists,
                      const std::vector<std::unique_ptr<ObjectUserLinkHandle> >& handles)
{
    size_t handleLinks = 0;
    for (const auto& list : lists)
        for (int p = 0; p < list->GetSize(); ++p)
        {
            const ObjectUserLinks::Link& link = list->GetLink(p);
            // A negative index marks a partner that is a handle, which holds at most one link.
            // Otherwise the partner is a list, and the index is the position of the back link in
            // it. The cast depends on this, so the index has to be checked first.
            if (link.index < 0)
            {
                const ObjectUserLinkHandle* h = static_cast<const ObjectUserLinkHandle*>(link.partner);
                ASSERT_EQ(h->GetList(), list.get());
                ASSERT_EQ(h->GetIndex(), p);
                ++handleLinks;
            }
            else
            {
                const ObjectUserLinks* other = static_cast<const ObjectUserLinks*>(link.partner);
                ASSERT_LT(link.index, other->GetSize());
                ASSERT_EQ(other->GetLink(link.index).partner, list.get());
                ASSERT_EQ(other->GetLink(link.index).index, p);
            }
        }
    size_t linked = 0;
    for (const auto& h : handles)
        if (h->IsLinked())
        {
            ++linked;
            ASSERT_EQ(h->GetList()->GetLink(h->GetIndex()).partner, h.get());
        }
        else
            ASSERT_EQ(h->GetIndex(), -1);
    // The count is taken from both sides, so a handle that appears in two lists, or twice in one,
    // is caught here.
    ASSERT_EQ(linked, handleLinks);
}
}

TEST(ObjectUserLinks, RandomizedInsertsAndSwapRemovesKeepTheInvariant)
{
    // A fixed seed repeats the same sequence, so a failing step number can be reproduced.
    std::mt19937 random(12345);
    std::vector<std::unique_ptr<ObjectUserLinks> > lists;
    std::vector<std::unique_ptr<ObjectUserLinkHandle> > handles;
    for (int i = 0; i < 8; ++i)
        lists.emplace_back(new ObjectUserLinks(nullptr));
    for (int i = 0; i < 8; ++i)
        handles.emplace_back(new ObjectUserLinkHandle(nullptr));
    for (int step = 0; step < 4000; ++step)
    {
        ObjectUserLinks& list = *lists[random() % lists.size()];
        switch (random() % 5)
        {
            // Both picks are random, so a list may also be linked to itself or to the same partner
            // several times.
            case 0: list.AddUser(*lists[random() % lists.size()]); break;
            case 1: list.AddHandle(*handles[random() % handles.size()]); break;
            // The size check comes first because a remainder by zero is undefined.
            case 2: if (list.GetSize() > 0) list.RemoveAt(int(random() % unsigned(list.GetSize()))); break;
            case 3: handles[random() % handles.size()]->Unlink(); break;
            // Happens in about one step out of 100, so the lists have time to grow between clears.
            case 4: if (random() % 20 == 0) list.Clear(); break;
        }
        ExpectConsistent(lists, handles);
        // A fatal assertion in the helper leaves only the helper, so the test has to stop itself.
        if (HasFatalFailure())
            FAIL() << "at step " << step;
    }
    // Destroying a list leaves its partners consistent.
    lists.erase(lists.begin());
    ExpectConsistent(lists, handles);
}

TEST(ObjectUserLinks, RemovingTheLastLinkAndMovingHandles)
{
    ObjectUserLinks a(nullptr), b(nullptr), c(nullptr);
    ObjectUserLinkHandle h(nullptr);
    a.AddUser(b);
    a.AddUser(c);
    // The link to c is the last one, so nothing has to be moved into the gap, and b's back link
    // must still say position 0.
    a.RemoveAt(1);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(b.GetLink(0).index, 0);
    a.AddHandle(h);
    // A handle belongs to one list at a time, so adding it to b first takes it out of a. In b it
    // lands behind the link to a, at position 1.
    b.AddHandle(h);
    EXPECT_EQ(a.GetSize(), 1) << "the old list lost the handle's link";
    EXPECT_EQ(h.GetList(), &b);
    EXPECT_EQ(h.GetIndex(), 1);
    // Clearing b drops both of its links, so the handle becomes free and a loses its remaining
    // partner.
    b.Clear();
    EXPECT_FALSE(h.IsLinked());
    EXPECT_EQ(a.GetSize(), 0);
}

namespace
{
// The handler receives just the object, so this map leads it to the handle it has to unlink.
std::map<Object*, ObjectUserLinkHandle*> s_Handles;
std::vector<Object*> s_Received;
Object* s_SelfUnlinking = nullptr;

void OnModifiedMotion(void* receiver, int, MessageData&)
{
    Object* object = static_cast<Object*>(receiver);
    s_Received.push_back(object);
    if (object == s_SelfUnlinking)
        s_Handles[object]->Unlink();
}
}

TEST(ObjectUserLinks, ReceiversThatUnlinkThemselvesSkipNobody)
{
    s_Received.clear();
    s_Handles.clear();
    Vorna::RegisterMessageHandler(CLASS_Animator, kDidModifyMotion, &OnModifiedMotion, 0);
    // Has to follow the registration, otherwise Animator would have no callback for the message.
    Vorna::InitializeMessageHandlers();
    ObjectUserLinks clip(nullptr);
    std::vector<Object*> users;
    std::vector<std::unique_ptr<ObjectUserLinkHandle> > handles;
    for (int i = 0; i < 4; ++i)
    {
        users.push_back(Object::Produce(CLASS_Animator));
        handles.emplace_back(new ObjectUserLinkHandle(users.back()));
        s_Handles[users.back()] = handles.back().get();
        clip.AddHandle(*handles.back());
    }
    // A list partner whose owner does not handle the message gets nothing.
    ObjectUserLinks other(Object::Produce(CLASS_EditorExtension));
    clip.AddUser(other);
    s_SelfUnlinking = users[2];
    clip.SendMessage(kDidModifyMotion);
    // Delivery runs from the last link to the first. When users[2] unlinks itself, the last link
    // moves into position 2; it was already visited, so nobody is skipped or called twice.
    EXPECT_EQ(s_Received, (std::vector<Object*>{users[3], users[2], users[1], users[0]}));
    EXPECT_FALSE(handles[2]->IsLinked());
    // Five links minus the one that removed itself: three animators and the other list.
    EXPECT_EQ(clip.GetSize(), 4);
    s_Received.clear();
    s_SelfUnlinking = nullptr;
    clip.SendMessage(kDidModifyMotion);
    EXPECT_EQ(s_Received.size(), 3u);
    clip.Clear();
    for (auto& h : handles)
        EXPECT_FALSE(h->IsLinked());
    EXPECT_EQ(other.GetSize(), 0);
    // The handles go first, while the objects they name as owners still exist.
    handles.clear();
    for (Object* o : users)
        DestroySingleObject(o);
    DestroySingleObject(other.GetOwner());
    // The map would otherwise keep pointers to destroyed objects and handles.
    s_Handles.clear();
}
