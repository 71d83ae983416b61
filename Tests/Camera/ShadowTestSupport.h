#pragma once
// A fixture for the shadow tests: the recording device, a quality level with a shadow distance of
// 40, and an enabled camera at the origin looking along +z (field of view 60, clip planes 0.3 and
// 100) on a game object of its own.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

// A shader whose one subshader has a base pass and a shadow-caster pass.
const char kShadowCasterTestShader[] =
    "Shader \"Test/Caster\" { SubShader { Tags { \"RenderType\"=\"Opaque\" }"
    " Pass { Tags { \"LightMode\"=\"ForwardBase\" } }"
    " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }";

// Caps of a device that can render shadows: shader level 30, 2D, depth and cube render textures,
// non-power-of-two render textures, maps up to 4096 (cubes 1024) and 64 MB of video memory.
inline void SetShadowCapableCaps(GraphicsCaps& caps)
{
    caps.shaderCaps = 30;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = caps.hasCubeTextures = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = caps.supportsRenderTextureFormat[0] = true;
    caps.npotRT = 2;
    caps.maxRenderTextureSize = 4096;
    caps.maxCubeMapSize = 1024;
    caps.videoMemoryMB = 64.0f;
}

class ShadowSceneTest : public RendererTest
{
protected:
    ShadowSceneTest() : scope(&device)
    {
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        Current().shadowDistance = 40.0f;
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetEnabled(true);
    }
    ~ShadowSceneTest() override
    {
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(quality);
    }
    QualitySetting& Current() { return quality->m_QualitySettings[size_t(quality->m_CurrentQuality)]; }

    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    QualitySettings* quality = nullptr;
    Camera* camera = nullptr;
};
