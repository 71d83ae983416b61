/*
 * Stores a link between two lists as two records that hold each other's position, so either end
 * finds the other without a search. Removal fills the gap with the last link, which changes the
 * order; the moved link's partner must then learn the new position. Handles are the one-slot form,
 * marked by index -1.
 */
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"

void ObjectUserLinkHandle::Unlink()
{
    if (m_List != nullptr)
        m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

ObjectUserLinks::ObjectUserLinks(Object* owner) : m_Owner(owner), m_Links(MemLabelId(kMemBaseObjectId))
{
}

void ObjectUserLinks::AddUser(ObjectUserLinks& otherList)
{
    const int here = int(m_Links.size());
    // A list that uses itself holds both ends, one after the other.
    const int there = &otherList == this ? here + 1 : int(otherList.m_Links.size());
    m_Links.push_back(Link{&otherList, there});
    otherList.m_Links.push_back(Link{this, here});
}

void ObjectUserLinks::AddHandle(ObjectUserLinkHandle& handle)
{
    // Must come before the size is read: a handle already in this list shortens it by leaving.
    handle.Unlink();
    handle.m_List = this;
    handle.m_Index = int(m_Links.size());
    m_Links.push_back(Link{&handle, -1});
}

void ObjectUserLinks::UpdateBackReference(int position)
{
    const Link& link = m_Links[size_t(position)];
    if (link.index < 0)
        static_cast<ObjectUserLinkHandle*>(link.partner)->m_Index = position;
    else
        static_cast<ObjectUserLinks*>(link.partner)->m_Links[size_t(link.index)].index = position;
}

void ObjectUserLinks::SwapRemoveLocal(int position)
{
    const int last = int(m_Links.size()) - 1;
    // The last link is only popped; repairing its back reference would write to a partner whose
    // end may already be gone.
    if (position != last)
    {
        m_Links[size_t(position)] = m_Links[size_t(last)];
        UpdateBackReference(position);
    }
    m_Links.pop_back();
}

void ObjectUserLinks::RemoveAt(int position)
{
    // A copy, since the first removal below can overwrite this slot while link.index is still
    // needed.
    const Link link = m_Links[size_t(position)];
    if (link.partner == this)
    {
        // Both ends here: remove the later one first so the earlier stays in place.
        SwapRemoveLocal(std::max(position, link.index));
        SwapRemoveLocal(std::min(position, link.index));
        return;
    }
    // A list partner drops its back link too, so the pair goes away together.
    if (link.index >= 0)
        static_cast<ObjectUserLinks*>(link.partner)->SwapRemoveLocal(link.index);
    else
    {
        ObjectUserLinkHandle* handle = static_cast<ObjectUserLinkHandle*>(link.partner);
        handle->m_List = nullptr;
        handle->m_Index = -1;
    }
    SwapRemoveLocal(position);
}

void ObjectUserLinks::Clear()
{
    // Dropping a partner's end may move another of its links, which rewrites an index in a later
    // link here, so each link is read only when its turn comes.
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        const Link& link = m_Links[i];
        if (link.index < 0)
        {
            ObjectUserLinkHandle* handle = static_cast<ObjectUserLinkHandle*>(link.partner);
            handle->m_List = nullptr;
            handle->m_Index = -1;
        }
        else if (link.partner != this)
            static_cast<ObjectUserLinks*>(link.partner)->SwapRemoveLocal(link.index);
    }
    m_Links.clear_dealloc();
}

void ObjectUserLinks::SendMessage(const MessageIdentifier& message)
{
    int position = int(m_Links.size());
    while (position > 0)
    {
        const int current = position - 1;
        const Link& link = m_Links[size_t(current)];
        Object* target = link.index < 0 ? static_cast<ObjectUserLinkHandle*>(link.partner)->GetOwner()
                                        : static_cast<ObjectUserLinks*>(link.partner)->GetOwner();
        if (target != nullptr)
        {
            MessageData data;
            Vorna::GameObject::SendMessageDirect(*target, message, data);
        }
        // Receivers may have shortened the list: with current 4 and 3 links left, the walk goes on
        // at position 2.
        position = std::min(current, int(m_Links.size()));
    }
}
