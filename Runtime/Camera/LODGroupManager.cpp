#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/LODGroup.h"

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;

LODGroupEntry EmptyEntry()
{
    LODGroupEntry entry;
    entry.worldReferencePoint = Vector3f(0, 0, 0);
    entry.maxDistanceSqr = 0.0f;
    for (float& d : entry.distances)
        d = 0.0f;
    entry.lodCount = 0;
    entry.fadeDistance = 0.0f;
    entry.group = nullptr;
    entry.forceLODLevelMask = 0;
    return entry;
}
}

LODGroupManager::LODGroupManager() : m_LODBias(1.0f), m_MaximumLODLevel(0)
{
    m_Masks.push_back(0);
    m_Fades.push_back(0.0f);
    m_Entries.push_back(EmptyEntry());
}

void LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    m_Masks.push_back(0);
    m_Fades.push_back(0.0f);
    m_Entries.push_back(EmptyEntry());
    const int index = int(m_Entries.size()) - 1;
    group.SetLODGroupIndex(index);
    UpdateLODGroupEntry(index, group, worldReferencePoint, worldSize);
    m_Entries[index].forceLODLevelMask = 0;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const int index = group.GetLODGroupIndex();
    if (index <= 0 || size_t(index) >= m_Entries.size())
    {
        group.SetLODGroupIndex(-1);
        return;
    }
    const size_t last = m_Entries.size() - 1;
    m_Masks[index] = m_Masks[last];
    m_Fades[index] = m_Fades[last];
    m_Entries[index] = m_Entries[last];
    m_Masks.pop_back();
    m_Fades.pop_back();
    m_Entries.pop_back();
    if (size_t(index) != last && m_Entries[index].group != nullptr)
        m_Entries[index].group->SetLODGroupIndex(index);
    group.SetLODGroupIndex(-1);
}

void LODGroupManager::UpdateLODGroupEntry(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupEntry& entry = m_Entries[index];
    entry.worldReferencePoint = worldReferencePoint;
    entry.group = &group;
    const LODGroup::LODArray& lods = group.GetLODs();
    entry.lodCount = int(lods.size() < 8 ? lods.size() : 8);
    float largest = 0.0f;
    for (int i = 0; i < entry.lodCount; ++i)
    {
        entry.distances[i] = worldSize / lods[i].screenRelativeHeight;
        if (entry.distances[i] > largest)
            largest = entry.distances[i];
    }
    entry.maxDistanceSqr = largest * largest;
    const float t = group.GetScreenRelativeTransitionHeight();
    if (t > 0.00001f && entry.lodCount > 0)
    {
        const float h0 = lods[0].screenRelativeHeight;
        entry.fadeDistance = worldSize / (h0 - t) - worldSize / h0;
    }
    else
        entry.fadeDistance = 0.0f;
}

LODGroupManager& GetLODGroupManager()
{
    if (s_LODGroupManager == nullptr)
        s_LODGroupManager = VORNA_NEW(LODGroupManager, kMemRenderer)();
    return *s_LODGroupManager;
}

void CleanupLODGroupManager()
{
    VORNA_DELETE(s_LODGroupManager, kMemRenderer);
    s_LODGroupManager = nullptr;
}
