/*
 * Serves requests from one arena block while recording the largest capacity that any of them would
 * need.
 */
#include "Tools/KinemoBuilders/KinemoBlobMeasure.h"
#include <algorithm>

KinemoBlobSizeMeasure::KinemoBlobSizeMeasure() : m_Arena(kCapacity) { m_Arena.Reserve(kCapacity); }

void* KinemoBlobSizeMeasure::Allocate(size_t size, size_t alignment)
{
    const size_t used = size_t(m_Arena.GetPosition() - m_Arena.GetBlockDataStart(0));
    // Counts worst-case padding: 10 used, 8 more at alignment 4 need 21.
    m_Required = std::max(m_Required, used + size + alignment - 1);
    return m_Arena.Allocate(size, alignment);
}
