/*
 * Keeps the state of one physics scene and answers queries about it, while the back end's
 * simulator, null for the recording back end, moves the bodies. Creation calls validate a
 * descriptor, add the object to the scene's list and, for actors and joints, tell the simulator;
 * release calls undo this and clear what still points at the object. simulate splits elapsed time
 * into steps, contact, trigger and joint-break events wait in queues, and fetchResults hands them
 * to the user's callbacks. Ray queries go through a shape tree rebuilt on demand, while overlaps
 * and sweeps walk the actors directly.
 */
#include "Platform/PhysX/NxScene.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/PhysX/KitSimulator.h"
#include "Platform/PhysX/KitSweep.h"
#include "Platform/PhysX/NxCloth.h"
#include "Platform/PhysX/NxDistanceJoint.h"
#include "Platform/PhysX/NxWheelShape.h"
#include "Platform/PhysX/NxPhysicsSDK.h"

namespace
{
// Stores the float's bit pattern, not a converted integer, so a reader of the contact stream gets
// the exact value back. memcpy does this without breaking the aliasing rules.
void PushFloat(KitVector<NxU32>& words, NxReal value)
{
    NxU32 word;
    std::memcpy(&word, &value, 4);
    words.push_back(word);
}

void PushVec3(KitVector<NxU32>& words, const NxVec3& v)
{
    PushFloat(words, v.x);
    PushFloat(words, v.y);
    PushFloat(words, v.z);
}

// A pointer takes two words in a 64-bit build and one in a 32-bit build. ForgetShape computes its
// offsets from the same sizeof(void*) / 4, so the two must change together.
void PushPointer(KitVector<NxU32>& words, const void* pointer)
{
    NxU32 parts[sizeof(void*) / 4];
    std::memcpy(parts, &pointer, sizeof(void*));
    for (NxU32 part : parts)
        words.push_back(part);
}

// Kinematic bodies count as not moving here, so ShouldCollide drops kinematic against static and
// kinematic against kinematic pairs.
bool IsMovingBody(const NxActor& actor)
{
    return actor.isDynamic() && !(actor.m_BodyFlags & NX_BF_KINEMATIC);
}
}

// simulate relies on these limits: it divides by maxTimestep, or subtracts it repeatedly, and
// needs maxIter of at least 1 to take any step.
bool NxSceneDesc::isValid() const
{
    return gravity.isFinite() && KitFinitePositive(maxTimestep) && maxIter >= 1 && timeStepMethod <= NX_TIMESTEP_INHERIT &&
           std::isfinite(extraFloat);
}

NxScene::NxScene(NxPhysicsSDK* sdk, const NxSceneDesc& desc, KitSimulator* simulator)
    : m_SDK(sdk), m_Desc(desc), m_Simulator(simulator)
{
    // All 32 bits set in a row means that every group collides with every other, and with itself,
    // until setGroupCollisionFlag clears a bit.
    for (NxU32& row : m_GroupCollision)
        row = 0xFFFFFFFFu;
    std::memset(m_ActorGroupPairFlags, 0, sizeof(m_ActorGroupPairFlags));
    // Material 0, the default material, always exists.
    NxMaterialDesc defaultMaterial;
    defaultMaterial.dynamicFriction = defaultMaterial.staticFriction = 0.5f;
    // Slot 0 is filled before any other material can exist. createMaterial therefore searches from
    // index 1, and releaseMaterial can send orphaned shapes back to 0.
    NxMaterial* material = KitNew<NxMaterial>(this, NxMaterialIndex(0), defaultMaterial);
    GetKitContext()->Enter(material);
    m_Materials.push_back(material);
}

// Tears down in dependency order. Cloths and joints go before the actors they may refer to, which
// leaves releaseActor no joints to unbind, and the simulator goes last because releasing joints
// and actors still calls it.
NxScene::~NxScene()
{
    KitContext* context = GetKitContext();
    // Each release erases the element from the list, and that is what ends the loop.
    while (!m_Cloths.empty())
        releaseCloth(*m_Cloths.back());
    while (!m_Joints.empty())
        releaseJoint(*m_Joints.back());
    while (!m_Actors.empty())
        releaseActor(*m_Actors.back());
    for (NxMaterial* material : m_Materials)
    {
        // Released materials leave a null slot behind, because the slot number is the material's
        // index.
        if (material == nullptr)
            continue;
        context->Leave(material);
        KitDelete(material);
    }
    KitDelete(m_Simulator);
}

// m_Desc is the working copy that the setters write to, so the result holds the current gravity,
// timing and callbacks rather than those given at creation.
bool NxScene::saveToDesc(NxSceneDesc& desc) const
{
    NX_CHECK_LIVE(false);
    desc = m_Desc;
    return true;
}

NxU32 NxScene::getFlags() const { NX_CHECK_LIVE(0u); return m_Desc.flags; }

void NxScene::setGravity(const NxVec3& gravity)
{
    NX_CHECK_LIVE();
    // The call is recorded before its argument is checked, so a refused call shows in the log as
    // well.
    NX_RECORD("NxScene::setGravity(%.9g, %.9g, %.9g)", gravity.x, gravity.y, gravity.z);
    if (!gravity.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::setGravity: gravity must be finite");
        return;
    }
    m_Desc.gravity = gravity;
    if (m_Simulator)
        m_Simulator->SettingsChanged();
}

void NxScene::getGravity(NxVec3& gravity) const
{
    NX_CHECK_LIVE();
    gravity = m_Desc.gravity;
}

void NxScene::setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setTiming(%.9g, %u, %d)", maxTimestep, maxIter, int(method));
    // The cast to unsigned turns a negative enum value into a large one, so a single comparison
    // refuses both ends of the range.
    if (!KitFinitePositive(maxTimestep) || maxIter < 1 || unsigned(method) > NX_TIMESTEP_INHERIT)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::setTiming: invalid timing");
        return;
    }
    m_Desc.maxTimestep = maxTimestep;
    m_Desc.maxIter = maxIter;
    m_Desc.timeStepMethod = method;
}

void NxScene::getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method, NxU32* numSubSteps) const
{
    NX_CHECK_LIVE();
    maxTimestep = m_Desc.maxTimestep;
    maxIter = m_Desc.maxIter;
    method = NxTimeStepMethod(m_Desc.timeStepMethod);
    if (numSubSteps)
        *numSubSteps = 0;
}

// Group numbers index tables of 32 entries and serve as shift counts on 32-bit words, where a
// shift of 32 or more is undefined. The caller passes its own name for the error text.
bool NxScene::CheckGroup(NxU32 group, const char* call) const
{
    if (group < 32)
        return true;
    NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::%s: group %u is above 31", call, group);
    return false;
}

void NxScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setGroupCollisionFlag(%u, %u, %d)", unsigned(group1), unsigned(group2), int(enable));
    if (!CheckGroup(group1, __func__) || !CheckGroup(group2, __func__))
        return;
    if (enable)
    {
        // Both rows are written so that the matrix stays symmetric, which lets ShouldCollide read
        // one direction. For groups 3 and 5, row 3 gains bit 5 (0x20) and row 5 gains bit 3
        // (0x08).
        m_GroupCollision[group1] |= 1u << group2;
        m_GroupCollision[group2] |= 1u << group1;
    }
    else
    {
        m_GroupCollision[group1] &= ~(1u << group2);
        m_GroupCollision[group2] &= ~(1u << group1);
    }
    if (m_Simulator)
        m_Simulator->SettingsChanged();
}

bool NxScene::getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const
{
    NX_CHECK_LIVE(false);
    if (!CheckGroup(group1, __func__) || !CheckGroup(group2, __func__))
        return false;
    return (m_GroupCollision[group1] >> group2) & 1u;
}

void NxScene::setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setActorGroupPairFlags(%u, %u, 0x%X)", unsigned(group1), unsigned(group2), flags);
    if (!CheckGroup(group1, __func__) || !CheckGroup(group2, __func__))
        return;
    // Written in both orders, so the getter needs no ordering of its arguments.
    m_ActorGroupPairFlags[group1][group2] = m_ActorGroupPairFlags[group2][group1] = flags;
}

NxU32 NxScene::getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const
{
    NX_CHECK_LIVE(0u);
    // An index out of range quietly reads as no flags here, whereas the setter reports a kit error
    // for it.
    if (group1 >= 32 || group2 >= 32)
        return 0;
    return m_ActorGroupPairFlags[group1][group2];
}

void NxScene::setShapePairFlags(NxShape& shape1, NxShape& shape2, NxU32 flags)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setShapePairFlags(%s, %s, 0x%X)", shape1.getName() ? shape1.getName() : "",
              shape2.getName() ? shape2.getName() : "", flags);
    if (!KitCheckLive(&shape1, __func__) || !KitCheckLive(&shape2, __func__))
        return;
    // A pair is stored with the lower address first, so (x, y) and (y, x) find the same entry.
    // getShapePairFlags and ShouldCollide order their shapes in the same way and would miss
    // entries if this changed.
    const NxShape* a = std::min(&shape1, &shape2);
    const NxShape* b = std::max(&shape1, &shape2);
    for (size_t i = 0; i < m_ShapePairFlags.size(); ++i)
    {
        if (m_ShapePairFlags[i].a == a && m_ShapePairFlags[i].b == b)
        {
            // Zero flags are expressed by having no entry, which is also what getShapePairFlags
            // returns for an unknown pair. This keeps the list short for the linear search that
            // ShouldCollide makes.
            if (flags == 0)
                m_ShapePairFlags.erase(m_ShapePairFlags.begin() + long(i));
            else
                m_ShapePairFlags[i].flags = flags;
            if (m_Simulator)
                m_Simulator->SettingsChanged();
            return;
        }
    }
    if (flags != 0)
        m_ShapePairFlags.push_back(ShapePairFlags{a, b, flags});
    if (m_Simulator)
        m_Simulator->SettingsChanged();
}

NxU32 NxScene::getShapePairFlags(NxShape& shape1, NxShape& shape2) const
{
    NX_CHECK_LIVE(0u);
    const NxShape* a = std::min(&shape1, &shape2);
    const NxShape* b = std::max(&shape1, &shape2);
    for (const ShapePairFlags& entry : m_ShapePairFlags)
        if (entry.a == a && entry.b == b)
            return entry.flags;
    return 0;
}

// Gives the new material the lowest free index above 0, reusing slots that releaseMaterial
// emptied. With slots 0, 1 and 3 in use and 2 empty it takes 2; with 0 to 2 all in use it appends
// at 3.
NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    NX_RECORD("NxScene::createMaterial(%.9g, %.9g, %.9g, %.9g, %.9g, (%.9g, %.9g, %.9g), 0x%X, %u, %u)",
              desc.dynamicFriction, desc.staticFriction, desc.restitution, desc.dynamicFrictionV, desc.staticFrictionV,
              desc.dirOfAnisotropy.x, desc.dirOfAnisotropy.y, desc.dirOfAnisotropy.z, desc.flags,
              desc.frictionCombineMode, desc.restitutionCombineMode);
    if (!desc.isValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::createMaterial: material descriptor is invalid");
        return nullptr;
    }
    size_t index = 1;
    while (index < m_Materials.size() && m_Materials[index] != nullptr)
        ++index;
    // The largest index handed out is 65535; past that, the cast to NxMaterialIndex below could no
    // longer be relied on to keep the number.
    if (index > 0xFFFFu)
    {
        NX_KIT_ERROR(NXE_OUT_OF_MEMORY, "NxScene::createMaterial: no free material index");
        return nullptr;
    }
    NxMaterial* material = KitNew<NxMaterial>(this, NxMaterialIndex(index), desc);
    GetKitContext()->Enter(material);
    if (index == m_Materials.size())
        m_Materials.push_back(material);
    else
        m_Materials[index] = material;
    return material;
}

void NxScene::releaseMaterial(NxMaterial& material)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&material, __func__))
        return;
    // The index is read first because it is needed for the record, the shape walk and the slot,
    // all before the material is deleted.
    const NxMaterialIndex index = material.getMaterialIndex();
    NX_RECORD("NxScene::releaseMaterial(%u)", unsigned(index));
    if (index == 0 || &material.getScene() != this)
    {
        NX_KIT_ERROR(NXE_INVALID_OPERATION, "NxScene::releaseMaterial: the default material cannot be released");
        return;
    }
    // Shapes still naming the index fall back to the default material, so a later
    // material at the same index does not take them over.
    for (NxActor* actor : m_Actors)
        for (NxShape* shape : actor->m_Shapes)
            if (shape->getMaterial() == index)
                shape->setMaterial(0);
    // The slot is emptied rather than erased. Erasing it would shift every later material to a new
    // index while shapes still hold the old numbers.
    m_Materials[index] = nullptr;
    GetKitContext()->Leave(&material);
    KitDelete(&material);
}

NxMaterial* NxScene::getMaterialFromIndex(NxMaterialIndex index) const
{
    NX_CHECK_LIVE(nullptr);
    // Returns null both for an index past the table and for a slot whose material was released.
    return index < m_Materials.size() ? m_Materials[index] : nullptr;
}

NxU32 NxScene::getNbMaterials() const
{
    NX_CHECK_LIVE(0u);
    return NxU32(std::count_if(m_Materials.begin(), m_Materials.end(), [](const NxMaterial* m) { return m != nullptr; }));
}

// Material 0 is never released while the scene lives, so the table is not empty and the
// subtraction cannot wrap.
NxMaterialIndex NxScene::getHighestMaterialIndex() const { NX_CHECK_LIVE(0); return NxMaterialIndex(m_Materials.size() - 1); }

void NxScene::setUserNotify(NxUserNotify* callback)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setUserNotify(%s)", callback ? "set" : "null");
    m_Desc.userNotify = callback;
}

NxUserNotify* NxScene::getUserNotify() const { NX_CHECK_LIVE(nullptr); return m_Desc.userNotify; }

void NxScene::setUserTriggerReport(NxUserTriggerReport* callback)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setUserTriggerReport(%s)", callback ? "set" : "null");
    m_Desc.userTriggerReport = callback;
}

NxUserTriggerReport* NxScene::getUserTriggerReport() const { NX_CHECK_LIVE(nullptr); return m_Desc.userTriggerReport; }

void NxScene::setUserContactReport(NxUserContactReport* callback)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::setUserContactReport(%s)", callback ? "set" : "null");
    m_Desc.userContactReport = callback;
}

NxUserContactReport* NxScene::getUserContactReport() const { NX_CHECK_LIVE(nullptr); return m_Desc.userContactReport; }

NxActor* NxScene::createActor(const NxActorDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    NX_RECORD("NxScene::createActor(%s, %s, %u shapes, group %u)", desc.name ? desc.name : "",
              desc.body ? "dynamic" : "static", unsigned(desc.shapes.size()), unsigned(desc.group));
    if (!desc.isValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::createActor: actor descriptor is invalid");
        return nullptr;
    }
    NxActor* actor = KitNew<NxActor>(this, desc);
    // The actor joins the list and the tree is marked stale before the simulator hears of it, so a
    // query made from ActorCreated already finds the actor.
    m_Actors.push_back(actor);
    InvalidateShapeTree();
    if (m_Simulator)
        m_Simulator->ActorCreated(*actor);
    return actor;
}

// Removes each reference the scene holds to the actor and its shapes before deleting it: cloth and
// wheel contacts, pair flags, queued reports, joint slots, the simulator's body and the shape
// tree.
void NxScene::releaseActor(NxActor& actor)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&actor, __func__))
        return;
    NX_RECORD("NxScene::releaseActor(%s)", actor.getName() ? actor.getName() : "");
    auto it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (it == m_Actors.end())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::releaseActor: the actor is not in this scene");
        return;
    }
    for (NxShape* shape : actor.m_Shapes)
        ForgetShape(*shape);
    // Contacts of the actor are dropped whole, since a report would hand out its pointer.
    // ForgetShape alone keeps the contact and marks the shape inside it.
    m_QueuedContacts.erase(std::remove_if(m_QueuedContacts.begin(), m_QueuedContacts.end(),
                                          [&](const QueuedContact& c) { return c.actors[0] == &actor || c.actors[1] == &actor; }),
                           m_QueuedContacts.end());
    // Its joints stay in the scene, unbound, with the slot cleared, until they are released.
    for (NxJoint* joint : m_Joints)
        for (NxActor*& slot : joint->Common().actor)
            if (slot == &actor)
            {
                // The simulator lets go of the joint before the slot is cleared, so it still sees
                // the joint with both of its ends. Joints that are not simulating are passed over.
                if (m_Simulator && joint->getState() == NX_JS_SIMULATING)
                    m_Simulator->JointReleased(*joint);
                slot = nullptr;
                joint->MarkUnbound();
            }
    if (m_Simulator)
        m_Simulator->ActorReleased(actor);
    m_Actors.erase(it);
    InvalidateShapeTree();
    KitDelete(&actor);
}

// Clears what the scene keeps about a shape that is about to disappear. Pair flags must go as
// well, because they are keyed by address and a later shape at the same address would inherit
// them.
void NxScene::ForgetShape(const NxShape& shape)
{
    for (NxCloth* cloth : m_Cloths)
        cloth->ForgetShape(shape);
    // A wheel standing on the shape loses its ground.
    for (NxActor* actor : m_Actors)
        for (NxShape* own : actor->m_Shapes)
            if (NxWheelShape* wheel = own->isWheel())
                if (wheel->m_ContactShape == &shape)
                    wheel->m_ContactShape = nullptr;
    m_ShapePairFlags.erase(std::remove_if(m_ShapePairFlags.begin(), m_ShapePairFlags.end(),
                                          [&](const ShapePairFlags& e) { return e.a == &shape || e.b == &shape; }),
                           m_ShapePairFlags.end());
    m_QueuedTriggers.erase(std::remove_if(m_QueuedTriggers.begin(), m_QueuedTriggers.end(),
                                          [&](const QueuedTrigger& t) { return t.trigger == &shape || t.other == &shape; }),
                           m_QueuedTriggers.end());
    // A queued contact names the shape inside its stream: mark it deleted there.
    const NxU32 pointerWords = sizeof(void*) / 4;
    for (QueuedContact& contact : m_QueuedContacts)
    {
        // The iterator reads the shapes while cursor follows the same pairs by word offset, since
        // marking a shape needs the position of its flag word. Both must agree with the layout
        // that QueueContactReport writes.
        NxContactStreamIterator it(contact.stream.data());
        // Word 0 holds the number of pairs, so the first pair starts at word 1.
        size_t cursor = 1;
        while (it.goNextPair())
        {
            for (int i = 0; i < 2; ++i)
                if (it.getShape(i) == &shape)
                    contact.stream[cursor + 2 * pointerWords] |= NxU32(i == 0 ? NX_SF_SHAPE0_DELETED : NX_SF_SHAPE1_DELETED) << 16;
            // The low 16 bits hold the patch count and the high 16 bits the pair's flags. The word
            // is found just behind the two shape pointers.
            const NxU32 word = contact.stream[cursor + 2 * pointerWords];
            cursor += 2 * pointerWords + 1;
            for (NxU32 patch = 0; patch < (word & 0xFFFFu); ++patch)
            {
                // A patch starts with a normal of three words, so the point count is its fourth.
                // Each point then takes four words, or five with a force: two points with forces
                // advance the cursor by 4 + 2 * 5 = 14.
                const NxU32 points = contact.stream[cursor + 3];
                cursor += 4 + points * ((word >> 16) & NX_SF_HAS_POINT_FORCE ? 5 : 4);
            }
        }
    }
}

NxU32 NxScene::getNbActors() const { NX_CHECK_LIVE(0u); return NxU32(m_Actors.size()); }
// The pointer leads into the scene's own list, so creating or releasing an actor can make it
// stale.
NxActor** NxScene::getActors() { NX_CHECK_LIVE(nullptr); return m_Actors.data(); }

NxU32 NxScene::getNbStaticShapes() const
{
    NX_CHECK_LIVE(0u);
    NxU32 count = 0;
    for (const NxActor* actor : m_Actors)
        if (!actor->isDynamic())
            count += NxU32(actor->m_Shapes.size());
    return count;
}

NxU32 NxScene::getNbDynamicShapes() const
{
    NX_CHECK_LIVE(0u);
    NxU32 count = 0;
    for (const NxActor* actor : m_Actors)
        if (actor->isDynamic())
            count += NxU32(actor->m_Shapes.size());
    return count;
}

NxU32 NxScene::getNbJoints() const { NX_CHECK_LIVE(0u); return NxU32(m_Joints.size()); }

void NxScene::getStats(NxSceneStats& stats) const
{
    NX_CHECK_LIVE();
    // Starts from a fresh struct, so the counters below begin at their defaults and not at what
    // the caller passed in.
    stats = NxSceneStats();
    for (const NxActor* actor : m_Actors)
    {
        ++stats.numActors;
        if (actor->isDynamic())
        {
            ++stats.numDynamicActors;
            stats.numDynamicShapes += NxU32(actor->m_Shapes.size());
            if (!actor->m_Sleeping)
                ++stats.numDynamicActorsInAwakeGroups;
        }
        else
            stats.numStaticShapes += NxU32(actor->m_Shapes.size());
    }
    stats.numPairs = stats.numContacts = m_LastContactPairCount;
}

// Advances the world within this call and leaves the reports queued for fetchResults. Without a
// simulator, or for zero time, it records the call and changes nothing.
void NxScene::simulate(NxReal elapsedTime)
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::simulate(%.9g)", elapsedTime);
    if (!std::isfinite(elapsedTime) || elapsedTime < 0.0f)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::simulate: elapsed time must be finite and not negative");
        return;
    }
    if (m_Simulator == nullptr || elapsedTime == 0.0f)
        return;
    InvalidateShapeTree();  // the step moves bodies
    if (m_Desc.timeStepMethod == NX_TIMESTEP_FIXED)
    {
        // Whole steps of the maximum time step; the rest waits for the next call.
        m_TimeAccumulator += elapsedTime;
        NxU32 steps = 0;
        // With a maximum step of 0.25 and 0.6 accumulated, this takes two steps and leaves 0.1 for
        // the next call.
        while (m_TimeAccumulator >= m_Desc.maxTimestep && steps < m_Desc.maxIter)
        {
            StepWorld(m_Desc.maxTimestep);
            m_TimeAccumulator -= m_Desc.maxTimestep;
            ++steps;
        }
        // Reaching the cap discards the waiting time, so a long stall does not build up a backlog
        // that would keep every later call at the cap.
        if (steps == m_Desc.maxIter)
            m_TimeAccumulator = 0.0f;
    }
    else
    {
        // Equal sub-steps of at most the maximum time step (at most maxIter of them).
        NxU32 steps = NxU32(std::ceil(elapsedTime / m_Desc.maxTimestep));
        // The lower bound of 1 protects the division below when the quotient rounds down to zero.
        // For 0.05 elapsed and a maximum of 0.02, ceil(2.5) gives 3 sub-steps of about 0.0167. If
        // maxIter is 2, the sub-steps become 0.025, longer than the maximum, so that the full time
        // is still covered.
        steps = std::max(1u, std::min(steps, m_Desc.maxIter));
        const NxReal dt = elapsedTime / NxReal(steps);
        for (NxU32 i = 0; i < steps; ++i)
            StepWorld(dt);
    }
}

// Needs a simulator, which simulate has checked. Cloths step after the bodies, so they meet the
// shapes where this step left them.
void NxScene::StepWorld(NxReal dt)
{
    m_Simulator->Step(dt);
    for (NxCloth* cloth : m_Cloths)
        cloth->Step(dt, m_Desc.gravity);
}

NxCloth* NxScene::createCloth(const NxClothDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    NX_RECORD("NxScene::createCloth(flags 0x%x, thickness %.9g, density %.9g, bending %.9g, stretching %.9g, "
              "damping %.9g, friction %.9g, pressure %.9g, tear %.9g, response %.9g, attachment response %.9g, "
              "attachment tear %.9g, group %u)",
              desc.flags, desc.thickness, desc.density, desc.bendingStiffness, desc.stretchingStiffness,
              desc.dampingCoefficient, desc.friction, desc.pressure, desc.tearFactor, desc.collisionResponseCoefficient,
              desc.attachmentResponseCoefficient, desc.attachmentTearFactor, unsigned(desc.collisionGroup));
    // The mesh is checked separately because a descriptor can still name a mesh that has been
    // released.
    if (!desc.isValid() || !KitCheckLive(desc.clothMesh, __func__))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::createCloth: invalid cloth descriptor");
        return nullptr;
    }
    NxCloth* cloth = KitNew<NxCloth>(this, desc);
    if (cloth == nullptr)
        return nullptr;
    GetKitContext()->Enter(cloth);
    m_Cloths.push_back(cloth);
    return cloth;
}

void NxScene::releaseCloth(NxCloth& cloth)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&cloth, __func__))
        return;
    NX_RECORD("NxScene::releaseCloth(%s)", cloth.getName() ? cloth.getName() : "");
    auto it = std::find(m_Cloths.begin(), m_Cloths.end(), &cloth);
    if (it == m_Cloths.end())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::releaseCloth: the cloth is not in this scene");
        return;
    }
    // The cloth leaves the list first, so nothing that walks m_Cloths can reach it while it is
    // being destroyed.
    m_Cloths.erase(it);
    GetKitContext()->Leave(&cloth);
    KitDelete(&cloth);
}

NxU32 NxScene::getNbCloths() const { NX_CHECK_LIVE(0u); return NxU32(m_Cloths.size()); }
NxCloth** NxScene::getCloths() { NX_CHECK_LIVE(nullptr); return m_Cloths.data(); }

bool NxScene::flushStream()
{
    NX_CHECK_LIVE(false);
    NX_RECORD("NxScene::flushStream()");
    return true;
}

void NxScene::flushCaches()
{
    NX_CHECK_LIVE();
    NX_RECORD("NxScene::flushCaches()");
}

// The work was done inside simulate, so there is nothing to wait for: status and block are just
// recorded. The call's real effect is to deliver the queued reports.
bool NxScene::fetchResults(NxSimulationStatus status, bool block, NxU32* errorState)
{
    NX_CHECK_LIVE(false);
    NX_RECORD("NxScene::fetchResults(%d, %d)", int(status), int(block));
    if (errorState)
        *errorState = 0;
    DeliverReports();
    return true;
}

// Runs the callbacks in a fixed order: triggers, contacts, then joint breaks. A callback may call
// fetchResults and so enter this method again.
void NxScene::DeliverReports()
{
    // The queues are moved out first: a report may release objects or queue nothing new.
    // They go into the kept delivery queues, or, for a delivery from within a report, into
    // queues of this call.
    const bool nested = m_DeliveringReports;
    // Tells an inner call that the kept delivery queues are being walked further out. Swapping
    // those would pull the elements from under the outer loop, so the inner call uses its local
    // queues.
    m_DeliveringReports = true;
    KitVector<QueuedTrigger> ownTriggers;
    KitVector<QueuedContact> ownContacts;
    KitVector<QueuedJointBreak> ownBreaks;
    KitVector<QueuedTrigger>& triggers = nested ? ownTriggers : m_DeliveredTriggers;
    KitVector<QueuedContact>& contacts = nested ? ownContacts : m_DeliveredContacts;
    KitVector<QueuedJointBreak>& breaks = nested ? ownBreaks : m_DeliveredJointBreaks;
    // The kept delivery queue was cleared at the end of the last delivery, so the swap leaves an
    // empty queue that still has its storage for the next step's events.
    triggers.swap(m_QueuedTriggers);
    contacts.swap(m_QueuedContacts);
    if (NxUserTriggerReport* report = m_Desc.userTriggerReport)
        for (const QueuedTrigger& t : triggers)
            report->onTrigger(*t.trigger, *t.other, t.status);
    if (NxUserContactReport* report = m_Desc.userContactReport)
    {
        for (QueuedContact& c : contacts)
        {
            NxContactPair pair;
            pair.actors[0] = c.actors[0];
            pair.actors[1] = c.actors[1];
            // The pair points into the queued contact's own storage, which is recycled below, so
            // the stream is valid just for the length of the callback.
            pair.stream = c.stream.data();
            pair.sumNormalForce = c.sumNormalForce;
            pair.sumFrictionForce = c.sumFrictionForce;
            report->onContactNotify(pair, c.events);
        }
    }
    // Taken after the trigger and contact reports, not together with them: releaseJoint removes
    // breaks from m_QueuedJointBreaks, so a joint released by those reports is already gone from
    // the list.
    breaks.swap(m_QueuedJointBreaks);
    for (const QueuedJointBreak& b : breaks)
    {
        // A report before this one may have released the joint.
        if (!GetKitContext()->IsLive(b.joint))
            continue;
        // Read again for each break, since a callback may replace or remove the notify object.
        // Without one, a broken joint is released as if the answer had been true; an answer of
        // false keeps it in the scene.
        NxUserNotify* notify = m_Desc.userNotify;
        if (notify == nullptr || notify->onJointBreak(b.impulse, *b.joint))
            releaseJoint(*b.joint);
    }
    for (QueuedContact& c : contacts)
    {
        // clear keeps the allocated words, and QueueContactReport takes such a stream back, so
        // steady contact reporting reuses memory.
        c.stream.clear();
        m_SpareStreams.push_back(std::move(c.stream));
    }
    triggers.clear();
    contacts.clear();
    breaks.clear();
    // Restores the value found on entry: an inner call leaves the flag set for the outer one, and
    // the outermost call clears it.
    m_DeliveringReports = nested;
}

// Marks the joint broken at once but leaves its release to DeliverReports, so the joint object
// stays in place while a step is still running.
void NxScene::QueueJointBreak(NxJoint& joint, NxReal impulse)
{
    joint.MarkBroken();
    m_QueuedJointBreaks.push_back(QueuedJointBreak{&joint, impulse});
}

// Null actors are accepted. The kind in desc.type decides which derived descriptor the base
// reference is cast to, so it must match the object that was really passed.
NxJoint* NxScene::createJoint(const NxJointDesc& desc)
{
    NX_CHECK_LIVE(nullptr);
    NX_RECORD("NxScene::createJoint(kind %d, max force %.9g, max torque %.9g)", int(desc.type), desc.maxForce,
              desc.maxTorque);
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && (!KitCheckLive(actor, __func__) || &actor->getScene() != this))
        {
            NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::createJoint: an actor is not in this scene");
            return nullptr;
        }
    NxJoint* joint = nullptr;
    if (desc.type == NX_JOINT_REVOLUTE && static_cast<const NxRevoluteJointDesc&>(desc).isValid())
        joint = KitNew<NxRevoluteJoint>(this, static_cast<const NxRevoluteJointDesc&>(desc));
    else if (desc.type == NX_JOINT_D6 && static_cast<const NxD6JointDesc&>(desc).isValid())
        joint = KitNew<NxD6Joint>(this, static_cast<const NxD6JointDesc&>(desc));
    else if (desc.type == NX_JOINT_DISTANCE && static_cast<const NxDistanceJointDesc&>(desc).isValid())
        joint = KitNew<NxDistanceJoint>(this, static_cast<const NxDistanceJointDesc&>(desc));
    // Reached for a kind without a branch above as well as for a descriptor that fails its own
    // check.
    if (joint == nullptr)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::createJoint: joint descriptor is invalid");
        return nullptr;
    }
    joint->userData = desc.userData;
    GetKitContext()->Enter(joint);
    m_Joints.push_back(joint);
    if (m_Simulator)
        m_Simulator->JointCreated(*joint);
    return joint;
}

void NxScene::releaseJoint(NxJoint& joint)
{
    NX_CHECK_LIVE();
    if (!KitCheckLive(&joint, __func__))
        return;
    NX_RECORD("NxScene::releaseJoint(kind %d)", int(joint.getType()));
    auto it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (it == m_Joints.end())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxScene::releaseJoint: the joint is not in this scene");
        return;
    }
    // A break still waiting in the queue would otherwise hand DeliverReports a pointer to a
    // deleted joint.
    m_QueuedJointBreaks.erase(std::remove_if(m_QueuedJointBreaks.begin(), m_QueuedJointBreaks.end(),
                                             [&](const QueuedJointBreak& b) { return b.joint == &joint; }),
                              m_QueuedJointBreaks.end());
    // The simulator is told while the joint is still whole, before it leaves the list and is
    // deleted.
    if (m_Simulator)
        m_Simulator->JointReleased(joint);
    m_Joints.erase(it);
    GetKitContext()->Leave(&joint);
    KitDelete(&joint);
}

// Packs one actor pair's contacts into a stream of 32-bit words: the pair count, then for each
// shape pair two pointers, a word with patch count and flags, and at most one patch. One pair with
// two points and forces takes 1 + 4 + 1 + 4 + 2 * 5 = 20 words in a 64-bit build.
void NxScene::QueueContactReport(NxActor& a, NxActor& b, NxU32 events, const QueuedContactShapePair* pairs,
                                 NxU32 pairCount, const NxVec3& sumNormalForce, const NxVec3& sumFrictionForce)
{
    QueuedContact contact;
    if (!m_SpareStreams.empty())
    {
        // The spare stream was cleared before it was stored, so the words written below start at
        // index 0.
        contact.stream.swap(m_SpareStreams.back());
        m_SpareStreams.pop_back();
    }
    contact.actors[0] = &a;
    contact.actors[1] = &b;
    contact.events = events;
    contact.sumNormalForce = sumNormalForce;
    contact.sumFrictionForce = sumFrictionForce;
    contact.stream.push_back(pairCount);
    for (NxU32 i = 0; i < pairCount; ++i)
    {
        const QueuedContactShapePair& p = pairs[i];
        // Forces are all or nothing for a pair: unless there is one for each point they are left
        // out, because a single flag tells the reader whether points are four or five words long.
        const bool forces = p.forces.size() == p.points.size() && !p.points.empty();
        const NxU32 flags = p.flags | (forces ? NxU32(NX_SF_HAS_POINT_FORCE) : 0u);
        PushPointer(contact.stream, p.shapes[0]);
        PushPointer(contact.stream, p.shapes[1]);
        // A pair without points is written with zero patches and ends here; a reader moves
        // straight on to the next pair. The flags share the upper half, so just their low 16 bits
        // survive.
        contact.stream.push_back((p.points.empty() ? 0u : 1u) | (flags << 16));
        if (p.points.empty())
            continue;
        PushVec3(contact.stream, p.normal);
        contact.stream.push_back(NxU32(p.points.size()));
        for (size_t k = 0; k < p.points.size(); ++k)
        {
            PushVec3(contact.stream, p.points[k]);
            // A missing separation is written as 0 so that each point keeps its fixed length.
            PushFloat(contact.stream, k < p.separations.size() ? p.separations[k] : 0.0f);
            if (forces)
                PushFloat(contact.stream, p.forces[k]);
        }
    }
    m_QueuedContacts.push_back(std::move(contact));
}

void NxScene::QueueTriggerReport(NxShape& trigger, NxShape& other, NxTriggerFlag status)
{
    m_QueuedTriggers.push_back(QueuedTrigger{&trigger, &other, status});
}

// Decides whether two shapes may touch at all. The cheap tests on actors, flags and groups come
// first, and the linear walk through the pair list runs for the pairs that pass them.
bool NxScene::ShouldCollide(const NxShape& a, const NxShape& b) const
{
    const NxActor& actorA = a.getActor();
    const NxActor& actorB = b.getActor();
    // At least one side must be a dynamic body that is not kinematic, and shapes of one actor do
    // not collide with each other.
    if (&actorA == &actorB || (!IsMovingBody(actorA) && !IsMovingBody(actorB)))
        return false;
    if ((actorA.m_ActorFlags | actorB.m_ActorFlags) & NX_AF_DISABLE_COLLISION)
        return false;
    if ((a.FlagsInternal() | b.FlagsInternal()) & NX_SF_DISABLE_COLLISION)
        return false;
    if (!((m_GroupCollision[a.GroupInternal()] >> b.GroupInternal()) & 1u))
        return false;
    const NxShape* lo = std::min(&a, &b);
    const NxShape* hi = std::max(&a, &b);
    for (const ShapePairFlags& entry : m_ShapePairFlags)
        if (entry.a == lo && entry.b == hi && (entry.flags & NX_IGNORE_PAIR))
            return false;
    return true;
}

// The common filter of the ray, overlap and sweep queries. groups is a bit mask, so 0x5 admits
// groups 0 and 2.
bool NxScene::ShapeMatches(const NxShape& shape, NxShapesType shapeType, NxU32 groups) const
{
    const NxU32 kind = shape.getActor().isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES;
    // Wheels are met by no query: their own ray is their collision.
    return (shapeType & kind) && ((groups >> shape.GroupInternal()) & 1u) &&
           !(shape.FlagsInternal() & NX_SF_DISABLE_SCENE_QUERIES) && shape.getType() != NX_SHAPE_WHEEL;
}

// Rebuilds the tree on the first query after a change, so a run of changes costs one build. The
// caller reads the result after the lock is gone, so no thread may change the scene while another
// one queries it.
const KitShapeTree& NxScene::ShapeTree() const
{
    if (m_ShapeTreeDirty.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(m_ShapeTreeLock);
        // Another thread may have built the tree while this one waited for the lock. The relaxed
        // read is enough because the lock already orders it; the release store below pairs with
        // the acquire load above, so a thread that sees the flag clear also sees the finished
        // tree.
        if (m_ShapeTreeDirty.load(std::memory_order_relaxed))
        {
            m_ShapeTree.Build(m_Actors);
            m_ShapeTreeDirty.store(false, std::memory_order_release);
        }
    }
    return m_ShapeTree;
}

// The nearest hit; of equal distances the shape last in the scene's order, as a walk over
// every shape that keeps each hit not farther than the best so far would give.
NxShape* NxScene::raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit, NxU32 groups,
                                      NxReal maxDist, NxU32 hintFlags) const
{
    NX_CHECK_LIVE(nullptr);
    // An infinite maxDist is allowed and means no limit; NaN is refused because every comparison
    // with it is false.
    if (!worldRay.orig.isFinite() || !worldRay.dir.isFinite() || std::isnan(maxDist))
        return nullptr;
    NxShape* best = nullptr;
    NxU32 bestOrder = 0;
    NxRaycastHit candidate;
    // The tree visits shapes in its own order, not the scene's, which is why the order number
    // comes along to settle ties. On a miss the caller's hit is left untouched.
    ShapeTree().Raycast(worldRay.orig, worldRay.dir, maxDist, [&](NxShape* shape, NxU32 order, NxReal& limit) {
        if (!ShapeMatches(*shape, shapeType, groups) || (shape->FlagsInternal() & NX_SF_DISABLE_RAYCASTING))
            return;
        if (!shape->RaycastInternal(worldRay, limit, hintFlags, candidate))
            return;
        // If shapes 2 and 7 are both hit at distance 5, shape 7 wins either way: visited second it
        // replaces 2, and visited first it is kept because 2 < 7.
        if (best != nullptr && candidate.distance == limit && order < bestOrder)
            return;
        // Lowering the limit lets the tree skip whatever lies farther than the best hit so far.
        limit = candidate.distance;
        hit = candidate;
        best = shape;
        bestOrder = order;
    });
    return best;
}

// Every hit within maxDist, reported in the scene's order until the report stops.
NxU32 NxScene::raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType, NxU32 groups,
                                NxReal maxDist, NxU32 hintFlags) const
{
    NX_CHECK_LIVE(0u);
    if (!worldRay.orig.isFinite() || !worldRay.dir.isFinite() || std::isnan(maxDist))
        return 0;
    struct OrderedHit
    {
        NxU32 order;
        NxRaycastHit hit;
    };
    // Most rays hit a few shapes: those hits live here, and only a ray with more takes an
    // array, so that the wheels' rays of a steady step allocate nothing.
    constexpr size_t kInlineHits = 16;
    OrderedHit inlineHits[kInlineHits];
    size_t inlineCount = 0;
    KitVector<OrderedHit> moreHits;
    NxRaycastHit hit;
    // The limit is left alone here, unlike in the closest query, because every hit within maxDist
    // counts.
    ShapeTree().Raycast(worldRay.orig, worldRay.dir, maxDist, [&](NxShape* shape, NxU32 order, NxReal&) {
        if (!ShapeMatches(*shape, shapeType, groups) || (shape->FlagsInternal() & NX_SF_DISABLE_RAYCASTING))
            return;
        if (!shape->RaycastInternal(worldRay, maxDist, hintFlags, hit))
            return;
        if (moreHits.empty() && inlineCount < kInlineHits)
        {
            inlineHits[inlineCount++] = OrderedHit{order, hit};
            return;
        }
        // The seventeenth hit moves the sixteen inline ones over first. From then on moreHits is
        // not empty, so all further hits go there and the results lie in a single array.
        if (moreHits.empty())
            moreHits.assign(inlineHits, inlineHits + inlineCount);
        moreHits.push_back(OrderedHit{order, hit});
    });
    OrderedHit* found = moreHits.empty() ? inlineHits : moreHits.data();
    const size_t foundCount = moreHits.empty() ? inlineCount : moreHits.size();
    // Sorted by scene order and not by distance, so a report that wants the nearest hit has to
    // compare distances itself.
    std::sort(found, found + foundCount, [](const OrderedHit& a, const OrderedHit& b) { return a.order < b.order; });
    NxU32 count = 0;
    for (size_t i = 0; i < foundCount; ++i)
    {
        // The hit on which the report stops is included in the count.
        ++count;
        if (!report.onHit(found[i].hit))
            return count;
    }
    return count;
}

bool NxScene::raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, NxU32 groups, NxReal maxDist) const
{
    NxRaycastHit hit;
    return raycastClosestShape(worldRay, shapeType, hit, groups, maxDist) != nullptr;
}

// Walks the shapes in scene order, with a bounds test ahead of the costlier exact test. The result
// counts every match, even those that did not fit: five matches with nbShapes 3 fill three entries
// and return 5.
template<class Test>
NxU32 NxScene::Overlap(const NxBounds3& bounds, const Test& exact, NxShapesType shapeType, NxU32 nbShapes,
                       NxShape** shapes, NxUserEntityReportShapes* report, NxU32 activeGroups) const
{
    NxU32 count = 0;
    for (const NxActor* actor : m_Actors)
    {
        for (NxShape* shape : actor->m_Shapes)
        {
            if (!ShapeMatches(*shape, shapeType, activeGroups))
                continue;
            NxBounds3 own;
            shape->BoundsInternal(own);
            if (!own.intersects(bounds) || !exact(*shape))
                continue;
            if (shapes != nullptr && count < nbShapes)
                shapes[count] = shape;
            ++count;
            // The report gets one shape at a time, and an answer of false ends the walk with that
            // shape counted.
            if (report != nullptr && !report->onEvent(1, &shape))
                return count;
        }
    }
    return count;
}

NxU32 NxScene::overlapSphereShapes(const NxSphere& worldSphere, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                                   NxUserEntityReportShapes* report, NxU32 activeGroups, bool accurateCollision) const
{
    NX_CHECK_LIVE(0u);
    if (!worldSphere.center.isFinite() || !KitFiniteNonNegative(worldSphere.radius))
        return 0;
    const NxVec3 r(worldSphere.radius, worldSphere.radius, worldSphere.radius);
    const NxBounds3 bounds = {worldSphere.center - r, worldSphere.center + r};
    // Without accurateCollision a shape matches as soon as its bounding box meets the sphere's
    // box, so a sphere near a corner can match without touching.
    return Overlap(bounds, [&](const NxShape& s) { return !accurateCollision || s.OverlapSphereInternal(worldSphere); },
                   shapeType, nbShapes, shapes, report, activeGroups);
}

NxU32 NxScene::overlapAABBShapes(const NxBounds3& worldBounds, NxShapesType shapeType, NxU32 nbShapes, NxShape** shapes,
                                 NxUserEntityReportShapes* report, NxU32 activeGroups, bool accurateCollision) const
{
    NX_CHECK_LIVE(0u);
    if (!worldBounds.min.isFinite() || !worldBounds.max.isFinite())
        return 0;
    return Overlap(worldBounds, [](const NxShape&) { return true; }, shapeType, nbShapes, shapes, report, activeGroups);
}

bool NxScene::checkOverlapSphere(const NxSphere& worldSphere, NxShapesType shapeType, NxU32 activeGroups) const
{
    // No array and no report are passed, so the count alone gives the answer.
    return overlapSphereShapes(worldSphere, shapeType, 0, nullptr, nullptr, activeGroups, true) != 0;
}

bool NxScene::checkOverlapCapsule(const NxCapsule& worldCapsule, NxShapesType shapeType, NxU32 activeGroups) const
{
    NX_CHECK_LIVE(false);
    KitSweptVolume volume;
    if (!KitVolumeOfCapsule(worldCapsule, volume))
        return false;
    // A sweep without motion meets exactly the shapes the capsule already overlaps; a mesh face
    // is met once the capsule touches it (within the rounding of the coordinates there).
    KitSweepContact contact;
    auto overlaps = [&](const NxShape& s) {
        if (!s.IsMesh())
            return KitSweepShape(volume, NxVec3(), s, false, contact);
        NxReal distance;
        // The tolerance grows with the largest coordinate, as float rounding does: 0.00001 near
        // the origin and 0.01 at a coordinate of 1000.
        const NxReal touch = 1e-5f * std::max({1.0f, std::fabs(volume.pose.t.x), std::fabs(volume.pose.t.y),
                                               std::fabs(volume.pose.t.z)});
        return KitShapeSeparation(volume, s, distance, contact) && distance <= touch;
    };
    return Overlap(KitVolumeBounds(volume), overlaps, shapeType, 1, nullptr, nullptr, activeGroups) != 0;
}

NxU32 NxScene::linearCapsuleSweep(const NxCapsule& worldCapsule, const NxVec3& motion, NxU32 flags, void* userData,
                                  NxU32 nbShapes, NxSweepQueryHit* hits, NxU32 activeGroups) const
{
    NX_CHECK_LIVE(0u);
    KitSweptVolume volume;
    // A null hits array is accepted together with nbShapes 0, for which SweepVolumes returns 0 at
    // once.
    if (!KitVolumeOfCapsule(worldCapsule, volume) || !motion.isFinite() || (nbShapes > 0 && hits == nullptr))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER,
                     "NxScene::linearCapsuleSweep: needs a finite capsule of positive radius, a finite motion and room for the hits");
        return 0;
    }
    return SweepVolumes(&volume, nullptr, 1, motion, flags, userData, nbShapes, hits, activeGroups, nullptr);
}

// Moves a set of volumes together along motion and reports at most one hit per shape, with t as
// the fraction of the motion from 0 to 1. Unlike Overlap, it returns the number of hits written,
// not the number found.
NxU32 NxScene::SweepVolumes(const KitSweptVolume* volumes, NxShape* const* sweepShapes, NxU32 volumeCount,
                            const NxVec3& motion, NxU32 flags, void* userData, NxU32 nbShapes, NxSweepQueryHit* hits,
                            NxU32 activeGroups, const NxActor* exclude) const
{
    // flags carries the shape kinds as well as sweep options such as NX_SF_ALL_HITS, so the kinds
    // are masked out for the filter.
    const NxU32 kinds = flags & NX_ALL_SHAPES;
    if (nbShapes == 0 || kinds == 0 || volumeCount == 0)
        return 0;
    // The box the volumes cover over the whole motion.
    NxBounds3 swept = KitVolumeBounds(volumes[0]);
    // Starts at 0 although that volume seeded the box, because the seed does not yet include the
    // motion.
    for (NxU32 i = 0; i < volumeCount; ++i)
    {
        const NxBounds3 b = KitVolumeBounds(volumes[i]);
        for (int k = 0; k < 3; ++k)
        {
            // Each side grows just in the direction of travel: a volume from 0 to 1 moving by -3
            // covers -3 to 1.
            swept.min[k] = std::min(swept.min[k], b.min[k] + std::min(0.0f, motion[k]));
            swept.max[k] = std::max(swept.max[k], b.max[k] + std::max(0.0f, motion[k]));
        }
    }
    const bool allHits = (flags & NX_SF_ALL_HITS) != 0;
    KitVector<NxSweepQueryHit> found;
    for (const NxActor* actor : m_Actors)
    {
        if (actor == exclude)
            continue;
        for (NxShape* shape : actor->m_Shapes)
        {
            if (!ShapeMatches(*shape, NxShapesType(kinds), activeGroups) ||
                (shape->FlagsInternal() & NX_SF_DISABLE_RAYCASTING))
                continue;
            NxBounds3 own;
            shape->BoundsInternal(own);
            if (!own.intersects(swept))
                continue;
            // The earliest touch of any of the volumes is this shape's hit.
            NxSweepQueryHit best;
            // Lies beyond the valid fractions, so the first touch replaces it, and a value still
            // above 1 after the loop means that no volume met the shape.
            best.t = 2.0f;
            for (NxU32 i = 0; i < volumeCount; ++i)
            {
                KitSweepContact contact;
                // On equal fractions the earlier volume keeps the hit, since a later one must be
                // strictly nearer.
                if (!KitSweepShape(volumes[i], motion, *shape, false, contact) || contact.t >= best.t)
                    continue;
                best.t = contact.t;
                best.point = contact.point;
                best.normal = contact.normal;
                best.faceID = best.internalFaceID = contact.face;
                best.sweepShape = sweepShapes != nullptr ? sweepShapes[i] : nullptr;
            }
            if (best.t > 1.0f)
                continue;
            best.hitShape = shape;
            best.userData = userData;
            // Without NX_SF_ALL_HITS the list holds one entry at most, the nearest so far, and a
            // tie stays with the shape that comes first in the scene.
            if (!allHits && !found.empty())
            {
                if (best.t < found[0].t)
                    found[0] = best;
                continue;
            }
            found.push_back(best);
        }
    }
    // Nearest first; equal fractions keep the scene's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const NxSweepQueryHit& a, const NxSweepQueryHit& b) { return a.t < b.t; });
    // Cut after sorting, so when room is short it is the farthest hits that are dropped.
    const NxU32 count = std::min(nbShapes, NxU32(found.size()));
    std::copy(found.begin(), found.begin() + count, hits);
    return count;
}
