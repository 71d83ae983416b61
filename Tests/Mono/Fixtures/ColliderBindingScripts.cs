// Scripts of the collider and spring-joint binding tests: each answers with a text the native
// test compares through the joint scripts' helpers (exceptions as "<class>:<message>", numbers
// rounded to three places).
using System;
using System.Globalization;
using VornaEngine;
using Object = VornaEngine.Object;
using static VornaTests.JointCalls;

namespace VornaTests
{
    public static class ColliderCalls
    {
        public static string Spring(SpringJoint joint)
        {
            return Try(() => {
                joint.spring = 30.0f;
                joint.damper = 4.0f;
                joint.minDistance = 2.0f;
                joint.maxDistance = 1.0f;
                return F(joint.spring) + " " + F(joint.damper) + " " + F(joint.minDistance) + " " + F(joint.maxDistance);
            });
        }

        // Collider members on any collider; the box's own members only on a box.
        public static string Box(Collider collider, BoxCollider box)
        {
            return Try(() => {
                collider.isTrigger = true;
                string common = collider.isTrigger + " " + collider.enabled + " " + Name(collider.attachedRigidbody);
                box.size = new Vector3(2, 3, 4);
                box.center = new Vector3(0, 1, 0);
                return common + " / " + V(box.size) + " / " + V(box.center) + " / " + V(collider.bounds.center);
            });
        }

        public static string Sphere(SphereCollider sphere)
        {
            return Try(() => { sphere.radius = 2.5f; return F(sphere.radius); });
        }

        public static string Capsule(CapsuleCollider capsule)
        {
            return Try(() => {
                capsule.height = 3.0f;
                capsule.radius = 0.25f;
                capsule.direction = 2;
                capsule.center = new Vector3(1, 0, 0);
                return F(capsule.height) + " " + F(capsule.radius) + " " + capsule.direction + " " + V(capsule.center);
            });
        }

        public static string RaycastLength(RaycastCollider ray)
        {
            return Try(() => { ray.length = 2.0f; ray.center = new Vector3(0, 1, 0); return F(ray.length) + " " + V(ray.center); });
        }

        public static string MeshCollider(MeshCollider collider, Object mesh)
        {
            return Try(() => {
                collider.convex = true;
                collider.smoothSphereCollisions = true;
                collider.sharedMesh = mesh as Mesh;
                return collider.convex + " " + collider.smoothSphereCollisions + " " + Name(collider.sharedMesh);
            });
        }

        // The collider's own material twice, then the shared one: all the same object.
        public static string Material(Collider collider)
        {
            return Try(() => {
                PhysicMaterial first = collider.material;
                PhysicMaterial second = collider.material;
                PhysicMaterial shared = collider.sharedMaterial;
                return Name(first) + " " + ((object)first == (object)second) + " " + ((object)first == (object)shared);
            });
        }

        public static string ClearSharedMaterial(Collider collider)
        {
            collider.sharedMaterial = null;
            return Name(collider.sharedMaterial);
        }

        public static string Raycast(Collider collider, float x)
        {
            return Try(() => {
                RaycastHit hit;
                bool hitIt = collider.Raycast(new Ray(new Vector3(x, 10, 0), new Vector3(0, -1, 0)), out hit, 100.0f);
                return hitIt + " " + ((object)hit.collider == (object)collider) + " " + ((object)hit.collider == null) + " " +
                       F(hit.distance) + " " + V(collider.ClosestPointOnBounds(new Vector3(x, 10, 0)));
            });
        }

        public static string Wheel(WheelCollider wheel)
        {
            return Try(() => {
                wheel.radius = 0.5f;
                wheel.suspensionDistance = 0.3f;
                wheel.mass = 0.0f;
                JointSpring spring = new JointSpring();
                spring.spring = 100.0f;
                spring.damper = 10.0f;
                wheel.suspensionSpring = spring;
                WheelFrictionCurve curve = wheel.forwardFriction;
                curve.stiffness = 0.5f;
                wheel.sidewaysFriction = curve;
                wheel.motorTorque = 12.0f;
                wheel.brakeTorque = 3.0f;
                wheel.steerAngle = 30.0f;
                WheelHit hit = new WheelHit();
                hit.force = 7.0f;
                bool grounded = wheel.GetGroundHit(out hit);
                return F(wheel.radius) + " " + F(wheel.suspensionDistance) + " " + F(wheel.mass * 100000.0f) + " " +
                       F(wheel.suspensionSpring.damper) + " " + F(wheel.sidewaysFriction.stiffness) + " " +
                       F(wheel.sidewaysFriction.extremumValue) + " " + F(wheel.motorTorque) + " " + F(wheel.brakeTorque) + " " +
                       F(wheel.steerAngle) + " " + wheel.isGrounded + " " + grounded + " " + F(hit.force) + " " + F(wheel.rpm);
            });
        }

        // Fills the hit and reads it back whole.
        public static string GroundHit(WheelCollider wheel)
        {
            WheelHit hit = new WheelHit();
            hit.force = 7.0f;
            bool grounded = wheel.GetGroundHit(out hit);
            return grounded + " " + F(hit.force) + " " + V(hit.point) + " " + V(hit.normal) + " " + V(hit.forwardDir) + " " +
                   V(hit.sidewaysDir) + " " + F(hit.forwardSlip) + " " + F(hit.sidewaysSlip) + " " + Name(hit.collider);
        }
        // The controller's settings written and read back, then one move in free space.
        public static string Controller(CharacterController controller)
        {
            return Try(() => {
                controller.radius = 0.5f;
                controller.height = 3.0f;
                controller.slopeLimit = 30.0f;
                controller.stepOffset = 0.4f;
                controller.center = new Vector3(0, 1, 0);
                controller.detectCollisions = false;
                CollisionFlags flags = controller.Move(new Vector3(1, 0, 0));
                return F(controller.radius) + " " + F(controller.height) + " " + F(controller.slopeLimit) + " " +
                       F(controller.stepOffset) + " " + V(controller.center) + " " + controller.detectCollisions + " " + flags +
                       " " + controller.collisionFlags + " " + controller.isGrounded + " " + V(controller.transform.position);
            });
        }
    }
}
