#pragma once
// ObjectUserLinks: two-way links between an object that is used (an asset) and
// the objects that use it, so that either side unlinks in constant time and the
// used object can message all its users. Each link holder starts with its
// owner, the target of messages. Invariant: for a link {partner, i} at position
// p of list L, a list partner holds {L, p} at position i; a handle partner
// (i == -1) holds (L, p). Main thread only.
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class ObjectUserLinks;
class MessageIdentifier;

// A single slot that links its owner to one ObjectUserLinks.
class ObjectUserLinkHandle
{
public:
    explicit ObjectUserLinkHandle(Object* owner) : m_Owner(owner) {}
    ~ObjectUserLinkHandle() { Unlink(); }
    ObjectUserLinkHandle(const ObjectUserLinkHandle&) = delete;
    ObjectUserLinkHandle& operator=(const ObjectUserLinkHandle&) = delete;

    // Removes the link from its list; then reads unlinked.
    void Unlink();
    bool IsLinked() const { return m_List != nullptr; }
    ObjectUserLinks* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class ObjectUserLinks;
    Object* m_Owner;
    ObjectUserLinks* m_List = nullptr;
    int m_Index = -1;
};

class ObjectUserLinks
{
public:
    // partner: an ObjectUserLinks when index >= 0 (index = position of the back link), else a handle.
    struct Link
    {
        void* partner;
        int index;
    };

    explicit ObjectUserLinks(Object* owner);
    ~ObjectUserLinks() { Clear(); }
    ObjectUserLinks(const ObjectUserLinks&) = delete;
    ObjectUserLinks& operator=(const ObjectUserLinks&) = delete;

    // Links this list and the other list both ways.
    void AddUser(ObjectUserLinks& otherList);
    // Moves the handle here (unlinking it from any other list first).
    void AddHandle(ObjectUserLinkHandle& handle);
    // Swap-removes the link at the position and fixes the moved link's back reference.
    void RemoveAt(int position);
    // Unlinks every partner and frees the storage.
    void Clear();
    void Reserve(int count) { m_Links.reserve(size_t(count)); }
    // Sends the message to every partner's owner (last link first); receivers may unlink during the walk.
    void SendMessage(const MessageIdentifier& message);

    int GetSize() const { return int(m_Links.size()); }
    const Link& GetLink(int position) const { return m_Links[size_t(position)]; }
    Object* GetOwner() const { return m_Owner; }

private:
    // Points the partner of the link at `position` back at that position.
    void UpdateBackReference(int position);
    // Removes the link at the position without touching its partner.
    void SwapRemoveLocal(int position);

    Object* m_Owner;
    dynamic_array<Link> m_Links;
};
