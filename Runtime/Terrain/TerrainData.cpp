// The terrain asset: its databases' awakening, its users and their notification.
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tree.h"

IMPLEMENT_CLASS(TerrainData)
INSTANTIATE_TEMPLATE_TRANSFER(TerrainData)

TerrainData::TerrainData(MemLabelId label, ObjectCreationMode mode)
    : TerrainDataInterface(label, mode), m_SplatDatabase(this), m_TreeDatabase(this),
      m_DetailDatabase(this, &m_TreeDatabase), m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    UpdateUsers(kTerrainDataDestroyed);
    m_Users.clear();
}

void TerrainData::DropDamagedData()
{
    ErrorStringObject(Format("The terrain data '%s' is corrupted (its stored data runs past its end); its splats, detail "
                             "patches and trees are not used.",
                             GetName()),
                      GetInstanceID());
    m_SplatDatabase.AssignStored(SplatDatabase::SplatPrototypes(), SplatDatabase::AlphaTextures());
    m_DetailDatabase.GetDetailPrototypes().clear();
    m_DetailDatabase.SetDetailResolution(0, 8);
    m_TreeDatabase.GetTreePrototypes().clear();
    m_TreeDatabase.GetInstances().clear();
}

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    PROFILER_AUTO(gTerrainDataAwakeFromLoad, this);
    Super::AwakeFromLoad(mode);
    const bool threaded = (mode & kDidLoadThreaded) == kDidLoadThreaded;
    m_DetailDatabase.CheckLoadedPatches(GetInstanceID());
    m_SplatDatabase.AwakeFromLoad(mode);
    m_DetailDatabase.SetDetailPrototypesDirty();
    if (threaded)
        m_DetailDatabase.RefreshPrototypes();
    m_TreeDatabase.RefreshPrototypes();
    UpdateUsers(kTerrainDataReloaded);
    m_Heightmap.AwakeFromLoad();
    // The loading thread's basemap, unless it waited for alphamaps made on awakening.
    if (threaded && !m_SplatDatabase.IsBasemapDirty())
        m_SplatDatabase.UploadBasemap();
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Missing alphamaps are made on the main thread when the data is awakened; the basemap waits
    // for them there instead of blending zeros with an error now.
    if (m_SplatDatabase.HasAllAlphamaps())
        m_SplatDatabase.RecalculateBasemap(false);
    else
        m_SplatDatabase.SetBasemapDirty(true);
    m_DetailDatabase.SetDetailPrototypesDirty();
    m_DetailDatabase.GenerateTextureAtlasThreaded();
}

bool TerrainData::HasUser(Vorna::GameObject* user) const
{
    return m_Users.count(user != nullptr ? user->GetInstanceID() : 0) != 0;
}

void TerrainData::AddUser(Vorna::GameObject* user) { m_Users.insert(user != nullptr ? user->GetInstanceID() : 0); }

void TerrainData::RemoveUser(Vorna::GameObject* user) { m_Users.erase(user != nullptr ? user->GetInstanceID() : 0); }

void TerrainData::UpdateUsers(int flags)
{
    ++m_ChangeCount;
    // A receiver may change the set: walk a copy.
    const Users users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        Vorna::GameObject* go = CheckedPPtrCast<Vorna::GameObject>(id);
        if (go == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        go->SendMessageAny(kTerrainChanged, data);
    }
}

namespace
{
void InitializeTerrainDataClass() { SetITerrainManager(new TerrainManager()); }

void CleanupTerrainDataClass()
{
    delete GetITerrainManager();
    SetITerrainManager(nullptr);
}
}  // namespace

void RegisterTerrainClasses()
{
    SetClassRegistrationWithTransferSlots<TerrainData>(&InitializeTerrainDataClass, &CleanupTerrainDataClass);
    RegisterWindAndTreeClasses();
}
