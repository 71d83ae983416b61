#pragma once
// Projector (class 119): projects its material onto the geometry inside its own frustum. While it
// is enabled on an active game object it is a camera renderable at its material's queue; called
// for a camera, it culls the scene again with its own frustum and draws every receiver the camera
// also sees once more with the material, after setting the built-in matrices "_Projector",
// "_ProjectorDistance" and "_ProjectorClip" (object space to projector space). Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/BaseTypes.h"

class Material;

class Projector : public Behaviour, public Renderable
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
public:
    enum { kOpaqueQueue = 2000, kAfterOpaqueQueue = 2501 };

    Projector(MemLabelId label, ObjectCreationMode mode);
    ~Projector() override;

    // Version 2: the Behaviour fields, "m_NearClipPlane", "m_FarClipPlane", "m_FieldOfView",
    // "m_AspectRatio", "m_Orthographic" (aligned), "m_OrthographicSize", "m_Material",
    // "m_IgnoreLayers".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the conversions of the old field names "m_IsOrthoGraphic" and "m_OrthoGraphicSize".
    static void InitializeClass();

    void Reset() override;
    // Keeps near and far apart and the field of view, aspect and size away from zero.
    void CheckConsistency() override;
    // Joins the render manager's renderables at the material's queue (2501 for 2000 and for no
    // material), leaving them first.
    void AddToManager() override;
    void RemoveFromManager() override;

    void Render(bool hasReplacementShader);
    void RenderRenderable(bool hasReplacementShader) override { Render(hasReplacementShader); }

    // Orthographic or perspective, from the fields.
    void GetProjectionMatrix(Matrix4x4f& out) const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspectRatio() const { return m_AspectRatio; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    Material* GetMaterial() const;
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    void SetOrthographic(bool v) { m_Orthographic = v; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers.m_Bits = layers; }
    void SetMaterial(Material* material);
    // Stores the reference as given, without resolving it (0: none).
    void SetMaterialInstanceID(int instanceID) { m_Material.SetInstanceID(instanceID); }

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Material> m_Material;
};

void RegisterProjectorClass();
