#pragma once
// Skybox (class 45): a camera's own sky material, and the routine that draws a sky material
// around a camera: a cube centred on the camera, scaled far beyond its far plane and projected
// with a far plane at infinity. Main thread.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"

class Camera;
class Material;

class Skybox : public Behaviour
{
    REGISTER_DERIVED_CLASS(Skybox, Behaviour)
public:
    // Enabled, with no material.
    Skybox(MemLabelId label, ObjectCreationMode mode);

    // The Behaviour fields, then "m_CustomSkybox" (meta flag 0x800).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Stores the material's instance ID (0 for none); nothing else is told.
    void SetMaterial(Material* material);
    // Null when none is set or it no longer resolves.
    Material* GetMaterial() const;

    // Draws the sky with the camera's view matrix already on the device; the device's view,
    // world and projection matrices are as before afterwards. Six passes draw one face each
    // from the device's dynamic buffer; any other count draws the whole cube per pass in
    // immediate mode with the cube direction as every unit's texture coordinate. A null
    // material draws nothing.
    static void RenderSkybox(Material* material, Camera& camera);

private:
    PPtr<Material> m_CustomSkybox;
};

// The material a camera's sky is drawn with: the first Skybox component of its game object when
// that is enabled and its material resolves, else the render settings' sky material (or null).
Material* GetCameraSkyboxMaterial(const Camera& camera);

// Puts Skybox in place of the placeholder of class 45; before RegisterAllClasses.
void RegisterSkyboxClass();
// Fills the camera render seams of the sky (its material and its drawing).
void InstallSkyboxRendering();
