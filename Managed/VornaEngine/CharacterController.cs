using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // What the last move of a character controller met.
    [Flags]
    public enum CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 }

    // The argument of OnControllerColliderHit: one collision of a controller's move, filled by the
    // engine field by field in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class ControllerColliderHit
    {
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal int m_Push;

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return m_Collider != null ? m_Collider.attachedRigidbody : null; } }
        public GameObject gameObject { get { return m_Collider != null ? m_Collider.gameObject : null; } }
        public Transform transform { get { return m_Collider != null ? m_Collider.transform : null; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
    }

    public sealed partial class CharacterController : Collider
    {
        // Moves at speed (y unused) for one frame under gravity; whether the move ended grounded.
        public bool SimpleMove(Vector3 speed) { return INTERNAL_CALL_SimpleMove(ref speed); }
        // Moves by motion, stopping at what it meets; what the move met.
        public CollisionFlags Move(Vector3 motion) { return INTERNAL_CALL_Move(ref motion); }
        public Vector3 velocity { get { Vector3 value; INTERNAL_get_velocity(out value); return value; } }
        public Vector3 center { get { Vector3 value; INTERNAL_get_center(out value); return value; } set { INTERNAL_set_center(ref value); } }
    }
}
