// Rigid bodies: mass from the solid shapes, stored fields and old files, activation,
// kinematic bodies, explosions, and the defaults without an actor.
#include <cmath>
#include "Runtime/Dynamics/PhysicsConversions.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Dynamics/BodyTestSupport.h"
#include "Tests/Dynamics/OldLayoutRead.h"

namespace
{
// The centre of mass is recomputed whenever the set of solid shapes under the body changes. Each
// step below changes that set or the mass in one way and reads the centre again.
TEST_F(BulletBodyTest, OnlySolidShapesCountForTheMass)
{
    Vorna::GameObject& go = Make("Body");
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) { b.SetMass(2.0f); });
    Add<BoxCollider>(go);
    Vorna::GameObject& side = Make("Side", Vector3f(2, 0, 0), &go);
    BoxCollider& sideBox = Add<BoxCollider>(side);
    // Two equal boxes at x 0 and 2 share the mass; the centre lies between them.
    ExpectNear(body.GetCenterOfMass(), Vector3f(1, 0, 0), 1e-5f);
    // The shapes decide where the mass lies, not how much there is: the 2 set on the body stays 2
    // with two boxes.
    EXPECT_FLOAT_EQ(body.GetMass(), 2.0f);
    // Turning an attached box into a trigger must also start the recomputation. Only the box at x
    // 0 is left, so the centre goes back from 1 to 0.
    sideBox.SetIsTrigger(true);
    ExpectNear(body.GetCenterOfMass(), Vector3f(0, 0, 0), 1e-5f);
    // A new trigger leaves the mass as it is.
    Vorna::GameObject& far = Make("Far", Vector3f(-4, 0, 0), &go);
    // At x -4 this sphere would pull the centre to negative x if it were counted.
    Add<SphereCollider>(far, [](SphereCollider& s) { s.SetIsTrigger(true); });
    ExpectNear(body.GetCenterOfMass(), Vector3f(0, 0, 0), 1e-5f);

    // After SetCenterOfMass a new solid collider still recomputes from the shapes.
    body.SetCenterOfMass(Vector3f(5, 0, 0));
    // The value set by hand is returned as it is, though the one solid box left is centred on the
    // origin.
    ExpectNear(body.GetCenterOfMass(), Vector3f(5, 0, 0), 1e-6f);
    Vorna::GameObject& other = Make("Other", Vector3f(0, 3, 0), &go);
    Add<BoxCollider>(other);
    // Solid boxes now lie at y 0 and y 3, so the centre is (0 + 3) / 2 = 1.5. The trigger at x 2
    // and the sphere at x -4 still add nothing, and the 5 set by hand is gone.
    ExpectNear(body.GetCenterOfMass(), Vector3f(0, 1.5f, 0), 1e-5f);
    // ... while SetMass now only sets the mass.
    body.SetMass(8.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 8.0f);
    ExpectNear(body.GetCenterOfMass(), Vector3f(0, 1.5f, 0), 1e-5f);
}

// Bad masses are replaced by a tiny positive one in the consistency check, and the constraint bits
// are cut down to the ones in use.
TEST_F(BulletBodyTest, StoredFieldsAreCheckedAndMasked)
{
    Vorna::GameObject& go = Make("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    // Pairs of the mass set and the mass stored after the check. NaN has its own row because every
    // ordered comparison with it is false, so a bare "less than the minimum" test would let it
    // through.
    const float masses[][2] = {{0.0f, 1e-7f}, {-3.0f, 1e-7f}, {std::nanf(""), 1e-7f}, {2.5f, 2.5f}};
    for (const auto& m : masses)
    {
        body.SetMass(m[0]);
        body.CheckConsistency();
        // This reads the stored field, not the actor's mass, so the check's own result is what is
        // compared.
        EXPECT_FLOAT_EQ(body.GetStoredMass(), m[1]) << m[0];
    }
    body.SetConstraints(0xFF);
    // Bits 0 and 7 have no meaning here and are dropped: 0xFF & 0x7E = 0x7E.
    EXPECT_EQ(body.GetConstraints(), 0x7E);
    body.SetFreezeRotation(false);
    // Only the rotation bits 0x70 are cleared: 0x7E without 0x70 leaves 0x0E. The other
    // constraints must survive the switch.
    EXPECT_EQ(body.GetConstraints(), 0x0E);
    EXPECT_FALSE(body.GetFreezeRotation());
    body.SetFreezeRotation(true);
    EXPECT_EQ(body.GetConstraints(), 0x7E);
    // The constraints must reach the live actor as well as the stored field.
    EXPECT_TRUE(body.GetActor()->readBodyFlag(NX_BF_FROZEN_ROT_Y));
}

// A version-1 body: the bool "m_FreezeRotation" in place of the constraints.
struct OldRigidbody
{
    // The type name is that of the present class while the fields are the old ones, so the data
    // reads as an older body.
    static const char* GetTypeString() { return "Rigidbody"; }
    float m_Mass = 3.0f, m_Drag = 0.5f, m_AngularDrag = 0.25f;
    bool m_UseGravity = false, m_IsKinematic = false;
    uint8_t m_Interpolate = 2;
    bool m_FreezeRotation = true;
    int m_CollisionDetection = 1;
    template<class T> void Transfer(T& t)
    {
        t.Transfer(m_Mass, "m_Mass", 2048);
        t.Transfer(m_Drag, "m_Drag", 2048);
        t.Transfer(m_AngularDrag, "m_AngularDrag", 2048);
        t.Transfer(m_UseGravity, "m_UseGravity", 2048);
        t.Transfer(m_IsKinematic, "m_IsKinematic");
        t.Transfer(m_Interpolate, "m_Interpolate");
        // Three one-byte fields come before this point, so the stream is aligned before the next
        // field is read.
        t.Align();
        t.Transfer(m_FreezeRotation, "m_FreezeRotation");
        t.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }
};

// A version-1 box: its half size as "m_Extents".
struct OldBoxCollider
{
    static const char* GetTypeString() { return "BoxCollider"; }
    bool m_IsTrigger = false, m_Enabled = true;
    // Half sizes of 0.5 stand for a unit box. The centre off the origin shows that it is carried
    // over unscaled.
    Vector3f m_Extents = Vector3f(0.5f, 0.5f, 0.5f), m_Center = Vector3f(0, 1, 0);
    template<class T> void Transfer(T& t)
    {
        t.Transfer(m_IsTrigger, "m_IsTrigger", 2048);
        t.Transfer(m_Enabled, "m_Enabled", 257);
        t.Align();
        t.Transfer(m_Extents, "m_Extents", 2048);
        t.Transfer(m_Center, "m_Center");
    }
};

// Old layouts are read into present objects: the bool becomes constraint bits, the half size
// becomes a full size.
TEST_F(RecordedBodyTest, OldFilesLoadFreezeRotationAndExtents)
{
    // The body is made directly, without a game object to own it, so the test has to destroy it
    // itself.
    Rigidbody* body = static_cast<Rigidbody*>(Object::Produce(ClassID(Rigidbody)));
    body->Reset();
    OldRigidbody old;
    SafeReadFromOldLayout(old, *body);
    // True turns into all three rotation bits, 0x10 + 0x20 + 0x40 = 0x70, with no position bits
    // set.
    EXPECT_EQ(body->GetConstraints(), 0x70);
    EXPECT_FLOAT_EQ(body->GetStoredMass(), 3.0f);
    EXPECT_EQ(body->GetInterpolation(), 2);
    EXPECT_EQ(body->GetCollisionDetectionMode(), 1);
    old.m_FreezeRotation = false;
    SafeReadFromOldLayout(old, *body);
    // The second read goes into the same body, so false has to clear the 0x70 left by the first
    // one and not merely add nothing.
    EXPECT_EQ(body->GetConstraints(), 0);
    DestroySingleObject(body);

    BoxCollider* box = static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider)));
    box->Reset();
    OldBoxCollider oldBox;
    SafeReadFromOldLayout(oldBox, *box);
    // The half size is doubled on loading: 0.5 * 2 = 1 on each axis. The tolerance of zero asks
    // for an exact result.
    ExpectNear(box->GetSize(), Vector3f(1, 1, 1), 0.0f);
    ExpectNear(box->GetCenter(), Vector3f(0, 1, 0), 0.0f);
    DestroySingleObject(box);
}

// Deactivation takes the body and its shape out of the main scene, and activation brings them back
// with the velocity they had.
TEST_F(BulletBodyTest, DeactivatedBodyKeepsItsMotion)
{
    Vorna::GameObject& go = Make("Falling", Vector3f(0, 100, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    Add<SphereCollider>(go);
    for (int i = 0; i < 10; ++i)
        FixedStep();
    const Vector3f before = body.GetVelocity();
    // The body must really be falling by now. With a velocity near zero the comparison after
    // activation would hold even if the motion were lost.
    ASSERT_LT(before.y, -1.0f);
    go.Deactivate();
    EXPECT_FALSE(body.IsInMainScene());
    EXPECT_FALSE(body.GetDepthNode().IsInList());
    // The sphere went with its game object instead of staying behind as a static shape.
    EXPECT_EQ(GetDynamicsScene()->getNbStaticShapes(), 0u);
    // The actor has to leave the main scene too, or it would go on falling while its game object
    // is inactive.
    EXPECT_EQ(GetDynamicsScene()->getNbActors(), 0u);
    go.Activate();
    EXPECT_TRUE(body.IsInMainScene());
    EXPECT_TRUE(body.GetDepthNode().IsInList());
    ExpectNear(body.GetVelocity(), before, 1e-6f);
    // Activation must move the actor, leaving nothing in the scene for disabled bodies.
    EXPECT_EQ(GetDisabledDynamicsScene()->getNbActors(), 0u);
}

// A kinematic body has two possible leaders. After its transform is set, the body follows the
// transform; after MovePosition, the transform follows the body.
TEST_F(BulletBodyTest, KinematicBodyFollowsItsTransformUntilMoved)
{
    Vorna::GameObject& go = Make("Lift", Vector3f(0, 1, 0));
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) { b.SetIsKinematic(true); });
    Add<BoxCollider>(go);
    TransformOf(go).SetPosition(Vector3f(0, 4, 0));
    EXPECT_TRUE(body.IsTransformDriven());
    FixedStep();
    // The step must not write the actor's earlier pose, y 1, back over the transform.
    ExpectNear(TransformOf(go).GetPosition(), Vector3f(0, 4, 0), 1e-6f);
    ExpectNear(body.GetPosition(), Vector3f(0, 4, 0), 1e-5f);
    // Forces do nothing to it.
    body.AddForce(Vector3f(0, 1000, 0), 1);
    // The blast centre is 1 below the body and well within the radius of 10, so a dynamic body
    // would be thrown upwards.
    body.AddExplosionForce(1000, Vector3f(0, 3, 0), 10, 0, 1);
    FixedStep();
    ExpectNear(body.GetVelocity(), Vector3f(), 1e-6f);
    // MovePosition hands the pose back to the fixed step.
    body.MovePosition(Vector3f(0, 6, 0));
    // The lead changes at the call itself, before any step has run.
    EXPECT_FALSE(body.IsTransformDriven());
    FixedStep();
    ExpectNear(TransformOf(go).GetPosition(), Vector3f(0, 6, 0), 1e-4f);
}

TEST_F(BulletBodyTest, ExplosionInsideTheBodyPushesStraightUpWithFullForce)
{
    manager->SetGravity(Vector3f());
    Vorna::GameObject& go = Make("Crate", Vector3f(0, 0, 0));
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) { b.SetMass(2.0f); });
    Add<BoxCollider>(go);
    // Impulse 10 on mass 2: 5 m/s along +y; the centre coincides with the box centre, so no spin.
    body.AddExplosionForce(10.0f, Vector3f(0, 0, 0), 5.0f, 0.0f, 1);
    ExpectNear(body.GetVelocity(), Vector3f(0, 5, 0), 1e-5f);
    ExpectNear(body.GetAngularVelocity(), Vector3f(), 1e-5f);
    // The start value of -1 can't be a squared distance, so a call that left it unwritten would
    // show.
    float sqrDistance = -1;
    ExpectNear(body.ClosestPointOnBounds(Vector3f(3, 0, 0), sqrDistance), Vector3f(0.5f, 0, 0), 1e-5f);
    // The nearest face is at x 0.5, so the gap to x 3 is 2.5 and its square 6.25.
    EXPECT_NEAR(sqrDistance, 6.25f, 1e-4f);
}

// Every call on a body without an actor has to return quietly. Setters backed by a stored field
// keep their value, while motion has nowhere to go.
TEST_F(BulletBodyTest, BodyWithoutAnActorAnswersItsDefaults)
{
    Vorna::GameObject& go = Make("Broken");
    // A NaN angular drag keeps the actor from being made, which gives a live component with no
    // actor behind it.
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) { b.SetAngularDrag(std::nanf("")); });
    ASSERT_EQ(body.GetActor(), nullptr);
    body.SetVelocity(Vector3f(1, 2, 3));
    body.AddForce(Vector3f(1, 0, 0), 0);
    body.MovePosition(Vector3f(1, 0, 0));
    body.SetMass(4.0f);
    body.WakeUp();
    // The velocity set above is not remembered, whereas the mass is: GetMass falls back to the
    // stored 4.
    ExpectNear(body.GetVelocity(), Vector3f(), 0.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 4.0f);
    EXPECT_TRUE(body.GetDetectCollisions());
    EXPECT_FALSE(body.GetUseConeFriction());
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_TRUE(body.GetUseGravity());
    float sqrDistance = -1;
    // With no shapes to measure against, the asked point itself comes back, at distance zero.
    ExpectNear(body.ClosestPointOnBounds(Vector3f(1, 1, 1), sqrDistance), Vector3f(1, 1, 1), 0.0f);
    EXPECT_EQ(sqrDistance, 0.0f);
}

TEST_F(BulletBodyTest, ReleaseActorHandsManyCollidersBack)
{
    // More colliders than the stack scratch holds: the temporary label is used and freed.
    Vorna::GameObject& go = Make("Pile");
    // The body exists before its children, so each new box joins its actor as a shape.
    Rigidbody& body = Add<Rigidbody>(go);
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 300; ++i)
    {
        Vorna::GameObject& child = Make("Piece", Vector3f(float(i), 0, 0), &go);
        boxes.push_back(&Add<BoxCollider>(child));
    }
    EXPECT_EQ(body.GetActor()->getNbShapes(), 300u);
    // Only the body component goes. The game objects and their boxes live on and need a new home
    // for their shapes.
    DestroyObjectImmediate(&body);
    // All 300 shapes must be static ones now; a lost or doubled shape would change the count.
    EXPECT_EQ(GetDynamicsScene()->getNbStaticShapes(), 300u);
    for (BoxCollider* box : boxes)
        EXPECT_EQ(box->GetRigidbody(), nullptr);
}
}

// A mode outside the known range must be dropped by each of the force calls, not read as some
// other mode.
TEST_F(BulletBodyTest, UnknownForceModesAddNothing)
{
    // A step is run below, and gravity would add a velocity of its own to the one being checked.
    manager->SetGravity(Vector3f());
    Vorna::GameObject& go = Make("Crate", Vector3f(0, 0, 0));
    Rigidbody& body = Add<Rigidbody>(go, [](Rigidbody& b) { b.SetMass(2.0f); });
    Add<BoxCollider>(go);
    // Modes come from scripts unchecked; only 0 to 5 mean anything to the kit.
    for (int mode : { -1, 6, 7, 1000 })
    {
        body.AddForce(Vector3f(10, 0, 0), mode);
        body.AddRelativeForce(Vector3f(10, 0, 0), mode);
        body.AddTorque(Vector3f(0, 10, 0), mode);
        body.AddRelativeTorque(Vector3f(0, 10, 0), mode);
        body.AddForceAtPosition(Vector3f(10, 0, 0), Vector3f(0, 1, 0), mode);
        // The blast centre lies 0.5 from the box's near face with a radius of 5, so a valid mode
        // would push the body.
        body.AddExplosionForce(10.0f, Vector3f(-1, 0, 0), 5.0f, 0.0f, mode);
    }
    // Continuous forces only show in the velocity after a step, so reading it earlier would miss a
    // force that had been let through.
    FixedStep();
    ExpectNear(body.GetVelocity(), Vector3f(), 0.0f);
    ExpectNear(body.GetAngularVelocity(), Vector3f(), 0.0f);
    // The impulse mode (1) still acts: 10 on mass 2.
    body.AddForce(Vector3f(10, 0, 0), 1);
    // No step is needed here, as an impulse changes the velocity at once: 10 / 2 = 5.
    ExpectNear(body.GetVelocity(), Vector3f(5, 0, 0), 1e-5f);
}
