#pragma once
// Surface materials of a scene, addressed by shapes through a 16-bit index.
// Index 0 is the scene's default material; it always exists and cannot be released.
#include "Platform/PhysX/NxFoundation.h"

class NxScene;

enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 0x1,
    NX_MF_DISABLE_FRICTION = 0x10,
    NX_MF_DISABLE_STRONG_FRICTION = 0x20
};

// How the values of two touching materials combine (the higher mode of the two wins).
enum NxCombineMode { NX_CM_AVERAGE = 0, NX_CM_MIN = 1, NX_CM_MULTIPLY = 2, NX_CM_MAX = 3, NX_CM_N_VALUES = 4 };

struct NxMaterialDesc
{
    NxReal dynamicFriction = 0.0f;
    NxReal staticFriction = 0.0f;
    NxReal restitution = 0.0f;
    NxReal dynamicFrictionV = 0.0f;  // along dirOfAnisotropy
    NxReal staticFrictionV = 0.0f;
    NxVec3 dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
    NxU32 flags = 0;
    NxU32 frictionCombineMode = NX_CM_AVERAGE;
    NxU32 restitutionCombineMode = NX_CM_AVERAGE;
    const void* spring = nullptr;  // not supported; must stay null

    void setToDefault() { *this = NxMaterialDesc(); }
    // Finite non-negative frictions and restitution, known combine modes, a finite direction.
    bool isValid() const;
};

class NxMaterial
{
public:
    NxMaterialIndex getMaterialIndex() const;
    NxScene& getScene() const { return *m_Scene; }
    // An invalid description is refused with a kit error and changes nothing.
    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const;

    void setDynamicFriction(NxReal value);
    NxReal getDynamicFriction() const;
    void setStaticFriction(NxReal value);
    NxReal getStaticFriction() const;
    // Accepts any finite non-negative value (values above 1 add energy).
    void setRestitution(NxReal value);
    NxReal getRestitution() const;
    void setDynamicFrictionV(NxReal value);
    NxReal getDynamicFrictionV() const;
    void setStaticFrictionV(NxReal value);
    NxReal getStaticFrictionV() const;
    void setDirOfAnisotropy(const NxVec3& direction);
    NxVec3 getDirOfAnisotropy() const;
    void setFlags(NxU32 flags);
    NxU32 getFlags() const;
    void setFrictionCombineMode(NxCombineMode mode);
    NxCombineMode getFrictionCombineMode() const;
    void setRestitutionCombineMode(NxCombineMode mode);
    NxCombineMode getRestitutionCombineMode() const;

    // Kit-internal.
    NxMaterial(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc)
        : m_Scene(scene), m_Index(index), m_Desc(desc) {}
    const NxMaterialDesc& desc() const { return m_Desc; }

private:
    bool SetValue(NxReal& field, NxReal value, const char* call);
    NxScene* m_Scene;
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
};

// Combines two material values by the stronger of their two modes.
NxReal NxCombineMaterialValues(NxReal a, NxU32 modeA, NxReal b, NxU32 modeB);
