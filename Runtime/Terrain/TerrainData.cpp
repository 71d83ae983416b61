// The terrain asset's least form: its heightmap, trees and users.
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(TerrainData)
INSTANTIATE_TEMPLATE_TRANSFER(TerrainData)

TerrainData::TerrainData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Heightmap(this) {}

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Heightmap.AwakeFromLoad();
}

TerrainData::~TerrainData() { UpdateUsers(kTerrainDataDestroyed); }

void TerrainData::AddUser(Vorna::GameObject* user)
{
    if (user != nullptr)
        m_Users.insert(user->GetInstanceID());
}

void TerrainData::RemoveUser(Vorna::GameObject* user)
{
    if (user != nullptr)
        m_Users.erase(user->GetInstanceID());
}

void TerrainData::UpdateUsers(int flags)
{
    // A receiver may change the set: walk a copy.
    const std::set<int> users = m_Users;
    for (int id : users)
    {
        if (id == 0)
            continue;
        PPtr<Vorna::GameObject> user(id);
        Vorna::GameObject* go = user;
        if (go == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        go->SendMessageAny(kTerrainChanged, data);
    }
}

void RegisterTerrainDataClass() { SetClassRegistrationWithTransferSlots<TerrainData>(); }
