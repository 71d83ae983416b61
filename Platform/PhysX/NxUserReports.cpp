/*
 * Walks a contact stream with one cursor that only moves forward, through pairs, their patches and
 * their points. Each step fills the members the getters return. Before moving on, goNextPair and
 * goNextPatch consume whatever is left below them, so a caller may stop early at any level.
 */
#include "Platform/PhysX/NxUserReports.h"
#include <cstring>

// A null stream counts as zero pairs, so the null cursor is never read.
NxContactStreamIterator::NxContactStreamIterator(NxConstContactStream stream)
    : m_PairsLeft(stream != nullptr ? stream[0] : 0), m_Cursor(stream != nullptr ? stream + 1 : nullptr)
{
}

NxVec3 NxContactStreamIterator::ReadVec3()
{
    NxVec3 v;
    std::memcpy(&v.x, m_Cursor, 4);
    std::memcpy(&v.y, m_Cursor + 1, 4);
    std::memcpy(&v.z, m_Cursor + 2, 4);
    m_Cursor += 3;
    return v;
}

bool NxContactStreamIterator::goNextPair()
{
    // Skip what the caller left unread of the previous pair.
    while (goNextPatch())
        while (goNextPoint()) {}
    if (m_PairsLeft == 0)
        return false;
    --m_PairsLeft;
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy(&m_Shapes[i], m_Cursor, sizeof(NxShape*));
        m_Cursor += sizeof(NxShape*) / 4;
    }
    const NxU32 word = *m_Cursor++;
    // A word of 0x00800002 means two patches and flag 0x80, NX_SF_HAS_POINT_FORCE.
    m_PatchesLeftInPair = m_PatchesLeft = word & 0xFFFFu;
    m_Flags = word >> 16;
    m_PointsLeft = 0;
    return true;
}

bool NxContactStreamIterator::goNextPatch()
{
    while (goNextPoint()) {}
    if (m_PatchesLeft == 0)
        return false;
    --m_PatchesLeft;
    m_Normal = ReadVec3();
    m_PointsInPatch = m_PointsLeft = *m_Cursor++;
    return true;
}

bool NxContactStreamIterator::goNextPoint()
{
    if (m_PointsLeft == 0)
        return false;
    --m_PointsLeft;
    m_Point = ReadVec3();
    std::memcpy(&m_Separation, m_Cursor++, 4);
    m_PointForce = 0.0f;
    // A point takes five words with this flag and four without; a wrong step would misread
    // everything after it.
    if (m_Flags & NX_SF_HAS_POINT_FORCE)
        std::memcpy(&m_PointForce, m_Cursor++, 4);
    return true;
}
