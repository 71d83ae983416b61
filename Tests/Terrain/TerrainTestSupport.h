#pragma once
// The terrain tests' fixture: a recording device, the shader name registry, a render manager
// with a 1000 x 1000 window, terrain data made from height functions and cameras on game
// objects; everything the case makes is destroyed at its end.
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Shaders/ShaderAssetTestSupport.h"
#include "Tools/DataFolderBuilder/SplatShaderFiller.h"

// The properties of the terrain's splat pass shaders.
inline const char* TerrainSplatProperties()
{
    return "_Control (\"Control\", 2D) = \"red\" {} _Splat0 (\"0\", 2D) = \"white\" {} "
           "_Splat1 (\"1\", 2D) = \"white\" {} _Splat2 (\"2\", 2D) = \"white\" {} _Splat3 (\"3\", 2D) = \"white\" {} "
           "_Normal0 (\"n0\", 2D) = \"bump\" {} _Normal1 (\"n1\", 2D) = \"bump\" {} _Normal2 (\"n2\", 2D) = \"bump\" {} "
           "_Normal3 (\"n3\", 2D) = \"bump\" {} _MainTex (\"Base\", 2D) = \"white\" {}";
}

class TerrainTest : public ShaderAssetTest
{
protected:
    // A fixed-function "Diffuse" and the data-folder tool's two built-in splat pass shaders,
    // registered by name (queues 1900, 1901).
    void RegisterTerrainShaders()
    {
        MakeRegisteredShader(FixedFunctionShader("Diffuse", "", "", "_MainTex (\"Base\", 2D) = \"white\" {}"));
        addPass = MakeRegisteredShader(GetBuiltinSplatAddPassShaderText());
        firstPass = MakeRegisteredShader(GetBuiltinSplatFirstPassShaderText());
    }
    Shader* firstPass = nullptr;
    Shader* addPass = nullptr;

    TerrainTest()
    {
        UseDevice(new RecordingGfxDevice());
        renderManager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, renderManager);
        renderManager->SetWindowRect(Rectf(0.0f, 0.0f, 1000.0f, 1000.0f));
    }
    ~TerrainTest() override
    {
        for (Vorna::GameObject* go : m_GameObjects)
            DestroyHierarchy(go);
        for (size_t i = m_Terrains.size(); i-- > 0;)
            DestroySingleObject(Object::IDToPointer(m_Terrains[i]));
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(renderManager);
    }

    // A terrain of side samples over size, height(x, z) normalized (0..1) per sample.
    TerrainData* MakeTerrain(int side, const Vector3f& size, const std::function<float(int, int)>& height)
    {
        TerrainData* data = CreateObjectFromCode<TerrainData>();
        m_Terrains.push_back(data->GetInstanceID());
        Heightmap& h = data->GetHeightmap();
        h.SetResolution(side);
        h.SetSize(size);
        std::vector<float> values(size_t(side) * size_t(side));
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                values[size_t(z) * size_t(side) + size_t(x)] = height(x, z);
        h.SetHeights(0, 0, side, side, values.data(), false);
        return data;
    }
    TerrainData* TrackTerrain(TerrainData* data)
    {
        m_Terrains.push_back(data->GetInstanceID());
        return data;
    }
    // An enabled camera at the position on its own game object (field of view 60).
    Camera* MakeCamera(const Vector3f& position)
    {
        Vorna::GameObject* go = MakeGameObject("Camera");
        m_GameObjects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetEnabled(false);
        go->AddComponentInternal(camera);
        camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        camera->SetFov(60.0f);
        return camera;
    }
    Vorna::GameObject* MakeUser(const char* name)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        m_GameObjects.push_back(go);
        return go;
    }

    RenderManager* renderManager = nullptr;

private:
    std::vector<int> m_Terrains;
    std::vector<Vorna::GameObject*> m_GameObjects;
};

namespace TerrainDataTests
{
// Registers the terrain data tests' message handler; the environment calls it before it builds
// the handler table.
void RegisterTerrainDataTestHandlers();
}

// Seeded pseudo-random heights (a small linear congruential generator), 0..1.
class TerrainNoise
{
public:
    explicit TerrainNoise(unsigned seed) : m_State(seed) {}
    float Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return float(m_State >> 8) / float(1u << 24);
    }

private:
    unsigned m_State;
};
