#pragma once
// The report interfaces the engine implements and the contact stream of a pair.
// Reports are delivered during NxScene::fetchResults, in the order the step produced them.
#include "Platform/PhysX/NxFoundation.h"

class NxActor;
class NxShape;
class NxJoint;
struct NxRaycastHit;

enum NxContactPairFlag
{
    NX_IGNORE_PAIR = 1 << 0,
    NX_NOTIFY_ON_START_TOUCH = 1 << 1,
    NX_NOTIFY_ON_END_TOUCH = 1 << 2,
    NX_NOTIFY_ON_TOUCH = 1 << 3,
    NX_NOTIFY_ALL = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH
};

typedef NxU32 NxTriggerFlag;  // NX_TRIGGER_ON_ENTER, NX_TRIGGER_ON_LEAVE or NX_TRIGGER_ON_STAY

// Flags of one shape pair in the contact stream.
enum NxShapePairStreamFlags
{
    NX_SF_HAS_MATS_PER_POINT = 1 << 0,
    NX_SF_HAS_FEATURES_PER_POINT = 1 << 2,
    NX_SF_IS_INVALID = 1 << 3 | 1 << 4,  // 0x8: shape 0 deleted, 0x10: shape 1 deleted
    NX_SF_SHAPE0_DELETED = 1 << 3,
    NX_SF_SHAPE1_DELETED = 1 << 4,
    NX_SF_HAS_POINT_FORCE = 1 << 7
};

// The contact stream, in 32-bit words:
//   pair count;
//   per shape pair: shape 0 and shape 1 (one pointer each, sizeof(void*) / 4 words),
//     a word with the patch count in its low 16 bits and the flags above in its high 16;
//   per patch: normal (3 words), point count;
//   per point: point (3 words), separation (1 word), the point's normal force (1 word)
//     when NX_SF_HAS_POINT_FORCE is set; feature indices are never written.
typedef const NxU32* NxConstContactStream;

class NxContactStreamIterator
{
public:
    explicit NxContactStreamIterator(NxConstContactStream stream);
    bool goNextPair();
    NxShape* getShape(int index) const { return m_Shapes[index]; }
    NxU32 getShapeFlags() const { return m_Flags; }
    NxU32 getNumPatches() const { return m_PatchesLeftInPair; }
    bool goNextPatch();
    NxVec3 getPatchNormal() const { return m_Normal; }
    NxU32 getNumPoints() const { return m_PointsInPatch; }
    bool goNextPoint();
    NxVec3 getPoint() const { return m_Point; }
    NxReal getSeparation() const { return m_Separation; }
    NxReal getPointNormalForce() const { return m_PointForce; }

private:
    NxVec3 ReadVec3();
    NxU32 m_PairsLeft;
    NxU32 m_PatchesLeftInPair = 0, m_PatchesLeft = 0, m_PointsInPatch = 0, m_PointsLeft = 0;
    NxConstContactStream m_Cursor;
    NxShape* m_Shapes[2] = {nullptr, nullptr};
    NxU32 m_Flags = 0;
    NxVec3 m_Normal, m_Point;
    NxReal m_Separation = 0.0f, m_PointForce = 0.0f;
};

struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    NxConstContactStream stream = nullptr;
    NxVec3 sumNormalForce;
    NxVec3 sumFrictionForce;
    bool isDeletedActor[2] = {false, false};
};

class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() {}
    virtual void onContactNotify(NxContactPair& pair, NxU32 events) = 0;
};

class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() {}
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
};

class NxUserNotify
{
public:
    virtual ~NxUserNotify() {}
    // True: the kit releases the joint itself.
    virtual bool onJointBreak(NxReal breakingImpulse, NxJoint& brokenJoint) = 0;
    virtual void onWake(NxActor** actors, NxU32 count) = 0;
    virtual void onSleep(NxActor** actors, NxU32 count) = 0;
};

// Receives every shape of a raycastAllShapes call; false stops the query.
class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() {}
    virtual bool onHit(const NxRaycastHit& hit) = 0;
};

// Receives the shapes of an overlap query in batches; false stops the query.
class NxUserEntityReportShapes
{
public:
    virtual ~NxUserEntityReportShapes() {}
    virtual bool onEvent(NxU32 count, NxShape** shapes) = 0;
};
