#pragma once
// LODGroupManager: one entry per registered, enabled LOD group with its world reference
// point, switching distances, fade distance and forced-level mask. Entry 0 is reserved
// (disabled groups point at it) and never belongs to a group. Main thread only.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class LODGroup;
struct CullingSetup;

struct LODGroupEntry
{
    Vector3f worldReferencePoint;
    float maxDistanceSqr;
    float distances[8];
    int lodCount;
    float fadeDistance;
    LODGroup* group;
    // Bit i forces level i; 0 forces nothing.
    int forceLODLevelMask;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // Appends an entry for the group and gives the group its index.
    void AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Moves the last entry into the group's place; the group's index becomes -1.
    void RemoveLODGroup(LODGroup& group);
    void UpdateLODGroupEntry(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);

    // Entries including the reserved entry 0.
    size_t GetEntryCount() const { return m_Entries.size(); }
    LODGroupEntry& GetEntry(int index) { return m_Entries[index]; }

    // One mask and one fade per entry for the pass's camera (entry 0 stays 0); the masks array,
    // valid until the next pass. Marker "LOD.ComputeLOD".
    const UInt8* ComputeLOD(const CullingSetup& setup);
    // The mask and the fade that the last pass computed for an entry.
    UInt8 GetMask(int index) const { return m_Masks[index]; }
    float GetFade(int index) const { return m_Fades[index]; }
    // The renderer's cross-fade in [0, 0.999]; 0.999 when it draws every selected level.
    float GetLODFade(int groupIndex, UInt32 lodMask) const;

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    dynamic_array<UInt8> m_Masks;
    dynamic_array<float> m_Fades;
    dynamic_array<LODGroupEntry> m_Entries;
    float m_LODBias;
    int m_MaximumLODLevel;
};

// The global manager; made by the LODGroup class initialisation (or on first use), freed by
// CleanupLODGroupManager.
LODGroupManager& GetLODGroupManager();
// Null while no manager exists.
LODGroupManager* GetLODGroupManagerPtr();
void CleanupLODGroupManager();

// What the quality settings write when a level is applied (nothing while no manager exists).
void SetLODGroupManagerLODBias(float bias);
void SetLODGroupManagerMaximumLODLevel(int level);
