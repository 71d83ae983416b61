// Scripts of the physics binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>", numbers rounded to three places.
using System;
using System.Globalization;
using System.Threading;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class PhysicsCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }

        static string Name(Object o) { return (object)o == null ? "null" : o.name; }
        static string F(float v) { return (Math.Round((double)v, 3) + 0.0).ToString("0.###", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
        static string Hit(RaycastHit h) { return Name(h.collider) + " " + F(h.distance) + " (" + V(h.normal) + ")"; }

        static string Hits(RaycastHit[] hits)
        {
            if (hits == null)
                return "null";
            string[] parts = new string[hits.Length];
            for (int i = 0; i < hits.Length; ++i)
                parts[i] = Name(hits[i].collider) + " " + F(hits[i].distance);
            Array.Sort(parts, StringComparer.Ordinal);
            return hits.Length + ": " + string.Join(", ", parts);
        }

        // The single ray with a hit whose fields were set beforehand.
        public static string Raycast(float x, float y, float z)
        {
            RaycastHit hit = new RaycastHit();
            hit.distance = 42.0f;
            bool found = Physics.Raycast(new Vector3(0, 0, 0), new Vector3(x, y, z), out hit, float.PositiveInfinity);
            return found + " " + Hit(hit) + " test " + Physics.Raycast(new Vector3(0, 0, 0), new Vector3(x, y, z));
        }

        public static string RaycastAll(float x, float y, float z)
        {
            return Hits(Physics.RaycastAll(new Vector3(0, 0, 0), new Vector3(x, y, z)));
        }

        // Two calls in a row: the first array is the script's own copy.
        public static string RaycastAllTwice()
        {
            RaycastHit[] first = Physics.RaycastAll(new Vector3(0, 0, 0), new Vector3(1, 0, 0));
            RaycastHit[] second = Physics.RaycastAll(new Vector3(0, 0, 0), new Vector3(1, 0, 0), 3.0f);
            return Hits(first) + " / " + Hits(second);
        }

        public static string Queries()
        {
            RaycastHit hit;
            bool cast = Physics.CapsuleCast(new Vector3(0, -0.05f, 0), new Vector3(0, 0.05f, 0), 0.25f, new Vector3(1, 0, 0), out hit);
            Collider[] near = Physics.OverlapSphere(new Vector3(2.2f, 0, 0), 0.5f);
            return cast + " " + Hit(hit) + "; " + Hits(Physics.CapsuleCastAll(new Vector3(0, -0.05f, 0), new Vector3(0, 0.05f, 0),
                                                                               0.25f, new Vector3(0, 0, 0))) +
                   "; " + near.Length + " " + Name(near[0]) + " " + near.GetType().GetElementType().Name + "; " +
                   Physics.CheckSphere(new Vector3(2, 0, 0), 0.1f) + " " + Physics.CheckSphere(new Vector3(2, 1.5f, 0), 0.1f) + " " +
                   Physics.CheckCapsule(new Vector3(2, 0, 0), new Vector3(2, 3, 0), 0.1f);
        }

        // A hit made by the script: no collider, any face.
        public static string DefaultHitTexCoord()
        {
            RaycastHit hit = new RaycastHit();
            hit.barycentricCoordinate = new Vector3(0.2f, 0.3f, 0.5f);
            return Try(() => F(hit.textureCoord.x) + " " + F(hit.textureCoord2.y));
        }

        public static string Settings()
        {
            Physics.penetrationPenaltyForce = 5.0f;
            Physics.gravity = new Vector3(0, -3, 0);
            Physics.bounceThreshold = 1.5f;
            Physics.solverIterationCount = 9;
            return F(Physics.penetrationPenaltyForce) + " " + V(Physics.gravity) + " " + F(Physics.bounceThreshold) + " " +
                   Physics.solverIterationCount;
        }

        // The gravity read and written from a thread that is not the main thread.
        public static string GravityFromAThread()
        {
            string result = "";
            Thread worker = new Thread(() => {
                result = V(Physics.gravity) + " " + Try(() => { Physics.gravity = new Vector3(1, 2, 3); return "set"; });
            });
            worker.Start();
            worker.Join();
            return result + " " + V(Physics.gravity);
        }

        public static string IgnoreCollision(Collider a, Collider b)
        {
            return Try(() => { Physics.IgnoreCollision(a, b, true); return "done"; });
        }

        public static string MakeMaterial(string name)
        {
            PhysicMaterial m = name == "(none)" ? new PhysicMaterial() : new PhysicMaterial(name);
            return "[" + m.name + "] " + (m.GetInstanceID() < 0);
        }

        public static string Sweep(Rigidbody body, float x)
        {
            return Try(() => {
                RaycastHit hit;
                bool found = body.SweepTest(new Vector3(x, -1, 0), out hit, 10.0f);
                return found + " " + Hit(hit) + " all " + Hits(body.SweepTestAll(new Vector3(x, -1, 0), 10.0f));
            });
        }

        public static string SweepZero(Rigidbody body)
        {
            return Try(() => {
                RaycastHit hit;
                return body.SweepTest(new Vector3(0, 0, 0), out hit) + " " + Name(hit.collider) + " all " + Hits(body.SweepTestAll(new Vector3(0, 0, 0)));
            });
        }

        public static string Body(Rigidbody body)
        {
            return Try(() => {
                body.interpolation = 257;
                body.collisionDetectionMode = 7;
                body.mass = 2.5f;
                return body.interpolation + " " + body.collisionDetectionMode + " " + F(body.mass) + " " + V(body.position);
            });
        }

        public static string ClosestPoint(Rigidbody body)
        {
            return Try(() => V(body.ClosestPointOnBounds(new Vector3(5, 0, 0))));
        }

        public static string DescribeCollision(Collision c)
        {
            if (c == null)
                return "null";
            string text = Name(c.collider) + " " + Name(c.rigidbody) + " (" + V(c.relativeVelocity) + ") " + c.contacts.Length;
            foreach (ContactPoint p in c.contacts)
                text += " [" + V(p.point) + " / " + V(p.normal) + " " + Name(p.thisCollider) + " " + Name(p.otherCollider) + "]";
            return text;
        }

        // The four vectors read back exactly as set.
        public static string Forces(ConstantForce force)
        {
            return Try(() => {
                force.force = new Vector3(1, 2, 3);
                force.relativeForce = new Vector3(0.1f, 0, 0);
                force.torque = new Vector3(0, -4, 0);
                force.relativeTorque = new Vector3(0, 0, 1e-7f);
                return V(force.force) + " / " + V(force.relativeForce) + " / " + V(force.torque) + " / " +
                       (force.relativeTorque.z == 1e-7f);
            });
        }

        public static string MaterialMembers(PhysicMaterial m)
        {
            return Try(() => {
                m.dynamicFriction = 0.25f;
                m.staticFriction = 0.5f;
                m.bounciness = 0.75f;
                m.frictionDirection2 = new Vector3(0, 0, 1);
                m.dynamicFriction2 = 0.125f;
                m.staticFriction2 = 0.375f;
                m.frictionCombine = PhysicMaterialCombine.Maximum;
                m.bounceCombine = PhysicMaterialCombine.Multiply;
                return F(m.dynamicFriction) + " " + F(m.staticFriction) + " " + F(m.bounciness) + " " + V(m.frictionDirection2) +
                       " " + F(m.dynamicFriction2) + " " + F(m.staticFriction2) + " " + m.frictionCombine + " " + m.bounceCombine;
            });
        }
    }
}
