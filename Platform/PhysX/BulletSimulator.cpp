#include "Platform/PhysX/BulletSimulator.h"
// Sections: memory hooks; the mirror of an actor (a compound rigid body for its solid
// shapes, one collision object per trigger shape); the overlap filter and the
// material callback; the step (forces in, Bullet step, poses out, the kit's sleep
// rule, the manifold walk that reports contact and trigger events).
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <algorithm>
#include <cmath>
#include "Platform/PhysX/BulletBlockPool.h"
#include "Platform/PhysX/BulletHeightField.h"
#include "Platform/PhysX/BulletJoints.h"
#include "Platform/PhysX/BulletWheels.h"
#include "Platform/PhysX/BulletWorldStorage.h"
#include "Platform/PhysX/KitSimulator.h"
#include "Platform/PhysX/NxHeightField.h"
#include "Platform/PhysX/NxPhysicsSDK.h"

namespace
{
// ---- memory hooks -----------------------------------------------------------------
BulletBlockPool s_BulletPool;

void* BulletAlignedAlloc(size_t size, int alignment) { return s_BulletPool.Allocate(size, size_t(alignment)); }
void BulletAlignedFree(void* block) { s_BulletPool.Free(block); }
void* BulletAlloc(size_t size) { return BulletAlignedAlloc(size, 16); }
void BulletFree(void* block) { BulletAlignedFree(block); }

// A scene's share of the pool's free blocks. Declared before the world, it goes after it, so
// that the blocks the world gives back while it goes are returned to the allocator.
class BulletPoolShare
{
public:
    ~BulletPoolShare() { s_BulletPool.ChangeReserve(m_Pairs, 0); }
    void Set(int pairs)
    {
        if (pairs != m_Pairs)
            s_BulletPool.ChangeReserve(m_Pairs, pairs);
        m_Pairs = pairs;
    }

private:
    int m_Pairs = 0;
};

// ---- conversions ------------------------------------------------------------------
btVector3 ToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
NxVec3 ToNx(const btVector3& v) { return NxVec3(v.x(), v.y(), v.z()); }
btTransform ToBt(const NxMat34& m) { return btTransform(btQuaternion(m.q.x, m.q.y, m.q.z, m.q.w), ToBt(m.t)); }
NxMat34 ToNx(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return NxMat34(NxQuat(q.x(), q.y(), q.z(), q.w()), ToNx(t.getOrigin()));
}
NxMat34 Inverse(const NxMat34& m)
{
    const NxQuat inv(-m.q.x, -m.q.y, -m.q.z, m.q.w);
    return NxMat34(inv, inv.rotate(-m.t));
}

const NxReal kDefaultWakeCounter = 0.4f;
// A manifold point counts as touching up to this separation (the kit's contact skin).
const btScalar kTouchDistance = 0.005f;

// What a Bullet collision object stands for.
struct ObjectEntry
{
    NxActor* actor = nullptr;
    NxShape* trigger = nullptr;                 // set for a trigger shape's own object
    KitVector<NxShape*> solidShapes;            // compound child index -> shape
};

struct ActorMirror
{
    btRigidBody* body = nullptr;
    btCollisionShape* rootShape = nullptr;      // a compound, or an empty shape without solid shapes
    KitVector<btCollisionShape*> childShapes;
    ObjectEntry entry;
    struct Trigger
    {
        btCollisionObject* object;
        btCollisionShape* shape;
        ObjectEntry* entry;
    };
    KitVector<Trigger> triggers;
    bool reportedRunaway = false;  // a non-finite state was reported once
};

bool FiniteVector(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// A body whose step gave it a non-finite position, rotation or velocity (forces beyond the range
// of the numbers, from values such as a suspension target far outside its travel) would spread
// the non-finite values to every query and contact: it is put back where it was, at rest.
bool StopRunawayBody(NxActor& actor, ActorMirror& mirror)
{
    btRigidBody& body = *mirror.body;
    const btTransform& t = body.getWorldTransform();
    const btQuaternion q = t.getRotation();
    if (FiniteVector(t.getOrigin()) && std::isfinite(q.x() + q.y() + q.z() + q.w()) && FiniteVector(body.getLinearVelocity()) &&
        FiniteVector(body.getAngularVelocity()))
        return false;
    body.setWorldTransform(ToBt(actor.m_Pose * actor.m_MassLocalPose));
    body.setInterpolationWorldTransform(body.getWorldTransform());
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
    actor.m_LinearVelocity = actor.m_AngularVelocity = NxVec3();
    if (!mirror.reportedRunaway)
    {
        NX_KIT_ERROR(NXE_INVALID_OPERATION, "The body %s reached a position or speed beyond the range of numbers and was stopped",
                     actor.getName() != nullptr ? actor.getName() : "");
        mirror.reportedRunaway = true;
    }
    return true;
}

// The actor's objects that are not static (its body and triggers when it is dynamic or kinematic):
// two static objects never make a contact, so the step's contacts grow with these alone.
int ContactObjectsOf(const ActorMirror& mirror)
{
    int count = mirror.body->isStaticObject() ? 0 : 1;
    for (const ActorMirror::Trigger& trigger : mirror.triggers)
        count += trigger.object->isStaticObject() ? 0 : 1;
    return count;
}

// A triangle mesh shape that owns the index arrays it reads; flipped meshes reverse the winding.
class KitTriangleMeshShape : public btBvhTriangleMeshShape
{
public:
    static KitTriangleMeshShape* Make(const KitMeshGeometry& g)
    {
        btTriangleIndexVertexArray* arrays = new btTriangleIndexVertexArray();
        KitTriangleMeshShape* shape = nullptr;
        btIndexedMesh part;
        KitVector<int>* indices = new KitVector<int>(g.triangles->begin(), g.triangles->end());
        if (g.flip)
            for (size_t i = 0; i + 2 < indices->size(); i += 3)
                std::swap((*indices)[i + 1], (*indices)[i + 2]);
        KitVector<btScalar>* points = new KitVector<btScalar>();
        for (const NxVec3& p : *g.points)
        {
            points->push_back(p.x);
            points->push_back(p.y);
            points->push_back(p.z);
        }
        part.m_numTriangles = int(indices->size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices->data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(g.points->size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(points->data());
        part.m_vertexStride = 3 * sizeof(btScalar);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        arrays->addIndexedMesh(part, PHY_INTEGER);
        shape = new KitTriangleMeshShape(arrays, indices, points);
        return shape;
    }
    ~KitTriangleMeshShape() override
    {
        delete m_Arrays;
        delete m_Indices;
        delete m_Points;
    }

private:
    KitTriangleMeshShape(btTriangleIndexVertexArray* arrays, KitVector<int>* indices, KitVector<btScalar>* points)
        : btBvhTriangleMeshShape(arrays, true), m_Arrays(arrays), m_Indices(indices), m_Points(points) {}
    btTriangleIndexVertexArray* m_Arrays;
    KitVector<int>* m_Indices;
    KitVector<btScalar>* m_Points;
};

btCollisionShape* MakeShape(const NxShape& shape)
{
    switch (shape.getType())
    {
    case NX_SHAPE_MESH:
        if (shape.m_Geometry.triangles->empty())
            return new btEmptyShape();
        return KitTriangleMeshShape::Make(shape.m_Geometry);
    case NX_SHAPE_HEIGHTFIELD:
    {
        // A field with holes collides through its triangles, whose holes are degenerate.
        btCollisionShape* field = MakeBulletHeightField(static_cast<const NxHeightFieldShape&>(shape));
        return field != nullptr ? field : KitTriangleMeshShape::Make(shape.m_Geometry);
    }
    case NX_SHAPE_CONVEX:
    {
        btConvexHullShape* hull = new btConvexHullShape();
        for (const NxVec3& p : *shape.m_Geometry.points)
            hull->addPoint(btVector3(p.x, p.y, p.z), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.0f);
        return hull;
    }
    case NX_SHAPE_BOX:
    {
        btBoxShape* box = new btBoxShape(ToBt(shape.m_Dimensions));
        return box;
    }
    case NX_SHAPE_SPHERE: return new btSphereShape(shape.m_Dimensions.x);
    default: return new btCapsuleShape(shape.m_Dimensions.x, shape.m_Dimensions.y);
    }
}

NxShape* ShapeOf(const btCollisionObject* object, int childIndex)
{
    const ObjectEntry* entry = static_cast<const ObjectEntry*>(object->getUserPointer());
    if (entry == nullptr)
        return nullptr;
    if (entry->trigger != nullptr)
        return entry->trigger;
    if (childIndex < 0 || size_t(childIndex) >= entry->solidShapes.size())
        return entry->solidShapes.empty() ? nullptr : entry->solidShapes[0];
    return entry->solidShapes[size_t(childIndex)];
}

// Materials combine when Bullet adds a contact point: static friction and restitution
// by the stronger combine mode of the two materials; NX_MF_DISABLE_FRICTION on either
// side removes friction. Anisotropic friction is not simulated.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1)
{
    NxShape* s0 = ShapeOf(w0->getCollisionObject(), index0);
    NxShape* s1 = ShapeOf(w1->getCollisionObject(), index1);
    if (s0 == nullptr || s1 == nullptr)
        return false;
    NxScene& scene = s0->getActor().getScene();
    const NxMaterial* m0 = scene.getMaterialFromIndex(s0->MaterialInternal());
    const NxMaterial* m1 = scene.getMaterialFromIndex(s1->MaterialInternal());
    if (m0 == nullptr)
        m0 = scene.getMaterialFromIndex(0);
    if (m1 == nullptr)
        m1 = scene.getMaterialFromIndex(0);
    const NxMaterialDesc& a = m0->desc();
    const NxMaterialDesc& b = m1->desc();
    NxReal friction = NxCombineMaterialValues(a.staticFriction, a.frictionCombineMode, b.staticFriction, b.frictionCombineMode);
    if ((a.flags | b.flags) & NX_MF_DISABLE_FRICTION)
        friction = 0.0f;
    cp.m_combinedFriction = friction;
    cp.m_combinedRestitution =
        NxCombineMaterialValues(a.restitution, a.restitutionCombineMode, b.restitution, b.restitutionCombineMode);
    return true;
}

class KitOverlapFilter : public btOverlapFilterCallback
{
public:
    explicit KitOverlapFilter(NxScene& scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const ObjectEntry* a = static_cast<const ObjectEntry*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const ObjectEntry* b = static_cast<const ObjectEntry*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (a == nullptr || b == nullptr || a->actor == b->actor || (a->trigger && b->trigger))
            return false;
        // Pairs are decided per actor: they meet when any two of their shapes may touch.
        const NxShape* const* sa = a->trigger ? &a->trigger : a->solidShapes.data();
        const size_t na = a->trigger ? 1 : a->solidShapes.size();
        const NxShape* const* sb = b->trigger ? &b->trigger : b->solidShapes.data();
        const size_t nb = b->trigger ? 1 : b->solidShapes.size();
        for (size_t i = 0; i < na; ++i)
            for (size_t j = 0; j < nb; ++j)
                if (m_Scene.ShouldCollide(*sa[i], *sb[j]))
                    return true;
        return false;
    }

private:
    NxScene& m_Scene;
};

struct ShapePairKey
{
    NxShape* a;
    NxShape* b;
    bool operator<(const ShapePairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct ActorPairKey
{
    NxActor* a;
    NxActor* b;
    bool operator<(const ActorPairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

btRigidBody* BodyOfActor(const NxActor& actor)
{
    const ActorMirror* mirror = static_cast<const ActorMirror*>(actor.m_BackendData);
    return mirror != nullptr ? mirror->body : nullptr;
}

class BulletSimulator : public KitSimulator
{
public:
    explicit BulletSimulator(NxScene& scene);
    ~BulletSimulator() override;
    void ActorCreated(NxActor& actor) override { Build(actor); }
    void ActorReleased(NxActor& actor) override;
    void ActorChanged(NxActor& actor, int changes) override;
    void SettingsChanged() override { m_SettingsDirty = true; }
    void JointCreated(NxJoint& joint) override { BuildJoint(joint); }
    void JointReleased(NxJoint& joint) override { DestroyJoint(joint); }
    void JointChanged(NxJoint& joint) override;
    void Step(NxReal dt) override;

private:
    void Build(NxActor& actor);
    void Destroy(NxActor& actor);
    void BuildJoint(NxJoint& joint);
    void DestroyJoint(NxJoint& joint);
    // Joints of the actor that have a constraint (taken down around a rebuild of its body).
    KitVector<NxJoint*> JointsOf(const NxActor& actor) const;
    void StepJoints(NxReal dt, bool after);
    void PlaceBody(NxActor& actor);
    void PlaceTriggers(NxActor& actor);
    void SetActivation(NxActor& actor);
    void ApplySettings();
    void RefilterAll();
    void UpdateSleep(NxReal dt);
    void ReportContacts(NxReal dt);
    // Room in the step's working arrays (Bullet's and the reports') for the objects and joints
    // now in the world, made before the first step after they changed.
    void ReserveStepStorage();
    // Drops the (trigger, other) pairs inside that have a shape of the actor.
    void ForgetTriggersOf(const NxActor& actor)
    {
        m_TouchingTriggers.erase(std::remove_if(m_TouchingTriggers.begin(), m_TouchingTriggers.end(),
                                                [&](const ShapePairKey& k) {
                                                    return &k.a->getActor() == &actor || &k.b->getActor() == &actor;
                                                }),
                                 m_TouchingTriggers.end());
    }

    NxScene& m_Scene;
    BulletPoolShare m_PoolShare;
    btDefaultCollisionConfiguration m_Configuration;
    BulletDispatcher m_Dispatcher;
    btHashedOverlappingPairCache m_PairCache;
    btDbvtBroadphase m_Broadphase{&m_PairCache};
    BulletSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    KitOverlapFilter m_Filter;
    bool m_SettingsDirty = true;
    // The objects in the world that are not static: only pairs with one of them make contacts.
    int m_ContactObjects = 0;
    int m_ReservedContactObjects = -1, m_ReservedObjects = -1, m_ReservedJoints = -1;  // the counts at the last sizing
    int m_SizedForContactObjects = 0;  // the most contact objects since the storage was given back
    // The other side of joints to the world: never in the world, owned here so that its
    // constraint list lives in the kit's memory for as long as the scene.
    btRigidBody m_WorldBody{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr)};
    // Sorted by key, without repeats.
    KitVector<ActorPairKey> m_TouchingActors;    // actor pairs touching after the last step
    KitVector<ShapePairKey> m_TouchingTriggers;  // (trigger, other) pairs inside after the last step

    // A touching point of one step, with its actor pair and its forces.
    struct StepContactPoint
    {
        ActorPairKey pair;
        NxShape* shapes[2];
        NxVec3 normal, point, frictionForce;
        NxReal separation, normalForce;
        bool pointForce;
        NxU32 sequence;  // its place among the step's points
    };
    // The contact reports' working storage, kept across steps so that a steady step
    // allocates nothing: the step's points, pairs and triggers, and the shape pairs of
    // one actor pair (entries past those in use keep their arrays for the next pair).
    KitVector<StepContactPoint> m_StepPoints;
    KitVector<ActorPairKey> m_StepTouching;
    KitVector<ShapePairKey> m_StepTriggers;
    KitVector<NxScene::QueuedContactShapePair> m_StepShapePairs;
};

namespace
{
// The contact and algorithm pools are made (and every element written) when a scene is
// created: the default 4,096 of each cost a scene several megabytes touched before its first
// step. Past a pool the dispatcher takes the rest from the heap, with the same results.
btDefaultCollisionConstructionInfo KitCollisionConstructionInfo()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

BulletSimulator::BulletSimulator(NxScene& scene)
    : m_Scene(scene), m_Configuration(KitCollisionConstructionInfo()), m_Dispatcher(&m_Configuration),
      m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration), m_Filter(scene)
{
    m_World.getPairCache()->setOverlapFilterCallback(&m_Filter);
    m_World.setGravity(btVector3(0, 0, 0));
    gContactAddedCallback = &CombineMaterials;
}

BulletSimulator::~BulletSimulator()
{
    for (NxJoint* joint : m_Scene.Joints())
        DestroyJoint(*joint);
    for (NxActor* actor : m_Scene.Actors())
        Destroy(*actor);
}

void BulletSimulator::Build(NxActor& actor)
{
    ActorMirror* mirror = KitNew<ActorMirror>();
    actor.m_BackendData = mirror;
    mirror->entry.actor = &actor;
    const NxMat34 toCentre = Inverse(actor.m_MassLocalPose);
    btCompoundShape* compound = nullptr;
    NxReal innerRadius = 3.4028235e38f;
    for (NxShape* shape : actor.m_Shapes)
    {
        // Wheels touch the ground through their rays alone (BulletWheels).
        if (shape->getType() == NX_SHAPE_WHEEL)
            continue;
        if (shape->FlagsInternal() & NX_TRIGGER_ENABLE)
        {
            btCollisionShape* own = MakeShape(*shape);
            btCollisionObject* object = new btCollisionObject();
            object->setCollisionShape(own);
            ObjectEntry* entry = KitNew<ObjectEntry>();
            entry->actor = &actor;
            entry->trigger = shape;
            object->setUserPointer(entry);
            // Triggers sense and never push.
            object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                      (actor.isDynamic() ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                         : btCollisionObject::CF_STATIC_OBJECT));
            object->setActivationState(DISABLE_DEACTIVATION);
            mirror->triggers.push_back(ActorMirror::Trigger{object, own, entry});
            continue;
        }
        if (compound == nullptr)
            compound = new btCompoundShape(false, int(actor.m_Shapes.size()));
        btCollisionShape* child = MakeShape(*shape);
        mirror->childShapes.push_back(child);
        compound->addChildShape(ToBt(toCentre * shape->LocalPoseInternal()), child);
        mirror->entry.solidShapes.push_back(shape);
        const NxVec3& d = shape->m_Dimensions;
        if (!shape->IsMesh())
            innerRadius = std::min(innerRadius, shape->getType() == NX_SHAPE_BOX ? std::min(d.x, std::min(d.y, d.z)) : d.x);
    }
    mirror->rootShape = compound != nullptr ? static_cast<btCollisionShape*>(compound) : new btEmptyShape();
    const bool moving = actor.isDynamic() && !(actor.m_BodyFlags & NX_BF_KINEMATIC);
    const btScalar mass = moving ? btScalar(actor.m_Mass > 0.0f ? actor.m_Mass : 1.0f) : btScalar(0);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, mirror->rootShape,
                                                  moving ? ToBt(actor.m_Inertia) : btVector3(0, 0, 0));
    info.m_startWorldTransform = ToBt(actor.m_Pose * actor.m_MassLocalPose);
    info.m_linearDamping = actor.m_LinearDamping;
    info.m_angularDamping = std::min(actor.m_AngularDamping, 1.0f);
    info.m_friction = 0.5f;
    info.m_restitution = 0.0f;
    mirror->body = new btRigidBody(info);
    btRigidBody* body = mirror->body;
    body->setUserPointer(&mirror->entry);
    int flags = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (actor.isDynamic() && !moving)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!actor.isDynamic())
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (compound == nullptr)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (moving)
    {
        const NxU32 f = actor.m_BodyFlags;
        body->setLinearFactor(btVector3(f & NX_BF_FROZEN_POS_X ? 0 : 1, f & NX_BF_FROZEN_POS_Y ? 0 : 1, f & NX_BF_FROZEN_POS_Z ? 0 : 1));
        body->setAngularFactor(btVector3(f & NX_BF_FROZEN_ROT_X ? 0 : 1, f & NX_BF_FROZEN_ROT_Y ? 0 : 1, f & NX_BF_FROZEN_ROT_Z ? 0 : 1));
        body->setLinearVelocity(ToBt(actor.m_LinearVelocity));
        body->setAngularVelocity(ToBt(actor.m_AngularVelocity));
        // Continuous collision: a swept sphere inside the smallest solid shape.
        if (actor.m_CCDMotionThreshold > 0.0f && innerRadius < 3.4028235e38f &&
            m_Scene.getPhysicsSDK().getParameter(NX_CONTINUOUS_CD) != 0.0f)
        {
            body->setCcdMotionThreshold(actor.m_CCDMotionThreshold);
            body->setCcdSweptSphereRadius(innerRadius * 0.9f);
        }
    }
    m_World.addRigidBody(body);
    for (const ActorMirror::Trigger& trigger : mirror->triggers)
        m_World.addCollisionObject(trigger.object, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    m_ContactObjects += ContactObjectsOf(*mirror);
    NxVec3 gravity;
    m_Scene.getGravity(gravity);
    body->setGravity(moving && !(actor.m_BodyFlags & NX_BF_DISABLE_GRAVITY) ? ToBt(gravity) : btVector3(0, 0, 0));
    PlaceTriggers(actor);
    SetActivation(actor);
}

void BulletSimulator::Destroy(NxActor& actor)
{
    ActorMirror* mirror = static_cast<ActorMirror*>(actor.m_BackendData);
    if (mirror == nullptr)
        return;
    m_ContactObjects -= ContactObjectsOf(*mirror);
    for (const ActorMirror::Trigger& trigger : mirror->triggers)
    {
        m_World.removeCollisionObject(trigger.object);
        delete trigger.object;
        delete trigger.shape;
        KitDelete(trigger.entry);
    }
    m_World.removeRigidBody(mirror->body);
    delete mirror->body;
    delete mirror->rootShape;
    for (btCollisionShape* child : mirror->childShapes)
        delete child;
    KitDelete(mirror);
    actor.m_BackendData = nullptr;
}

void BulletSimulator::ActorReleased(NxActor& actor)
{
    m_TouchingActors.erase(std::remove_if(m_TouchingActors.begin(), m_TouchingActors.end(),
                                          [&](const ActorPairKey& k) { return k.a == &actor || k.b == &actor; }),
                           m_TouchingActors.end());
    ForgetTriggersOf(actor);
    Destroy(actor);
}

void BulletSimulator::ActorChanged(NxActor& actor, int changes)
{
    ActorMirror* mirror = static_cast<ActorMirror*>(actor.m_BackendData);
    if (mirror == nullptr)
        return;
    if (changes & (kKitMassChanged | kKitFlagsChanged | kKitShapesChanged))
    {
        if (changes & kKitShapesChanged)
            ForgetTriggersOf(actor);
        const KitVector<NxJoint*> joints = JointsOf(actor);
        for (NxJoint* joint : joints)
            DestroyJoint(*joint);
        Destroy(actor);
        Build(actor);
        for (NxJoint* joint : joints)
            BuildJoint(*joint);
        return;
    }
    if (changes & kKitPoseChanged)
        PlaceBody(actor);
    if (changes & kKitVelocityChanged)
    {
        mirror->body->setLinearVelocity(ToBt(actor.m_LinearVelocity));
        mirror->body->setAngularVelocity(ToBt(actor.m_AngularVelocity));
    }
    if (changes & kKitSleepChanged)
        SetActivation(actor);
}

// The constraint's limits and motor are set before every step (the motor's impulse depends on it).
void BulletSimulator::BuildJoint(NxJoint& joint)
{
    if (joint.m_BackendData != nullptr || joint.getState() != NX_JS_SIMULATING)
        return;
    BulletJointSide sides[2];
    for (int i = 0; i < 2; ++i)
    {
        const NxActor* actor = joint.Common().actor[i];
        const ActorMirror* mirror = actor != nullptr ? static_cast<const ActorMirror*>(actor->m_BackendData) : nullptr;
        sides[i].body = mirror != nullptr ? mirror->body : &m_WorldBody;
        sides[i].massLocalPose = actor != nullptr ? actor->m_MassLocalPose : NxMat34();
    }
    BulletJointMirror* mirror = CreateBulletJoint(joint, sides[0], sides[1]);
    joint.m_BackendData = mirror;
    const bool noCollision = !(joint.Common().jointFlags & NX_JF_COLLISION_ENABLED);
    if (mirror->constraint != nullptr)
        m_World.addConstraint(mirror->constraint, noCollision);
    // A sleeping body does not feel a new constraint: both sides are woken.
    for (BulletJointSide& side : sides)
        side.body->activate(true);
}

void BulletSimulator::DestroyJoint(NxJoint& joint)
{
    BulletJointMirror* mirror = static_cast<BulletJointMirror*>(joint.m_BackendData);
    if (mirror == nullptr)
        return;
    if (mirror->constraint != nullptr)
        m_World.removeConstraint(mirror->constraint);
    DestroyBulletJoint(mirror);
    joint.m_BackendData = nullptr;
}

void BulletSimulator::JointChanged(NxJoint& joint)
{
    // Frames, actors or collision may have changed: the constraint is made anew.
    DestroyJoint(joint);
    BuildJoint(joint);
}

KitVector<NxJoint*> BulletSimulator::JointsOf(const NxActor& actor) const
{
    KitVector<NxJoint*> joints;
    for (NxJoint* joint : m_Scene.Joints())
        if (joint->m_BackendData != nullptr && (joint->Common().actor[0] == &actor || joint->Common().actor[1] == &actor))
            joints.push_back(joint);
    return joints;
}

// Before the step: motor impulses for this step and the springs' torques. After it: the
// joints that carried more than their limits break and are queued for the user notify.
void BulletSimulator::StepJoints(NxReal dt, bool after)
{
    for (NxJoint* joint : m_Scene.Joints())
    {
        BulletJointMirror* mirror = static_cast<BulletJointMirror*>(joint->m_BackendData);
        if (mirror == nullptr)
            continue;
        if (!after)
        {
            ApplyBulletJointSettings(*joint, *mirror, dt);
            ApplyBulletJointSpring(*joint, *mirror, dt);
            continue;
        }
        NxReal impulse = 0.0f;
        if (BulletJointBroke(*joint, *mirror, dt, impulse))
        {
            DestroyJoint(*joint);
            m_Scene.QueueJointBreak(*joint, impulse);
        }
    }
}

void BulletSimulator::PlaceBody(NxActor& actor)
{
    ActorMirror* mirror = static_cast<ActorMirror*>(actor.m_BackendData);
    const btTransform transform = ToBt(actor.m_Pose * actor.m_MassLocalPose);
    mirror->body->setWorldTransform(transform);
    mirror->body->setInterpolationWorldTransform(transform);
    m_World.updateSingleAabb(mirror->body);
    PlaceTriggers(actor);
}

void BulletSimulator::PlaceTriggers(NxActor& actor)
{
    ActorMirror* mirror = static_cast<ActorMirror*>(actor.m_BackendData);
    for (const ActorMirror::Trigger& trigger : mirror->triggers)
    {
        trigger.object->setWorldTransform(ToBt(actor.m_Pose * trigger.entry->trigger->LocalPoseInternal()));
        m_World.updateSingleAabb(trigger.object);
    }
}

// The kit decides sleep: awake bodies never deactivate in Bullet, sleeping ones are parked.
void BulletSimulator::SetActivation(NxActor& actor)
{
    ActorMirror* mirror = static_cast<ActorMirror*>(actor.m_BackendData);
    if (!actor.isDynamic())
        return;
    if (actor.m_Sleeping)
    {
        mirror->body->setLinearVelocity(btVector3(0, 0, 0));
        mirror->body->setAngularVelocity(btVector3(0, 0, 0));
        mirror->body->forceActivationState(ISLAND_SLEEPING);
    }
    else
        mirror->body->forceActivationState(DISABLE_DEACTIVATION);
}

void BulletSimulator::ApplySettings()
{
    NxVec3 gravity;
    m_Scene.getGravity(gravity);
    const NxPhysicsSDK& sdk = m_Scene.getPhysicsSDK();
    btContactSolverInfo& info = m_World.getSolverInfo();
    // The kit's bounce threshold is negative: below its magnitude contacts do not bounce.
    info.m_restitutionVelocityThreshold = std::fabs(sdk.getParameter(NX_BOUNCE_THRESHOLD));
    NxU32 iterations = 4;
    for (NxActor* actor : m_Scene.Actors())
    {
        iterations = std::max(iterations, actor->m_SolverIterations);
        ActorMirror* mirror = static_cast<ActorMirror*>(actor->m_BackendData);
        const bool moving = actor->isDynamic() && !(actor->m_BodyFlags & NX_BF_KINEMATIC);
        if (mirror != nullptr && moving)
            mirror->body->setGravity(actor->m_BodyFlags & NX_BF_DISABLE_GRAVITY ? btVector3(0, 0, 0) : ToBt(gravity));
    }
    info.m_numIterations = int(std::max<NxU32>(iterations, 10));
    RefilterAll();
}

// Filtering changed: every object re-enters the broadphase, so cached pairs are decided again.
void BulletSimulator::RefilterAll()
{
    for (NxActor* actor : m_Scene.Actors())
    {
        ActorMirror* mirror = static_cast<ActorMirror*>(actor->m_BackendData);
        if (mirror == nullptr)
            continue;
        btBroadphaseProxy* proxy = mirror->body->getBroadphaseHandle();
        if (proxy != nullptr)
            m_World.getPairCache()->cleanProxyFromPairs(proxy, &m_Dispatcher);
        for (const ActorMirror::Trigger& trigger : mirror->triggers)
            if (trigger.object->getBroadphaseHandle() != nullptr)
                m_World.getPairCache()->cleanProxyFromPairs(trigger.object->getBroadphaseHandle(), &m_Dispatcher);
    }
    KitVector<btCollisionObject*> objects;
    for (int i = 0; i < m_World.getNumCollisionObjects(); ++i)
        objects.push_back(m_World.getCollisionObjectArray()[i]);
    for (btCollisionObject* object : objects)
    {
        const int group = object->getBroadphaseHandle()->m_collisionFilterGroup;
        const int mask = object->getBroadphaseHandle()->m_collisionFilterMask;
        btRigidBody* body = btRigidBody::upcast(object);
        const int state = object->getActivationState();
        const btVector3 gravity = body != nullptr ? body->getGravity() : btVector3(0, 0, 0);
        if (body != nullptr)
        {
            m_World.removeRigidBody(body);
            m_World.addRigidBody(body, group, mask);
            body->setGravity(gravity);
        }
        else
        {
            m_World.removeCollisionObject(object);
            m_World.addCollisionObject(object, group, mask);
        }
        object->forceActivationState(state);
    }
}

void BulletSimulator::Step(NxReal dt)
{
    if (m_SettingsDirty)
    {
        ApplySettings();
        m_SettingsDirty = false;
    }
    ReserveStepStorage();
    for (NxActor* actor : m_Scene.Actors())
    {
        ActorMirror* mirror = static_cast<ActorMirror*>(actor->m_BackendData);
        if (!actor->isDynamic() || mirror == nullptr)
            continue;
        btRigidBody* body = mirror->body;
        if (actor->m_BodyFlags & NX_BF_KINEMATIC)
        {
            if (actor->m_HasKinematicTarget)
            {
                const NxMat34 target = actor->m_KinematicTarget;
                body->setLinearVelocity(ToBt((target.t - actor->m_Pose.t) * (1.0f / dt)));
                actor->m_Pose = target;
                actor->m_HasKinematicTarget = false;
                PlaceBody(*actor);
            }
            continue;
        }
        if (actor->m_Sleeping)
            continue;
        body->applyCentralForce(ToBt(actor->m_Force));
        body->applyTorque(ToBt(actor->m_Torque));
        actor->m_Force = actor->m_Torque = NxVec3();
    }
    StepJoints(dt, false);
    StepBulletWheels(m_Scene, dt, &BodyOfActor);
    m_World.stepSimulation(dt, 0, dt);
    StepJoints(dt, true);
    for (NxActor* actor : m_Scene.Actors())
    {
        ActorMirror* mirror = static_cast<ActorMirror*>(actor->m_BackendData);
        if (!actor->isDynamic() || mirror == nullptr || (actor->m_BodyFlags & NX_BF_KINEMATIC))
            continue;
        btRigidBody* body = mirror->body;
        // Bullet woke a sleeping body that a moving one touched: the kit wakes it too.
        if (actor->m_Sleeping && body->getActivationState() != ISLAND_SLEEPING)
        {
            actor->m_Sleeping = false;
            actor->m_WakeCounter = kDefaultWakeCounter;
            body->forceActivationState(DISABLE_DEACTIVATION);
        }
        if (actor->m_Sleeping || StopRunawayBody(*actor, *mirror))
            continue;
        actor->m_Pose = ToNx(body->getWorldTransform()) * Inverse(actor->m_MassLocalPose);
        actor->m_LinearVelocity = ToNx(body->getLinearVelocity());
        actor->m_AngularVelocity = ToNx(body->getAngularVelocity());
        PlaceTriggers(*actor);
    }
    UpdateSleep(dt);
    ReportContacts(dt);
}

namespace
{
// New pairs a non-static object may start in one step whose small arrays the pool holds
// ready (see BulletBlockPool), up to a scene's most: only pairs of compound objects take such
// blocks, and what a pair frees serves the next, so a scene of thousands of bodies keeps tens of
// KB ready rather than several KB a body.
const int kPooledPairsAnObject = 2;
const int kMostPooledPairsAScene = 64;

int PowerOfTwoAtLeast(int count)
{
    int room = 1;
    while (room < count)
        room *= 2;
    return room;
}
}  // namespace

// The sizes follow the objects that are not static (a contact needs one of them; static
// colliders add none), rounded up to a power of two so that bodies added one at a time move the
// arrays only when the count crosses one: two manifolds such an object with their four points
// each, as many broadphase pairs as manifolds, a solver body each and six rows a joint, and the
// small blocks of two new pairs an object (64 at most) in the kit's pool. The union-find is the
// one array Bullet sizes for every object in the world each step; it gets that room, rounded the
// same way.
// A step that needs more still grows the arrays, as Bullet does. When the world has fewer than
// half the non-static objects the storage was last sized for, the solver's pools and the step's
// own arrays are given back and sized again (Bullet's manifold list and pair cache keep their
// capacity, as Bullet keeps them).
void BulletSimulator::ReserveStepStorage()
{
    const int contactObjects = m_ContactObjects;
    const int objects = m_World.getNumCollisionObjects();
    const int joints = m_World.getNumConstraints();
    if (contactObjects == m_ReservedContactObjects && objects == m_ReservedObjects && joints == m_ReservedJoints)
        return;
    if (contactObjects < m_SizedForContactObjects / 2)
    {
        m_Solver.Release();
        KitVector<StepContactPoint>().swap(m_StepPoints);
        KitVector<ActorPairKey>().swap(m_StepTouching);
        KitVector<ShapePairKey>().swap(m_StepTriggers);
        KitVector<ActorPairKey>(m_TouchingActors.begin(), m_TouchingActors.end()).swap(m_TouchingActors);
        KitVector<ShapePairKey>(m_TouchingTriggers.begin(), m_TouchingTriggers.end()).swap(m_TouchingTriggers);
        KitVector<NxScene::QueuedContactShapePair>().swap(m_StepShapePairs);
        m_SizedForContactObjects = contactObjects;
    }
    m_SizedForContactObjects = std::max(m_SizedForContactObjects, contactObjects);
    m_ReservedContactObjects = contactObjects;
    m_ReservedObjects = objects;
    m_ReservedJoints = joints;
    const int room = PowerOfTwoAtLeast(contactObjects);
    const int jointRoom = PowerOfTwoAtLeast(joints);
    const int manifolds = 2 * room;
    const int points = MANIFOLD_CACHE_SIZE * manifolds;
    m_Dispatcher.Reserve(manifolds);
    ReserveBroadphasePairs(m_PairCache, m_Dispatcher, manifolds);
    m_Solver.Reserve(room, points, jointRoom, 6 * jointRoom);
    m_World.getSimulationIslandManager()->getUnionFind().allocate(PowerOfTwoAtLeast(objects));
    m_PoolShare.Set(std::min(kPooledPairsAnObject * room, kMostPooledPairsAScene));
    m_StepPoints.reserve(size_t(points));
    m_StepTouching.reserve(size_t(manifolds));
    m_TouchingActors.reserve(size_t(manifolds));
    m_StepTriggers.reserve(size_t(points));
    m_TouchingTriggers.reserve(size_t(points));
    // One actor pair's shape pairs, four points each: room for as many as an actor has shapes.
    size_t shapes = 1;
    for (const NxActor* actor : m_Scene.Actors())
        shapes = std::max(shapes, actor->m_Shapes.size());
    if (m_StepShapePairs.size() < shapes)
        m_StepShapePairs.resize(shapes);
    for (NxScene::QueuedContactShapePair& pair : m_StepShapePairs)
    {
        pair.points.reserve(MANIFOLD_CACHE_SIZE);
        pair.separations.reserve(MANIFOLD_CACHE_SIZE);
        pair.forces.reserve(MANIFOLD_CACHE_SIZE);
    }
}

// A body whose velocities stay below its sleep velocities for its wake counter's time sleeps.
void BulletSimulator::UpdateSleep(NxReal dt)
{
    for (NxActor* actor : m_Scene.Actors())
    {
        if (!actor->isDynamic() || actor->m_Sleeping || (actor->m_BodyFlags & NX_BF_KINEMATIC))
            continue;
        const NxReal linear = actor->getSleepLinearVelocity();
        const NxReal angular = actor->getSleepAngularVelocity();
        if (actor->m_LinearVelocity.magnitudeSquared() < linear * linear &&
            actor->m_AngularVelocity.magnitudeSquared() < angular * angular)
        {
            actor->m_WakeCounter -= dt;
            if (actor->m_WakeCounter <= 0.0f)
            {
                actor->m_WakeCounter = 0.0f;
                actor->m_Sleeping = true;
                actor->m_LinearVelocity = actor->m_AngularVelocity = NxVec3();
                SetActivation(*actor);
            }
        }
        else
            actor->m_WakeCounter = std::max(actor->m_WakeCounter, kDefaultWakeCounter);
    }
}

void BulletSimulator::ReportContacts(NxReal dt)
{
    // The touching points of the step, in the order the manifolds give them; then grouped by
    // actor pair in key order, shape pairs in the order they first touch. Everything lives in
    // storage kept across steps.
    m_StepPoints.clear();
    m_StepTriggers.clear();
    const btScalar invDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    NxU32 sequence = 0;
    for (int m = 0; m < m_Dispatcher.getNumManifolds(); ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        const ObjectEntry* e0 = static_cast<const ObjectEntry*>(o0->getUserPointer());
        const ObjectEntry* e1 = static_cast<const ObjectEntry*>(o1->getUserPointer());
        if (e0 == nullptr || e1 == nullptr)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > kTouchDistance)
                continue;
            NxShape* s0 = ShapeOf(o0, point.m_index0);
            NxShape* s1 = ShapeOf(o1, point.m_index1);
            if (s0 == nullptr || s1 == nullptr)
                continue;
            if (e0->trigger != nullptr || e1->trigger != nullptr)
            {
                NxShape* trigger = e0->trigger != nullptr ? s0 : s1;
                NxShape* other = e0->trigger != nullptr ? s1 : s0;
                m_StepTriggers.push_back(ShapePairKey{trigger, other});
                continue;
            }
            // Pairs are keyed and reported with the lower actor address first.
            const bool swap = e1->actor < e0->actor;
            StepContactPoint c;
            c.pair = ActorPairKey{swap ? e1->actor : e0->actor, swap ? e0->actor : e1->actor};
            c.shapes[0] = swap ? s1 : s0;
            c.shapes[1] = swap ? s0 : s1;
            // Bullet's normal points from body 1 to body 0; the stream's from shape 1 to shape 0.
            c.normal = ToNx(point.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
            c.point = ToNx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            c.separation = point.getDistance();
            c.normalForce = point.getAppliedImpulse() * invDt;
            c.frictionForce = (ToNx(point.m_lateralFrictionDir1) * point.m_appliedImpulseLateral1 +
                               ToNx(point.m_lateralFrictionDir2) * point.m_appliedImpulseLateral2) * invDt;
            c.pointForce = ((c.shapes[0]->FlagsInternal() | c.shapes[1]->FlagsInternal()) & NX_SF_POINT_CONTACT_FORCE) != 0;
            c.sequence = sequence++;
            m_StepPoints.push_back(c);
        }
    }
    std::sort(m_StepPoints.begin(), m_StepPoints.end(), [](const StepContactPoint& x, const StepContactPoint& y) {
        return x.pair < y.pair || (!(y.pair < x.pair) && x.sequence < y.sequence);
    });
    m_StepTouching.clear();
    for (const StepContactPoint& c : m_StepPoints)
        if (m_StepTouching.empty() || m_StepTouching.back() < c.pair)
            m_StepTouching.push_back(c.pair);
    m_Scene.m_LastContactPairCount = NxU32(m_StepTouching.size());
    // Start, stay and end per actor pair, filtered by what the pair asks for.
    auto requested = [&](NxActor* a, NxActor* b) {
        return (m_Scene.getActorGroupPairFlags(a->m_Group, b->m_Group) | a->m_ContactReportFlags | b->m_ContactReportFlags) &
               NxU32(NX_NOTIFY_ALL);
    };
    for (size_t first = 0; first < m_StepPoints.size();)
    {
        const ActorPairKey key = m_StepPoints[first].pair;
        size_t end = first;
        size_t shapePairs = 0;
        NxVec3 normalForce, frictionForce;
        for (; end < m_StepPoints.size() && !(key < m_StepPoints[end].pair); ++end)
        {
            const StepContactPoint& c = m_StepPoints[end];
            NxScene::QueuedContactShapePair* pair = nullptr;
            for (size_t i = 0; i < shapePairs; ++i)
                if (m_StepShapePairs[i].shapes[0] == c.shapes[0] && m_StepShapePairs[i].shapes[1] == c.shapes[1])
                    pair = &m_StepShapePairs[i];
            if (pair == nullptr)
            {
                if (shapePairs == m_StepShapePairs.size())
                    m_StepShapePairs.emplace_back();
                pair = &m_StepShapePairs[shapePairs++];
                pair->shapes[0] = c.shapes[0];
                pair->shapes[1] = c.shapes[1];
                pair->flags = 0;
                pair->normal = c.normal;
                pair->points.clear();
                pair->separations.clear();
                pair->forces.clear();
            }
            pair->points.push_back(c.point);
            pair->separations.push_back(c.separation);
            if (c.pointForce)
                pair->forces.push_back(c.normalForce);
            normalForce += c.normal * c.normalForce;
            frictionForce += c.frictionForce;
        }
        first = end;
        const bool before = std::binary_search(m_TouchingActors.begin(), m_TouchingActors.end(), key);
        const NxU32 events = (before ? NxU32(NX_NOTIFY_ON_TOUCH) : NxU32(NX_NOTIFY_ON_START_TOUCH)) & requested(key.a, key.b);
        if (events != 0)
            m_Scene.QueueContactReport(*key.a, *key.b, events, m_StepShapePairs.data(), NxU32(shapePairs), normalForce,
                                       frictionForce);
    }
    for (const ActorPairKey& key : m_TouchingActors)
    {
        if (std::binary_search(m_StepTouching.begin(), m_StepTouching.end(), key))
            continue;
        const NxU32 events = NxU32(NX_NOTIFY_ON_END_TOUCH) & requested(key.a, key.b);
        if (events != 0)
            m_Scene.QueueContactReport(*key.a, *key.b, events, nullptr, 0, NxVec3(), NxVec3());
    }
    m_TouchingActors.swap(m_StepTouching);
    // Triggers: enter, stay and leave per (trigger, other) shape pair, as the trigger's flags ask.
    std::sort(m_StepTriggers.begin(), m_StepTriggers.end());
    m_StepTriggers.erase(std::unique(m_StepTriggers.begin(), m_StepTriggers.end(),
                                     [](const ShapePairKey& x, const ShapePairKey& y) { return !(x < y) && !(y < x); }),
                         m_StepTriggers.end());
    for (const ShapePairKey& key : m_StepTriggers)
    {
        const NxU32 status = std::binary_search(m_TouchingTriggers.begin(), m_TouchingTriggers.end(), key)
                                 ? NxU32(NX_TRIGGER_ON_STAY)
                                 : NxU32(NX_TRIGGER_ON_ENTER);
        if (key.a->FlagsInternal() & status)
            m_Scene.QueueTriggerReport(*key.a, *key.b, status);
    }
    for (const ShapePairKey& key : m_TouchingTriggers)
        if (!std::binary_search(m_StepTriggers.begin(), m_StepTriggers.end(), key) &&
            (key.a->FlagsInternal() & NX_TRIGGER_ON_LEAVE))
            m_Scene.QueueTriggerReport(*key.a, *key.b, NX_TRIGGER_ON_LEAVE);
    m_TouchingTriggers.swap(m_StepTriggers);
}
}

KitSimulator* CreateBulletSimulator(NxScene& scene) { return KitNew<BulletSimulator>(scene); }

void InstallBulletAllocator(NxUserAllocator* allocator)
{
    s_BulletPool.Install(allocator);
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    btAlignedAllocSetCustomAligned(&BulletAlignedAlloc, &BulletAlignedFree);
}

void UninstallBulletAllocator()
{
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    s_BulletPool.Uninstall();
}

int BulletPooledBlocks(size_t size) { return s_BulletPool.FreeBlocks(size); }
