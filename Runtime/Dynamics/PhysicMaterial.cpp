/*
 * Keeps a kit material in the dynamics scene that follows this object's friction and bounce
 * fields. AwakeFromLoad builds a description from the fields and creates or reloads the kit
 * material; the setters store the field and then pass the value on if a kit material exists. While
 * this object is the manager's cached default material, changes are also copied to the scene's
 * material at index 0. GetInstantiatedMaterial makes copies tied to one owner, so that changes to
 * a copy do not reach the shared material.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

IMPLEMENT_CLASS(PhysicMaterial)
INSTANTIATE_TEMPLATE_TRANSFER(PhysicMaterial)

namespace
{
const float kAnisotropyMinimumLength = 0.1f;
// Zero cannot mark a missing material, as index 0 is the scene's default material.
const uint32_t kNoMaterialIndex = 0xFFFFFFFFu;
}

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_FrictionCombine(0), m_BounceCombine(0), m_DynamicFriction(0.0f), m_StaticFriction(0.0f),
      m_Bounciness(0.0f), m_DynamicFriction2(0.0f), m_StaticFriction2(0.0f), m_MaterialIndex(kNoMaterialIndex),
      m_Material(nullptr), m_Owner(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    // Does nothing when MainThreadCleanup has already run, since that leaves m_Material null.
    ReleaseKitMaterial(nullptr);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->DefaultMaterialDestroyed(this);
}

bool PhysicMaterial::MainThreadCleanup()
{
    ReleaseKitMaterial(nullptr);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->DefaultMaterialDestroyed(this);
    return true;
}

void PhysicMaterial::InitializeClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

void PhysicMaterial::Reset()
{
    NamedObject::Reset();
    m_DynamicFriction = m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_DynamicFriction2 = m_StaticFriction2 = 0.0f;
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    m_FrictionCombine = m_BounceCombine = 0;
}

NxMaterialDesc PhysicMaterial::BuildDescription() const
{
    NxMaterialDesc desc;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    // Clamped to the range 0 to 1: 1.5 enters the description as 1 and -0.2 as 0, while
    // m_Bounciness keeps the number it was given.
    desc.restitution = std::max(0.0f, std::min(m_Bounciness, 1.0f));
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    // With flags 0 this direction has no effect. Loading the description clears the anisotropic
    // flag, so ApplyFrictionDirection has to follow the load to set direction and flag.
    desc.dirOfAnisotropy = NxVec3(1, 0, 0);
    desc.flags = 0;
    desc.frictionCombineMode = NxU32(m_FrictionCombine);
    desc.restitutionCombineMode = NxU32(m_BounceCombine);
    return desc;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeFromLoad(mode);
    const NxMaterialDesc desc = BuildDescription();
    // Reloading in place keeps the material's index, by which shapes refer to it. Without a scene
    // no kit material is made, and the fields wait for a later call.
    if (m_Material == nullptr)
    {
        if (NxScene* scene = GetDynamicsScene())
            AdoptKitMaterial(scene->createMaterial(desc));
    }
    else
        m_Material->loadFromDesc(desc);
    if (m_Material == nullptr)
        return;
    ApplyFrictionDirection();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        CopyToDefaultMaterial();
}

void PhysicMaterial::ApplyFrictionDirection()
{
    if (m_Material == nullptr)
        return;
    const float length = Magnitude(m_FrictionDirection2);
    // (0.05, 0, 0) is too short and turns anisotropy off, while (0, 0, 2) is scaled to (0, 0, 1).
    // The limit also keeps the division below away from zero. Both branches change one flag and
    // leave the others as they are.
    if (length < kAnisotropyMinimumLength)
    {
        m_Material->setDirOfAnisotropy(NxVec3(0, 0, 0));
        m_Material->setFlags(m_Material->getFlags() & ~NxU32(NX_MF_ANISOTROPIC));
    }
    else
    {
        const Vector3f direction = m_FrictionDirection2 / length;
        m_Material->setDirOfAnisotropy(NxVec3(direction.x, direction.y, direction.z));
        m_Material->setFlags(m_Material->getFlags() | NX_MF_ANISOTROPIC);
    }
}

void PhysicMaterial::DidChange()
{
    // Call this after the kit material has the new value, because the copy is taken from there and
    // not from the fields.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        CopyToDefaultMaterial();
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    // Stored before the test, so that a value set without a kit material is used when
    // AwakeFromLoad creates one. The other setters keep the same order.
    m_DynamicFriction = value;
    if (m_Material == nullptr)
        return;
    m_Material->setDynamicFriction(value);
    DidChange();
}

void PhysicMaterial::SetStaticFriction(float value)
{
    m_StaticFriction = value;
    if (m_Material == nullptr)
        return;
    m_Material->setStaticFriction(value);
    DidChange();
}

void PhysicMaterial::SetBounciness(float value)
{
    m_Bounciness = value;
    if (m_Material == nullptr)
        return;
    m_Material->setRestitution(value);
    DidChange();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    m_FrictionDirection2 = direction;
    if (m_Material == nullptr)
        return;
    ApplyFrictionDirection();
    DidChange();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    m_DynamicFriction2 = value;
    if (m_Material == nullptr)
        return;
    m_Material->setDynamicFrictionV(value);
    DidChange();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    m_StaticFriction2 = value;
    if (m_Material == nullptr)
        return;
    m_Material->setStaticFrictionV(value);
    DidChange();
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    m_FrictionCombine = mode;
    if (m_Material == nullptr)
        return;
    m_Material->setFrictionCombineMode(NxCombineMode(mode));
    DidChange();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = mode;
    if (m_Material == nullptr)
        return;
    m_Material->setRestitutionCombineMode(NxCombineMode(mode));
    DidChange();
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    NxScene* scene = GetDynamicsScene();
    if (m_Material == nullptr || scene == nullptr)
        return;
    NxMaterialDesc desc;
    m_Material->saveToDesc(desc);
    // Loads into the existing material, so shapes that use index 0 get the values without being
    // assigned again.
    scene->getMaterialFromIndex(0)->loadFromDesc(desc);
}

void PhysicMaterial::ReleaseKitMaterial(NxMaterialDesc* saved)
{
    if (m_Material == nullptr)
        return;
    // Has to happen before the release. Without a kit material the function has already returned,
    // and the caller's description is untouched.
    if (saved != nullptr)
        m_Material->saveToDesc(*saved);
    if (NxScene* scene = GetDynamicsScene())
        scene->releaseMaterial(*m_Material);
    m_Material = nullptr;
    m_MaterialIndex = kNoMaterialIndex;
}

void PhysicMaterial::AdoptKitMaterial(NxMaterial* material)
{
    // Pointer and index change together. A previous kit material is not released here, so the
    // caller must make sure there is none.
    m_Material = material;
    m_MaterialIndex = material != nullptr ? uint32_t(material->getMaterialIndex()) : kNoMaterialIndex;
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, int ownerInstanceID)
{
    // Owner 0 never matches, because 0 is what a material without an owner holds. For owner 12, a
    // shared material is copied on the first call; passing that copy back with 12 returns it, and
    // with 15 it is copied again.
    if (material != nullptr && material->m_Owner == ownerInstanceID && ownerInstanceID != 0)
        return material;
    PhysicMaterial* instance = CreateObjectFromCode<PhysicMaterial>(kDefaultAwakeFromLoad);
    if (material != nullptr)
    {
        instance->SetNameCpp(EngineString(material->GetName()) + " (Instance)");
        instance->m_FrictionCombine = material->m_FrictionCombine;
        instance->m_BounceCombine = material->m_BounceCombine;
        instance->m_DynamicFriction = material->m_DynamicFriction;
        instance->m_StaticFriction = material->m_StaticFriction;
        instance->m_Bounciness = material->m_Bounciness;
        instance->m_DynamicFriction2 = material->m_DynamicFriction2;
        instance->m_StaticFriction2 = material->m_StaticFriction2;
        instance->m_FrictionDirection2 = material->m_FrictionDirection2;
    }
    else
        instance->SetName("Default (Instance)");
    instance->m_Owner = ownerInstanceID;
    // The fields above were written directly and not through the setters, so this call brings them
    // into the kit material.
    instance->AwakeFromLoad(kDefaultAwakeFromLoad);
    return instance;
}

void RegisterPhysicMaterialClass()
{
    ClassRegistrationEntry entry;
    entry.classID = PhysicMaterial::GetClassIDStatic();
    entry.registerClass = &RegisterClassWithTransferSlots<PhysicMaterial>;
    entry.initializeClass = &PhysicMaterial::InitializeClass;
    SetClassRegistration(entry);
}
