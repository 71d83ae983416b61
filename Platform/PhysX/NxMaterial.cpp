/*
 * Guards and stores the surface values of one material, and works out the value two touching
 * materials share. A setter checks that the material is live, logs the call and then refuses
 * invalid input, so a refused value still reaches the log while m_Desc keeps its old contents. The
 * friction and restitution setters share SetValue for those steps; NxCombineMaterialValues needs
 * no material object, only values and modes.
 */
#include "Platform/PhysX/NxMaterial.h"
#include <algorithm>
#include "Platform/PhysX/KitContext.h"

// The combine modes are unsigned, so one upper bound covers them: 3 passes, 4 is refused. Flags
// are not checked, and a zero direction passes because only finiteness is asked for.
bool NxMaterialDesc::isValid() const
{
    return KitFiniteNonNegative(dynamicFriction) && KitFiniteNonNegative(staticFriction) &&
           KitFiniteNonNegative(restitution) && KitFiniteNonNegative(dynamicFrictionV) &&
           KitFiniteNonNegative(staticFrictionV) && dirOfAnisotropy.isFinite() &&
           frictionCombineMode < NX_CM_N_VALUES && restitutionCombineMode < NX_CM_N_VALUES && spring == nullptr;
}

NxMaterialIndex NxMaterial::getMaterialIndex() const
{
    // A material that is no longer live yields 0, which is also the default material's index, so
    // the value alone does not tell the two apart.
    NX_CHECK_LIVE(0);
    return m_Index;
}

void NxMaterial::loadFromDesc(const NxMaterialDesc& desc)
{
    NX_CHECK_LIVE();
    // Nine significant digits are enough to read a 32-bit float back exactly from the log.
    NX_RECORD("NxMaterial::loadFromDesc(%u, %.9g, %.9g, %.9g, %.9g, %.9g, (%.9g, %.9g, %.9g), 0x%X, %u, %u)", m_Index,
              desc.dynamicFriction, desc.staticFriction, desc.restitution, desc.dynamicFrictionV, desc.staticFrictionV,
              desc.dirOfAnisotropy.x, desc.dirOfAnisotropy.y, desc.dirOfAnisotropy.z, desc.flags,
              desc.frictionCombineMode, desc.restitutionCombineMode);
    if (!desc.isValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxMaterial::loadFromDesc: material descriptor is invalid");
        return;
    }
    // The whole descriptor is replaced, so to change a few fields, fill desc through saveToDesc
    // first and then edit it.
    m_Desc = desc;
}

void NxMaterial::saveToDesc(NxMaterialDesc& desc) const
{
    NX_CHECK_LIVE();
    desc = m_Desc;
}

bool NxMaterial::SetValue(NxReal& field, NxReal value, const char* call)
{
    // Called directly instead of through the macro, so that the name handed on is the public
    // setter's and not SetValue.
    if (!KitCheckLive(this, call))
        return false;
    NX_RECORD("NxMaterial::%s(%u, %.9g)", call, m_Index, value);
    if (!KitFiniteNonNegative(value))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxMaterial::%s: value must be finite and not negative", call);
        return false;
    }
    field = value;
    return true;
}

// __func__ is taken here, in the setter, so that the log names it. The result of SetValue is
// dropped: a caller learns of a refusal only through the kit error.
void NxMaterial::setDynamicFriction(NxReal value) { SetValue(m_Desc.dynamicFriction, value, __func__); }
void NxMaterial::setStaticFriction(NxReal value) { SetValue(m_Desc.staticFriction, value, __func__); }
void NxMaterial::setRestitution(NxReal value) { SetValue(m_Desc.restitution, value, __func__); }
void NxMaterial::setDynamicFrictionV(NxReal value) { SetValue(m_Desc.dynamicFrictionV, value, __func__); }
void NxMaterial::setStaticFrictionV(NxReal value) { SetValue(m_Desc.staticFrictionV, value, __func__); }

NxReal NxMaterial::getDynamicFriction() const { NX_CHECK_LIVE(0.0f); return m_Desc.dynamicFriction; }
NxReal NxMaterial::getStaticFriction() const { NX_CHECK_LIVE(0.0f); return m_Desc.staticFriction; }
NxReal NxMaterial::getRestitution() const { NX_CHECK_LIVE(0.0f); return m_Desc.restitution; }
NxReal NxMaterial::getDynamicFrictionV() const { NX_CHECK_LIVE(0.0f); return m_Desc.dynamicFrictionV; }
NxReal NxMaterial::getStaticFrictionV() const { NX_CHECK_LIVE(0.0f); return m_Desc.staticFrictionV; }

void NxMaterial::setDirOfAnisotropy(const NxVec3& direction)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxMaterial::setDirOfAnisotropy(%u, %.9g, %.9g, %.9g)", m_Index, direction.x, direction.y, direction.z);
    if (!direction.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxMaterial::setDirOfAnisotropy: direction must be finite");
        return;
    }
    m_Desc.dirOfAnisotropy = direction;
}

NxVec3 NxMaterial::getDirOfAnisotropy() const { NX_CHECK_LIVE(NxVec3()); return m_Desc.dirOfAnisotropy; }

void NxMaterial::setFlags(NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxMaterial::setFlags(%u, 0x%X)", m_Index, flags);
    m_Desc.flags = flags;
}

NxU32 NxMaterial::getFlags() const { NX_CHECK_LIVE(0u); return m_Desc.flags; }

void NxMaterial::setFrictionCombineMode(NxCombineMode mode)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxMaterial::setFrictionCombineMode(%u, %u)", m_Index, unsigned(mode));
    // As unsigned, a negative number cast to the enum becomes very large, so this one test refuses
    // both ends.
    if (unsigned(mode) >= NX_CM_N_VALUES)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxMaterial::setFrictionCombineMode: unknown combine mode %u", unsigned(mode));
        return;
    }
    m_Desc.frictionCombineMode = mode;
}

NxCombineMode NxMaterial::getFrictionCombineMode() const
{
    NX_CHECK_LIVE(NX_CM_AVERAGE);
    return NxCombineMode(m_Desc.frictionCombineMode);
}

void NxMaterial::setRestitutionCombineMode(NxCombineMode mode)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxMaterial::setRestitutionCombineMode(%u, %u)", m_Index, unsigned(mode));
    if (unsigned(mode) >= NX_CM_N_VALUES)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxMaterial::setRestitutionCombineMode: unknown combine mode %u", unsigned(mode));
        return;
    }
    m_Desc.restitutionCombineMode = mode;
}

NxCombineMode NxMaterial::getRestitutionCombineMode() const
{
    NX_CHECK_LIVE(NX_CM_AVERAGE);
    return NxCombineMode(m_Desc.restitutionCombineMode);
}

// The enum's numeric order is the priority, so the result is the same with the materials swapped.
// With 0.4 in average mode (0) and 0.5 in multiply mode (2), the larger mode is 2 and the result
// is 0.2; with both in average mode it is 0.45.
NxReal NxCombineMaterialValues(NxReal a, NxU32 modeA, NxReal b, NxU32 modeB)
{
    switch (std::max(modeA, modeB))
    {
    case NX_CM_MIN: return std::min(a, b);
    case NX_CM_MULTIPLY: return a * b;
    case NX_CM_MAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}
