#pragma once
// BehaviourUpdateList: the registry of one update pass. Behaviour nodes are
// grouped by an order key; a pass runs the keys in ascending order and, within
// a key, the nodes in registration order. Nodes may be added, removed or
// destroyed from inside the calls of a pass: a removed node is not called, an
// added one waits for the next pass. Main thread only; a pass allocates nothing.
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/LinkedList.h"

class Behaviour;

// A behaviour's link into one update list.
class BehaviourListNode : public ListNode
{
public:
    explicit BehaviourListNode(Behaviour* owner) : m_Owner(owner) {}
    Behaviour* GetOwner() const { return m_Owner; }

private:
    Behaviour* m_Owner;
};

class BehaviourUpdateList
{
public:
    typedef void (Behaviour::*PassMethod)();

    // method: the member that the pass calls on every node's owner.
    explicit BehaviourUpdateList(PassMethod method) : m_Method(method) {}
    // Detaches every node still linked and frees the list heads.
    virtual ~BehaviourUpdateList();
    BehaviourUpdateList(const BehaviourUpdateList&) = delete;
    BehaviourUpdateList& operator=(const BehaviourUpdateList&) = delete;

    // Unlinks the node from any list and appends it to the pending list of the key.
    void AddBehaviour(BehaviourListNode& node, int orderKey);
    // Unlinks the node (no-op when unlinked); the key's entry stays.
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // Runs the pass.
    virtual void Update();

    size_t GetKeyCount() const { return m_Lists.size(); }

private:
    struct Heads
    {
        List main;
        List pending;
    };
    typedef std::map<int, Heads*, std::less<int>, stl_allocator<std::pair<const int, Heads*>, kMemBaseObjectId> > Map;

    Map m_Lists;
    PassMethod m_Method;
};
