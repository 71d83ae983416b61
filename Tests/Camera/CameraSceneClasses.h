#pragma once
// The classes a camera's scenes of meshes, lights and materials are made of (with the settings
// managers they read), registered before the object model starts: the OpenGL picture suites and
// the camera benchmarks share them.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"

inline void RegisterCameraSceneClasses()
{
    RegisterLODGroupClass();
    RegisterCameraClass();
    RegisterLightClass();
    RegisterRenderSettingsClass();
    RegisterRenderManagerClass();
    RegisterMeshClass();
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterPlayerSettingsClass();
    RegisterQualitySettingsClass();
    RegisterBuildSettingsClass();
    RegisterMeshRendererClasses();
}
