#pragma once
// Seams of a camera render that later parts of the pipeline fill: lens flares, image effects, the
// sky, the OnRenderObject callbacks and the legacy GUI layer. Each entry is null until its
// subsystem installs it; a null entry does what the player does without that subsystem (nothing
// is drawn, no image-effect target, no sky material).
class Camera;
class Material;
class RenderTexture;

struct CameraRenderServices
{
    // Draws the flares when the camera's game object has an enabled flare layer.
    void (*renderFlares)(Camera& camera) = nullptr;
    // The render manager's OnRenderObject callbacks for the current camera.
    void (*invokeOnRenderObjectCallbacks)() = nullptr;
    // Whether the camera needs an intermediate target for its image effects.
    bool (*needsImageEffectTarget)(const Camera& camera) = nullptr;
    // Prepares the camera's image-effect targets for this render.
    void (*prepareImageFilters)(Camera& camera, bool needsIntermediate, bool usingHDR) = nullptr;
    // The first (or last) image-effect target; null without one.
    RenderTexture* (*imageFilterTarget)(Camera& camera, bool last) = nullptr;
    // Runs the image effects that come after all geometry into the target.
    void (*renderImageFilters)(Camera& camera, RenderTexture* target) = nullptr;
    // The legacy GUI layer when the game object has an enabled one.
    void (*renderGUILayer)(Camera& camera) = nullptr;
    // The sky material the camera clears with (its own Skybox or the render settings'); null: none.
    Material* (*getSkyboxMaterial)(const Camera& camera) = nullptr;
    void (*renderSkybox)(Material& material, Camera& camera) = nullptr;
};

CameraRenderServices& GetCameraRenderServices();

// The render manager's camera walks draw each culled camera with Render(2) from now on, and the
// render textures learn the current camera and window through InstallCameraRenderTextureServices.
void InstallCameraRendering();
// Temporary textures of the camera's size (-1) and grab passes read the current camera; the
// window viewport comes from the render manager.
void InstallCameraRenderTextureServices();
