#pragma once
// Intrusive doubly linked list. A node is in at most one list; destroying a list
// unlinks its nodes without freeing them.

class ListNode
{
public:
    constexpr ListNode() : m_Prev(nullptr), m_Next(nullptr) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    // Returns whether the node was linked.
    bool RemoveFromList()
    {
        if (!IsInList())
            return false;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
        return true;
    }
    // Links the node in front of position (moving it from any list it is in).
    void InsertInList(ListNode* position)
    {
        if (position == this)
            return;
        RemoveFromList();
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }
    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }

private:
    friend class List;
    ListNode* m_Prev;
    ListNode* m_Next;
};

class List
{
public:
    // constexpr: a list at namespace scope is initialized before any code runs (no guard, no
    // order of initialization to mind).
    constexpr List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~List()
    {
        while (m_Root.m_Next != &m_Root)
            m_Root.m_Next->RemoveFromList();
        m_Root.m_Prev = m_Root.m_Next = nullptr;
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    void push_front(ListNode& node)
    {
        if (m_Root.m_Next == &node)
            return;
        node.InsertInList(m_Root.m_Next);
    }
    void push_back(ListNode& node) { node.InsertInList(&m_Root); }
    bool empty() const { return m_Root.m_Next == &m_Root; }
    ListNode* front() const { return m_Root.m_Next; }
    ListNode* back() const { return m_Root.m_Prev; }
    // The sentinel: iteration ends when a node's next is end().
    const ListNode* end() const { return &m_Root; }
    // Moves the first node (the list must not be empty) to the end of other and returns it:
    // the unlink and the link of push_back without their checks, for passes that walk a list
    // node by node.
    ListNode* MoveFrontToBack(List& other)
    {
        ListNode* node = m_Root.m_Next;
        ListNode* next = node->m_Next;
        m_Root.m_Next = next;
        next->m_Prev = &m_Root;
        ListNode* tail = other.m_Root.m_Prev;
        node->m_Prev = tail;
        node->m_Next = &other.m_Root;
        tail->m_Next = node;
        other.m_Root.m_Prev = node;
        return node;
    }
    // Moves every node of other to the end of this list in constant time; other becomes empty.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        ListNode* first = other.m_Root.m_Next;
        ListNode* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
    }

private:
    ListNode m_Root;
};
