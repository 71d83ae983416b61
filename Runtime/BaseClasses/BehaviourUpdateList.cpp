#include "Runtime/BaseClasses/BehaviourUpdateList.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Behaviour.h"

BehaviourUpdateList::~BehaviourUpdateList()
{
    // The List destructors detach what is still linked.
    for (Map::iterator i = m_Lists.begin(); i != m_Lists.end(); ++i)
        VORNA_DELETE(i->second, kMemBaseObject);
    m_Lists.clear();
}

void BehaviourUpdateList::AddBehaviour(BehaviourListNode& node, int orderKey)
{
    Map::iterator i = m_Lists.find(orderKey);
    if (i == m_Lists.end())
        i = m_Lists.insert(std::make_pair(orderKey, VORNA_NEW(Heads, kMemBaseObject)())).first;
    node.RemoveFromList();
    i->second->pending.push_back(node);
}

void BehaviourUpdateList::Update()
{
    for (Map::iterator i = m_Lists.begin(); i != m_Lists.end(); ++i)
        i->second->main.append(i->second->pending);

    const PassMethod method = m_Method;
    for (Map::iterator i = m_Lists.begin(); i != m_Lists.end(); ++i)
    {
        List& main = i->second->main;
        // Nodes move back to the main list one by one before their call, so a node
        // that a call removes or re-adds is out of the temporary list and is not
        // called; whatever is left (also on unwinding) is detached by its destructor.
        // The node after the current one is read before the call and taken when the call left
        // it in front (the usual case), so the walk does not wait on reading the list back.
        List pass;
        pass.append(main);
        for (ListNode* node = pass.front(); node != pass.end();)
        {
            ListNode* next = node->GetNext();
            pass.MoveFrontToBack(main);
            (static_cast<BehaviourListNode*>(node)->GetOwner()->*method)();
            ListNode* front = pass.front();
            if (__builtin_expect(front != next, 0))
                next = front;
            node = next;
        }
    }
}
