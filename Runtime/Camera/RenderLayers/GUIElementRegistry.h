#pragma once
// The one set of GUI elements every GUI layer draws: element instance IDs in ascending order
// (nodes from the shared "mempoolalloc" block pool) and the changes queued since the last GUI
// layer render, applied in call order at the next one. Main thread only.
#include <functional>
#include <set>
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/memory_pool.h"

struct GUIElementChange
{
    UInt8 add;  // 1 add, 0 remove
    SInt32 instanceID;
};

class GUIElementRegistry
{
public:
    typedef std::set<SInt32, std::less<SInt32>, memory_pool<SInt32> > ElementSet;

    GUIElementRegistry() : m_Pending(kMemRenderer) {}

    void QueueChange(bool add, SInt32 instanceID) { m_Pending.push_back(GUIElementChange{ UInt8(add ? 1 : 0), instanceID }); }
    // Inserts or erases each queued ID in call order; the pending list is emptied, its capacity kept.
    void ApplyPendingChanges();
    // Drops the ID from the set and from every queued change (a destroyed element).
    void Forget(SInt32 instanceID);

    const ElementSet& GetElements() const { return m_Elements; }
    const dynamic_array<GUIElementChange>& GetPending() const { return m_Pending; }

private:
    ElementSet m_Elements;
    dynamic_array<GUIElementChange> m_Pending;
};

// Null outside GUILayer's class initialisation and clean-up.
GUIElementRegistry* GetGUIElementRegistry();
void CreateGUIElementRegistry();
void DestroyGUIElementRegistry();
