/*
 * Chooses, once per camera pass, which detail levels of each registered group are drawn and how
 * far a cross-fade has gone. Masks, fades and entries are parallel arrays that share one index,
 * which the group itself stores, so adding and removing must change all three together.
 * UpdateLODGroupEntry turns relative screen heights into switching distances, ComputeLOD tests the
 * camera against them, and GetLODFade reads the stored result for one renderer.
 */
#include "Runtime/Camera/LODGroupManager.h"
#include <cmath>
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"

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
    // Slot 0 is filled in all three arrays at once, so real groups start at 1 and RemoveLODGroup
    // can treat 0 and -1 alike as not registered.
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
    // When the removed entry was itself the last one, index now lies past the end and must not be
    // read.
    if (size_t(index) != last && m_Entries[index].group != nullptr)
        m_Entries[index].group->SetLODGroupIndex(index);
    group.SetLODGroupIndex(-1);
}

// Leaves forceLODLevelMask alone, so a forced level survives an update. The index must belong to a
// live entry; it is not checked here.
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
        // Switching distance before field of view and bias are applied: size 2 and height 0.5 give
        // 4.
        entry.distances[i] = worldSize / lods[i].screenRelativeHeight;
        if (entry.distances[i] > largest)
            largest = entry.distances[i];
    }
    entry.maxDistanceSqr = largest * largest;
    const float t = group.GetScreenRelativeTransitionHeight();
    if (t > 0.00001f && entry.lodCount > 0)
    {
        const float h0 = lods[0].screenRelativeHeight;
        // One fade width, taken from level 0, serves the whole group: size 2, first height 0.5 and
        // transition 0.1 give 2/0.4 - 2/0.5 = 1.
        entry.fadeDistance = worldSize / (h0 - t) - worldSize / h0;
    }
    else
        entry.fadeDistance = 0.0f;
}

const UInt8* LODGroupManager::ComputeLOD(const CullingSetup& setup)
{
    PROFILER_AUTO(gLODComputeLOD, nullptr);
    const float h = setup.isOrthographic ? setup.orthographicSize
                                         : std::tan(setup.fieldOfView * 2.0f * 3.14159265358979f / 360.0f * 0.5f);
    // Folds lens and bias into one factor. A 60 degree field of view gives k = 1.155 at bias 1, so
    // a switching distance of 4 is reached 3.46 units away; bias 2 halves k and doubles that.
    const float k = 2.0f * h / m_LODBias;
    // The quality settings keep the level within 0..7; a negative one would index before the table.
    const int firstLevel = m_MaximumLODLevel < 0 ? 0 : m_MaximumLODLevel;
    for (size_t e = 1; e < m_Entries.size(); ++e)
    {
        const LODGroupEntry& entry = m_Entries[e];
        UInt32 mask = 0;
        float fade = 0.0f;
        if (entry.forceLODLevelMask != 0)
        {
            // A forced mask skips both the distance test and the maximum level.
            mask = UInt32(entry.forceLODLevelMask) & 0xFF;
            fade = 1.0f;
        }
        else if (setup.isOrthographic)
        {
            for (int i = firstLevel; i < entry.lodCount; ++i)
            {
                const UInt32 bit = 1u << i;
                if (k < entry.distances[i])
                {
                    const float f = entry.distances[i] - k;
                    if (entry.fadeDistance > f)
                    {
                        mask = bit | (bit << 1);
                        fade = f / entry.fadeDistance;
                    }
                    else
                    {
                        mask = bit;
                        fade = 1.0f;
                    }
                    break;
                }
            }
        }
        else
        {
            const float d2 = k * k * SqrMagnitude(setup.position - entry.worldReferencePoint);
            // Beyond the largest switching distance the mask stays 0, without walking the levels.
            if (entry.maxDistanceSqr >= d2)
            {
                for (int i = firstLevel; i < entry.lodCount; ++i)
                {
                    const UInt32 bit = 1u << i;
                    if (d2 < entry.distances[i] * entry.distances[i])
                    {
                        mask = bit;
                        fade = 1.0f;
                        if (entry.fadeDistance != 0.0f)
                        {
                            const float f = entry.distances[i] - std::sqrt(d2);
                            if (entry.fadeDistance > f)
                            {
                                // Near the end of its span a level shares the mask with the next
                                // one: with width 1 and 0.25 left, both bits are set and fade is
                                // 0.25. If level 2 of three is ending, bit 3 names no level and
                                // the group fades out to nothing.
                                mask = bit | (bit << 1);
                                fade = f / entry.fadeDistance;
                            }
                        }
                        break;
                    }
                }
            }
        }
        m_Masks[e] = UInt8(mask);
        m_Fades[e] = fade;
    }
    return m_Masks.data();
}

float LODGroupManager::GetLODFade(int groupIndex, UInt32 lodMask) const
{
    if (lodMask == 0 || groupIndex < 0 || size_t(groupIndex) >= m_Masks.size())
        return 0.999f;
    const UInt32 m = m_Masks[groupIndex];
    // Also true when no level is selected, because m is then 0.
    if ((m & lodMask) == m)
        return 0.999f;
    // Isolates the highest set bit: mask 6 becomes 7, then 8, then 4. Of two neighbouring levels
    // the lower one (2) takes the stored fade and the other takes the remainder, so 0.25 pairs
    // with 0.75.
    UInt32 top = m | (m >> 1) | (m >> 2) | (m >> 3);
    top |= top >> 4;
    top = (top + 1) >> 1;
    const UInt32 bit = (m & (m - 1)) != 0 ? top >> 1 : top;
    float x = (bit & lodMask) != 0 ? m_Fades[groupIndex] : 1.0f - m_Fades[groupIndex];
    if (x < 0.0f)
        x = 0.0f;
    if (x > 0.999f)
        x = 0.999f;
    return x;
}

LODGroupManager& GetLODGroupManager()
{
    if (s_LODGroupManager == nullptr)
    {
        void* memory = operator new(sizeof(LODGroupManager), kMemRenderer, true, __FILE__, __LINE__);
        s_LODGroupManager = new (memory) LODGroupManager();
        PopAndRegisterAllocationRoot(memory, kMemRenderer, "LODGroupManager", nullptr);
    }
    return *s_LODGroupManager;
}

LODGroupManager* GetLODGroupManagerPtr() { return s_LODGroupManager; }

void CleanupLODGroupManager()
{
    VORNA_DELETE(s_LODGroupManager, kMemRenderer);
    s_LODGroupManager = nullptr;
}

void SetLODGroupManagerLODBias(float bias)
{
    // Tests the pointer instead of calling GetLODGroupManager, which would create a manager. A
    // value sent before one exists is dropped, and a new manager starts at bias 1 and level 0.
    if (s_LODGroupManager != nullptr)
        s_LODGroupManager->SetLODBias(bias);
}

void SetLODGroupManagerMaximumLODLevel(int level)
{
    if (s_LODGroupManager != nullptr)
        s_LODGroupManager->SetMaximumLODLevel(level);
}
