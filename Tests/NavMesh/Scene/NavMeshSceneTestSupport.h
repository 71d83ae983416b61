#pragma once
// A running scene for the navigation tests: a time manager advancing by a fixed step, the
// layers and settings managers in their slots, a NavMesh built from the project's tile writer
// and game objects with navigation components. Everything it made is destroyed on tear-down.
#include <string>
#include <type_traits>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/NavMesh/PathFinding/NavMeshTileSet.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

// The blob of a tile set of four slots of up to 128 polygons holding the tiles, tile i in slot i
// with salt 1 (polygon references: salt bit 9, slot bits 7-8, polygon bits 0-6).
inline PolygonRef NavSceneTileRef(int slot) { return (1u << 9) | (PolygonRef(slot) << 7); }
inline std::vector<unsigned char> NavSceneBlob(const std::vector<NavTileDesc>& tiles, bool bigEndian = false)
{
    std::vector<NavSetTile> records;
    for (size_t i = 0; i < tiles.size(); ++i)
        records.push_back({NavSceneTileRef(int(i)), WriteNavTile(tiles[i], bigEndian)});
    return WriteNavTileSet(NavTileSetParams(100.0f, 4, 128), records, bigEndian);
}

class NavMeshSceneTest : public testing::Test
{
protected:
    enum { kFrameRate = 50 };

    void SetUp() override
    {
        m_WasPlaying = IsWorldPlaying();
        SetWorldPlaying(true);
        m_Time = CreateObjectFromCode<TimeManager>(kDefaultAwakeFromLoad);
        m_Time->SetCaptureFramerate(kFrameRate);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Layers = CreateObjectFromCode<NavMeshLayers>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, m_Layers);
        m_Settings = CreateObjectFromCode<NavMeshSettings>(kDefaultAwakeFromLoad);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_Settings);
        ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    }

    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        GetNavMeshManagerPtr()->SetNavMesh(nullptr, nullptr);
        for (NavMesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetManagerPtrInContext(ManagerContext::kNavMeshLayers, nullptr);
        DestroySingleObject(m_Layers);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        SetWorldPlaying(m_WasPlaying);
    }

    // An awakened NavMesh over the blob (not yet the scene's).
    NavMesh* MakeMesh(const std::vector<unsigned char>& blob)
    {
        NavMesh* mesh = CreateObjectFromCode<NavMesh>(kDefaultAwakeFromLoad);
        mesh->GetMeshData().assign(blob.data(), blob.data() + blob.size());
        mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    NavMesh* MakeMesh(const std::vector<NavTileDesc>& tiles) { return MakeMesh(NavSceneBlob(tiles)); }

    // The mesh becomes the scene's and the crowd is built on it, as a loaded scene does.
    NavMesh* LoadSceneMesh(const std::vector<NavTileDesc>& tiles)
    {
        NavMesh* mesh = MakeMesh(tiles);
        m_Settings->SetNavMesh(mesh);
        m_Settings->AwakeFromLoad(kDidLoadFromDisk);
        return mesh;
    }

    // An active game object at position with a Transform and the named component (enabled when a
    // behaviour).
    template<class T>
    T& MakeComponent(const char* componentName, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Vorna::GameObject& go = CreateGameObjectWithHideFlags("Nav", false, 0, {"Transform", componentName});
        m_Objects.push_back(&go);
        Transform* transform = go.QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        go.Activate();
        T& component = *go.QueryComponent<T>();
        if constexpr (std::is_base_of<Behaviour, T>::value)
            component.SetEnabled(true);
        return component;
    }

    // One frame: the clock advances by 1/50 s (times the time scale) and navigation updates.
    void Frame()
    {
        m_Time->Update();
        GetNavMeshManagerPtr()->Update();
    }

    TimeManager* m_Time = nullptr;
    NavMeshLayers* m_Layers = nullptr;
    NavMeshSettings* m_Settings = nullptr;
    std::vector<NavMesh*> m_Meshes;
    std::vector<Vorna::GameObject*> m_Objects;
    bool m_WasPlaying = false;
};
