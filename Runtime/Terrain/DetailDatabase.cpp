// The detail database's stored data and the check of loaded patches.
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees)
    : m_TerrainData(owner), m_TreeDatabase(trees), m_PatchCount(0), m_PatchSamples(8),
      m_WavingGrassTint(0.7f, 0.6f, 0.5f, 0.0f), m_WavingGrassStrength(0.5f), m_WavingGrassAmount(0.5f),
      m_WavingGrassSpeed(0.5f), m_IsPrototypesDirty(true)
{
}

void DetailDatabase::CheckLoadedPatches(int contextInstanceID)
{
    bool fits = m_PatchCount >= 0 && m_PatchSamples >= 0 && m_PatchCount <= 65536 && m_PatchSamples <= 65536 &&
                UInt64(m_Patches.size()) == UInt64(m_PatchCount) * UInt64(m_PatchCount);
    const UInt64 layerBytes = UInt64(m_PatchSamples) * UInt64(m_PatchSamples);
    for (size_t i = 0; fits && i < m_Patches.size(); ++i)
        fits = UInt64(m_Patches[i].numberOfObjects.size()) == UInt64(m_Patches[i].layerIndices.size()) * layerBytes;
    if (fits)
        return;
    ErrorStringObject(Format("The terrain's detail patches do not fit %d x %d patches of %d x %d samples; its detail "
                             "layers are dropped.", m_PatchCount, m_PatchCount, m_PatchSamples, m_PatchSamples),
                      contextInstanceID);
    m_Patches.clear();
    m_PatchCount = 0;
}
