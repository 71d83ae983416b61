#pragma once
// PhysicMaterial (class 134): friction, bounciness, their combine modes and an
// optional second friction pair along an anisotropy direction. Each loaded material
// owns one kit material in the main scene; shapes name it by its kit index.
// Main thread.
#include "Platform/PhysX/NxMaterial.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    // Releases the kit material (when the main scene still exists).
    ~PhysicMaterial() override;

    enum { kSerializedFieldMetaFlags = 2048 };
    // "dynamicFriction", "staticFriction", "bounciness" (2048), "frictionCombine",
    // "bounceCombine", "frictionDirection2", "dynamicFriction2", "staticFriction2".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers "bouncyness" -> "bounciness".
    static void InitializeClass();
    // Frictions 0.4, bounciness 0, no anisotropy, average combine.
    void Reset() override;
    // Builds the kit description (bounciness clamped to 0..1), creates or loads the
    // kit material, applies the friction direction, and refreshes kit material 0 when
    // this is the manager's default material.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool MainThreadCleanup() override;

    // Each setter stores the field and, when the kit material exists, updates it (and
    // kit material 0 when this is the default material).
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    // Handed to the kit unclamped.
    void SetBounciness(float value);
    void SetFrictionDirection2(const Vector3f& direction);
    void SetDynamicFriction2(float value);
    void SetStaticFriction2(float value);
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);
    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    Vector3f GetFrictionDirection2() const { return m_FrictionDirection2; }
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    float GetStaticFriction2() const { return m_StaticFriction2; }
    int GetFrictionCombine() const { return m_FrictionCombine; }
    int GetBounceCombine() const { return m_BounceCombine; }
    int GetOwner() const { return m_Owner; }

    // The kit index shapes use (0xFFFFFFFF until the kit material exists).
    uint32_t GetMaterialIndex() const { return m_MaterialIndex; }
    NxMaterial* GetKitMaterial() const { return m_Material; }

    // The collider's own copy: material itself when the collider already owns it, else a
    // new material named "<name> (Instance)" (or "Default (Instance)" with the reset
    // values when material is null) owned by ownerInstanceID.
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, int ownerInstanceID);
    // Loads this material's kit description into kit material 0 of the main scene.
    void CopyToDefaultMaterial();

    // Scene re-creation and clean-up: saves the description (when saved is given),
    // releases the kit material and forgets it / adopts a new kit material.
    void ReleaseKitMaterial(NxMaterialDesc* saved);
    void AdoptKitMaterial(NxMaterial* material);

private:
    NxMaterialDesc BuildDescription() const;
    void ApplyFrictionDirection();
    void DidChange();

    Vector3f m_FrictionDirection2;
    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    uint32_t m_MaterialIndex;
    NxMaterial* m_Material;
    int m_Owner;
};

// Replaces the placeholder of class 134 with this class; before RegisterAllClasses.
void RegisterPhysicMaterialClass();

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_StaticFriction, "staticFriction", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_Bounciness, "bounciness", int(kSerializedFieldMetaFlags));
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}
