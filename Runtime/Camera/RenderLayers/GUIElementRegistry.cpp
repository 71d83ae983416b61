/*
 * Holds the element set and its queue behind one global pointer; changes wait in the queue until a
 * GUI layer render applies them.
 */
#include "Runtime/Camera/RenderLayers/GUIElementRegistry.h"

#include <algorithm>
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
GUIElementRegistry* s_GUIElementRegistry = nullptr;
}

void GUIElementRegistry::ApplyPendingChanges()
{
    // Order decides the result: an add followed by a remove leaves the ID out, and repeated adds
    // leave one entry.
    for (const GUIElementChange& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.resize_uninitialized(0);
}

void GUIElementRegistry::Forget(SInt32 instanceID)
{
    m_Elements.erase(instanceID);
    // The remaining changes keep their order, which ApplyPendingChanges relies on.
    GUIElementChange* end = std::remove_if(m_Pending.begin(), m_Pending.end(),
                                           [instanceID](const GUIElementChange& c) { return c.instanceID == instanceID; });
    m_Pending.resize_uninitialized(size_t(end - m_Pending.begin()));
}

GUIElementRegistry* GetGUIElementRegistry() { return s_GUIElementRegistry; }

void CreateGUIElementRegistry()
{
    // A second call keeps the existing registry and its contents.
    if (s_GUIElementRegistry == nullptr)
        s_GUIElementRegistry = VORNA_NEW(GUIElementRegistry, kMemRenderer)();
}

void DestroyGUIElementRegistry()
{
    if (s_GUIElementRegistry != nullptr)
        VORNA_DELETE(s_GUIElementRegistry, kMemRenderer);
    s_GUIElementRegistry = nullptr;
}
