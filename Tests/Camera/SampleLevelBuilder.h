/*
 * Feeds the constants of SampleCube into engine objects, so that what the returned camera draws
 * can be held against SampleCube::Compute. The render settings go into the manager context first;
 * then one shader and one mesh are made and shared by the cube and the floor, each with its own
 * material. Light and camera follow, and the renderers are updated once everything is placed.
 * Nothing is rendered here: the caller does that, and must keep both lists alive until it has
 * finished.
 */
#pragma once
// The sample's level 0 built in a test process, object for object (file IDs 400-408, 600-602 and
// 650-654): render settings with the level's ambient, the built-in cube mesh with the built-in
// diffuse shader in the sample's colour, a floor under it, the directional light and the camera
// rendering into a target. Objects and game objects are added to the caller's lists, which
// destroys them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/SampleCubeReference.h"
#include "Tools/DataFolderBuilder/CubeMeshFiller.h"
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"

// A game object drawing the mesh with the material.
inline MeshRenderer* MakeSampleMeshObject(const char* name, Mesh* mesh, Material* material,
                                          std::vector<Vorna::GameObject*>& made)
{
    Vorna::GameObject* go = MakeGameObject(name);
    made.push_back(go);
    MeshFilter* filter = NewTestObject<MeshFilter>();
    go->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    // Slot 0 exists only once the count above has been set, so the two calls keep this order.
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetEnabled(true);
    return renderer;
}

// Returns the camera (null, with a failure, when the shader does not parse).
inline Camera* BuildSampleLevel(RenderTexture* target, std::vector<Object*>& objects,
                                std::vector<Vorna::GameObject*>& made)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    objects.push_back(settings);
    settings->Reset();
    using namespace SampleCube;
    settings->SetAmbientLight(ColorRGBAf(float(kAmbient[0]), float(kAmbient[1]), float(kAmbient[2]), 1.0f));
    // The context now refers to the object that the caller's list owns, and keeps doing so after
    // this function returns.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);

    Shader* shader = CreateShaderFromText(GetBuiltinDiffuseShaderText(), 0);
    EXPECT_NE(nullptr, shader);
    // EXPECT_NE records the failure but does not stop the function, so this return keeps the null
    // shader from being dereferenced below. By then objects holds only the settings and made is
    // untouched.
    if (shader == nullptr)
        return nullptr;
    objects.push_back(shader);
    Material* material = Material::CreateMaterial(*shader, 0);
    objects.push_back(material);
    // These literals have to equal SampleCube::kAlbedo, from which the reference computes the
    // cube's colours; change both together.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));

    Mesh* mesh = CreateObjectFromCode<Mesh>();
    objects.push_back(mesh);
    std::string error;
    // A failed fill is only reported: the build carries on with the mesh as it is.
    EXPECT_TRUE(FillCubeMesh(*mesh, error)) << error;

    MakeSampleMeshObject("Cube", mesh, material, made);
    // The floor: the cube mesh flattened under the cube, casting nothing.
    Material* floorMaterial = Material::CreateMaterial(*shader, 0);
    objects.push_back(floorMaterial);
    floorMaterial->SetColor(FastPropertyName("_Color"),
                            ColorRGBAf(float(kFloorAlbedo[0]), float(kFloorAlbedo[1]), float(kFloorAlbedo[2]), 1.0f));
    MeshRenderer* floor = MakeSampleMeshObject("Floor", mesh, floorMaterial, made);
    floor->SetCastShadows(false);
    Transform& floorTransform = *floor->GetGameObject().QueryComponent<Transform>();
    // The cube mesh reaches 0.5 each way, so a height scale of 0.02 gives a half thickness of
    // 0.01, and a centre at -0.51 puts the top at -0.5, which is kFloorTop. The width scale of 20
    // likewise reaches kFloorHalf, 10, on each side.
    floorTransform.SetLocalPosition(Vector3f(0.0f, -0.51f, 0.0f));
    floorTransform.SetLocalScale(Vector3f(float(kFloorHalf) * 2.0f, 0.02f, float(kFloorHalf) * 2.0f));

    Vorna::GameObject* sun = MakeGameObject("Directional Light");
    made.push_back(sun);
    sun->QueryComponent<Transform>()->SetLocalRotation(Quaternionf(
        float(kLightRotation[0]), float(kLightRotation[1]), float(kLightRotation[2]), float(kLightRotation[3])));
    Light* light = NewTestObject<Light>();
    light->Reset();
    light->SetType(Light::kDirectional);
    light->SetColor(ColorRGBAf(float(kLightColor[0]), float(kLightColor[1]), float(kLightColor[2]), 1.0f));
    // The reference doubles this: 2 x 0.35 = 0.7. On the cube's top face N.L is about 0.772, so
    // the factor is 0.3 + 0.7 x 0.772 = 0.84 and the colour comes to (214, 107, 54).
    light->SetIntensity(float(kLightIntensity));
    light->SetShadows(1);
    sun->AddComponentInternal(light);
    light->SetEnabled(true);

    Vorna::GameObject* eye = MakeGameObject("Main Camera");
    made.push_back(eye);
    Transform& transform = *eye->QueryComponent<Transform>();
    transform.SetLocalPosition(Vector3f(float(kCameraPosition[0]), float(kCameraPosition[1]), float(kCameraPosition[2])));
    transform.SetLocalRotation(Quaternionf(float(kCameraRotation[0]), float(kCameraRotation[1]),
                                           float(kCameraRotation[2]), float(kCameraRotation[3])));
    Camera* camera = NewTestObject<Camera>();
    // Nothing below sets the field of view, so the picture lines up with the reference only while
    // it comes out as kFieldOfView, 60 degrees.
    camera->Reset();
    camera->SetEnabled(false);
    eye->AddComponentInternal(camera);
    camera->SetClearFlags(2);
    // Expected wherever a ray misses both cube and floor; green 0.2 and blue 0.4 become 51 and
    // 102.
    camera->SetBackgroundColor(ColorRGBAf(float(kBackground[0]), float(kBackground[1]), float(kBackground[2]), 1.0f));
    camera->SetTargetTexture(target);
    camera->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Enabled only now, with the target and background in place and the awake call done.
    camera->SetEnabled(true);
    // Stays after all the placing: the floor, for one, was moved after its renderer had been
    // enabled.
    UpdateAllRenderers();
    return camera;
}
